-- Brightness: adds intensity to every colour channel, scaled by alpha so the
-- colour stays premultiplied.

return {
	language = "glsl",
	category = "filter",
	name = "brightness",

	vertexData = {
		{ name = "intensity", default = 0, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	color.rgb += v_UserData.x * color.a;
	return color * v_ColorScale;
}
]],
}
