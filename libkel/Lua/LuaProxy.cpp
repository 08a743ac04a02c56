#include "Lua/LuaProxy.h"

#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxyVTable.h"
#include "Lua/MLuaProxyable.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}
// The core's own records, for the accessors' first steps (see
// AccessedProxy). The core is built as C++, so its internal functions have
// C++ names: these headers are not wrapped in extern "C".
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"
#include "lvm.h"

namespace Kel {

const char LuaProxy::kMetatableName[] = "Proxy";

namespace {

// Registry key of the set of names that __proxyregister has stored; only
// those may be replaced by it later.
const char kRegisteredClassesKey[] = "proxy classes";

int Absolute(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// Registry slots under light-userdata keys for the key text "_proxy" and the
// "Proxy" metatable: every property access reads both, and a light-userdata
// lookup costs less than interning the texts again each time.
const char kProxyFieldKey = 0;
const char kMetatableKey = 0;
// The same for the key text "_class", which every new proxy table gets, and
// for "Runtime", whose `_proxy` every new proxy table takes as metatable.
const char kClassFieldKey = 0;
const char kRuntimeNameKey = 0;
// Registry slot of the weak-keyed set of former proxy tables.
const char kRemovedKey = 0;

void PushRegistrySlot(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// The text in a key slot, or the literal where the slot is empty (a state
// that never ran Initialize).
void PushKeyText(lua_State* L, const char* key, const char* text)
{
    PushRegistrySlot(L, key);
    if (!lua_isstring(L, -1))
    {
        lua_pop(L, 1);
        lua_pushstring(L, text);
    }
}

// Class tables (registry[className]) remembered under the address of the
// class name's text, in a cache that registering a class empties: proxies
// are made by the million, and looking the text up interns it each time.
const char kClassCacheKey = 0;

void PushClassTable(lua_State* L, const char* className)
{
    if (!className)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, "");
        return;
    }
    PushRegistrySlot(L, &kClassCacheKey);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kClassCacheKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, const_cast<char*>(className));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, className);
        lua_pushlightuserdata(L, const_cast<char*>(className));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

// The proxy boxed in the table's raw `_proxy`, or null. Only a userdata
// with the "Proxy" metatable counts: a game can put any userdata into a
// plain table's `_proxy`, and reading its block as a proxy would follow a
// foreign pointer.
LuaProxy* ProxyOfTable(lua_State* L, int table)
{
    LuaProxy* result = nullptr;
    PushRegistrySlot(L, &kProxyFieldKey);
    if (!lua_isstring(L, -1))
    {
        lua_pop(L, 1);
        lua_pushliteral(L, "_proxy");
    }
    lua_rawget(L, table);
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1))
    {
        PushRegistrySlot(L, &kMetatableKey);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            luaL_getmetatable(L, LuaProxy::kMetatableName);
        }
        if (lua_rawequal(L, -1, -2))
        {
            result = *static_cast<LuaProxy**>(lua_touserdata(L, -3));
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return result;
}

