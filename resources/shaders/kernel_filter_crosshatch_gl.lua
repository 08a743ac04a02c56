-- Crosshatch: the tint drawn on diagonal lines in screen pixels, with more
-- sets of lines where the picture is darker (luminance below 1, 0.75, 0.5
-- and 0.25 add one set each); everything else is transparent. The line
-- spacing is floor(grain) pixels but never below 6: over grain's own range
-- of 0 to 1 the lines would otherwise cover every pixel (or divide by 0).

return {
	language = "glsl",
	category = "filter",
	name = "crosshatch",

	vertexData = {
		{ name = "grain", default = 0, min = 0, max = 1, index = 0 },
	},

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	float luminance = dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );

	float spacing = max( floor( v_UserData.x ), 6.0 );
	vec2 p = floor( gl_FragCoord.xy );
	float shift = floor( spacing * 0.5 );

	bool line = false;
	if ( luminance < 1.0 && mod( p.x + p.y, spacing ) < 1.0 )
	{
		line = true;
	}
	if ( luminance < 0.75 && mod( p.x - p.y, spacing ) < 1.0 )
	{
		line = true;
	}
	if ( luminance < 0.5 && mod( p.x + p.y - shift, spacing ) < 1.0 )
	{
		line = true;
	}
	if ( luminance < 0.25 && mod( p.x - p.y - shift, spacing ) < 1.0 )
	{
		line = true;
	}

	return line ? v_ColorScale : vec4( 0.0 );
}
]],
}
