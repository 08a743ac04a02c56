// How Lua sees an engine object: one plain Lua table, the proxy table, linked
// with the object by a Kel::LuaProxy.
//
// The proxy table holds, as raw fields, `_proxy` (a "Proxy" userdata boxing
// the LuaProxy pointer), `_class` (the object's Lua class) and whatever Lua
// stored that no property table accepted. Its metatable is Runtime._proxy,
// whose __index and __newindex are the system library's __proxyindex and
// __proxynewindex below: reads ask the object's property table, then its
// extensions (a physics body), then the class; writes ask the extensions
// first, then the property table, and otherwise store the value raw. The
// display objects' most used keys (LuaProxyVTable's fast keys) are answered
// by the Lua core itself, which asks the property table without calling
// the accessors (EnableFastAccess); what it declines goes the way above.
//
// Ownership: the table reference (a slot in the state's set of proxy tables,
// which the registry holds) keeps the table alive while the object
// lives; the table keeps the userdata alive through `_proxy`; the userdata's
// finalizer deletes the LuaProxy. Object and proxy hold plain pointers to
// each other and each side clears the other's link when it goes
// (MLuaProxyable::DetachProxy), so a table held by Lua after its object died
// is an inert plain table and never reaches freed memory.
#ifndef KEL_LUA_PROXY_H
#define KEL_LUA_PROXY_H

#include "Core/ObjectPool.h"

struct lua_State;

namespace Kel {

class LuaProxyVTable;
class MLuaProxyable;

class LuaProxy
{
public:
    KEL_POOLED_OBJECT

    static const char kMetatableName[]; // "Proxy"

    // Makes the proxy table (class taken from registry[className]) and keeps
    // a registry reference to it. The Lua stack is left as it was.
    LuaProxy(lua_State* L, MLuaProxyable& object, const LuaProxyVTable& table, const char* className);
    virtual ~LuaProxy();

    LuaProxy(const LuaProxy&) = delete;
    LuaProxy& operator=(const LuaProxy&) = delete;

    // References a copy of the value on top when the proxy holds no
    // reference; otherwise nothing.
    void AcquireTableRef(lua_State* L);
    // Pushes the proxy table (nil without a reference); returns 1.
    int PushTable(lua_State* L) const;
    // Strips `_proxy`, `_class` and the metatable from the table, lets the
    // object forget the proxy and drops the table reference. The proxy then
    // belongs to the collector, which may delete it at the next allocation:
    // the owner's ReleaseTableRef must follow at once, or not at all.
    void Invalidate(lua_State* L);
    void ReleaseTableRef(lua_State* L);

    MLuaProxyable* GetObject() const { return fObject; }
    void SetObject(MLuaProxyable* object) { fObject = object; }
    const LuaProxyVTable* GetVTable() const { return fVTable; }
    void SetVTable(const LuaProxyVTable* table);
    // The vtable's FastTable(), kept: asked on every fast access.
    const LuaProxyVTable* GetFastTable() const { return fFastTable; }
    const LuaProxyVTable* GetExtensions() const { return fExtensions; }
    void SetExtensions(const LuaProxyVTable* extensions) { fExtensions = extensions; }
    // The table's slot in the state's set of proxy tables; -2 for none.
    int GetTableRef() const { return fTableRef; }

public:
    // A table whose raw `_proxy` is a "Proxy" userdata.
    static bool IsProxy(lua_State* L, int index);
    // Raises "ERROR: table expected. ..." for a value that is not a table;
    // null for a table without a proxy. The stack is left as it was.
    static LuaProxy* GetProxy(lua_State* L, int index);
    static MLuaProxyable* GetProxyableObject(lua_State* L, int index);
    // Whether the value at index is a table that was a proxy table until
    // its object went (Invalidate): a plain table now, but one a report can
    // call a removed object. The state remembers such tables weakly.
    static bool IsRemoved(lua_State* L, int index);

    // Registers the "Proxy" metatable (its finalizer).
    static void Initialize(lua_State* L);
    // Pushes f (ProxyIndex or ProxyNewIndex) as a closure holding the proxy
    // field's name and the proxy metatable, which it then reads from its
    // upvalues instead of the registry on every property access. Needs
    // Initialize first.
    static void PushAccessor(lua_State* L, int (*f)(lua_State*));
    // Lets the Lua core answer the fast keys of LuaProxyVTable without a call
    // of the accessors: on a table whose __index is index (an accessor made
    // by PushAccessor with ProxyIndex, as registered) a read asks the
    // property table's FastValueForKey first, and on one whose __newindex is
    // newIndex a write asks FastSetValueForKey. Whatever they decline, and
    // every access while a call or return hook is set, calls the accessor
    // as before. Nulls switch it off.
    static void EnableFastAccess(lua_State* L, int (*index)(lua_State*), int (*newIndex)(lua_State*));
    static int Finalizer(lua_State* L);

    // The system library's __proxyindex(t, key), __proxynewindex(t, key,
    // value) and __proxyregister(name, class).
    static int ProxyIndex(lua_State* L);
    static int ProxyNewIndex(lua_State* L);
    static int ProxyRegister(lua_State* L);

private:
    MLuaProxyable* fObject;
    const LuaProxyVTable* fVTable;
    const LuaProxyVTable* fExtensions;
    const LuaProxyVTable* fFastTable;
    int fTableRef;
    int fTableSetRef; // the registry reference of the state's set of proxy tables
};

} // namespace Kel

#endif
