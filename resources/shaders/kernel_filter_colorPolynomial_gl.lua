-- Colour polynomial: each channel c becomes x + y c + z c^2 + w c^3, with
-- (x, y, z, w) the matrix column of that channel (red column 0 ... alpha
-- column 3).

return {
	language = "glsl",
	category = "filter",
	name = "colorPolynomial",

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
	},

	fragment = [[
uniform P_DEFAULT mat4 u_UserData0; // coefficients

float ColorPolynomial( vec4 k, float c )
{
	return k.x + c * ( k.y + c * ( k.z + c * k.w ) );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 color = texture2D( u_FillSampler0, texCoord );
	vec4 result = vec4(
		ColorPolynomial( u_UserData0[0], color.r ),
		ColorPolynomial( u_UserData0[1], color.g ),
		ColorPolynomial( u_UserData0[2], color.b ),
		ColorPolynomial( u_UserData0[3], color.a ) );
	return clamp( result, 0.0, 1.0 ) * v_ColorScale;
}
]],
}
