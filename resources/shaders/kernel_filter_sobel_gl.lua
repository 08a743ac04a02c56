-- Sobel: the edge strength of the luminance from the 3x3 neighbourhood,
-- samples 0.0028125 apart, as a grey picture with the pixel's alpha.

return {
	language = "glsl",
	category = "filter",
	name = "sobel",

	fragment = [[
float SobelLuminance( vec2 at )
{
	return dot( texture2D( u_FillSampler0, at ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float d = 0.0028125;
	float tl = SobelLuminance( texCoord + vec2( -d, -d ) );
	float t = SobelLuminance( texCoord + vec2( 0.0, -d ) );
	float tr = SobelLuminance( texCoord + vec2( d, -d ) );
	float l = SobelLuminance( texCoord + vec2( -d, 0.0 ) );
	float r = SobelLuminance( texCoord + vec2( d, 0.0 ) );
	float bl = SobelLuminance( texCoord + vec2( -d, d ) );
	float b = SobelLuminance( texCoord + vec2( 0.0, d ) );
	float br = SobelLuminance( texCoord + vec2( d, d ) );

	float gx = ( tr + 2.0 * r + br ) - ( tl + 2.0 * l + bl );
	float gy = ( bl + 2.0 * b + br ) - ( tl + 2.0 * t + tr );
	float edge = clamp( length( vec2( gx, gy ) ), 0.0, 1.0 );

	float alpha = texture2D( u_FillSampler0, texCoord ).a;
	return vec4( vec3( edge ) * alpha, alpha ) * v_ColorScale;
}
]],
}
