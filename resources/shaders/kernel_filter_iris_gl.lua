-- Iris: a circle around center through which the picture shows. aperture
-- is the size of the opening: 0 shows nothing, 1 everything, and between
-- them the circle's radius grows from 0 to the farthest corner's distance.
-- smoothness widens the soft edge inside the circle. aspectRatio stretches
-- distances along x so the circle stays round on a non-square object.

return {
	language = "glsl",
	category = "filter",
	name = "iris",

	uniformData = {
		{ name = "center", default = { 0.5, 0.5 }, min = { 0, 0 }, max = { 1, 1 }, type = "vec2", index = 0 },
		{ name = "aperture", default = 0, min = 0, max = 1, type = "scalar", index = 1 },
		{ name = "aspectRatio", default = 1, min = 0, max = 99999, type = "scalar", index = 2 },
		{ name = "smoothness", default = 0, min = 0, max = 1, type = "scalar", index = 3 },
	},

	fragment = [[
uniform P_UV vec2 u_UserData0; // center
uniform P_DEFAULT float u_UserData1; // aperture
uniform P_DEFAULT float u_UserData2; // aspect ratio
uniform P_DEFAULT float u_UserData3; // smoothness

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec2 scale = vec2( u_UserData2, 1.0 );
	float away = length( ( texCoord - u_UserData0 ) * scale );

	// The largest distance any corner can have from a centre inside the box.
	float reach = length( scale );
	float outer = u_UserData1 * reach;
	float inner = outer - max( u_UserData3 * reach, 0.0001 );

	float visible = 1.0 - smoothstep( inner, outer, away );
	return texture2D( u_FillSampler0, texCoord ) * visible * v_ColorScale;
}
]],
}
