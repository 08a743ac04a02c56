-- Exposure: colour times 2^exposure (photographic stops).

return {
	language = "glsl",
	category = "filter",
	name = "exposure",

	vertexData = {
		{ name = "exposure", default = 0, min = -10, max = 10, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	color.rgb = clamp( color.rgb * exp2( v_UserData.x ), 0.0, 1.0 );
	return color * v_ColorScale;
}
]],
}
