-- Multiply: base x blend.
-- base is fill texture 0, blend fill texture 1; the result is mixed into
-- the base by alpha.

return {
	language = "glsl",
	category = "composite",
	name = "multiply",

	vertexData = {
		{ name = "alpha", default = 1, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 base = texture2D( u_FillSampler0, texCoord );
	vec4 blend = texture2D( u_FillSampler1, texCoord );
	vec4 result;
	result = base * blend;
	return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]],
}
