/*
 * Property tables and an engine object for the proxy tests. TestVTable maps a key, through the
 * hash of kTestKeys, to a field of TestObject, a C function or a dump of chosen keys, and counts
 * every read in the static reads. ExtensionVTable answers x and bodyType from the body fields.
 * TestObject makes its LuaProxy on the first Push and keeps the pointer until DetachProxy clears
 * it. Finalize invalidates the proxy and releases its table reference, and the destructor clears
 * the object pointer of any proxy still held.
 */
#include "ProxyTestObject.h"

#include "Core/String.h"
#include "Core/StringHash.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
}

namespace KelTest {

int TestVTable::reads = 0;

namespace {

const char* const kTestKeys[] = { "x", "y", "name", "translate", "_setHasListener", "secret#", "maybe", "_properties" };
// The switches read Lookup's result as a position in kTestKeys, so this enum must list the keys in
// the same order, with kKeyCount last.
enum { kX, kY, kName, kTranslate, kSetHasListener, kSecret, kMaybe, kProperties, kKeyCount };

const Kel::StringHash& TestHash()
{
    // Built on the first call and kept afterwards.
    static Kel::StringHash sHash(nullptr, kTestKeys, kKeyCount, 0, 0, __FILE__, __LINE__);
    return sHash;
}

TestObject* ObjectOf(lua_State* L, int index)
{
    return static_cast<TestObject*>(Kel::LuaProxy::GetProxyableObject(L, index));
}

// Without an object at argument 1, as when called with '.', nothing happens and the numbers are
// not checked.
int Translate(lua_State* L)
{
    if (TestObject* o = ObjectOf(L, 1))
    {
        o->x += luaL_checknumber(L, 2);
        o->y += luaL_checknumber(L, 3);
    }
    return 0;
}

int SetHasListener(lua_State* L)
{
    TestObject* o = ObjectOf(L, 1);
    const char* name = lua_tostring(L, 2);
    static const struct { const char* name; unsigned bit; } kBits[] = {
        { "touch", 1 }, { "tap", 2 }, { "sprite", 4 }, { "mouse", 8 }, { "finalize", 16 },
    };
    for (const auto& b : kBits)
    {
        if (o && name && 0 == strcmp(name, b.name))
        {
            // Example: removing the last touch listener passes false, and a mask of 17 becomes 17
            // & ~1 = 16. Names outside kBits, a nil name or a missing object leave the mask alone.
            o->listenerMask = lua_toboolean(L, 3) ? (o->listenerMask | b.bit) : (o->listenerMask & ~b.bit);
        }
    }
    return 0;
}

} // namespace

const TestVTable& TestVTable::Constant()
{
    static const TestVTable sTable;
    return sTable;
}

int TestVTable::ValueForKey(lua_State* L, const Kel::MLuaProxyable& object, const char* key, bool) const
{
    // Every call counts, including those for keys outside the table.
    ++reads;
    const TestObject& o = static_cast<const TestObject&>(object);
    switch (TestHash().Lookup(key))
    {
        case kX: lua_pushnumber(L, o.x); return 1;
        case kY: lua_pushnumber(L, o.y); return 1;
        case kName: lua_pushstring(L, o.name.c_str()); return 1;
        case kTranslate: lua_pushcfunction(L, Translate); return 1;
        case kSetHasListener: lua_pushcfunction(L, SetHasListener); return 1;
        case kSecret: lua_pushliteral(L, "hidden"); return 1;
        case kMaybe:
            if (o.maybe.empty())
            {
                // Returning 0 pushes nothing, which keeps maybe out of _properties, as the dump
                // test expects.
                return 0;
            }
            lua_pushstring(L, o.maybe.c_str());
            return 1;
        case kProperties:
        {
            static const char* const kDumped[] = { "x", "maybe", "y", "secret#", "name" };
            Kel::String text;
            // The dumper is given this table, the object and the five names of kDumped. When the
            // result has no string, an empty one is pushed instead.
            DumpObjectProperties(*this, L, object, kDumped, 5, text);
            lua_pushstring(L, text.GetString() ? text.GetString() : "");
            return 1;
        }
        default: return 0;
    }
}

bool TestVTable::SetValueForKey(lua_State* L, Kel::MLuaProxyable& object, const char* key, int valueIndex) const
{
    TestObject& o = static_cast<TestObject&>(object);
    // Only x, y and name are settable. Any other key returns false, which the proxy tests show
    // sends the write to a raw field. lua_tonumber gives 0 for a value that is no number, and a
    // nil name becomes "".
    switch (TestHash().Lookup(key))
    {
        case kX: o.x = lua_tonumber(L, valueIndex); return true;
        case kY: o.y = lua_tonumber(L, valueIndex); return true;
        case kName: o.name = lua_tostring(L, valueIndex) ? lua_tostring(L, valueIndex) : ""; return true;
        default: return false;
    }
}

const ExtensionVTable& ExtensionVTable::Constant()
{
    static const ExtensionVTable sTable;
    return sTable;
}

int ExtensionVTable::ValueForKey(lua_State* L, const Kel::MLuaProxyable& object, const char* key, bool) const
{
    const TestObject& o = static_cast<const TestObject&>(object);
    // A null key matches neither name and gets 0.
    if (key && 0 == strcmp(key, "x"))
    {
        lua_pushnumber(L, o.bodyX);
        return 1;
    }
    if (key && 0 == strcmp(key, "bodyType"))
    {
        lua_pushstring(L, o.bodyType.c_str());
        return 1;
    }
    return 0;
}

bool ExtensionVTable::SetValueForKey(lua_State* L, Kel::MLuaProxyable& object, const char* key, int valueIndex) const
{
    TestObject& o = static_cast<TestObject&>(object);
    if (key && 0 == strcmp(key, "x"))
    {
        o.bodyX = lua_tonumber(L, valueIndex);
        return true;
    }
    // lua_isstring also accepts numbers, so bodyType = 5 stores "5". Other values are refused with
    // false.
    if (key && 0 == strcmp(key, "bodyType") && lua_isstring(L, valueIndex))
    {
        o.bodyType = lua_tostring(L, valueIndex);
        return true;
    }
    return false;
}

TestObject::~TestObject()
{
    // Leaves no proxy pointing at this object once it is gone.
    if (proxy)
    {
        proxy->SetObject(nullptr);
    }
}

void TestObject::InitProxy(lua_State* L)
{
    if (!proxy)
    {
        proxy = new Kel::LuaProxy(L, *this, TestVTable::Constant(), "DisplayObject");
    }
}

void TestObject::DetachProxy()
{
    // Counts every call, even one with no proxy left.
    ++detachCount;
    if (proxy)
    {
        proxy->SetObject(nullptr);
        proxy = nullptr;
    }
}

void TestObject::Push(lua_State* L)
{
    InitProxy(L);
    proxy->PushTable(L);
}

void TestObject::Finalize(lua_State* L)
{
    // The pointer is kept in p because the dead-object test expects proxy to be null after
    // Finalize, yet both calls need the proxy.
    if (Kel::LuaProxy* p = proxy)
    {
        p->Invalidate(L);
        p->ReleaseTableRef(L);
    }
}

} // namespace KelTest
