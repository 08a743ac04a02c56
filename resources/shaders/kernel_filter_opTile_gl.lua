-- Op tile: texel coordinates are rotated by angle, each point is moved
-- toward the centre of its numPixels-sized tile by scale (mix(p, centre,
-- scale), so scales above 1 mirror and magnify the tile's middle), and
-- rotated back.

return {
	language = "glsl",
	category = "filter",
	name = "opTile",

	vertexData = {
		{ name = "numPixels", default = 8, min = 0, max = 99999, index = 0 },
		{ name = "angle", default = 0, min = 0, max = 360, index = 1 },
		{ name = "scale", default = 2.8, min = 0, max = 99999, index = 2 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	float tile = max( v_UserData.x, 1.0 );
	float a = radians( v_UserData.y );
	mat2 rotation = mat2( cos( a ), sin( a ), -sin( a ), cos( a ) );

	vec2 p = rotation * ( texCoord / u_TexelSize.xy );
	vec2 centre = ( floor( p / tile ) + vec2( 0.5 ) ) * tile;
	p = mix( p, centre, v_UserData.z );
	p = p * rotation; // the inverse rotation

	P_UV vec2 at = p * u_TexelSize.xy;
	return texture2D( u_FillSampler0, at ) * v_ColorScale;
}
]],
}
