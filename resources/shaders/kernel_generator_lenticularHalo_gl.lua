-- Lenticular halo: a ring of noisy rays around (posX, posY) whose hue
-- shifts with the distance from the centre, like the halo of a camera lens;
-- seed picks the rays. aspectRatio stretches distances along x. The noise
-- needs high precision; without it the result is transparent black. The
-- tint is not applied.

return {
	language = "glsl",
	category = "generator",
	name = "lenticularHalo",

	vertexData = {
		{ name = "posX", default = 0.5, min = 0, max = 1, index = 0 },
		{ name = "posY", default = 0.5, min = 0, max = 1, index = 1 },
		{ name = "aspectRatio", default = 1, min = 0, max = 99999, index = 2 },
		{ name = "seed", default = 0, min = 0, max = 99999, index = 3 },
	},

	fragment = [[
#if FRAGMENT_SHADER_SUPPORTS_HIGHP
highp float RayHash( highp vec2 p )
{
	return fract( sin( dot( p, vec2( 12.9898, 78.233 ) ) ) * 43758.5453 );
}

// Smooth value noise; sampled on the unit circle of directions so the rays
// have no seam.
highp float RayNoise( highp vec2 p )
{
	highp vec2 i = floor( p );
	highp vec2 f = fract( p );
	highp vec2 u = f * f * ( 3.0 - 2.0 * f );
	highp float a = RayHash( i );
	highp float b = RayHash( i + vec2( 1.0, 0.0 ) );
	highp float c = RayHash( i + vec2( 0.0, 1.0 ) );
	highp float d = RayHash( i + vec2( 1.0, 1.0 ) );
	return mix( mix( a, b, u.x ), mix( c, d, u.x ), u.y );
}
#endif

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
#if FRAGMENT_SHADER_SUPPORTS_HIGHP
	highp vec2 offset = ( texCoord - v_UserData.xy ) * vec2( v_UserData.z, 1.0 );
	highp float r = length( offset );
	highp vec2 direction = r > 0.0 ? offset / r : vec2( 1.0, 0.0 );
	highp vec2 seed = vec2( mod( v_UserData.w, 1000.0 ) * 1.37 );
	highp float rays = 0.6 * RayNoise( direction * 12.0 + seed ) + 0.4 * RayNoise( direction * 31.0 + seed * 1.7 );

	highp float ring = exp( -pow( ( r - 0.3 ) / 0.06, 2.0 ) );
	highp float light = clamp( ring * ( 0.35 + 0.65 * rays ), 0.0, 1.0 );
	highp vec3 hue = clamp( abs( fract( vec3( r * 4.0 + 0.6 ) + vec3( 0.0, 2.0 / 3.0, 1.0 / 3.0 ) ) * 6.0 - 3.0 ) - 1.0, 0.0, 1.0 );
	highp vec3 color = mix( vec3( 1.0 ), hue, 0.6 ) * light;
	return vec4( color, light * 0.8 );
#else
	return vec4( 0.0 );
#endif
}
]],
}
