// Kel::GLProgramUniformsCache: the named effect uniforms of one program
// looked up so far, each with its location in every version of the program
// (-1 until looked up there), its array element count and its GL type.
#ifndef KEL_GLPROGRAMUNIFORMSCACHE_H
#define KEL_GLPROGRAMUNIFORMSCACHE_H

#include "Renderer/Program.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kel {

class GLProgramUniformsCache
{
public:
    struct Entry
    {
        int32_t locations[Program::kNumVersions];
        int32_t count;
        uint32_t type;
        std::string name;
    };

public:
    // The entry with exactly this name, or null.
    Entry* Find(const char* name);

    // A new entry, located in no version yet.
    Entry& Add(const char* name, int32_t count, uint32_t type);

    // Every entry must be looked up again in the version (after a relink).
    void ForgetLocations(Program::Version version);

    size_t GetCount() const { return fEntries.size(); }

private:
    std::vector<Entry> fEntries;
};

} // namespace Kel

#endif // KEL_GLPROGRAMUNIFORMSCACHE_H
