-- Swirl: points within radius 1 of the centre (0.5, 0.5) are turned about
-- it by percent^2 x intensity x 8 radians, percent being 1 at the centre
-- and 0 at the radius.

return {
	language = "glsl",
	category = "filter",
	name = "swirl",

	vertexData = {
		{ name = "intensity", default = 0, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec2 d = texCoord - vec2( 0.5 );
	float r = length( d );
	float radius = 1.0;
	if ( r < radius )
	{
		float percent = ( radius - r ) / radius;
		float theta = percent * percent * v_UserData.x * 8.0;
		float s = sin( theta );
		float c = cos( theta );
		d = vec2( d.x * c - d.y * s, d.x * s + d.y * c );
	}
	P_UV vec2 at = d + vec2( 0.5 );
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
}
]],
}
