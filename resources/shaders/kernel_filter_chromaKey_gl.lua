-- Chroma key: pixels whose chroma (Cr, Cb) lies near the key colour's turn
-- transparent, with a soft edge of width smoothing beyond sensitivity.

return {
	language = "glsl",
	category = "filter",
	name = "chromaKey",

	uniformData = {
		{ name = "sensitivity", default = 0.4, min = 0, max = 1, type = "scalar", index = 0 },
		{ name = "smoothing", default = 0.1, min = 0, max = 1, type = "scalar", index = 1 },
		{ name = "color", default = { 1, 1, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 2 },
	},

	fragment = [[
uniform P_DEFAULT float u_UserData0; // sensitivity
uniform P_DEFAULT float u_UserData1; // smoothing
uniform P_COLOR vec4 u_UserData2; // key colour

vec2 ChromaKeyCrCb( vec3 rgb )
{
	float y = dot( rgb, vec3( 0.2989, 0.5866, 0.1145 ) );
	return vec2( 0.7132 * ( rgb.r - y ), 0.5647 * ( rgb.b - y ) );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );

	float away = length( ChromaKeyCrCb( color.rgb ) - ChromaKeyCrCb( u_UserData2.rgb ) );
	float edge = max( u_UserData1, 0.0001 );
	float keep = smoothstep( u_UserData0, u_UserData0 + edge, away );

	return ( color * keep ) * v_ColorScale;
}
]],
}
