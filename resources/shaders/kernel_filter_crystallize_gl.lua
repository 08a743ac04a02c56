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
vec2 CrystallizeHash( vec2 cell )
{
	vec2 p = vec2( dot( cell, vec2( 127.1, 311.7 ) ), dot( cell, vec2( 269.5, 183.3 ) ) );
	return fract( sin( p ) * 43758.5453 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float tiles = max( v_UserData.x, 1.0 );
	vec2 p = texCoord * tiles;
	vec2 cell = floor( p );

	vec2 nearest = cell + vec2( 0.5 );
	float best = 1e9;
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
