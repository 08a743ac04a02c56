-- Bulge: every point is sampled along its own direction from the centre at
-- the radius r^intensity, r measured so that the edge midpoints are at 1.
-- Intensity 1 leaves the picture as it is; smaller values pull the outer
-- parts inward.

return {
	language = "glsl",
	category = "filter",
	name = "bulge",

	vertexData = {
		{ name = "intensity", default = 1, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec2 d = ( texCoord - vec2( 0.5 ) ) * 2.0;
	float r = length( d );
	if ( r > 0.0 )
	{
		d *= pow( r, v_UserData.x ) / r;
	}
	P_UV vec2 at = vec2( 0.5 ) + 0.5 * d;
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
}
]],
}
