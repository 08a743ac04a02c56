-- Zoom blur: 9 samples on the line toward the origin (u, v), each step
-- texel x (origin - texCoord) x 32 x intensity, weights 0.18 at the centre
-- and 0.15, 0.12, 0.09, 0.05 on each side. The tint is not applied.

return {
	language = "glsl",
	category = "filter",
	name = "zoomBlur",

	vertexData = {
		{ name = "u", default = 0.5, min = 0, max = 1, index = 0 },
		{ name = "v", default = 0.5, min = 0, max = 1, index = 1 },
		{ name = "intensity", default = 0.5, min = 0, max = 1, index = 2 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_UV vec2 d = u_TexelSize.xy * ( v_UserData.xy - texCoord ) * 32.0 * v_UserData.z;

	P_COLOR vec4 sum = texture2D( u_FillSampler0, texCoord ) * 0.18;
	sum += texture2D( u_FillSampler0, texCoord + d ) * 0.15;
	sum += texture2D( u_FillSampler0, texCoord - d ) * 0.15;
	sum += texture2D( u_FillSampler0, texCoord + 2.0 * d ) * 0.12;
	sum += texture2D( u_FillSampler0, texCoord - 2.0 * d ) * 0.12;
	sum += texture2D( u_FillSampler0, texCoord + 3.0 * d ) * 0.09;
	sum += texture2D( u_FillSampler0, texCoord - 3.0 * d ) * 0.09;
	sum += texture2D( u_FillSampler0, texCoord + 4.0 * d ) * 0.05;
	sum += texture2D( u_FillSampler0, texCoord - 4.0 * d ) * 0.05;
	return sum;
}
]],
}
