// Kel::MethodStream: the packed, sorted copy of a plugin's method list
// (ZolvinObjects.h) that plugin display objects read their hooks from, kept
// in a Lua full userdata whose metatable is the registry's
// "ZolvinObjectsStream" table.
//
// Layout, for n methods: n (one byte), the n ids ascending (one byte each),
// then n entries of 32 bytes without padding, entry i at 1 + n + 32 i,
// beginning with a copy of the method's parameter block. Entries are
// unaligned: readers copy them out (CopyEntry), never cast.
#ifndef KEL_PLUGINS_METHODSTREAM_H
#define KEL_PLUGINS_METHODSTREAM_H

#include "ZolvinObjects.h"

extern "C" {
#include "lua.h"
}

#include <cstddef>
#include <cstdint>

namespace Kel {

class MethodStream
{
public:
    static const char kMetatableName[];

    // Bytes of a method's parameter block; 0 for an unknown id.
    static size_t BlockSize(unsigned method);

    // Builds a stream from the list and leaves it on the stack top (true),
    // or logs why and pushes nothing (false). The list is read, never
    // changed; a list that loops or runs past ZOLVIN_OBJECTS_MAX_NODES
    // nodes is refused like one with an unknown id.
    static bool Build(lua_State* L, const ZolvinObjectParamsHeader* list);

    // Pushes the registry value of the reference and tells whether it is a
    // stream; a value without a metatable is logged.
    static bool PushChecked(lua_State* L, int reference);

    // The entry of the method in the stream's bytes, or null when the
    // stream does not hook it. Scans at most min(n, method) ids.
    static const uint8_t* Find(const uint8_t* stream, unsigned method);

    // Copies the method's block (its own size) out of an entry.
    static void CopyEntry(const uint8_t* entry, unsigned method, void* block);
};

} // namespace Kel

#endif // KEL_PLUGINS_METHODSTREAM_H
