-- Sharpen luminance: adds to every colour channel the luminance difference
-- of two samples 0.0001 before and after the pixel, times
-- 10 + 40 x sharpness. Alpha is kept and the tint is not applied.

return {
	language = "glsl",
	category = "filter",
	name = "sharpenLuminance",

	vertexData = {
		{ name = "sharpness", default = 0, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	vec3 weights = vec3( 0.2125, 0.7154, 0.0721 );
	float before = dot( texture2D( u_FillSampler0, texCoord - vec2( 0.0001 ) ).rgb, weights );
	float after = dot( texture2D( u_FillSampler0, texCoord + vec2( 0.0001 ) ).rgb, weights );

	float factor = 10.0 + 40.0 * v_UserData.x;
	color.rgb = clamp( color.rgb + vec3( ( after - before ) * factor ), 0.0, 1.0 );
	return color;
}
]],
}
