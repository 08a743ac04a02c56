-- Contrast: every colour channel moves away from (or toward) 0.5.

return {
	language = "glsl",
	category = "filter",
	name = "contrast",

	vertexData = {
		{ name = "contrast", default = 1, min = 0, max = 4, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	color.rgb = clamp( mix( vec3( 0.5 ), color.rgb, v_UserData.x ), 0.0, 1.0 );
	return color * v_ColorScale;
}
]],
}
