-- One pass of a 9-tap Gaussian blur along y, read with 5 samples: with
-- linear texture filtering the samples between two texels at offset1 and
-- offset2 weigh both texels at once.

return {
	language = "glsl",
	category = "filter",
	name = "blurLinearVertical",

	vertexData = {
		{ name = "offset1", default = 1.3846153846, min = 0, max = 100, index = 0 },
		{ name = "offset2", default = 3.2307692308, min = 0, max = 100, index = 1 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_UV vec2 delta = u_TexelSize.xy * vec2( 0.0, 1.0 );
	P_UV vec2 offset1 = v_UserData.x * delta;
	P_UV vec2 offset2 = v_UserData.y * delta;

	P_COLOR vec4 sum = texture2D( u_FillSampler0, texCoord ) * 0.2270270270;
	sum += texture2D( u_FillSampler0, texCoord - offset1 ) * 0.3162162162;
	sum += texture2D( u_FillSampler0, texCoord + offset1 ) * 0.3162162162;
	sum += texture2D( u_FillSampler0, texCoord - offset2 ) * 0.0702702703;
	sum += texture2D( u_FillSampler0, texCoord + offset2 ) * 0.0702702703;

	return sum * v_ColorScale;
}
]],
}
