-- A fixed 3x3 blur: corner and centre taps weigh 1, edge taps 2 (the centre
-- row 2-1-2), 2.5 texels apart, normalised by their sum of 13.

return {
	language = "glsl",
	category = "filter",
	name = "blur",

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_UV vec2 d = 2.5 * u_TexelSize.xy;

	// The sum reaches 13 before it is scaled: too much for low precision.
	vec4 sum = texture2D( u_FillSampler0, texCoord + vec2( -d.x, -d.y ) );
	sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( 0.0, -d.y ) );
	sum += texture2D( u_FillSampler0, texCoord + vec2( d.x, -d.y ) );
	sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( -d.x, 0.0 ) );
	sum += texture2D( u_FillSampler0, texCoord );
	sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( d.x, 0.0 ) );
	sum += texture2D( u_FillSampler0, texCoord + vec2( -d.x, d.y ) );
	sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( 0.0, d.y ) );
	sum += texture2D( u_FillSampler0, texCoord + vec2( d.x, d.y ) );

	return ( sum * 0.076923 ) * v_ColorScale;
}
]],
}
