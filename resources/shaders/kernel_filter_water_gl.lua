-- Water: a blurred picture turned into two flat colour bands by the
-- brightness of its red channel.

return {
	language = "glsl",
	category = "filter",
	name = "water",

	graph = {
		nodes = {
			blur = { effect = "filter.blurGaussian", input1 = "paint1" },
			step = { effect = "filter.step", input1 = "blur" },
		},
		output = "step",
	},
}
