-- Wood cut: white where the squared Sobel edge strength of the red channel
-- exceeds intensity^2, black elsewhere; alpha kept.

return {
	language = "glsl",
	category = "filter",
	name = "woodCut",

	vertexData = {
		{ name = "intensity", default = 0.5, min = 0, max = 1, index = 0 },
	},

	fragment = [[
float WoodCutRed( vec2 at )
{
	return texture2D( u_FillSampler0, at ).r;
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec2 d = u_TexelSize.xy;
	float tl = WoodCutRed( texCoord + vec2( -d.x, -d.y ) );
	float t = WoodCutRed( texCoord + vec2( 0.0, -d.y ) );
	float tr = WoodCutRed( texCoord + vec2( d.x, -d.y ) );
	float l = WoodCutRed( texCoord + vec2( -d.x, 0.0 ) );
	float r = WoodCutRed( texCoord + vec2( d.x, 0.0 ) );
	float bl = WoodCutRed( texCoord + vec2( -d.x, d.y ) );
	float b = WoodCutRed( texCoord + vec2( 0.0, d.y ) );
	float br = WoodCutRed( texCoord + vec2( d.x, d.y ) );

	float gx = ( tr + 2.0 * r + br ) - ( tl + 2.0 * l + bl );
	float gy = ( bl + 2.0 * b + br ) - ( tl + 2.0 * t + tr );
	float intensity = v_UserData.x;
	float white = ( gx * gx + gy * gy ) > intensity * intensity ? 1.0 : 0.0;

	float alpha = texture2D( u_FillSampler0, texCoord ).a;
	return vec4( vec3( white ) * alpha, alpha ) * v_ColorScale;
}
]],
}
