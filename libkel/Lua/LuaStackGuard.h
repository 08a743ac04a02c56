// Checks that a stretch of code leaves the Lua stack as it found it (plus an
// expected change). When the guard ends and the top differs, the logging
// guard logs the label with the expected and the actual top; the asserting
// guard of the binding entries also stops the process, so that a debug
// test run cannot miss it.
//
// Binding entries (the C functions of the Lua libraries and of the property
// tables' methods, and every ValueForKey / SetValueForKey) carry an
// asserting guard when KEL_LUA_STACK_CHECKS is defined (Debug builds, and
// builds configured with -DKEL_LUA_STACK_CHECKS=ON):
//
//     int Table::ValueForKey(lua_State* L, ...) const
//     {
//         KEL_LUA_ENTRY(L);                  // top on entry
//         ...
//         return KEL_LUA_RESULTS(1);         // top on exit = entry + 1
//     }
//
// An entry that never states its results must leave the top as it found it
// (a SetValueForKey). C functions are wrapped where they are registered,
// KEL_LUA_CHECKED(f), and their return value is their result count. A Lua
// error unwinding through a guard is not checked: the stack is Lua's then.
// Without the define the macros cost nothing.
#ifndef KEL_LUA_STACK_GUARD_H
#define KEL_LUA_STACK_GUARD_H

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace Kel {

class LuaStackGuard
{
public:
    enum Mode
    {
        kLog,       // log a mismatch
        kAssert,    // log it and abort
    };

    LuaStackGuard(lua_State* L, const char* label, int expectedChange = 0, Mode mode = kLog);
    ~LuaStackGuard();

    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

    // Whether the top is as expected now.
    bool IsBalanced() const;

    // The guarded code returns n results on top of the stack it found:
    // the top on exit must be the top on entry + n. Answers n.
    int Results(int n);

private:
    lua_State* fL;
    int fExpectedTop;
    const char* fLabel;
    int fEntryTop;
    int fUnwinding; // exceptions in flight on entry
    Mode fMode;
};

#if defined(KEL_LUA_STACK_CHECKS)

template <lua_CFunction F>
int LuaStackChecked(lua_State* L)
{
    // The pretty name carries F, so the report names the function.
    LuaStackGuard guard(L, __PRETTY_FUNCTION__, 0, LuaStackGuard::kAssert);
    return guard.Results(F(L));
}

#define KEL_LUA_ENTRY(L) ::Kel::LuaStackGuard kelLuaEntryGuard((L), __PRETTY_FUNCTION__, 0, ::Kel::LuaStackGuard::kAssert)
#define KEL_LUA_RESULTS(n) kelLuaEntryGuard.Results(n)
#define KEL_LUA_CHECKED(f) (&::Kel::LuaStackChecked<f>)

#else

#define KEL_LUA_ENTRY(L) ((void)0)
#define KEL_LUA_RESULTS(n) (n)
#define KEL_LUA_CHECKED(f) (f)

#endif

} // namespace Kel

#endif
