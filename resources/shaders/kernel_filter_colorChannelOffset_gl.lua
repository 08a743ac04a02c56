-- Colour channel offset: red is read that many texels before the pixel,
-- blue as many after, green and alpha at the pixel.

return {
	language = "glsl",
	category = "filter",
	name = "colorChannelOffset",

	vertexData = {
		{ name = "xTexels", default = 8, min = 0, max = 99999, index = 0 },
		{ name = "yTexels", default = 8, min = 0, max = 99999, index = 1 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_UV vec2 offset = v_UserData.xy * u_TexelSize.zw;

	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	color.r = texture2D( u_FillSampler0, texCoord - offset ).r;
	color.b = texture2D( u_FillSampler0, texCoord + offset ).b;

	return color * v_ColorScale;
}
]],
}
