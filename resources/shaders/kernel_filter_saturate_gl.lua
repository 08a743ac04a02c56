-- Saturate: moves the colour away from its luminance by intensity (0 grey,
-- 1 unchanged, above 1 more saturated).

return {
	language = "glsl",
	category = "filter",
	name = "saturate",

	vertexData = {
		{ name = "intensity", default = 1, min = 0, max = 8, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	float luminance = dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
	color.rgb = clamp( mix( vec3( luminance ), color.rgb, v_UserData.x ), 0.0, 1.0 );
	return color * v_ColorScale;
}
]],
}
