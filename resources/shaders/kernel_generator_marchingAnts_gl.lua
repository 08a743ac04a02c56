-- Marching ants: black and white dashes on a -45 degree diagonal, 6 content
-- units (6 / content scale pixels) each, moving 16 content units per
-- second; opaque.

return {
	language = "glsl",
	category = "generator",
	name = "marchingAnts",

	isTimeDependent = true,

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float unitsPerPixel = max( u_ContentScale.x, 0.0001 );
	// Position along the diagonal in content units.
	float along = ( gl_FragCoord.x - gl_FragCoord.y ) * 0.70710678 * unitsPerPixel;
	float moved = mod( u_TotalTime * 16.0, 12.0 );
	float phase = mod( along + moved, 12.0 );
	float white = phase < 6.0 ? 1.0 : 0.0;
	return vec4( vec3( white ), 1.0 ) * v_ColorScale;
}
]],
}
