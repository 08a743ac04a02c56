-- Crystallize: the picture cut into Voronoi cells, each filled with the
-- colour under its seed. Seeds lie at a hashed random spot in every cell of
-- a numTiles x numTiles grid; a pixel takes the nearest seed among its own
-- and the eight neighbouring grid cells.

return {
	language = "glsl",
	category = "filter",
	name = "crystallize",

	vertexData = {
		{ name = "numTiles", default = 16, min = 2, max = 99999, index = 0 },
	},

	fragment = [[
// A hash of lattice cells that is exact at medium precision too: a
// polynomial mod 41 whose intermediate values are integers below 2048
// (16-bit floats hold those exactly). It repeats every 41 cells.
float CrystallizePermute( float x )
{
	return mod( mod( x * 23.0 + 11.0, 41.0 ) * x + x + 3.0, 41.0 );
}

// Two values in 0..1 for a cell.
vec2 CrystallizeHash( vec2 cell )
{
	vec2 c = mod( cell, 41.0 );
	float h = CrystallizePermute( mod( CrystallizePermute( c.x ) + c.y, 41.0 ) );
	float k = CrystallizePermute( mod( h + 17.0, 41.0 ) );
	return ( vec2( h, k ) + 0.5 ) / 41.0;
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float tiles = max( v_UserData.x, 1.0 );
	vec2 p = texCoord * tiles;
	vec2 cell = floor( p );

	vec2 nearest = cell + vec2( 0.5 );
	float best = 1.0e4; // above any squared distance, within 16-bit range
	for ( int j = -1; j <= 1; j++ )
	{
		for ( int i = -1; i <= 1; i++ )
		{
			vec2 c = cell + vec2( float( i ), float( j ) );
			vec2 seed = c + CrystallizeHash( c );
			vec2 d = seed - p;
			float d2 = dot( d, d );
			if ( d2 < best )
			{
				best = d2;
				nearest = seed;
			}
		}
	}

	P_UV vec2 at = clamp( nearest / tiles, 0.0, 1.0 );
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
}
]],
}
