-- Hard mix: each channel of vivid light snapped to 0 or 1 at 0.5.
-- base is fill texture 0, blend fill texture 1; the result is mixed into
-- the base by alpha.
-- The luminance that picks a branch is that of the colour channels alone;
-- with alpha counted in, every opaque pixel would take the same branch.

return {
	language = "glsl",
	category = "composite",
	name = "hardMix",

	vertexData = {
		{ name = "alpha", default = 1, min = 0, max = 1, index = 0 },
	},

	fragment = [[
float KernelLuminance( vec4 color )
{
	return dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
}

vec4 VividLight( vec4 base, vec4 blend )
{
	if ( KernelLuminance( blend ) <= 0.5 )
	{
		vec4 burn = 2.0 * blend;
		return clamp( vec4( 1.0 ) - ( vec4( 1.0 ) - base ) / max( burn, vec4( 0.00001 ) ), 0.0, 1.0 );
	}
	vec4 dodge = 2.0 * ( blend - vec4( 0.5 ) );
	return clamp( base / max( vec4( 1.0 ) - dodge, vec4( 0.00001 ) ), 0.0, 1.0 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 base = texture2D( u_FillSampler0, texCoord );
	vec4 blend = texture2D( u_FillSampler1, texCoord );
	vec4 result;
	result = step( 0.5, VividLight( base, blend ) );
	return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]],
}