// ProxyOfTable for the accessors made by PushAccessor: the field name and
// the metatable come from the running function's upvalues (any other caller
// takes the registry's).
LuaProxy* AccessedProxyOfTable(lua_State* L, int table)
{
    if (LUA_TSTRING != lua_type(L, lua_upvalueindex(1)))
    {
        return ProxyOfTable(L, table);
    }
    LuaProxy* result = nullptr;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_rawget(L, table);
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1))
    {
        if (lua_rawequal(L, -1, lua_upvalueindex(2)))
        {
            result = *static_cast<LuaProxy**>(lua_touserdata(L, -2));
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return result;
}

// The proxy of the table at index 1 of an accessor, raising the usual error
// for anything but a table. Every property access of a game starts here, so
// the steps of AccessedProxyOfTable are taken on the core's records: the
// raw `_proxy` field (the accessor's first upvalue) of the table, a full
// userdata whose metatable is the accessor's second upvalue. The answer is
// the same; the stack is not touched.
LuaProxy* AccessedProxy(lua_State* L)
{
    const TValue* table = L->base;
    if (table >= L->top || !ttistable(table))
    {
        LuaArgs::Raise(L, "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'");
    }
    const Closure* accessor = clvalue(L->ci->func);
    if (!accessor->c.isC || accessor->c.nupvalues < 2 || !ttisstring(&accessor->c.upvalue[0]))
    {
        return AccessedProxyOfTable(L, 1);
    }
    const TValue* box = luaH_getstr(hvalue(table), rawtsvalue(&accessor->c.upvalue[0]));
    if (!ttisuserdata(box))
    {
        return nullptr;
    }
    const Udata* data = rawuvalue(box);
    const TValue* metatable = &accessor->c.upvalue[1];
    if (!data->uv.metatable || !ttistable(metatable) || data->uv.metatable != hvalue(metatable))
    {
        return nullptr;
    }
    return *reinterpret_cast<LuaProxy* const*>(data + 1);
}

// The proxy of table h for the fast accessors, found as AccessedProxy finds
// it through the accessor tm (the tag method the core was about to call);
// null where the accessor would find none, or where it is no accessor made
// by PushAccessor.
inline __attribute__((always_inline)) LuaProxy* NativeProxy(const Closure* tm, Table* h)
{
    const CClosure& accessor = tm->c;
    if (accessor.nupvalues < 2 || !ttisstring(&accessor.upvalue[0]) || !ttistable(&accessor.upvalue[1]))
    {
        return nullptr;
    }
    const TValue* box = luaH_getstr(h, rawtsvalue(&accessor.upvalue[0]));
    if (!ttisuserdata(box))
    {
        return nullptr;
    }
    const Udata* data = rawuvalue(box);
    if (!data->uv.metatable || data->uv.metatable != hvalue(&accessor.upvalue[1]))
    {
        return nullptr;
    }
    return *reinterpret_cast<LuaProxy* const*>(data + 1);
}

// The core skips the fast accessors for a text marked kFastOther.
static_assert(LuaProxyVTable::kFastOther == NOTNATIVEKEY, "the core's mark of a key without fast access");

// The fast key a Lua key names: its text's mark, made on its first use.
inline int NativeKey(const TValue* key)
{
    if (!ttisstring(key))
    {
        return LuaProxyVTable::kFastOther;
    }
    TString* text = rawtsvalue(key);
    int id = text->tsv.keyid;
    if (LuaProxyVTable::kFastUnknown == id)
    {
        id = LuaProxyVTable::FastKeyForName(getstr(text), text->tsv.len);
        text->tsv.keyid = lu_byte(id);
    }
    return id;
}

// The closure of a method read fast: the one Lua::PushCachedFunction keeps;
// false where it keeps none yet (the accessor then makes it).
bool CachedMethod(lua_State* L, int (*method)(lua_State*), TValue* res)
{
    TValue key;
    setpvalue(&key, const_cast<void*>(Lua::CachedFunctionsKey()));
    const TValue* cache = luaH_get(hvalue(registry(L)), &key);
    if (!ttistable(cache))
    {
        return false;
    }
    setpvalue(&key, reinterpret_cast<void*>(method));
    const TValue* closure = luaH_get(hvalue(cache), &key);
    if (!ttisfunction(closure))
    {
        return false;
    }
    setobj(L, res, closure);
    return true;
}

int NativeGet(lua_State* L, const Closure* tm, Table* h, const TValue* key, TValue* res)
{
    const int id = NativeKey(key);
    if (LuaProxyVTable::kFastOther == id)
    {
        return 0;
    }
    LuaProxy* proxy = NativeProxy(tm, h);
    MLuaProxyable* object = proxy ? proxy->GetObject() : nullptr;
    const LuaProxyVTable* table = object ? proxy->GetFastTable() : nullptr;
    LuaProxyVTable::FastValue value;
    // The property table answers before the extensions, so these need not
    // be asked.
    if (!table || !table->FastValueForKey(*object, id, value))
    {
        return 0;
    }
    if (value.isNumber)
    {
        setnvalue(res, lua_Number(value.number));
    }
    else if (value.method)
    {
        return CachedMethod(L, value.method, res) ? 1 : 0;
    }
    else
    {
        setbvalue(res, value.boolean ? 1 : 0);
    }
    return 1;
}

int NativeSet(lua_State* L, const Closure* tm, Table* h, const TValue* key, const TValue* val)
{
    const int id = NativeKey(key);
    if (LuaProxyVTable::kFastOther == id)
    {
        return 0;
    }
    LuaProxyVTable::FastValue value;
    value.method = nullptr;
    if (ttisnumber(val))
    {
        value.isNumber = true;
        value.boolean = true;
        value.number = double(nvalue(val));
    }
    else if (ttisboolean(val))
    {
        value.isNumber = false;
        value.boolean = 0 != bvalue(val);
        value.number = 0;
    }
    else
    {
        return 0;
    }
    LuaProxy* proxy = NativeProxy(tm, h);
    MLuaProxyable* object = proxy ? proxy->GetObject() : nullptr;
    // The extensions (a physics body) take a write before the property
    // table: a proxy with any is left to the accessor.
    const LuaProxyVTable* table = proxy ? proxy->GetFastTable() : nullptr;
    if (!object || !table || proxy->GetExtensions())
    {
        return 0;
    }
    return table->FastSetValueForKey(L, *object, id, value) ? 1 : 0;
}

// The text of the key at index 2 when it is a string; null otherwise.
inline const char* StringKey(lua_State* L)
{
    const TValue* key = L->base + 1;
    return (key < L->top && ttisstring(key)) ? svalue(key) : nullptr;
}

// Pushes the set of former proxy tables; nil when none was made and create
// is false.
void PushRemovedSet(lua_State* L, bool create)
{
    PushRegistrySlot(L, &kRemovedKey);
    if (!create || lua_istable(L, -1))
    {
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kRemovedKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The tables of live proxies are referenced from one table per state, the
// table set, instead of from the registry through luaL_ref: luaL_ref finds
// a free slot through the registry's length, which in a registry holding a
// million references searches its hash part for every new proxy. The set
// keeps its free slots in a list headed at [1] (as luaL_ref does at [0])
// and its highest slot at [2], both in its array part, so that taking and
// giving back a slot cost a few raw array reads and writes. The registry
// holds the set under an integer reference (kept in the slot below), which
// every proxy remembers so that pushing its table costs two array reads.
const char kTableSetKey = 0;
const int kFreeHead = 1;
const int kHighMark = 2;

// Pushes the table set, made on first use; answers its registry reference.
int PushTableSet(lua_State* L)
{
    PushRegistrySlot(L, &kTableSetKey);
    const int known = lua_isnumber(L, -1) ? int(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    if (known > 0)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, known);
        if (lua_istable(L, -1))
        {
            return known;
        }
        lua_pop(L, 1);
    }
    lua_createtable(L, 2, 0);
    lua_pushinteger(L, 0);
    lua_rawseti(L, -2, kFreeHead);
    lua_pushinteger(L, kHighMark);
    lua_rawseti(L, -2, kHighMark);
    lua_pushvalue(L, -1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<char*>(&kTableSetKey));
    lua_pushinteger(L, ref);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return ref;
}

int ReadInteger(lua_State* L, int set, int key)
{
    lua_rawgeti(L, set, key);
    const int value = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
}

// Stores the value on top (popped) in a free slot of the set at index set;
// answers the slot.
int TakeSlot(lua_State* L, int set)
{
    int slot = ReadInteger(L, set, kFreeHead);
    if (slot > kHighMark)
    {
        lua_pushinteger(L, ReadInteger(L, set, slot));
        lua_rawseti(L, set, kFreeHead);
    }
    else
    {
        slot = ReadInteger(L, set, kHighMark);
        slot = (slot < kHighMark ? kHighMark : slot) + 1;
        lua_pushinteger(L, slot);
        lua_rawseti(L, set, kHighMark);
    }
    lua_rawseti(L, set, slot);
    return slot;
}

void GiveSlot(lua_State* L, int set, int slot)
{
    lua_rawgeti(L, set, kFreeHead);
    lua_rawseti(L, set, slot);
    lua_pushinteger(L, slot);
    lua_rawseti(L, set, kFreeHead);
}

// What making a proxy reads, gathered in one table in one registry slot
// (the kit), in its array part: a registry lookup costs more than an array
// read, and a proxy is made (and invalidated) for every display object.
// The texts and the sets never change; the metatable is filled in once
// Initialize ran.
const char kKitKey = 0;
const int kKitMetatable = 1;
const int kKitProxyField = 2;
const int kKitClassField = 3;
const int kKitRuntimeName = 4;
const int kKitTableSet = 5;
const int kKitTableSetRef = 6;
const int kKitRemovedSet = 7; // once the first proxy was invalidated
const int kKitLength = 7;

// Pushes the kit, made on first use; answers its stack index.
int PushKit(lua_State* L)
{
    PushRegistrySlot(L, &kKitKey);
    if (lua_istable(L, -1))
    {
        return lua_gettop(L);
    }
    lua_pop(L, 1);
    lua_createtable(L, kKitLength, 0);
    const int kit = lua_gettop(L);
    PushRegistrySlot(L, &kMetatableKey);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        luaL_getmetatable(L, LuaProxy::kMetatableName);
    }
    lua_rawseti(L, kit, kKitMetatable);
    PushKeyText(L, &kProxyFieldKey, "_proxy");
    lua_rawseti(L, kit, kKitProxyField);
    PushKeyText(L, &kClassFieldKey, "_class");
    lua_rawseti(L, kit, kKitClassField);
    PushKeyText(L, &kRuntimeNameKey, "Runtime");
    lua_rawseti(L, kit, kKitRuntimeName);
    const int setRef = PushTableSet(L);
    lua_rawseti(L, kit, kKitTableSet);
    lua_pushinteger(L, setRef);
    lua_rawseti(L, kit, kKitTableSetRef);
    lua_pushlightuserdata(L, const_cast<char*>(&kKitKey));
    lua_pushvalue(L, kit);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return kit;
}

} // namespace

