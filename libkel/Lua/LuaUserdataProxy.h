// The Lua face of an engine object that is not a display object: a userdata
// whose reads and writes go to a property adapter. The Lua userdata owns the
// proxy (its finalizer deletes it); the engine object points at its proxy.
//
// Life: made on the object's first push, with a registry reference that
// keeps the userdata alive. When the object dies it calls Detach (the
// adapter is told, the links cleared) and queues the proxy for release; the
// scene's collection then calls Invalidate, which drops the reference. Lua
// code that kept the userdata holds an inert value: reads give nil (or what
// the adapter given to Detach answers for it), writes are ignored.
//
// An owner may also let go of the reference while its object lives
// (Unanchor): the userdata then lives only as long as Lua code holds it, and
// its finalizer tells the adapter when that ends. Such a proxy belongs to
// its userdata: its owner never queues it for release.
#ifndef KEL_LUA_USERDATA_PROXY_H
#define KEL_LUA_USERDATA_PROXY_H

struct lua_State;

namespace Kel {

class MLuaUserdataAdapter;
class String;

class LuaUserdataProxy
{
public:
    static const char kMetatableName[]; // "LuaUserdataProxy"

    // Makes the proxy and its referenced userdata; nothing is left on the
    // stack.
    static LuaUserdataProxy* New(lua_State* L, void* object);
    virtual ~LuaUserdataProxy();

    LuaUserdataProxy(const LuaUserdataProxy&) = delete;
    LuaUserdataProxy& operator=(const LuaUserdataProxy&) = delete;

    void Push(lua_State* L) const;
    // The proxy boxed in the userdata at index, or null.
    static LuaUserdataProxy* ToProxy(lua_State* L, int index);

    void* GetObject() const { return fObject; }
    const MLuaUserdataAdapter* GetAdapter() const { return fAdapter; }
    void SetAdapter(const MLuaUserdataAdapter* adapter) { fAdapter = adapter; }

    void Invalidate(lua_State* L);
    // The object goes: the adapter is told; from then on the proxy answers
    // through inert (null: nothing answers), which sees a null object.
    void Detach(const MLuaUserdataAdapter* inert = nullptr);

    // Drops the registry reference: the userdata is collected once no Lua
    // code holds it, and Push has nothing to push any more.
    void Unanchor(lua_State* L);
    bool IsAnchored() const { return kNoReference != fReference; }

    // Registers the metatable (__index, __newindex, __gc).
    static void Initialize(lua_State* L);
    // The userdata at base + 1, the key at base + 2; answers the number of
    // values pushed.
    static int Index(lua_State* L, int base);
    static int NewIndex(lua_State* L);
    static int Finalizer(lua_State* L);

private:
    enum { kNoReference = -2 };

    explicit LuaUserdataProxy(void* object);

    static int IndexFromBase0(lua_State* L);
    // Appends the adapter's readable properties as "key": value pairs;
    // answers the number of pairs.
    int DumpAdapterProperties(lua_State* L, String& out) const;

    void* fObject;
    const MLuaUserdataAdapter* fAdapter;
    int fReference;
};

} // namespace Kel

#endif
