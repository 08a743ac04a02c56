-- Straighten: turns the picture by angle (degrees) about its centre,
-- keeping the aspect of a width x height object, and zooms in just enough
-- that no corner shows anything from outside the picture.

return {
	language = "glsl",
	category = "filter",
	name = "straighten",

	vertexData = {
		{ name = "width", default = 1, min = 1, max = 99999, index = 0 },
		{ name = "height", default = 1, min = 1, max = 99999, index = 1 },
		{ name = "angle", default = 0, min = 0, max = 360, index = 2 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec2 size = max( v_UserData.xy, vec2( 0.0001 ) );
	float a = radians( v_UserData.z );
	float c = cos( a );
	float s = sin( a );

	// The zoom that keeps the turned box inside the picture.
	float zoom = max( ( abs( c ) * size.x + abs( s ) * size.y ) / size.x,
	                  ( abs( s ) * size.x + abs( c ) * size.y ) / size.y );

	vec2 p = ( texCoord - vec2( 0.5 ) ) * size;
	p = mat2( c, s, -s, c ) * p / zoom;

	P_UV vec2 at = p / size + vec2( 0.5 );
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
}
]],
}
