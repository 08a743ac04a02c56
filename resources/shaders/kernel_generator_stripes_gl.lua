-- Stripes: white stripes in screen pixels, on1 wide, then a gap of off1,
-- then on2 wide and a gap of off2, repeating; turned by angle (degrees) and
-- shifted by translation pixels. The gaps are transparent.

return {
	language = "glsl",
	category = "generator",
	name = "stripes",

	uniformData = {
		{ name = "periods", default = { 1, 1, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 99999, 99999, 99999, 99999 }, type = "vec4", index = 0 },
		{ name = "angle", default = 0, min = 0, max = 360, type = "scalar", index = 1 },
		{ name = "translation", default = 0, min = -99999, max = 99999, type = "scalar", index = 2 },
	},

	fragment = [[
uniform P_DEFAULT vec4 u_UserData0; // on1, off1, on2, off2
uniform P_DEFAULT float u_UserData1; // angle
uniform P_DEFAULT float u_UserData2; // translation

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 periods = max( u_UserData0, vec4( 0.0 ) );
	float total = periods.x + periods.y + periods.z + periods.w;
	if ( total <= 0.0 )
	{
		return vec4( 0.0 );
	}

	float a = radians( u_UserData1 );
	vec2 p = floor( gl_FragCoord.xy );
	float along = p.x * cos( a ) + p.y * sin( a ) + u_UserData2;
	float t = mod( along, total );

	float on = 0.0;
	if ( t < periods.x )
	{
		on = 1.0;
	}
	else if ( t >= periods.x + periods.y && t < periods.x + periods.y + periods.z )
	{
		on = 1.0;
	}
	return vec4( on ) * v_ColorScale;
}
]],
}
