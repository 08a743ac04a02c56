// Zolvin::LuaLibrary and its metadata: the exported base class of native
// libraries written in C++.
//
// Ownership: OpenWrapper puts the library into a box (a userdata whose
// __gc deletes it) and keeps every box in a private registry list, so each
// opened library lives exactly until its Lua state closes, whatever its
// name. Its functions reach it through a light-userdata upvalue.
#include "ZolvinLuaLibrary.h"

#include "Core/Log.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "PluginInterface/PluginEntry.h"

#include <cstring>

namespace Zolvin {

namespace {

const char kBoxMetatable[] = "Zolvin::LuaLibrary";
const char kBoxesKey[] = "Zolvin::LuaLibrary boxes";

char* CopyText(const char* text)
{
    if (!text)
    {
        return nullptr;
    }
    const size_t length = strlen(text);
    char* copy = new char[length + 1];
    memcpy(copy, text, length + 1);
    return copy;
}

// Adds the value on top to the private list of library boxes; pops it.
void KeepBox(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kBoxesKey);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kBoxesKey);
    }
    lua_insert(L, -2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

} // namespace

// ----------------------------------------------------------------------------

LuaLibraryMetadata::LuaLibraryMetadata(const char* name, const char* publisherId, int version, int revision)
:   fName(CopyText(name)),
    fPublisherId(CopyText(publisherId)),
    fVersion(version),
    fRevision(revision)
{
}

LuaLibraryMetadata::~LuaLibraryMetadata()
{
    delete[] fName;
    delete[] fPublisherId;
}

// ----------------------------------------------------------------------------

LuaLibrary::LuaLibrary()
:   fMetadata(nullptr)
{
}

LuaLibrary::~LuaLibrary()
{
    delete fMetadata;
}

bool LuaLibrary::Initialize(lua_State*, void*)
{
    return true;
}

const char* LuaLibrary::GetName() const
{
    return fMetadata ? fMetadata->GetName() : nullptr;
}

const char* LuaLibrary::GetPublisherId() const
{
    return fMetadata ? fMetadata->GetPublisherId() : "com.zolvinworks";
}

int LuaLibrary::GetVersion() const
{
    return fMetadata ? fMetadata->GetVersion() : 0;
}

int LuaLibrary::GetRevision() const
{
    return fMetadata ? fMetadata->GetRevision() : 0;
}

int LuaLibrary::ValueForKey(lua_State*)
{
    return 0;
}

lua_CFunction LuaLibrary::GetFactory() const
{
    return nullptr;
}

const luaL_Reg* LuaLibrary::GetFunctions() const
{
    return nullptr;
}

int LuaLibrary::Open(lua_State* L) const
{
    lua_CFunction factory = GetFactory();
    const luaL_Reg* functions = GetFunctions();
    void* self = const_cast<LuaLibrary*>(this);

    int result;
    if (factory)
    {
        result = ZolvinLibraryNewWithFactory(L, factory, functions, self);
        if (result > 0)
        {
            lua_getfield(L, -1, "name");
            lua_getfield(L, -2, "publisherId");
            lua_getfield(L, -3, "version");
            lua_getfield(L, -4, "revision");
            LuaLibraryMetadata* metadata = new LuaLibraryMetadata(
                lua_tostring(L, -4), lua_tostring(L, -3),
                static_cast<int>(lua_tointeger(L, -2)), static_cast<int>(lua_tointeger(L, -1)));
            lua_pop(L, 4);
            delete fMetadata;
            fMetadata = metadata;
        }
    }
    else
    {
        const char* name = GetName();
        const char* publisherId = GetPublisherId();
        const int version = GetVersion();
        const int revision = GetRevision();
        result = ZolvinLibraryNew(L, name, publisherId, version, revision, functions, self);
    }

    if (result >= 1)
    {
        // Provider-based libraries keep the provider extension; any value,
        // false included, counts as having one.
        lua_getfield(L, -1, "usesProviders");
        const bool usesProviders = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!usesProviders)
        {
            lua_pushlightuserdata(L, self);
            lua_pushcclosure(L, GetProperty, 1);
            ZolvinLibrarySetExtension(L, -2);
        }
    }
    return result;
}

int LuaLibrary::OpenWrapper(lua_State* L)
{
    bool failed = false;
    int result = 0;
    try
    {
        if (!Initialize(L, ZolvinLuaGetContext(L)))
        {
            return 0; // refused: the library stays its caller's
        }
        result = Open(L);
        InitializeMetatable(L);
        ZolvinLuaPushUserdata(L, this, kBoxMetatable);
        KeepBox(L);
    }
    catch (const lua_Error&)
    {
        throw;
    }
    catch (abi::__forced_unwind&)
    {
        throw;
    }
    catch (...)
    {
        Kel::PluginEntry_ReportException("Zolvin::LuaLibrary::OpenWrapper", "native library");
        failed = true;
    }
    if (failed)
    {
        Kel::LuaArgs::Raise(L, "a native library failed to open (its exception is in the log)");
    }
    return result;
}

int LuaLibrary::GetProperty(lua_State* L)
{
    LuaLibrary* library = static_cast<LuaLibrary*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!library)
    {
        return 0;
    }
    const int top = lua_gettop(L);
    const int reported =
        Kel::PluginCallback("Zolvin::LuaLibrary::ValueForKey", 0, [&] { return library->ValueForKey(L); });
    // Lua reads the count as the values on top: a count the library did not
    // push would hand out the caller's own values, or unwind its frame.
    return Kel::Lua::KeepReported(L, top, reported);
}

void LuaLibrary::InitializeMetatable(lua_State* L)
{
    ZolvinLuaInitializeGCMetatable(L, kBoxMetatable, Finalizer);
}

int LuaLibrary::Finalizer(lua_State* L)
{
    LuaLibrary** box = static_cast<LuaLibrary**>(lua_touserdata(L, 1));
    if (box && lua_objlen(L, 1) >= sizeof(LuaLibrary*) && *box)
    {
        LuaLibrary* library = *box;
        *box = nullptr; // a box is finalized once, but never deletes twice
        delete library;
    }
    return 0;
}

LuaLibrary* LuaLibrary::GetLibrary(lua_State* L)
{
    return static_cast<LuaLibrary*>(lua_touserdata(L, lua_upvalueindex(1)));
}

} // namespace Zolvin
