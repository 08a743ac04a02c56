-- Luminosity: the luminosity of the blend with the hue and saturation of the
-- base.
-- base is fill texture 0, blend fill texture 1; both are worked on as
-- straight colours and the result takes the base's alpha before it is
-- mixed into the base by alpha.

return {
	language = "glsl",
	category = "composite",
	name = "luminosity",

	vertexData = {
		{ name = "alpha", default = 1, min = 0, max = 1, index = 0 },
	},

	fragment = [[
float KernelLuminance( vec3 c )
{
	return dot( c, vec3( 0.2125, 0.7154, 0.0721 ) );
}

vec3 KernelClipColor( vec3 c )
{
	float l = KernelLuminance( c );
	float n = min( min( c.r, c.g ), c.b );
	float x = max( max( c.r, c.g ), c.b );
	if ( n < 0.0 )
	{
		c = l + ( c - l ) * l / max( l - n, 0.00001 );
	}
	if ( x > 1.0 )
	{
		c = l + ( c - l ) * ( 1.0 - l ) / max( x - l, 0.00001 );
	}
	return c;
}

vec3 KernelSetLuminance( vec3 c, float l )
{
	return KernelClipColor( c + ( l - KernelLuminance( c ) ) );
}

float KernelSaturation( vec3 c )
{
	return max( max( c.r, c.g ), c.b ) - min( min( c.r, c.g ), c.b );
}

vec3 KernelSetSaturation( vec3 c, float s )
{
	float n = min( min( c.r, c.g ), c.b );
	float x = max( max( c.r, c.g ), c.b );
	return x > n ? ( c - n ) * s / ( x - n ) : vec3( 0.0 );
}

vec3 KernelStraight( vec4 c )
{
	return c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec4 base = texture2D( u_FillSampler0, texCoord );
	vec4 blend = texture2D( u_FillSampler1, texCoord );
	vec3 s = KernelStraight( base );
	vec3 b = KernelStraight( blend );
	vec4 result = vec4( clamp( KernelSetLuminance( s, KernelLuminance( b ) ), 0.0, 1.0 ) * base.a, base.a );
	return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]],
}
