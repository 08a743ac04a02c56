-- Emboss: mid grey lit by the difference between the texels one step before
-- and one step after the pixel on the diagonal, times 5 x intensity.

return {
	language = "glsl",
	category = "filter",
	name = "emboss",

	vertexData = {
		{ name = "intensity", default = 1, min = 0, max = 4, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	P_COLOR vec4 before = texture2D( u_FillSampler0, texCoord - u_TexelSize.xy );
	P_COLOR vec4 after = texture2D( u_FillSampler0, texCoord + u_TexelSize.xy );

	float relief = dot( before.rgb - after.rgb, vec3( 1.0 / 3.0 ) ) * 5.0 * v_UserData.x;
	float grey = clamp( 0.5 + relief, 0.0, 1.0 );

	return vec4( vec3( grey ) * color.a, color.a ) * v_ColorScale;
}
]],
}
