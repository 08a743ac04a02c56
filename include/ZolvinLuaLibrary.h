// Zolvin::LuaLibrary: a base class for native libraries written in C++.
// A plugin derives from it, answers its name (or a factory) and its
// functions, and opens it from its opener:
//
//     extern "C" int luaopen_plugin_example(lua_State* L)
//     {
//         return (new ExampleLibrary())->OpenWrapper(L);
//     }
//
// OpenWrapper hands the library to Lua, which deletes it when the state
// closes. Every function of GetFunctions() gets the library as upvalue 1,
// so GetLibrary(L) finds it inside them.
//
// The player exports this class; a plugin links against nothing. No C++
// exception thrown by an override reaches Lua or the engine: OpenWrapper
// and the engine's calls of the overrides catch and log them.
#ifndef ZOLVIN_LUA_LIBRARY_H
#define ZOLVIN_LUA_LIBRARY_H

#ifndef __cplusplus
#error "ZolvinLuaLibrary.h is for C++ plugins; C plugins use ZolvinLibraryNew from ZolvinPlugin.h"
#endif

#include "ZolvinPlugin.h"

#if defined(__GNUC__)
#define ZOLVIN_CLASS_API __attribute__((visibility("default")))
#else
#define ZOLVIN_CLASS_API
#endif

namespace Zolvin {

// Name, publisher id, version and revision, with owned copies of the texts.
class ZOLVIN_CLASS_API LuaLibraryMetadata
{
public:
    LuaLibraryMetadata(const char* name, const char* publisherId, int version, int revision);
    ~LuaLibraryMetadata();

    LuaLibraryMetadata(const LuaLibraryMetadata&) = delete;
    LuaLibraryMetadata& operator=(const LuaLibraryMetadata&) = delete;

    const char* GetName() const { return fName; }
    const char* GetPublisherId() const { return fPublisherId; }
    int GetVersion() const { return fVersion; }
    int GetRevision() const { return fRevision; }

private:
    char* fName;
    char* fPublisherId;
    int fVersion;
    int fRevision;
};

class ZOLVIN_CLASS_API LuaLibrary
{
public:
    LuaLibrary();
    virtual ~LuaLibrary();

    LuaLibrary(const LuaLibrary&) = delete;
    LuaLibrary& operator=(const LuaLibrary&) = delete;

    // False refuses the library: `require` then gets no module (true).
    virtual bool Initialize(lua_State* L, void* platformContext);
    virtual const char* GetName() const;
    virtual const char* GetPublisherId() const;
    virtual int GetVersion() const;
    virtual int GetRevision() const;
    // A property of the library table it does not hold itself: the table at
    // index 1, the key at 2; push the value and return 1, or return 0 (a
    // count below 0 or above what was pushed answers what was pushed).
    virtual int ValueForKey(lua_State* L);
    // A factory that pushes a ZolvinLibrary instance (see
    // ZolvinLibraryNewWithFactory); null to build the table from the name.
    virtual lua_CFunction GetFactory() const;
    virtual const luaL_Reg* GetFunctions() const;
    // Pushes the library table and returns 1, or returns 0.
    virtual int Open(lua_State* L) const;

    // The opener's body: Initialize, Open, and Lua takes the library.
    int OpenWrapper(lua_State* L);

    static int GetProperty(lua_State* L);
    static void InitializeMetatable(lua_State* L);
    static int Finalizer(lua_State* L);
    // The library of the running library function (its upvalue 1).
    static LuaLibrary* GetLibrary(lua_State* L);

private:
    mutable LuaLibraryMetadata* fMetadata;
};

} // namespace Zolvin

#endif
