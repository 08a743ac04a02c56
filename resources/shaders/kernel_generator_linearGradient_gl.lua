-- Linear gradient: color1 at position1 to color2 at position2, constant
-- beyond both ends. Equal positions give color1 throughout.

return {
	language = "glsl",
	category = "generator",
	name = "linearGradient",

	uniformData = {
		{ name = "color1", default = { 1, 0, 0, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 0 },
		{ name = "position1", default = { 0, 0 }, min = { 0, 0 }, max = { 1, 1 }, type = "vec2", index = 1 },
		{ name = "color2", default = { 0, 0, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 2 },
		{ name = "position2", default = { 1, 1 }, min = { 0, 0 }, max = { 1, 1 }, type = "vec2", index = 3 },
	},

	fragment = [[
uniform P_COLOR vec4 u_UserData0; // colour 1
uniform P_UV vec2 u_UserData1; // position 1
uniform P_COLOR vec4 u_UserData2; // colour 2
uniform P_UV vec2 u_UserData3; // position 2

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec2 along = u_UserData3 - u_UserData1;
	float length2 = dot( along, along );
	float t = length2 > 0.0 ? clamp( dot( texCoord - u_UserData1, along ) / length2, 0.0, 1.0 ) : 0.0;
	return mix( u_UserData0, u_UserData2, t ) * v_ColorScale;
}
]],
}
