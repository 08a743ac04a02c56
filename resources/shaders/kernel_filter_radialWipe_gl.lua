-- Radial wipe: the picture disappears clockwise around center as progress
-- goes from 0 to 1, starting at the axis (pointing up, turned by
-- axisOrientation of a full turn), with a soft edge of smoothness x pi
-- radians.

return {
	language = "glsl",
	category = "filter",
	name = "radialWipe",

	uniformData = {
		{ name = "center", default = { 0.5, 0.5 }, min = { 0, 0 }, max = { 1, 1 }, type = "vec2", index = 0 },
		{ name = "progress", default = 0, min = 0, max = 1, type = "scalar", index = 1 },
		{ name = "axisOrientation", default = 0, min = 0, max = 1, type = "scalar", index = 2 },
		{ name = "smoothness", default = 0, min = 0, max = 1, type = "scalar", index = 3 },
	},

	fragment = [[
uniform P_UV vec2 u_UserData0; // center
uniform P_DEFAULT float u_UserData1; // progress
uniform P_DEFAULT float u_UserData2; // axis orientation
uniform P_DEFAULT float u_UserData3; // smoothness

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	// Texture y grows downward, so this angle grows clockwise on screen.
	vec2 d = texCoord - u_UserData0;
	float angle = atan( d.x, -d.y ) / 6.2831853; // 0 straight up
	float t = fract( angle - u_UserData2 + 1.0 );

	// smoothness x pi radians of soft edge, as a fraction of the turn.
	float soft = max( u_UserData3, 0.0 ) * 0.5;
	float edge = u_UserData1 * ( 1.0 + soft ) - soft;
	float visible = soft > 0.0 ? smoothstep( edge, edge + soft, t ) : step( edge, t );
	if ( u_UserData1 >= 1.0 )
	{
		visible = 0.0;
	}

	return texture2D( u_FillSampler0, texCoord ) * visible * v_ColorScale;
}
]],
}
