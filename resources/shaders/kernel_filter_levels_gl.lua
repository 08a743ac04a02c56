-- Levels: the colour channels between black and white are stretched to the
-- full range, clamped, and raised to 1 / gamma. Alpha is kept and the tint
-- is not applied. Equal black and white points would divide by zero: their
-- difference is kept at least 1/100000 away from it.

return {
	language = "glsl",
	category = "filter",
	name = "levels",

	vertexData = {
		{ name = "white", default = 215 / 255, min = 0, max = 255, index = 0 },
		{ name = "black", default = 144 / 255, min = 0, max = 255, index = 1 },
		{ name = "gamma", default = 1.06, min = 0, max = 1, index = 2 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );

	float white = v_UserData.x;
	float black = v_UserData.y;
	float gamma = v_UserData.z;

	float range = white - black;
	if ( abs( range ) < 0.00001 )
	{
		range = 0.00001;
	}
	vec3 level = clamp( ( color.rgb - vec3( black ) ) / range, 0.0, 1.0 );
	color.rgb = pow( level, vec3( 1.0 / gamma ) );
	return color;
}
]],
}
