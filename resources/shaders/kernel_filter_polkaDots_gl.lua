-- Polka dots: one round dot per numPixels-sized block, coloured from the
-- block's centre, dotRadius times half the block wide, fading toward its rim
-- as 1 - 2^(-10 t) with t going from 1 at the centre to 0 at the rim.
-- aspectRatio stretches the dots along x.

return {
	language = "glsl",
	category = "filter",
	name = "polkaDots",

	vertexData = {
		{ name = "numPixels", default = 4, min = 4, max = 99999, index = 0 },
		{ name = "dotRadius", default = 1, min = 0, max = 1, index = 1 },
		{ name = "aspectRatio", default = 1, min = 0, max = 99999, index = 2 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_UV vec2 block = max( v_UserData.x, 1.0 ) * u_TexelSize.xy;
	P_UV vec2 centre = ( floor( texCoord / block ) + vec2( 0.5 ) ) * block;

	vec2 offset = ( texCoord - centre ) / block * vec2( v_UserData.z, 1.0 );
	float radius = max( 0.5 * v_UserData.y, 0.0001 );
	float t = 1.0 - length( offset ) / radius;
	float brightness = t > 0.0 ? 1.0 - exp2( -10.0 * t ) : 0.0;

	return texture2D( u_FillSampler0, centre ) * brightness * v_ColorScale;
}
]],
}
