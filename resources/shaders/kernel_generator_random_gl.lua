-- Random: per-pixel hash noise in red, green and blue, reseeded every frame
-- by fract(time); opaque. The hash needs high precision; without it the
-- result is transparent black.

return {
	language = "glsl",
	category = "generator",
	name = "random",

	isTimeDependent = true,

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
#if FRAGMENT_SHADER_SUPPORTS_HIGHP
	highp vec2 p = texCoord + vec2( fract( u_TotalTime ) );
	highp vec3 noise = fract( sin( vec3( dot( p, vec2( 12.9898, 78.233 ) ),
	                                     dot( p, vec2( 39.3468, 11.1354 ) ),
	                                     dot( p, vec2( 73.156, 52.235 ) ) ) ) * 43758.5453 );
	return vec4( noise, 1.0 ) * v_ColorScale;
#else
	return vec4( 0.0 );
#endif
}
]],
}
