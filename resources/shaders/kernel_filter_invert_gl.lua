-- Invert: each colour channel becomes alpha minus itself (the inverse of
-- the straight colour, premultiplied again).

return {
	language = "glsl",
	category = "filter",
	name = "invert",

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	color.rgb = vec3( color.a ) - color.rgb;
	return color * v_ColorScale;
}
]],
}
