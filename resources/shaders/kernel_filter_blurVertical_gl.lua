-- One pass of a Gaussian blur along y. The weights are made incrementally:
-- w(i) = w(0) * exp(-i^2 / (2 sigma^2)), each step multiplying the weight by
-- a ratio that itself shrinks by exp(-1 / sigma^2), so no exp() runs in the
-- loop. The sum is divided by the sum of the weights used, so a short
-- kernel (few samples, wide sigma) stays a plain average.

return {
	language = "glsl",
	category = "filter",
	name = "blurVertical",

	vertexData = {
		{ name = "blurSize", default = 4, min = 2, max = 128, index = 0 },
		{ name = "sigma", default = 128, min = 2, max = 512, index = 1 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float samplesPerSide = floor( v_UserData.x ) / 2.0;
	float sigma = v_UserData.y;

	P_UV vec2 delta = u_TexelSize.xy * vec2( 0.0, 1.0 );

	// x: current weight, y: ratio to the next weight, z: shrink of the ratio.
	vec3 g;
	g.x = 1.0 / ( sqrt( 2.0 * 3.14159265 ) * sigma );
	g.y = exp( -0.5 / ( sigma * sigma ) );
	g.z = g.y * g.y;

	vec4 sum = texture2D( u_FillSampler0, texCoord ) * g.x;
	float weights = g.x;
	g.xy *= g.yz;

	for ( int i = 1; i <= 64; i++ )
	{
		float k = float( i );
		if ( k > samplesPerSide )
		{
			break;
		}
		sum += texture2D( u_FillSampler0, texCoord - k * delta ) * g.x;
		sum += texture2D( u_FillSampler0, texCoord + k * delta ) * g.x;
		weights += 2.0 * g.x;
		g.xy *= g.yz;
	}

	return ( sum / weights ) * v_ColorScale;
}
]],
}
