// Checks that a stretch of code leaves the Lua stack as it found it (plus an
// expected change): when the guard ends and the top differs, it logs the
// label with the expected and the actual top.
#ifndef KEL_LUA_STACK_GUARD_H
#define KEL_LUA_STACK_GUARD_H

struct lua_State;

namespace Kel {

class LuaStackGuard
{
public:
    LuaStackGuard(lua_State* L, const char* label, int expectedChange = 0);
    ~LuaStackGuard();

    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

    // Whether the top is as expected now.
    bool IsBalanced() const;

private:
    lua_State* fL;
    int fExpectedTop;
    const char* fLabel;
};

} // namespace Kel

#endif
