-- Vignette mask: multiplies the whole colour by smoothstep(innerRadius,
-- outerRadius, distance from the centre): clear in the middle, the picture
-- toward the edges (drawn over a scene, a dark picture frames it). The
-- inner edge is kept below the outer one.

return {
	language = "glsl",
	category = "filter",
	name = "vignetteMask",

	vertexData = {
		{ name = "innerRadius", default = 0.25, index = 0 },
		{ name = "outerRadius", default = 0.8, index = 1 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	float away = length( texCoord - vec2( 0.5 ) );
	float outer = v_UserData.y;
	float inner = min( v_UserData.x, outer - 0.0001 );
	return color * smoothstep( inner, outer, away ) * v_ColorScale;
}
]],
}
