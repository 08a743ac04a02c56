-- The default shell: main() of both stages, the stock attributes, uniforms,
-- samplers and varyings, and the prototypes of the kernel functions that the
-- kernel text pasted behind this shell defines. GLSL ES 1.00.
--
-- In front of each stage the engine puts the precision header (the P_*
-- macros, and TEX_COORD_Z for objects whose vertices carry a third texture
-- coordinate), FRAGMENT_SHADER_SUPPORTS_HIGHP and MASK_COUNT (0 to 3).
--
-- A fragment stage without highp cannot compile highp declarations, and a
-- uniform seen by both stages must have the same precision in each, so on
-- such a GPU both stages lower the two highp-by-default macros alike.

local precision = [[
#if FRAGMENT_SHADER_SUPPORTS_HIGHP == 0
#undef P_DEFAULT
#define P_DEFAULT mediump
#undef P_RANDOM
#define P_RANDOM mediump
#endif
]]

local vertex = precision .. [[

#define ZolvinVertexUserData a_UserData
#define ZolvinTexCoord a_TexCoord.xy
#define ZolvinTotalTime u_TotalTime
#define ZolvinDeltaTime u_DeltaTime
#define ZolvinTexelSize u_TexelSize
#define ZolvinContentScale u_ContentScale

attribute P_POSITION vec2 a_Position;
attribute P_UV vec3 a_TexCoord;
attribute P_COLOR vec4 a_ColorScale;
attribute P_DEFAULT vec4 a_UserData;

uniform P_DEFAULT float u_TotalTime;
uniform P_DEFAULT float u_DeltaTime;
uniform P_UV vec4 u_TexelSize;
uniform P_POSITION vec2 u_ContentScale;
uniform P_POSITION mat4 u_ViewProjectionMatrix;

varying P_UV vec2 v_TexCoord;
#ifdef TEX_COORD_Z
varying P_UV float v_TexCoordZ;
#endif
varying P_COLOR vec4 v_ColorScale;
varying P_DEFAULT vec4 v_UserData;

#if MASK_COUNT > 0
uniform P_POSITION mat3 u_MaskMatrix0;
varying P_POSITION vec2 v_MaskUV0;
#endif
#if MASK_COUNT > 1
uniform P_POSITION mat3 u_MaskMatrix1;
varying P_POSITION vec2 v_MaskUV1;
#endif
#if MASK_COUNT > 2
uniform P_POSITION mat3 u_MaskMatrix2;
varying P_POSITION vec2 v_MaskUV2;
#endif

P_POSITION vec2 VertexKernel( P_POSITION vec2 position );

void main()
{
	v_TexCoord = a_TexCoord.xy;
#ifdef TEX_COORD_Z
	v_TexCoordZ = a_TexCoord.z;
#endif
	v_ColorScale = a_ColorScale;
	v_UserData = a_UserData;

	P_POSITION vec2 position = VertexKernel( a_Position );

#if MASK_COUNT > 0
	v_MaskUV0 = ( u_MaskMatrix0 * vec3( position, 1.0 ) ).xy;
#endif
#if MASK_COUNT > 1
	v_MaskUV1 = ( u_MaskMatrix1 * vec3( position, 1.0 ) ).xy;
#endif
#if MASK_COUNT > 2
	v_MaskUV2 = ( u_MaskMatrix2 * vec3( position, 1.0 ) ).xy;
#endif

	gl_Position = u_ViewProjectionMatrix * vec4( position, 0.0, 1.0 );
}
]]

local fragment = precision .. [[

// Kernels may declare floats without a qualifier.
precision P_DEFAULT float;

#define ZolvinVertexUserData v_UserData
#define ZolvinTotalTime u_TotalTime
#define ZolvinDeltaTime u_DeltaTime
#define ZolvinTexelSize u_TexelSize
#define ZolvinContentScale u_ContentScale
#define ZolvinColorScale( color ) ( v_ColorScale * ( color ) )
#define ZolvinSampler0 u_FillSampler0
#define ZolvinSampler1 u_FillSampler1

uniform sampler2D u_FillSampler0;
uniform sampler2D u_FillSampler1;

uniform P_DEFAULT float u_TotalTime;
uniform P_DEFAULT float u_DeltaTime;
uniform P_UV vec4 u_TexelSize;
uniform P_POSITION vec2 u_ContentScale;

varying P_UV vec2 v_TexCoord;
#ifdef TEX_COORD_Z
varying P_UV float v_TexCoordZ;
#endif
varying P_COLOR vec4 v_ColorScale;
varying P_DEFAULT vec4 v_UserData;

// Masks are single-channel textures (luminance or red): coverage is red.
#if MASK_COUNT > 0
uniform sampler2D u_MaskSampler0;
varying P_POSITION vec2 v_MaskUV0;
#endif
#if MASK_COUNT > 1
uniform sampler2D u_MaskSampler1;
varying P_POSITION vec2 v_MaskUV1;
#endif
#if MASK_COUNT > 2
uniform sampler2D u_MaskSampler2;
varying P_POSITION vec2 v_MaskUV2;
#endif

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord );

void main()
{
#ifdef TEX_COORD_Z
	P_COLOR vec4 result = FragmentKernel( v_TexCoord / v_TexCoordZ );
#else
	P_COLOR vec4 result = FragmentKernel( v_TexCoord );
#endif

#if MASK_COUNT > 0
	result *= texture2D( u_MaskSampler0, v_MaskUV0 ).r;
#endif
#if MASK_COUNT > 1
	result *= texture2D( u_MaskSampler1, v_MaskUV1 ).r;
#endif
#if MASK_COUNT > 2
	result *= texture2D( u_MaskSampler2, v_MaskUV2 ).r;
#endif

	gl_FragColor = result;
}
]]

return {
	language = "glsl",
	category = "default",
	name = "default",
	vertex = vertex,
	fragment = fragment,
}
