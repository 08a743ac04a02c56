-- Linear wipe: the picture disappears along direction as progress goes from
-- 0 to 1, with a soft edge of width smoothness (in units of the whole
-- wipe). A zero direction wipes along x.

return {
	language = "glsl",
	category = "filter",
	name = "linearWipe",

	uniformData = {
		{ name = "direction", default = { 1, 0 }, min = { -1, -1 }, max = { 1, 1 }, type = "vec2", index = 0 },
		{ name = "smoothness", default = 0, min = 0, max = 1, type = "scalar", index = 1 },
		{ name = "progress", default = 0, min = 0, max = 1, type = "scalar", index = 2 },
	},

	fragment = [[
uniform P_DEFAULT vec2 u_UserData0; // direction
uniform P_DEFAULT float u_UserData1; // smoothness
uniform P_DEFAULT float u_UserData2; // progress

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec2 direction = u_UserData0;
	if ( dot( direction, direction ) < 1.0e-8 )
	{
		direction = vec2( 1.0, 0.0 );
	}
	direction = normalize( direction );

	// 0 where the wipe starts, 1 at the opposite corner of the box.
	float t = 0.5 + dot( texCoord - vec2( 0.5 ), direction ) / ( abs( direction.x ) + abs( direction.y ) );

	float soft = max( u_UserData1, 0.0 );
	float edge = u_UserData2 * ( 1.0 + soft ) - soft;
	float visible = soft > 0.0 ? smoothstep( edge, edge + soft, t ) : step( edge, t );

	return texture2D( u_FillSampler0, texCoord ) * visible * v_ColorScale;
}
]],
}
