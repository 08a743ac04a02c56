-- YUV 4:2:0 full range (camera frames): luma from the base's red channel,
-- chroma from the blend's red and green minus 0.5, turned into RGB with
-- the BT.709 matrix; opaque.

return {
	language = "glsl",
	category = "composite",
	name = "yuv420f",

	fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
	vec3 yuv;
	yuv.x = texture2D( u_FillSampler0, texCoord ).r;
	yuv.yz = texture2D( u_FillSampler1, texCoord ).rg - vec2( 0.5 );

	mat3 toRGB = mat3( 1.0, 1.0, 1.0,
	                   0.0, -0.18732, 1.8556,
	                   1.57481, -0.46813, 0.0 );
	vec3 rgb = clamp( toRGB * yuv, 0.0, 1.0 );
	return vec4( rgb, 1.0 ) * v_ColorScale;
}
]],
}
