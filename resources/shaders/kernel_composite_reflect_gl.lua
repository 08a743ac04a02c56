-- Reflect: where the blend is white (its luminance 1 or more) the blend, else
-- min(base^2 / (1 - blend), 1).
-- base is fill texture 0, blend fill texture 1; the result is mixed into
-- the base by alpha.
-- The luminance that picks a branch is that of the colour channels alone;
-- with alpha counted in, every opaque pixel would take the same branch.

return {
	language = "glsl",
	category = "composite",
	name = "reflect",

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
	result = KernelLuminance( blend ) >= 1.0 ? blend : min( base * base / max( vec4( 1.0 ) - blend, vec4( 0.00001 ) ), vec4( 1.0 ) );
	return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]],
}
