-- Monotone: the luminance overlay-blended with the colour (r, g, b), mixed
-- into the picture by a.

return {
	language = "glsl",
	category = "filter",
	name = "monotone",

	vertexData = {
		{ name = "r", default = 0, min = 0, max = 1, index = 0 },
		{ name = "g", default = 0, min = 0, max = 1, index = 1 },
		{ name = "b", default = 0, min = 0, max = 1, index = 2 },
		{ name = "a", default = 1, min = 0, max = 1, index = 3 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	float luminance = dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
	vec3 tone = v_UserData.rgb;

	vec3 low = 2.0 * luminance * tone;
	vec3 high = vec3( 1.0 ) - 2.0 * ( 1.0 - luminance ) * ( vec3( 1.0 ) - tone );
	vec3 overlay = luminance < 0.5 ? low : high;

	color.rgb = mix( color.rgb, overlay, v_UserData.a );
	return color * v_ColorScale;
}
]],
}