LuaProxy::LuaProxy(lua_State* L, MLuaProxyable& object, const LuaProxyVTable& table, const char* className)
:   fObject(&object),
    fVTable(&table),
    fExtensions(nullptr),
    fFastTable(table.FastTable()),
    fTableRef(-2),
    fTableSetRef(0)
{
    const int kit = PushKit(L);
    LuaProxy** box = static_cast<LuaProxy**>(lua_newuserdata(L, sizeof(LuaProxy*)));
    *box = this;
    lua_rawgeti(L, kit, kKitMetatable);
    if (lua_isnil(L, -1))
    {
        // Initialize has not run yet (or not in this state).
        lua_pop(L, 1);
        luaL_getmetatable(L, kMetatableName);
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, -1);
            lua_rawseti(L, kit, kKitMetatable);
        }
    }
    lua_setmetatable(L, -2);

    lua_createtable(L, 0, 2);
    fTableSetRef = ReadInteger(L, kit, kKitTableSetRef);
    lua_rawgeti(L, kit, kKitTableSet);
    lua_pushvalue(L, -2);
    fTableRef = TakeSlot(L, lua_gettop(L) - 1);
    lua_pop(L, 1); // the set

    lua_rawgeti(L, kit, kKitProxyField);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_rawgeti(L, kit, kKitClassField);
    PushClassTable(L, className);
    lua_rawset(L, -3);

    // Runtime._proxy, read as lua_getglobal and lua_getfield would (through
    // any metatables) with the key texts of the kit.
    lua_rawgeti(L, kit, kKitRuntimeName);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1))
    {
        lua_rawgeti(L, kit, kKitProxyField);
        lua_gettable(L, -2);
        if (lua_istable(L, -1))
        {
            lua_setmetatable(L, -3);
        }
        else
        {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, kit - 1); // Runtime, table, userdata, kit
}

