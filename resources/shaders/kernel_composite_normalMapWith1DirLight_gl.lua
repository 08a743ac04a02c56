-- Normal map lit by one directional light: the base colour times the
-- light's colour (rgb x a) times the diffuse term max(dot(direction,
-- normal), 0) plus the ambient intensity. The blend texture holds the
-- normals (2 x rgb - 1). Alpha is the base's; there is no alpha mix.

return {
	language = "glsl",
	category = "composite",
	name = "normalMapWith1DirLight",

	uniformData = {
		{ name = "dirLightColor", default = { 1, 1, 1, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 0 },
		{ name = "dirLightDirection", default = { 1, 0, 0 }, min = { 0, 0, 0 }, max = { 1, 1, 1 }, type = "vec3", index = 1 },
		{ name = "ambientLightIntensity", default = 0, min = 0, max = 1, type = "scalar", index = 2 },
	},

	fragment = [[
uniform P_COLOR vec4 u_UserData0; // light colour
uniform P_NORMAL vec3 u_UserData1; // light direction
uniform P_DEFAULT float u_UserData2; // ambient intensity

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
	P_NORMAL vec3 normal = normalize( texture2D( u_FillSampler1, texCoord ).xyz * 2.0 - 1.0 );

	P_NORMAL vec3 direction = u_UserData1;
	float diffuse = 0.0;
	if ( dot( direction, direction ) > 0.0 )
	{
		diffuse = max( dot( normalize( direction ), normal ), 0.0 );
	}

	vec3 light = u_UserData0.rgb * u_UserData0.a * ( diffuse + u_UserData2 );
	return vec4( clamp( base.rgb * light, 0.0, 1.0 ), base.a ) * v_ColorScale;
}
]],
}
