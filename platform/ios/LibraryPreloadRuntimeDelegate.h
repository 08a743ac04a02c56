// Kel::LibraryPreloadRuntimeDelegate: preloads the file-system and socket
// libraries' C cores, so that require finds them without a file.
#ifndef KEL_PLATFORM_IOS_LIBRARYPRELOADRUNTIMEDELEGATE_H
#define KEL_PLATFORM_IOS_LIBRARYPRELOADRUNTIMEDELEGATE_H

#include "MRuntimeDelegate.h"

namespace Kel {

class LibraryPreloadRuntimeDelegate : public MRuntimeDelegate
{
public:
    void DidInitializeLuaLibraries(Runtime& runtime) override;

    // package.preload gets "lfs", "socket.core" and "mime.core".
    static void PreloadLibraries(lua_State* L);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_LIBRARYPRELOADRUNTIMEDELEGATE_H
