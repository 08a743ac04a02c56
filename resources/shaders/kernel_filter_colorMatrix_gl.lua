-- Colour matrix: output channel i is the dot product of the colour with
-- column i of the matrix, plus bias i.

return {
	language = "glsl",
	category = "filter",
	name = "colorMatrix",

	uniformData = {
		{
			name = "coefficients",
			default = {
				1, 0, 0, 0,
				0, 1, 0, 0,
				0, 0, 1, 0,
				0, 0, 0, 1,
			},
			type = "mat4",
			index = 0,
		},
		{ name = "bias", default = { 0, 0, 0, 0 }, min = { -1, -1, -1, -1 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 1 },
	},

	fragment = [[
uniform P_DEFAULT mat4 u_UserData0; // coefficients
uniform P_DEFAULT vec4 u_UserData1; // bias

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 color = texture2D( u_FillSampler0, texCoord );
	// A row vector times the matrix: each component meets one column.
	vec4 result = color * u_UserData0 + u_UserData1;
	return clamp( result, 0.0, 1.0 ) * v_ColorScale;
}
]],
}
