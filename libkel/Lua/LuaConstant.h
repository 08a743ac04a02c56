// Families of light-userdata constants: a family is a base address and a
// count, and its member i is the light userdata base + i. Only the
// addresses matter; nothing is ever read through them. The system
// directories are such a family (ResourceDirectory is member 0).
#ifndef KEL_LUA_CONSTANT_H
#define KEL_LUA_CONSTANT_H

struct lua_State;

namespace Kel {

class LuaConstant
{
public:
    static void* Make(const void* base, int i);
    static bool IsValid(const void* base, const void* p, int count);
    // p - base when that lies in [0, count), else defaultIndex.
    static int ToIndex(const void* base, const void* p, int count, int defaultIndex);
    // The same for the value at a stack index: defaultIndex unless it is a
    // light userdata of the family.
    static int ToIndex(lua_State* L, int index, const void* base, int count, int defaultIndex);
};

} // namespace Kel

#endif
