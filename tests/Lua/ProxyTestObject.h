// A small engine object seen from Lua through a proxy with a property table
// of a few keys, plus a second table standing where a physics body's
// properties stand: what the proxy tests hand to a headless game.
#ifndef KEL_TESTS_LUA_PROXY_TEST_OBJECT_H
#define KEL_TESTS_LUA_PROXY_TEST_OBJECT_H

#include "Lua/LuaProxy.h"
#include "Lua/LuaProxyVTable.h"
#include "Lua/MLuaProxyable.h"

#include <memory>
#include <string>

extern "C" {
#include "lua.h"
}

namespace KelTest {

class TestObject;

// x and y (numbers), name (string), translate(dx, dy) (a method reaching its
// object through GetProxyableObject), _setHasListener(name, flag), secret#
// (readable, never dumped), maybe (pushes nothing unless set) and
// _properties (the dump of the others).
class TestVTable : public Kel::LuaProxyVTable
{
public:
    static const TestVTable& Constant();
    int ValueForKey(lua_State* L, const Kel::MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, Kel::MLuaProxyable& object, const char* key, int valueIndex) const override;

    static int reads; // ValueForKey calls so far
};

// Knows x and bodyType: reads give the body's values, writes set them.
class ExtensionVTable : public Kel::LuaProxyVTable
{
public:
    static const ExtensionVTable& Constant();
    int ValueForKey(lua_State* L, const Kel::MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, Kel::MLuaProxyable& object, const char* key, int valueIndex) const override;
};

class TestObject : public Kel::MLuaProxyable
{
public:
    TestObject() = default;
    ~TestObject();

    void InitProxy(lua_State* L) override;
    Kel::LuaProxy* GetProxy() const override { return proxy; }
    void DetachProxy() override;

    // Pushes the proxy table, making the proxy on first use.
    void Push(lua_State* L);
    // What the engine does when the object dies while Lua lives.
    void Finalize(lua_State* L);

    double x = 0.0;
    double y = 0.0;
    std::string name;
    std::string maybe;
    unsigned listenerMask = 0;
    double bodyX = 0.0;
    std::string bodyType = "static";
    Kel::LuaProxy* proxy = nullptr;
    int detachCount = 0;
};

} // namespace KelTest

#endif
