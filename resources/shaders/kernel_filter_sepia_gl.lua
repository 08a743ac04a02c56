-- Sepia: the luminance (weights 0.22, 0.707, 0.071) of the straight colour
-- picks a tone between (0.2, 0.05, 0) and (1, 0.9, 0.5); the picture is
-- mixed toward that tone by intensity.

return {
	language = "glsl",
	category = "filter",
	name = "sepia",

	vertexData = {
		{ name = "intensity", default = 1, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	float luminance = color.a > 0.0 ? dot( color.rgb, vec3( 0.22, 0.707, 0.071 ) ) / color.a : 0.0;
	vec3 tone = mix( vec3( 0.2, 0.05, 0.0 ), vec3( 1.0, 0.9, 0.5 ), clamp( luminance, 0.0, 1.0 ) ) * color.a;
	color.rgb = mix( color.rgb, tone, v_UserData.x );
	return color * v_ColorScale;
}
]],
}
