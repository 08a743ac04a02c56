-- Step: a two-step colour ramp on the red channel: transparent below
-- lowerThreshold, lowerColor from there, higherColor from higherThreshold
-- on.

return {
	language = "glsl",
	category = "filter",
	name = "step",

	uniformData = {
		{ name = "lowerThreshold", default = 0.25, min = 0, max = 1, type = "scalar", index = 0 },
		{ name = "lowerColor", default = { 0.1, 0.5, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 1 },
		{ name = "higherThreshold", default = 0.5, min = 0, max = 1, type = "scalar", index = 2 },
		{ name = "higherColor", default = { 0, 0, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 3 },
	},

	fragment = [[
uniform P_DEFAULT float u_UserData0; // lower threshold
uniform P_COLOR vec4 u_UserData1; // lower colour
uniform P_DEFAULT float u_UserData2; // higher threshold
uniform P_COLOR vec4 u_UserData3; // higher colour

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float red = texture2D( u_FillSampler0, texCoord ).r;
	P_COLOR vec4 result = mix( vec4( 0.0 ), u_UserData1, step( u_UserData0, red ) );
	result = mix( result, u_UserData3, step( u_UserData2, red ) );
	return result * v_ColorScale;
}
]],
}
