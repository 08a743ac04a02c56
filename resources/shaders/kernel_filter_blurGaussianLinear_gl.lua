-- Separable 9-tap Gaussian blur read with 5 linearly filtered samples per
-- pass: one pass along x, then one along y.

return {
	language = "glsl",
	category = "filter",
	name = "blurGaussianLinear",

	graph = {
		nodes = {
			horizontal = { effect = "filter.blurLinearHorizontal", input1 = "paint1" },
			vertical = { effect = "filter.blurLinearVertical", input1 = "horizontal" },
		},
		output = "vertical",
	},
}
