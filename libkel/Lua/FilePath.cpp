/*
 * Boxes heap-allocated FilePath objects in Lua userdata carrying the FilePath metatable, whose
 * finalizer deletes them.
 */
#include "Lua/FilePath.h"

#include "Lua/Lua.h"

namespace Kel {

const char FilePath::kMetatableName[] = "FilePath";

FilePath::FilePath(const char* fileName, int baseDirectory)
:   fFileName(fileName ? fileName : ""),
    fBaseDirectory(baseDirectory)
{
}

int FilePath::NewUserdata(lua_State* L, const char* fileName, int baseDirectory)
{
    // The userdata holds only a pointer to the object, and the FilePath is freed by Finalizer when
    // Lua collects it.
    Lua::PushUserdata(L, new FilePath(fileName, baseDirectory), kMetatableName);
    return 1;
}

FilePath* FilePath::ToFilePath(lua_State* L, int index)
{
    void** box = static_cast<void**>(Lua::TestUserdata(L, index, kMetatableName));
    // Null for any value that is not a userdata with this metatable.
    return box ? static_cast<FilePath*>(*box) : nullptr;
}

void FilePath::Initialize(lua_State* L)
{
    // This must run before NewUserdata; otherwise the userdata gets no metatable, so Finalizer
    // never frees it and ToFilePath does not recognize it.
    Lua::InitializeGCMetatable(L, kMetatableName, Finalizer);
}

int FilePath::Finalizer(lua_State* L)
{
    void** box = static_cast<void**>(Lua::TestUserdata(L, 1, kMetatableName));
    // The box is cleared after the delete, so a repeated call on the same userdata deletes
    // nothing.
    if (box && *box)
    {
        delete static_cast<FilePath*>(*box);
        *box = nullptr;
    }
    return 0;
}

} // namespace Kel
