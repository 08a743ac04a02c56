// Kel::GLCapabilities: what the current OpenGL ES context offers beyond the
// ES 2.0 core, probed once per process from the first context that asks.
//
// The engine keeps ES 2.0's rules even where the driver gives more (Mesa
// answers a request for ES 2 with an ES 3.2 context): an extension counts
// only when its name is a whole token of GL_EXTENSIONS, and its functions
// are the extension's own entry points (the ...OES / ...EXT names), never
// the ES 3 core ones.
//
// Features can be forced off so that the fallback paths run on a machine
// that has everything: the environment variable ZOLVIN_GL_DISABLE holds a
// comma-separated list of names ("vao", "instancing", "divisors",
// "texture_rg", "highp"), read when the probe runs; tests call SetForcedOff.
// A feature forced off is reported absent and its entry points are null.
//
// Main thread only (the thread of the GL context), like every GL call.
#ifndef KEL_GLCAPABILITIES_H
#define KEL_GLCAPABILITIES_H

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Kel {

class GLCapabilities
{
public:
    enum Feature : unsigned
    {
        kVertexArrayObject = 1u << 0, // GL_OES_vertex_array_object ("vao")
        kDrawInstanced = 1u << 1,     // GL_EXT_draw_instanced ("instancing")
        kInstancedArrays = 1u << 2,   // GL_EXT_instanced_arrays ("instancing", "divisors")
        kTextureRG = 1u << 3,         // GL_EXT_texture_rg ("texture_rg")
        kFragmentHighp = 1u << 4,     // highp floats in fragment shaders ("highp")
    };
    static const unsigned kAllFeatures = 0x1f;

    // Whether the feature is present and not forced off. Probes on first use.
    static bool Has(Feature feature);

    // The features present and not forced off, as a mask of Feature bits.
    static unsigned GetFeatures();

    // The features the context offered at the probe, before forcing.
    static unsigned GetProbedFeatures();

    // Whether name is one whole token of the probed GL_EXTENSIONS string.
    static bool HasExtension(const char* name);

    // Instanced drawing (either instancing extension) and per-instance
    // attributes (divisors, GL_EXT_instanced_arrays only).
    static bool SupportsInstancing();
    static bool SupportsDivisors();

    // What vertex shaders append to gl_InstanceID: "*EXT" (the leading "*"
    // asks the shader to enable GL_EXT_draw_instanced) when instanced
    // drawing comes from GL_EXT_draw_instanced alone; null otherwise, and
    // then shaders get no instance id.
    static const char* InstanceIDSuffix();

    // Entry points of the extensions; null when the feature is absent.
    static PFNGLGENVERTEXARRAYSOESPROC GenVertexArrays();
    static PFNGLBINDVERTEXARRAYOESPROC BindVertexArray();
    static PFNGLDELETEVERTEXARRAYSOESPROC DeleteVertexArrays();
    static PFNGLDRAWARRAYSINSTANCEDEXTPROC DrawArraysInstanced();
    static PFNGLDRAWELEMENTSINSTANCEDEXTPROC DrawElementsInstanced();
    static PFNGLVERTEXATTRIBDIVISOREXTPROC VertexAttribDivisor();

    // Test seam. A comma-separated list of feature names as a mask; unknown
    // names are logged and ignored, spaces around names are allowed.
    static unsigned ParseFeatureList(const char* list);

    // Replaces the forced-off mask (the environment's included). Takes
    // effect at once, without probing again.
    static void SetForcedOff(unsigned features);
    static unsigned GetForcedOff();

    // Forgets the probe and the forced-off mask: the next query probes the
    // context current then and reads ZOLVIN_GL_DISABLE again.
    static void Forget();
};

} // namespace Kel

#endif
