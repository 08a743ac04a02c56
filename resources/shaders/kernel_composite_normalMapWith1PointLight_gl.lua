-- Normal map lit by one point light: as the directional light, with the
-- direction from the fragment (texCoord, 0) to the light's position and the
-- diffuse term divided by the attenuation c + l d + q d^2 over the distance
-- d (attenuationFactors = (c, l, q)). Alpha is the base's; there is no
-- alpha mix.

return {
	language = "glsl",
	category = "composite",
	name = "normalMapWith1PointLight",

	uniformData = {
		{ name = "pointLightColor", default = { 1, 1, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 0 },
		{ name = "pointLightPos", default = { 1, 0, 0 }, min = { 0, 0, 0 }, max = { 1, 1, 1 }, type = "vec3", index = 1 },
		{ name = "ambientLightIntensity", default = 0, min = 0, max = 1, type = "scalar", index = 2 },
		{ name = "attenuationFactors", default = { 0.4, 3, 20 }, min = { 0, 0, 0 }, max = { 99999, 99999, 99999 }, type = "vec3", index = 3 },
	},

	fragment = [[
uniform P_COLOR vec4 u_UserData0; // light colour
uniform P_POSITION vec3 u_UserData1; // light position
uniform P_DEFAULT float u_UserData2; // ambient intensity
uniform P_DEFAULT vec3 u_UserData3; // attenuation: constant, linear, quadratic

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
	P_NORMAL vec3 normal = normalize( texture2D( u_FillSampler1, texCoord ).xyz * 2.0 - 1.0 );

	vec3 toLight = u_UserData1 - vec3( texCoord, 0.0 );
	float d = length( toLight );
	float diffuse = d > 0.0 ? max( dot( toLight / d, normal ), 0.0 ) : 0.0;

	vec3 k = u_UserData3;
	float attenuation = k.x + k.y * d + k.z * d * d;
	diffuse = attenuation > 0.0 ? diffuse / attenuation : diffuse;

	vec3 light = u_UserData0.rgb * u_UserData0.a * ( diffuse + u_UserData2 );
	return vec4( clamp( base.rgb * light, 0.0, 1.0 ), base.a ) * v_ColorScale;
}
]],
}
