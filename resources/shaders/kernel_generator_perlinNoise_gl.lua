-- Perlin noise: color1 + (color2 - color1) x classic 2D Perlin noise of
-- texCoord x scale, mapped from -1..1 to 0..1.

return {
	language = "glsl",
	category = "generator",
	name = "perlinNoise",

	uniformData = {
		{ name = "color1", default = { 1, 0, 0, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 0 },
		{ name = "color2", default = { 0, 0, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 1 },
		{ name = "scale", default = 8, min = 0, max = 99999, type = "scalar", index = 2 },
	},

	fragment = [[
uniform P_COLOR vec4 u_UserData0; // colour 1
uniform P_COLOR vec4 u_UserData1; // colour 2
uniform P_DEFAULT float u_UserData2; // scale

// Gradient noise on a lattice whose gradients come from a permutation-like
// polynomial mod 41 (no tables, no textures). Every intermediate stays an
// integer below 2048, so the hash is exact at medium precision (16-bit
// floats) as well; the pattern repeats every 41 lattice cells.
vec4 PerlinPermute( vec4 x )
{
	vec4 a = mod( x * 23.0 + 11.0, 41.0 );
	return mod( a * x + x + 3.0, 41.0 );
}

vec2 PerlinFade( vec2 t )
{
	return t * t * t * ( t * ( t * 6.0 - 15.0 ) + 10.0 );
}

float PerlinNoise( vec2 P )
{
	vec4 Pi = floor( P.xyxy ) + vec4( 0.0, 0.0, 1.0, 1.0 );
	vec4 Pf = fract( P.xyxy ) - vec4( 0.0, 0.0, 1.0, 1.0 );
	Pi = mod( Pi, 41.0 );
	vec4 ix = Pi.xzxz;
	vec4 iy = Pi.yyww;
	vec4 fx = Pf.xzxz;
	vec4 fy = Pf.yyww;

	vec4 i = PerlinPermute( mod( PerlinPermute( ix ) + iy, 41.0 ) );

	vec4 gx = fract( i * ( 1.0 / 41.0 ) ) * 2.0 - 1.0;
	vec4 gy = abs( gx ) - 0.5;
	vec4 tx = floor( gx + 0.5 );
	gx = gx - tx;

	vec2 g00 = vec2( gx.x, gy.x );
	vec2 g10 = vec2( gx.y, gy.y );
	vec2 g01 = vec2( gx.z, gy.z );
	vec2 g11 = vec2( gx.w, gy.w );

	vec4 norm = 1.79284291400159 - 0.85373472095314 *
		vec4( dot( g00, g00 ), dot( g01, g01 ), dot( g10, g10 ), dot( g11, g11 ) );
	g00 *= norm.x;
	g01 *= norm.y;
	g10 *= norm.z;
	g11 *= norm.w;

	float n00 = dot( g00, vec2( fx.x, fy.x ) );
	float n10 = dot( g10, vec2( fx.y, fy.y ) );
	float n01 = dot( g01, vec2( fx.z, fy.z ) );
	float n11 = dot( g11, vec2( fx.w, fy.w ) );

	vec2 fade = PerlinFade( Pf.xy );
	vec2 nx = mix( vec2( n00, n01 ), vec2( n10, n11 ), fade.x );
	return 2.3 * mix( nx.x, nx.y, fade.y );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float n = clamp( PerlinNoise( texCoord * u_UserData2 ) * 0.5 + 0.5, 0.0, 1.0 );
	return ( u_UserData0 + ( u_UserData1 - u_UserData0 ) * n ) * v_ColorScale;
}
]],
}
