-- Checkerboard: color1 where floor(x xStep) + floor(y yStep) is even,
-- color2 where it is odd (x, y: the texture coordinate).

return {
	language = "glsl",
	category = "generator",
	name = "checkerboard",

	uniformData = {
		{ name = "color1", default = { 1, 0, 0, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 0 },
		{ name = "color2", default = { 0, 0, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 1 },
		{ name = "xStep", default = 3, min = 0, max = 99999, type = "scalar", index = 2 },
		{ name = "yStep", default = 3, min = 0, max = 99999, type = "scalar", index = 3 },
	},

	fragment = [[
uniform P_COLOR vec4 u_UserData0; // colour 1
uniform P_COLOR vec4 u_UserData1; // colour 2
uniform P_DEFAULT float u_UserData2; // x step
uniform P_DEFAULT float u_UserData3; // y step

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float cells = floor( texCoord.x * u_UserData2 ) + floor( texCoord.y * u_UserData3 );
	bool even = mod( cells, 2.0 ) < 0.5;
	return ( even ? u_UserData0 : u_UserData1 ) * v_ColorScale;
}
]],
}
