-- The default kernel: positions pass unchanged; the fragment is fill
-- texture 0 tinted by the vertex colour scale. GLSL ES 1.00, pasted behind
-- the default shell.
--
-- With FILL_IS_WHITE defined (the backend's variant for draws whose fill
-- texture is opaque white) the texel would be 1.0 in every channel: the
-- colour scale alone is the same colour, with no texture read and no
-- texture coordinate to interpolate.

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
#ifdef FILL_IS_WHITE
	return v_ColorScale;
#else
	P_COLOR vec4 texColor = texture2D( u_FillSampler0, texCoord );
	return ZolvinColorScale( texColor );
#endif
}
]],
}
