-- Duotone: the luminance picks a colour between darkColor and lightColor,
-- premultiplied by the pixel's alpha.

return {
	language = "glsl",
	category = "filter",
	name = "duotone",

	uniformData = {
		{ name = "darkColor", default = { 0, 0, 0.5, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 0 },
		{ name = "lightColor", default = { 1, 0, 0, 1 }, min = { 0, 0, 0, 0 }, max = { 1, 1, 1, 1 }, type = "vec4", index = 1 },
	},

	fragment = [[
uniform P_COLOR vec4 u_UserData0; // dark colour
uniform P_COLOR vec4 u_UserData1; // light colour

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	P_COLOR vec4 color = texture2D( u_FillSampler0, texCoord );
	// Luminance of the straight (not premultiplied) colour.
	float luminance = color.a > 0.0 ? dot( color.rgb, vec3( 0.2125, 0.7154, 0.0721 ) ) / color.a : 0.0;
	P_COLOR vec4 result = mix( u_UserData0, u_UserData1, clamp( luminance, 0.0, 1.0 ) ) * color.a;
	return result * v_ColorScale;
}
]],
}
