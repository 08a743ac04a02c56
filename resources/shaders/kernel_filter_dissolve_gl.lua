-- Dissolve: a pixel stays while a hash of its texture coordinate is below
-- threshold, so raising threshold from 0 to 1 makes the picture appear in
-- random specks. The hash needs high precision; without it the picture is
-- drawn plainly.

return {
	language = "glsl",
	category = "filter",
	name = "dissolve",

	vertexData = {
		{ name = "threshold", default = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
#if FRAGMENT_SHADER_SUPPORTS_HIGHP
	// The hash is computed at high precision throughout: an expression takes
	// the precision of its operands, and at medium precision the product
	// has no fraction left.
	highp vec2 p = texCoord;
	highp float noise = fract( sin( dot( p, vec2( 12.9898, 78.233 ) ) ) * 43758.5453 );
	if ( noise >= v_UserData.x )
	{
		color = vec4( 0.0 );
	}
#endif
	return color * v_ColorScale;
}
]],
}