LuaProxy::~LuaProxy()
{
}

void LuaProxy::SetVTable(const LuaProxyVTable* table)
{
    fVTable = table;
    fFastTable = table ? table->FastTable() : nullptr;
}

void LuaProxy::AcquireTableRef(lua_State* L)
{
    if (-2 == fTableRef)
    {
        fTableSetRef = PushTableSet(L);
        lua_pushvalue(L, -2);
        fTableRef = TakeSlot(L, lua_gettop(L) - 1);
        lua_pop(L, 1); // the set
    }
}

int LuaProxy::PushTable(lua_State* L) const
{
    if (-2 == fTableRef)
    {
        lua_pushnil(L);
    }
    else
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fTableSetRef);
        lua_rawgeti(L, -1, fTableRef);
        lua_remove(L, -2);
    }
    return 1;
}

void LuaProxy::Invalidate(lua_State* L)
{
    if (-2 == fTableRef)
    {
        if (fObject)
        {
            fObject->DetachProxy();
        }
        return;
    }

    // Once `_proxy` is gone nothing reaches the userdata, and any allocation
    // may let the collector finalize it and delete this proxy: the userdata
    // stays on the stack until the work here is done, and the table
    // reference goes with it, so that nothing is left to do on a proxy the
    // collector may take at the next allocation.
    const int kit = PushKit(L);
    PushTable(L);
    lua_rawgeti(L, kit, kKitProxyField);
    lua_rawget(L, -2);
    if (lua_istable(L, -2))
    {
        lua_rawgeti(L, kit, kKitProxyField);
        lua_pushnil(L);
        lua_rawset(L, -4);
        lua_rawgeti(L, kit, kKitClassField);
        lua_pushnil(L);
        lua_rawset(L, -4);
        lua_pushnil(L);
        lua_setmetatable(L, -3);
        // Remembered weakly, so that a report can tell the game's later use
        // of the table from a plain table's.
        lua_rawgeti(L, kit, kKitRemovedSet);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            PushRemovedSet(L, true);
            lua_pushvalue(L, -1);
            lua_rawseti(L, kit, kKitRemovedSet);
        }
        lua_pushvalue(L, -3);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    if (fObject)
    {
        fObject->DetachProxy();
    }
    ReleaseTableRef(L);
    lua_settop(L, kit - 1); // userdata, table, kit
}

