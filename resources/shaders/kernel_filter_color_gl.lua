-- Plain colour: the vertex tint, no texture. Paints without a texture draw
-- with it.

return {
	language = "glsl",
	category = "filter",
	name = "color",

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	return v_ColorScale;
}
]],
}
