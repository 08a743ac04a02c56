// A file name with a base directory (a system directory index), carried to
// Lua as a userdata with the metatable "FilePath" that owns it. The
// graphics library makes it for masks and reads it back when a mask is set.
#ifndef KEL_FILE_PATH_H
#define KEL_FILE_PATH_H

#include <string>

struct lua_State;

namespace Kel {

class FilePath
{
public:
    static const char kMetatableName[]; // "FilePath"

    // A null file name gives an empty one.
    FilePath(const char* fileName, int baseDirectory);

    const char* GetFileName() const { return fFileName.c_str(); }
    int GetBaseDirectory() const { return fBaseDirectory; }

    // Pushes a new FilePath userdata; returns 1.
    static int NewUserdata(lua_State* L, const char* fileName, int baseDirectory);
    // The FilePath boxed in the userdata at index, or null.
    static FilePath* ToFilePath(lua_State* L, int index);

    // Registers the "FilePath" metatable (its finalizer).
    static void Initialize(lua_State* L);
    static int Finalizer(lua_State* L);

private:
    std::string fFileName;
    int fBaseDirectory;
};

} // namespace Kel

#endif
