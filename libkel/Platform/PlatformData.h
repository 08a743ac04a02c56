// Kel::PlatformData: host data that Lua reads in chunks through a reader
// closure (userdata "PlatformData"; collected by deleting the object).
#ifndef KEL_PLATFORM_PLATFORMDATA_H
#define KEL_PLATFORM_PLATFORMDATA_H

#include "Core/RefCounted.h"

#include <cstddef>

struct lua_State;

namespace Kel {

class PlatformData : public RefCounted
{
public:
    enum { kChunkSize = 2048 };

    // Up to maxBytes of the data after what was read before; null at the end.
    virtual const void* Read(unsigned maxBytes, size_t& length) = 0;

    static void InitializeMetatable(lua_State* L);
    // Pushes the data as userdata and then a reader closure over it; each
    // call of the closure answers the next chunk as a string, or nothing at
    // the end. Lua owns the object from here on.
    static void PushReader(lua_State* L, PlatformData* data);
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMDATA_H
