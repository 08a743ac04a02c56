-- Scatter: each pixel is read at a random offset (a hash of its texture
-- coordinate) of up to intensity / 4 along each axis. The hash needs high
-- precision; without it the picture is drawn plainly.

return {
	language = "glsl",
	category = "filter",
	name = "scatter",

	vertexData = {
		{ name = "intensity", default = 0.5, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
#if FRAGMENT_SHADER_SUPPORTS_HIGHP
	// High precision throughout (see dissolve): texCoord itself is medium.
	highp vec2 p = texCoord;
	highp vec2 noise = fract( sin( vec2( dot( p, vec2( 12.9898, 78.233 ) ),
	                                     dot( p, vec2( 39.3468, 11.1354 ) ) ) ) * 43758.5453 );
	highp vec2 at = p + ( noise * 2.0 - 1.0 ) * ( v_UserData.x * 0.25 );
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
#else
	return texture2D( u_FillSampler0, texCoord ) * v_ColorScale;
#endif
}
]],
}
