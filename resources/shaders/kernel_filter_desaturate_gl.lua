-- Desaturate: moves the colour toward its luminance by intensity.

return {
	language = "glsl",
	category = "filter",
	name = "desaturate",

	vertexData = {
		{ name = "intensity", default = 0.5, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	float luminance = dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
	color.rgb = mix( color.rgb, vec3( luminance ), v_UserData.x );
	return color * v_ColorScale;
}
]],
}
