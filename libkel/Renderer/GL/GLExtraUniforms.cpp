/*
 * Resolves a named uniform of the bound program version to its GL location. The shared per-program
 * cache is tried first; otherwise GL is asked and the active uniform list is checked, and the
 * answer is recorded for that version in the cache, which is made on first need. The cache
 * pointer, version data and version are set by GLProgram; until then every lookup fails.
 */
#include "Renderer/GL/GLExtraUniforms.h"

#include "Core/Log.h"
#include "Renderer/GL/GLProgramUniformsCache.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

// Only float scalars, vectors and matrices pass; any other type, such as int, bool or sampler,
// makes Find refuse the uniform.
bool IsFloatType(GLenum type)
{
    switch (type)
    {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4:
        return true;
    default:
        return false;
    }
}

// Whether the requested name denotes the active uniform called active (as GL
// reports it, arrays with "[0]"): the same name, or an element of it. A
// plain prefix is no match: u_Color2 is not u_Color. Writes the element
// index the requested name starts at.
bool Denotes(const char* requested, const char* active, int32_t& element)
{
    // n is the length of the active name before any "[". Example: "u_Color[2]" against
    // "u_Color[0]" compares 7 characters, finds "[" at 7 in both, and parses element 2; "u_Color2"
    // has '2' there and fails.
    size_t n = strcspn(active, "[");
    if (0 != strncmp(requested, active, n))
    {
        return false;
    }
    element = 0;
    if (requested[n] == '\0')
    {
        return true;
    }
    if (requested[n] != '[' || active[n] != '[')
    {
        return false;
    }
    char* end = nullptr;
    long index = strtol(requested + n + 1, &end, 10);
    // Rejects an empty index, any text after "]" and negative indices.
    if (end == requested + n + 1 || end[0] != ']' || end[1] != '\0' || index < 0)
    {
        return false;
    }
    element = (int32_t)index;
    return true;
}

} // namespace

GLExtraUniforms::GLExtraUniforms() : fCache(nullptr), fData(nullptr), fVersion(Program::kNumVersions)
{
}

int32_t GLExtraUniforms::Find(const char* name, int32_t& outCount, uint32_t& outType) const
{
    if (!fCache || !fData || fVersion >= (uint32_t)Program::kNumVersions)
    {
        Kel_Log("Extra uniforms cache not yet initialized\n");
        return -1;
    }
    if (!name)
    {
        return -1;
    }
    GLProgramUniformsCache* cache = *fCache;
    GLProgramUniformsCache::Entry* entry = cache ? cache->Find(name) : nullptr;
    // A location already cached for this version answers without any GL call.
    if (entry && entry->locations[fVersion] != -1)
    {
        outCount = entry->count;
        outType = entry->type;
        return entry->locations[fVersion];
    }

    const GLProgram::VersionData& data = fData[fVersion];
    GLint location = glGetUniformLocation(data.program, name);
    if (location == -1)
    {
        Kel_Log("WARNING: uniform `%s` not found in effect\n", name);
        return -1;
    }

    if (!entry)
    {
        // A "u_" name whose location equals one of the version's built-in locations is refused.
        if (0 == strncmp(name, "u_", 2))
        {
            for (int32_t builtIn : data.uniformLocations)
            {
                if (builtIn == location)
                {
                    Kel_Log("WARNING: `%s` is a built-in uniform\n", name);
                    return -1;
                }
            }
        }
        GLint activeCount = 0;
        glGetProgramiv(data.program, GL_ACTIVE_UNIFORMS, &activeCount);
        bool found = false;
        // Names are read into 64 bytes, so a longer active name is cut short and usually matches
        // nothing, which leads to the "name too long?" log.
        for (GLint i = 0; i < activeCount && !found; ++i)
        {
            char active[64] = "";
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(data.program, (GLuint)i, sizeof(active), &length, &size, &type, active);
            int32_t element = 0;
            // element < size keeps the index inside the array. Example: "u_M[3]" of a 4-element
            // array gives outCount 1.
            if (Denotes(name, active, element) && element < size)
            {
                outCount = size - element;
                outType = type;
                found = true;
            }
        }
        if (!found)
        {
            Kel_Log("Location of uniform `%s` found, but no active info: name too long?\n", name);
            return -1;
        }
        if (!IsFloatType(outType))
        {
            Kel_Log("Location of uniform `%s` found, but type unsupported\n", name);
            return -1;
        }
        if (!cache)
        {
            cache = *fCache = new GLProgramUniformsCache;
        }
        // The entry keeps the count and type of the first version that looked it up; later
        // versions reuse them.
        entry = &cache->Add(name, outCount, outType);
    }
    else
    {
        // The entry exists only for other versions: it supplies count and type, and this version's
        // location is filled in below.
        outCount = entry->count;
        outType = entry->type;
    }
    entry->locations[fVersion] = location;
    return location;
}

} // namespace Kel
