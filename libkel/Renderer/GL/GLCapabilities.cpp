/*
 * Probes the current OpenGL ES context once for the optional extensions the renderer uses, and
 * answers every capability query from that one cached probe. Probed fills a function-local Probe
 * with the extension string, a mask of the features found and the extension entry points looked up
 * through EGL. A second mask of features forced off, read from ZOLVIN_GL_DISABLE or set by tests,
 * is subtracted from every answer. The probe is kept only once a context has returned an extension
 * string, and Forget resets everything so that the next query probes and reads the environment
 * again.
 */
#include "Renderer/GL/GLCapabilities.h"

#include "Core/Log.h"

#include <EGL/egl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Kel {

namespace {

// The process-wide probe result, reached only through State so that it is built on first use.
struct Probe
{
    bool probed = false;
    bool forcedRead = false; // forcedOff holds a value (from the environment or a test)
    // present holds the Feature bits found at the probe; forcedOff holds the bits that every query
    // subtracts from it.
    unsigned present = 0;
    unsigned forcedOff = 0;
    // The GL_EXTENSIONS text, kept for HasExtension.
    std::string extensions;

    // Each entry point stays null until its extension is listed and the lookup returns it.
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLDRAWARRAYSINSTANCEDEXTPROC drawArraysInstanced = nullptr;
    PFNGLDRAWELEMENTSINSTANCEDEXTPROC drawElementsInstanced = nullptr;
    PFNGLVERTEXATTRIBDIVISOREXTPROC vertexAttribDivisor = nullptr;
};

Probe& State()
{
    static Probe sProbe;
    return sProbe;
}

// Matches name only as a whole space-separated token: in "GL_EXT_texture_rg GL_OES_x",
// "GL_EXT_texture" is found at 0 but fails the end check, so the search goes on from the next
// position.
bool HasToken(const std::string& list, const char* name)
{
    // A null or empty name is never present.
    size_t n = name ? strlen(name) : 0;
    if (n == 0)
    {
        return false;
    }
    for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1))
    {
        bool startsToken = at == 0 || list[at - 1] == ' ';
        bool endsToken = at + n == list.size() || list[at + n] == ' ';
        if (startsToken && endsToken)
        {
            return true;
        }
    }
    return false;
}

template <typename T>
T Lookup(const char* name)
{
    // Callers look a name up only after its extension is listed, and a null result keeps the
    // feature bit off.
    return reinterpret_cast<T>(eglGetProcAddress(name));
}

// Probes the current context. Without one nothing is kept, so the next
// query tries again once a context exists.
Probe& Probed()
{
    Probe& s = State();
    // The forced-off mask is read once, even before any context exists, and a value set by
    // SetForcedOff is never replaced by the environment's.
    if (!s.forcedRead)
    {
        s.forcedOff = GLCapabilities::ParseFeatureList(getenv("ZOLVIN_GL_DISABLE"));
        s.forcedRead = true;
    }
    if (s.probed)
    {
        return s;
    }
    // Without a current context glGetString gives null; returning before probed is set lets a
    // later call try again.
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    if (!text)
    {
        return s;
    }
    s.extensions = reinterpret_cast<const char*>(text);
    // present is rebuilt from zero on each full probe.
    s.present = 0;

    if (HasToken(s.extensions, "GL_OES_vertex_array_object"))
    {
        s.genVertexArrays = Lookup<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
        s.bindVertexArray = Lookup<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
        s.deleteVertexArrays = Lookup<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
        // The feature counts only when all three functions resolved.
        if (s.genVertexArrays && s.bindVertexArray && s.deleteVertexArrays)
        {
            s.present |= GLCapabilities::kVertexArrayObject;
        }
    }
    bool drawInstanced = HasToken(s.extensions, "GL_EXT_draw_instanced");
    bool instancedArrays = HasToken(s.extensions, "GL_EXT_instanced_arrays");
    // Both draw functions are looked up when either extension is listed, because each of the two
    // instancing bits below needs them.
    if (drawInstanced || instancedArrays)
    {
        s.drawArraysInstanced = Lookup<PFNGLDRAWARRAYSINSTANCEDEXTPROC>("glDrawArraysInstancedEXT");
        s.drawElementsInstanced = Lookup<PFNGLDRAWELEMENTSINSTANCEDEXTPROC>("glDrawElementsInstancedEXT");
        bool draws = s.drawArraysInstanced && s.drawElementsInstanced;
        // kDrawInstanced needs GL_EXT_draw_instanced itself; GL_EXT_instanced_arrays alone gives
        // only kInstancedArrays, and only if the divisor function also resolved.
        if (draws && drawInstanced)
        {
            s.present |= GLCapabilities::kDrawInstanced;
        }
        if (instancedArrays)
        {
            s.vertexAttribDivisor = Lookup<PFNGLVERTEXATTRIBDIVISOREXTPROC>("glVertexAttribDivisorEXT");
            if (draws && s.vertexAttribDivisor)
            {
                s.present |= GLCapabilities::kInstancedArrays;
            }
        }
    }
    if (HasToken(s.extensions, "GL_EXT_texture_rg"))
    {
        s.present |= GLCapabilities::kTextureRG;
    }

    // A fragment stage without highp reports a zero range and precision.
    GLint range[2] = {0, 0};
    GLint precision = 0;
    // Asked whatever the extensions are; a nonzero range or precision marks highp as present.
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    if (range[0] != 0 || range[1] != 0 || precision != 0)
    {
        s.present |= GLCapabilities::kFragmentHighp;
    }
    // Set last, so only a probe that got this far is cached.
    s.probed = true;
    return s;
}

