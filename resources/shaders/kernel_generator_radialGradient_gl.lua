-- Radial gradient: color1 inside the inner radius around the centre, color2
-- beyond the outer one, mixed between them. center_and_radiuses holds
-- (centre x, centre y, inner radius, outer radius); aspectRatio stretches
-- distances along x.

return {
	language = "glsl",
	category = "generator",
	name = "radialGradient",

	uniformData = {
		{ name = "aspectRatio", default = 1, min = 0, max = 99999, type = "scalar", index = 0 },
		{ name = "center_and_radiuses", default = { 0.5, 0.5, 0.125, 0.25 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 1 },
		{ name = "color1", default = { 1, 0, 0, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 2 },
		{ name = "color2", default = { 0, 0, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 3 },
	},

	fragment = [[
uniform P_DEFAULT float u_UserData0; // aspect ratio
uniform P_UV vec4 u_UserData1; // centre and radiuses
uniform P_COLOR vec4 u_UserData2; // colour 1
uniform P_COLOR vec4 u_UserData3; // colour 2

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float away = length( ( texCoord - u_UserData1.xy ) * vec2( u_UserData0, 1.0 ) );
	float inner = u_UserData1.z;
	float outer = u_UserData1.w;
	float width = outer - inner;
	float t = width > 0.0 ? clamp( ( away - inner ) / width, 0.0, 1.0 ) : step( outer, away );
	return mix( u_UserData2, u_UserData3, t ) * v_ColorScale;
}
]],
}
