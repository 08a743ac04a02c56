// The cost of a property write through a display object's proxy table
// (obj.x = v: Lua's __newindex, the system library's __proxynewindex, the
// property table's key lookup and setter) against a write to a plain Lua
// table, and of the matching proxy read. Each iteration runs a Lua loop of
// 1000 assignments, so the per-write cost is the time divided by 1000.
#include "Core/StringHash.h"
#include "Lua/LuaProxy.h"
#include "Lua/LuaProxyVTable.h"
#include "Lua/MLuaProxyable.h"

#include <benchmark/benchmark.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
}

namespace {

// A display object's worth of keys, so that the lookup is the real size.
const char* const kKeys[] = {
    "x", "y", "xScale", "yScale", "rotation", "alpha", "isVisible", "isHitTestable",
    "anchorX", "anchorY", "width", "height", "contentWidth", "contentHeight",
    "parent", "stage", "name", "blendMode", "fill", "stroke", "strokeWidth", "path",
};

class BenchObject : public Kel::MLuaProxyable
{
public:
    void InitProxy(lua_State*) override {}
    Kel::LuaProxy* GetProxy() const override { return proxy; }
    void DetachProxy() override
    {
        if (proxy)
        {
            proxy->SetObject(nullptr);
        }
        proxy = nullptr;
    }

    double x = 0;
    Kel::LuaProxy* proxy = nullptr;
};

class BenchVTable : public Kel::LuaProxyVTable
{
public:
    static const Kel::StringHash& Hash()
    {
        static Kel::StringHash sHash(nullptr, kKeys, sizeof(kKeys) / sizeof(kKeys[0]), 0, 0, __FILE__, __LINE__);
        return sHash;
    }
    int ValueForKey(lua_State* L, const Kel::MLuaProxyable& object, const char* key, bool) const override
    {
        if (0 == Hash().Lookup(key))
        {
            lua_pushnumber(L, static_cast<const BenchObject&>(object).x);
            return 1;
        }
        return 0;
    }
    bool SetValueForKey(lua_State* L, Kel::MLuaProxyable& object, const char* key, int valueIndex) const override
    {
        if (0 == Hash().Lookup(key))
        {
            static_cast<BenchObject&>(object).x = lua_tonumber(L, valueIndex);
            return true;
        }
        return false;
    }
};

// A state with what proxies need (the "Proxy" metatable, Runtime._proxy,
// the DisplayObject class), the object's proxy table as the global obj and
// a plain table as the global plain.
class ProxyState
{
public:
    ProxyState() : L(luaL_newstate())
    {
        luaL_openlibs(L);
        Kel::LuaProxy::Initialize(L);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushcfunction(L, Kel::LuaProxy::ProxyIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, Kel::LuaProxy::ProxyNewIndex);
        lua_setfield(L, -2, "__newindex");
        lua_setfield(L, -2, "_proxy");
        lua_setglobal(L, "Runtime");
        lua_newtable(L);
        lua_setfield(L, LUA_REGISTRYINDEX, "DisplayObject");

        static const BenchVTable table;
        object.proxy = new Kel::LuaProxy(L, object, table, "DisplayObject");
        object.proxy->PushTable(L);
        lua_setglobal(L, "obj");
        luaL_dostring(L, "plain = { x = 0 }");
    }
    ~ProxyState() { lua_close(L); }

    // Pushes a compiled loop of 1000 repetitions of statement.
    void PushLoop(const char* statement)
    {
        lua_pushfstring(L, "local obj, plain = obj, plain return function() local v = 0 for i = 1, 1000 do %s end return v end", statement);
        luaL_loadstring(L, lua_tostring(L, -1));
        lua_call(L, 0, 1);
        lua_remove(L, -2);
    }

    lua_State* L;
    BenchObject object;
};

void Run(benchmark::State& state, const char* statement)
{
    ProxyState s;
    s.PushLoop(statement);
    for (auto _ : state)
    {
        lua_pushvalue(s.L, -1);
        lua_call(s.L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(s.L, -1));
        lua_pop(s.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ProxyPropertyWrite(benchmark::State& state) { Run(state, "obj.x = i"); }
void BM_PlainTableWrite(benchmark::State& state) { Run(state, "plain.x = i"); }
void BM_ProxyPropertyRead(benchmark::State& state) { Run(state, "v = v + obj.x"); }

} // namespace

BENCHMARK(BM_ProxyPropertyWrite);
BENCHMARK(BM_PlainTableWrite);
BENCHMARK(BM_ProxyPropertyRead);
