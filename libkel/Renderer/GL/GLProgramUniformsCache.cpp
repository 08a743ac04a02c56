/*
 * Holds a program's named effect uniforms as a linear list searched by exact name, each entry with
 * a location per version. Entries are copied into a vector, so a reference returned by Add is
 * invalidated by a later Add.
 */
#include "Renderer/GL/GLProgramUniformsCache.h"

namespace Kel {

GLProgramUniformsCache::Entry* GLProgramUniformsCache::Find(const char* name)
{
    for (Entry& entry : fEntries)
    {
        if (entry.name == name)
        {
            return &entry;
        }
    }
    return nullptr;
}

GLProgramUniformsCache::Entry& GLProgramUniformsCache::Add(const char* name, int32_t count, uint32_t type)
{
    Entry entry;
    for (int32_t& location : entry.locations)
    {
        location = -1;
    }
    entry.count = count;
    entry.type = type;
    entry.name = name;
    fEntries.push_back(entry);
    return fEntries.back();
}

void GLProgramUniformsCache::ForgetLocations(Program::Version version)
{
    // Versions out of range are ignored.
    if (version < 0 || version >= Program::kNumVersions)
    {
        return;
    }
    for (Entry& entry : fEntries)
    {
        entry.locations[version] = -1;
    }
}

} // namespace Kel
