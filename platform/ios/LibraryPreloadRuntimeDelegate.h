// Kel::LibraryPreloadRuntimeDelegate: preloads the file-system and socket
// libraries (LuaSocket's C cores and its modules written in Lua), so that
// require finds them without a file.
#ifndef KEL_PLATFORM_IOS_LIBRARYPRELOADRUNTIMEDELEGATE_H
#define KEL_PLATFORM_IOS_LIBRARYPRELOADRUNTIMEDELEGATE_H

#include "Runtime/MRuntimeDelegate.h"

namespace Kel {

class LibraryPreloadRuntimeDelegate : public MRuntimeDelegate
{
public:
    void DidInitializeLuaLibraries(Runtime& runtime) override;

    // package.preload gets "lfs", "socket.core", "socket", "socket.ftp",
    // "socket.headers", "socket.http", "socket.mbox", "socket.smtp",
    // "socket.tp", "socket.url", "mime.core", "mime" and "ltn12".
    static void PreloadLibraries(lua_State* L);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_LIBRARYPRELOADRUNTIMEDELEGATE_H
