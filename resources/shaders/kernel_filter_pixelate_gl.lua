-- Pixelate: every block of numPixels x numPixels texels shows the colour at
-- its centre.

return {
	language = "glsl",
	category = "filter",
	name = "pixelate",

	vertexData = {
		{ name = "numPixels", default = 4, min = 4, max = 99999, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_UV vec2 block = max( v_UserData.x, 1.0 ) * u_TexelSize.xy;
	P_UV vec2 at = ( floor( texCoord / block ) + vec2( 0.5 ) ) * block;
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
}
]],
}
