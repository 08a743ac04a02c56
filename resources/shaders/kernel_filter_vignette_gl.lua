-- Vignette: darkens the colour channels by 1 - smoothstep(0.8 radius, 0.8,
-- distance from the centre). The inner edge is kept below the outer one
-- (smoothstep with equal or swapped edges has no defined result).

return {
	language = "glsl",
	category = "filter",
	name = "vignette",

	vertexData = {
		{ name = "radius", default = 0.15, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	float away = length( texCoord - vec2( 0.5 ) );
	float inner = min( 0.8 * v_UserData.x, 0.7999 );
	color.rgb *= 1.0 - smoothstep( inner, 0.8, away );
	return color * v_ColorScale;
}
]],
}
