-- The default kernel: positions pass unchanged; the fragment is fill
-- texture 0 tinted by the vertex colour scale. GLSL ES 1.00, pasted behind
-- the default shell.

return {
	language = "glsl",
	category = "default",
	name = "default",

	vertex = [[
P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
	return position;
}
]],

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 texColor = texture2D( u_FillSampler0, texCoord );
	return ZolvinColorScale( texColor );
}
]],
}
