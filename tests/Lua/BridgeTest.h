// What the bridge tests share: a game run by the real runtime (the runtime
// tests' harness) with a helper that runs Lua checks in it, and a small
// engine object seen from Lua through a proxy with a property table of a few
// keys, plus a second table standing where a physics body's properties
// stand.
#ifndef KEL_TESTS_BRIDGE_TEST_H
#define KEL_TESTS_BRIDGE_TEST_H

#include "tests/Support/RuntimeFixture.h"

#include "LuaProxy.h"
#include "LuaProxyVTable.h"
#include "MLuaProxyable.h"

#include <memory>
#include <string>

extern "C" {
#include "lua.h"
}

namespace KelTest {

// A started game (plain files, stepped clock) whose main.lua is main.
class Game
{
public:
    // preInit runs once the engine's libraries are open and before the
    // runtime's own Lua module runs: it stands in for platform libraries
    // (system.getInfo, native, network) that the module wraps.
    explicit Game(const std::string& main = "", const std::string& preInit = "");
    ~Game() { harness.reset(); } // the runtime tells its delegate it goes

    lua_State* L() const { return harness->runtime->L(); }
    // Runs code; answers "" or the error message.
    std::string Lua(const std::string& code);
    // Runs code that must succeed (the test fails with the message otherwise).
    void Run(const std::string& code);
    std::string Eval(const std::string& expression) { return harness->Eval(expression); }

    TempGame folder;
    std::unique_ptr<Harness> harness;

private:
    class PreInitDelegate : public RecordingDelegate
    {
    public:
        PreInitDelegate(Record& record, const std::string& chunk) : RecordingDelegate(record), fChunk(chunk) {}
        void DidInitializeLuaLibraries(Kel::Runtime& runtime) override;

    private:
        std::string fChunk;
    };
    std::unique_ptr<PreInitDelegate> fDelegate;
};

// Lua helpers every check may use: expectEq(actual, expected, what) and
// expectError(text, f, ...), raising an error that names the mismatch.
extern const char kExpectations[];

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
