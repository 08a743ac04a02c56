-- Frosted glass: each pixel is read a little off its place, moved along the
-- gradient of a Perlin noise field of texCoord x scale (0.01 x that normal).
-- The field drifts slowly with time.

return {
	language = "glsl",
	category = "filter",
	name = "frostedGlass",

	isTimeDependent = true,

	vertexData = {
		{ name = "scale", default = 64, min = 1, max = 99999, index = 0 },
	},

	fragment = [[
// A hash of lattice cells that is exact at medium precision too: a
// polynomial mod 41 whose intermediate values are integers below 2048
// (16-bit floats hold those exactly). It repeats every 41 cells.
float FrostedGlassPermute( float x )
{
	return mod( mod( x * 23.0 + 11.0, 41.0 ) * x + x + 3.0, 41.0 );
}

vec2 FrostedGlassGradient( vec2 cell )
{
	vec2 c = mod( cell, 41.0 );
	float h = FrostedGlassPermute( mod( FrostedGlassPermute( c.x ) + c.y, 41.0 ) );
	float a = h * ( 6.2831853 / 41.0 );
	return vec2( cos( a ), sin( a ) );
}

float FrostedGlassNoise( vec2 p )
{
	vec2 i = floor( p );
	vec2 f = p - i;
	vec2 u = f * f * f * ( f * ( f * 6.0 - 15.0 ) + 10.0 );
	float n00 = dot( FrostedGlassGradient( i ), f );
	float n10 = dot( FrostedGlassGradient( i + vec2( 1.0, 0.0 ) ), f - vec2( 1.0, 0.0 ) );
	float n01 = dot( FrostedGlassGradient( i + vec2( 0.0, 1.0 ) ), f - vec2( 0.0, 1.0 ) );
	float n11 = dot( FrostedGlassGradient( i + vec2( 1.0, 1.0 ) ), f - vec2( 1.0, 1.0 ) );
	return mix( mix( n00, n10, u.x ), mix( n01, n11, u.x ), u.y );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	// Wrapping the time keeps the noise coordinates small enough for mediump.
	vec2 p = texCoord * v_UserData.x + vec2( mod( u_TotalTime, 64.0 ) * 0.25 );
	float e = 0.5;
	vec2 normal = vec2(
		FrostedGlassNoise( p + vec2( e, 0.0 ) ) - FrostedGlassNoise( p - vec2( e, 0.0 ) ),
		FrostedGlassNoise( p + vec2( 0.0, e ) ) - FrostedGlassNoise( p - vec2( 0.0, e ) ) );
	if ( dot( normal, normal ) > 0.0 )
	{
		normal = normalize( normal );
	}

	P_UV vec2 at = texCoord + 0.01 * normal;
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
}
]],
}
