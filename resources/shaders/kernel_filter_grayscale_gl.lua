-- Grayscale: the luminance in all three colour channels, alpha kept.

return {
	language = "glsl",
	category = "filter",
	name = "grayscale",

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	P_COLOR float luminance = dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
	return vec4( vec3( luminance ), color.a ) * v_ColorScale;
}
]],
}
