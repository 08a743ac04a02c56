-- Glow: reflect with the inputs swapped: where the base is white (its
-- luminance 1 or more) the base, else min(blend^2 / (1 - base), 1).
-- base is fill texture 0, blend fill texture 1; the result is mixed into
-- the base by alpha.
-- The luminance that picks a branch is that of the colour channels alone;
-- with alpha counted in, every opaque pixel would take the same branch.

return {
	language = "glsl",
	category = "composite",
	name = "glow",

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
	result = KernelLuminance( base ) >= 1.0 ? base : min( blend * blend / max( vec4( 1.0 ) - base, vec4( 0.00001 ) ), vec4( 1.0 ) );
	return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]],
}
