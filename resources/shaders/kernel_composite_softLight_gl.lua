-- Soft light: where the blend is dark (luminance up to 0.5)
-- 2 base blend + base^2 (1 - 2 blend), else sqrt(base)(2 blend - 1) +
-- 2 base (1 - blend).
-- base is fill texture 0, blend fill texture 1; the result is mixed into
-- the base by alpha.
-- The luminance that picks a branch is that of the colour channels alone;
-- with alpha counted in, every opaque pixel would take the same branch.

return {
	language = "glsl",
	category = "composite",
	name = "softLight",

	vertexData = {
		{ name = "alpha", default = 1, min = 0, max = 1, index = 0 },
	},

	fragment = [[
float KernelLuminance( vec4 color )
{
	return dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 base = texture2D( u_FillSampler0, texCoord );
	vec4 blend = texture2D( u_FillSampler1, texCoord );
	vec4 result;
	result = KernelLuminance( blend ) <= 0.5
		? 2.0 * base * blend + base * base * ( vec4( 1.0 ) - 2.0 * blend )
		: sqrt( base ) * ( 2.0 * blend - vec4( 1.0 ) ) + 2.0 * base * ( vec4( 1.0 ) - blend );
	return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]],
}
