-- Colour dodge: base / (1 - blend), clamped; a blend of 1 dodges to 1 (0 for
-- a base of 0) instead of dividing by zero.
-- base is fill texture 0, blend fill texture 1; the result is mixed into
-- the base by alpha.

return {
	language = "glsl",
	category = "composite",
	name = "colorDodge",

	vertexData = {
		{ name = "alpha", default = 1, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 base = texture2D( u_FillSampler0, texCoord );
	vec4 blend = texture2D( u_FillSampler1, texCoord );
	vec4 result;
	result = clamp( base / max( vec4( 1.0 ) - blend, vec4( 0.00001 ) ), 0.0, 1.0 );
	return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]],
}
