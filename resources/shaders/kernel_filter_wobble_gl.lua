-- Wobble: a vertex-only effect that sways the object's vertices up and down
-- over time, more toward the bottom of the texture (v = 1) and not at all
-- along its top. Fragments draw with the default kernel.

return {
	language = "glsl",
	category = "filter",
	name = "wobble",

	isTimeDependent = true,

	vertexData = {
		{ name = "amplitude", default = 10, index = 0 },
	},

	vertex = [[
P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
	P_DEFAULT float amplitude = a_UserData.x;
	position.y += sin( 3.0 * u_TotalTime + a_TexCoord.x ) * amplitude * a_TexCoord.y;
	return position;
}
]],
}
