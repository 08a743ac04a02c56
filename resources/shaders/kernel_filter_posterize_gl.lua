-- Posterize: each colour channel snapped down to one of colorsPerChannel
-- steps (floor(n c) / n); alpha kept.

return {
	language = "glsl",
	category = "filter",
	name = "posterize",

	vertexData = {
		{ name = "colorsPerChannel", default = 4, min = 2, max = 99999, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 color = texture2D( u_FillSampler0, texCoord );
	float n = max( v_UserData.x, 1.0 );
	// Colours come in steps of 1/255; half a step of bias keeps a colour
	// exactly on a level (c = k / n) from falling to the one below through
	// rounding, at low precision too, and moves nothing else across a level.
	color.rgb = floor( n * color.rgb + 0.5 / 255.0 ) / n;
	return color * v_ColorScale;
}
]],
}