template <typename T>
T IfOn(T entry, unsigned feature)
{
    // Null when the feature is absent or forced off, whatever pointer the probe found.
    return (GLCapabilities::GetFeatures() & feature) ? entry : nullptr;
}

} // namespace

bool GLCapabilities::Has(Feature feature)
{
    return (GetFeatures() & feature) != 0;
}

unsigned GLCapabilities::GetFeatures()
{
    const Probe& s = Probed();
    // Forcing only hides features: a forced-off bit that was never present changes nothing.
    return s.present & ~s.forcedOff;
}

unsigned GLCapabilities::GetProbedFeatures()
{
    return Probed().present;
}

bool GLCapabilities::HasExtension(const char* name)
{
    return HasToken(Probed().extensions, name);
}

bool GLCapabilities::SupportsInstancing()
{
    // True with either instancing bit, so forcing "divisors" off still leaves instanced draws
    // through GL_EXT_draw_instanced.
    return (GetFeatures() & (kDrawInstanced | kInstancedArrays)) != 0;
}

bool GLCapabilities::SupportsDivisors()
{
    return Has(kInstancedArrays);
}

const char* GLCapabilities::InstanceIDSuffix()
{
    unsigned f = GetFeatures();
    // With both extensions present and "divisors" forced off this gives "*EXT"; with both on, or
    // only instanced arrays, it gives null.
    return ((f & kDrawInstanced) && !(f & kInstancedArrays)) ? "*EXT" : nullptr;
}

PFNGLGENVERTEXARRAYSOESPROC GLCapabilities::GenVertexArrays()
{
    return IfOn(Probed().genVertexArrays, kVertexArrayObject);
}

PFNGLBINDVERTEXARRAYOESPROC GLCapabilities::BindVertexArray()
{
    return IfOn(Probed().bindVertexArray, kVertexArrayObject);
}

PFNGLDELETEVERTEXARRAYSOESPROC GLCapabilities::DeleteVertexArrays()
{
    return IfOn(Probed().deleteVertexArrays, kVertexArrayObject);
}

PFNGLDRAWARRAYSINSTANCEDEXTPROC GLCapabilities::DrawArraysInstanced()
{
    // The draw entry points follow SupportsInstancing rather than a single bit, since either
    // extension enables them.
    return SupportsInstancing() ? Probed().drawArraysInstanced : nullptr;
}

PFNGLDRAWELEMENTSINSTANCEDEXTPROC GLCapabilities::DrawElementsInstanced()
{
    return SupportsInstancing() ? Probed().drawElementsInstanced : nullptr;
}

PFNGLVERTEXATTRIBDIVISOREXTPROC GLCapabilities::VertexAttribDivisor()
{
    return IfOn(Probed().vertexAttribDivisor, kInstancedArrays);
}

unsigned GLCapabilities::ParseFeatureList(const char* list)
{
    static const struct
    {
        const char* name;
        unsigned features;
    } kNames[] = {
        {"vao", kVertexArrayObject},
        {"instancing", kDrawInstanced | kInstancedArrays},
        {"divisors", kInstancedArrays},
        {"texture_rg", kTextureRG},
        {"highp", kFragmentHighp},
    };
    unsigned mask = 0;
    // A null list, as when the variable is unset, forces nothing off.
    if (!list)
    {
        return mask;
    }
    const char* p = list;
    while (*p)
    {
        // Leading spaces and commas are skipped, so ", vao" and "vao,,highp" both parse.
        while (*p == ' ' || *p == ',')
        {
            ++p;
        }
        const char* start = p;
        // A token runs to the next comma; spaces inside it stay part of the name and make it
        // unknown.
        while (*p && *p != ',')
        {
            ++p;
        }
        const char* end = p;
        // Trailing spaces are trimmed, so " vao , highp" gives kVertexArrayObject |
        // kFragmentHighp.
        while (end > start && end[-1] == ' ')
        {
            --end;
        }
        // Reached only when the skipping above ran to the end of the text; the loop then stops.
        if (end == start)
        {
            continue;
        }
        std::string name(start, end);
        bool known = false;
        for (const auto& entry : kNames)
        {
            if (name == entry.name)
            {
                // "instancing" sets two bits, so it turns off the features of both instancing
                // extensions.
                mask |= entry.features;
                known = true;
            }
        }
        if (!known)
        {
            Kel_Log("WARNING: unknown GL capability '%s' in ZOLVIN_GL_DISABLE (known: vao, instancing, "
                    "divisors, texture_rg, highp)\n", name.c_str());
        }
    }
    return mask;
}

void GLCapabilities::SetForcedOff(unsigned features)
{
    Probe& s = State();
    // Bits outside kAllFeatures are dropped. Marking the mask as read keeps a later probe from
    // replacing it with the environment's value.
    s.forcedOff = features & kAllFeatures;
    s.forcedRead = true;
}

unsigned GLCapabilities::GetForcedOff()
{
    Probe& s = State();
    if (!s.forcedRead)
    {
        // The same lazy read the probe does, so the answer matches what queries subtract.
        s.forcedOff = ParseFeatureList(getenv("ZOLVIN_GL_DISABLE"));
        s.forcedRead = true;
    }
    return s.forcedOff;
}

void GLCapabilities::Forget()
{
    // Replacing the whole Probe clears the entry points, the extension text and both masks.
    State() = Probe();
}

} // namespace Kel
