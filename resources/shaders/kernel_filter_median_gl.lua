-- Median: the median of the 3x3 neighbourhood's colour, per channel, found
-- with a min/max exchange network; alpha comes from the centre. The tint is
-- not applied.

return {
	language = "glsl",
	category = "filter",
	name = "median",

	fragment = [[
#define MEDIAN_SORT( a, b ) t = a; a = min( t, b ); b = max( t, b );

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_UV vec2 d = u_TexelSize.xy;
	P_COLOR vec4 centre = texture2D( u_FillSampler0, texCoord );

	P_COLOR vec3 v0 = texture2D( u_FillSampler0, texCoord + vec2( -d.x, -d.y ) ).rgb;
	P_COLOR vec3 v1 = texture2D( u_FillSampler0, texCoord + vec2( 0.0, -d.y ) ).rgb;
	P_COLOR vec3 v2 = texture2D( u_FillSampler0, texCoord + vec2( d.x, -d.y ) ).rgb;
	P_COLOR vec3 v3 = texture2D( u_FillSampler0, texCoord + vec2( -d.x, 0.0 ) ).rgb;
	P_COLOR vec3 v4 = centre.rgb;
	P_COLOR vec3 v5 = texture2D( u_FillSampler0, texCoord + vec2( d.x, 0.0 ) ).rgb;
	P_COLOR vec3 v6 = texture2D( u_FillSampler0, texCoord + vec2( -d.x, d.y ) ).rgb;
	P_COLOR vec3 v7 = texture2D( u_FillSampler0, texCoord + vec2( 0.0, d.y ) ).rgb;
	P_COLOR vec3 v8 = texture2D( u_FillSampler0, texCoord + vec2( d.x, d.y ) ).rgb;
	P_COLOR vec3 t;

	// The classic 19-exchange median-of-9 network; v4 ends as the median.
	MEDIAN_SORT( v1, v2 ) MEDIAN_SORT( v4, v5 ) MEDIAN_SORT( v7, v8 )
	MEDIAN_SORT( v0, v1 ) MEDIAN_SORT( v3, v4 ) MEDIAN_SORT( v6, v7 )
	MEDIAN_SORT( v1, v2 ) MEDIAN_SORT( v4, v5 ) MEDIAN_SORT( v7, v8 )
	MEDIAN_SORT( v0, v3 ) MEDIAN_SORT( v5, v8 ) MEDIAN_SORT( v4, v7 )
	MEDIAN_SORT( v3, v6 ) MEDIAN_SORT( v1, v4 ) MEDIAN_SORT( v2, v5 )
	MEDIAN_SORT( v4, v7 ) MEDIAN_SORT( v4, v2 ) MEDIAN_SORT( v6, v4 )
	MEDIAN_SORT( v4, v2 )

	return vec4( v4, centre.a );
}
]],
}