void LuaProxy::ReleaseTableRef(lua_State* L)
{
    if (-2 != fTableRef)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fTableSetRef);
        if (lua_istable(L, -1))
        {
            GiveSlot(L, lua_gettop(L), fTableRef);
        }
        lua_pop(L, 1);
        fTableRef = -2;
    }
}

bool LuaProxy::IsProxy(lua_State* L, int index)
{
    index = Absolute(L, index);
    return lua_istable(L, index) && nullptr != ProxyOfTable(L, index);
}

LuaProxy* LuaProxy::GetProxy(lua_State* L, int index)
{
    index = Absolute(L, index);
    if (!lua_istable(L, index))
    {
        LuaArgs::Raise(L, "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'");
    }
    return ProxyOfTable(L, index);
}

bool LuaProxy::IsRemoved(lua_State* L, int index)
{
    index = Absolute(L, index);
    if (!lua_istable(L, index))
    {
        return false;
    }
    PushRemovedSet(L, false);
    bool removed = false;
    if (lua_istable(L, -1))
    {
        lua_pushvalue(L, index);
        lua_rawget(L, -2);
        removed = lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return removed;
}

MLuaProxyable* LuaProxy::GetProxyableObject(lua_State* L, int index)
{
    LuaProxy* proxy = GetProxy(L, index);
    return proxy ? proxy->GetObject() : nullptr;
}

void LuaProxy::Initialize(lua_State* L)
{
    luaL_newmetatable(L, kMetatableName);
    lua_pushcfunction(L, Finalizer);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, const_cast<char*>(&kMetatableKey));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, const_cast<char*>(&kProxyFieldKey));
    lua_pushliteral(L, "_proxy");
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, const_cast<char*>(&kClassFieldKey));
    lua_pushliteral(L, "_class");
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, const_cast<char*>(&kRuntimeNameKey));
    lua_pushliteral(L, "Runtime");
    lua_rawset(L, LUA_REGISTRYINDEX);

    // A kit made before now is made again from the slots above.
    lua_pushlightuserdata(L, const_cast<char*>(&kKitKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int LuaProxy::Finalizer(lua_State* L)
{
    LuaProxy** box = static_cast<LuaProxy**>(luaL_checkudata(L, 1, kMetatableName));
    if (LuaProxy* proxy = *box)
    {
        *box = nullptr;
        if (MLuaProxyable* object = proxy->GetObject())
        {
            object->DetachProxy();
        }
        delete proxy;
    }
    return 0;
}

void LuaProxy::PushAccessor(lua_State* L, int (*f)(lua_State*))
{
    PushRegistrySlot(L, &kProxyFieldKey);
    PushRegistrySlot(L, &kMetatableKey);
    lua_pushcclosure(L, f, 2);
}

void LuaProxy::EnableFastAccess(lua_State* L, int (*index)(lua_State*), int (*newIndex)(lua_State*))
{
    luaV_setnativeaccess(L, index, index ? NativeGet : nullptr, newIndex, newIndex ? NativeSet : nullptr);
}

int LuaProxy::ProxyIndex(lua_State* L)
{
    LuaProxy* proxy = AccessedProxy(L);
    MLuaProxyable* object = proxy ? proxy->GetObject() : nullptr;
    if (!object)
    {
        return 0;
    }

    const char* key = StringKey(L);
    if (!key && lua_isnil(L, 2))
    {
        LuaArgs::Raise(L, "ERROR: nil key supplied for property lookup.");
    }

    int n = proxy->fVTable ? proxy->fVTable->ValueForKey(L, *object, key, false) : 0;
    if (0 == n && proxy->fExtensions)
    {
        n = proxy->fExtensions->ValueForKey(L, *object, key, false);
    }
    if (0 != n)
    {
        return n;
    }

    // Raw: a missing `_class` must not come back here through __index.
    lua_pushliteral(L, "_class");
    lua_rawget(L, 1);
    if (lua_isnil(L, -1))
    {
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    lua_remove(L, -2); // the class: only the value is the result
    return 1;
}

int LuaProxy::ProxyNewIndex(lua_State* L)
{
    LuaProxy* proxy = AccessedProxy(L);
    MLuaProxyable* object = proxy ? proxy->GetObject() : nullptr;
    if (!object)
    {
        return 0;
    }

    // A number key becomes its text here, in place, so that it is also
    // stored under the text below.
    const char* key = StringKey(L);
    if (!key)
    {
        key = lua_tolstring(L, 2, nullptr);
    }
    if (proxy->fExtensions && proxy->fExtensions->SetValueForKey(L, *object, key, 3))
    {
        return 0;
    }
    if (proxy->fVTable && proxy->fVTable->SetValueForKey(L, *object, key, 3))
    {
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 1);
    return 0;
}

int LuaProxy::ProxyRegister(lua_State* L)
{
    // The name is used as text, so that a number cannot name one of the
    // registry's integer references; and only names that are free, or that
    // this function stored before, are accepted, so that a game cannot
    // replace the metatables and tables the engine keeps in the registry.
    const char* name = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
    if (!name || !lua_istable(L, 2))
    {
        lua_pushboolean(L, 0);
        return 1;
    }

    lua_pushlightuserdata(L, const_cast<char*>(kRegisteredClassesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(kRegisteredClassesKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    const int registered = lua_gettop(L);

    lua_getfield(L, LUA_REGISTRYINDEX, name);
    const bool free = lua_isnil(L, -1);
    lua_getfield(L, registered, name);
    const bool ours = lua_toboolean(L, -1);
    lua_pop(L, 2);
    if (free || ours)
    {
        lua_pushboolean(L, 1);
        lua_setfield(L, registered, name);
        lua_pushvalue(L, 2);
        lua_setfield(L, LUA_REGISTRYINDEX, name);
        lua_pushlightuserdata(L, const_cast<char*>(&kClassCacheKey));
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pop(L, 1); // the set of registered names
    lua_pushboolean(L, free || ours);
    return 1;
}

} // namespace Kel
