// The input-device model: types, descriptors, collections, normalising axis
// values, the manager's numbering, and the "InputDevice" userdata a game
// reads.
#include "Input/InputAxisType.h"
#include "Input/InputDeviceCollection.h"
#include "Input/InputDeviceConnectionState.h"
#include "Input/InputDeviceDescriptor.h"
#include "Input/InputDeviceType.h"
#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"
#include "Input/PlatformInputDeviceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

using namespace Kel;

namespace {

// A device the test sets up as a host would.
class TestDevice : public PlatformInputDevice
{
public:
    using PlatformInputDevice::PlatformInputDevice;
    // Each override answers from the public members below, so a test can set `state` or `player`
    // directly and see the change through the base class and through Lua. `Vibrate` only counts
    // its calls, so the Lua test can check that both call forms reach it.
    InputDeviceConnectionState GetConnectionState() const override { return state; }
    int GetPlayerNumber() const override { return player; }
    const char* GetDriverName() const override { return "Test"; }
    void Vibrate() override { ++vibrations; }

    // Integer value 1 maps to the name "connected" in the state table below, so a new device
    // counts as connected until a test changes it.
    InputDeviceConnectionState state = InputDeviceConnectionState::FromIntegerValue(1);
    // While this is 0, Lua reads `pad.playerNumber` as nil; the userdata test sets it to 3 later
    // and reads 3.
    int player = 0;
    int vibrations = 0;
};

class TestManager : public PlatformInputDeviceManager
{
public:
    TestManager() : PlatformInputDeviceManager(nullptr) {}
    // `DestroyAll` runs when the manager leaves scope, so every device it made dies with it. The
    // userdata test relies on this to see a still-held Lua handle read nil.
    ~TestManager() override { DestroyAll(); }

protected:
    // The manager hands each new descriptor to this factory, so every device from `Add` is a
    // `TestDevice`. That is what makes the `static_cast`s on `Add`'s result in the tests valid.
    PlatformInputDevice* CreateUsing(const InputDeviceDescriptor& descriptor) override
    {
        return new TestDevice(descriptor);
    }
};

} // anonymous namespace

TEST(InputDeviceModel, TypesAndStatesAreLookedUpExactly)
{
    InputDeviceType type;
    // A default-constructed type is the "unknown" one.
    EXPECT_STREQ("unknown", type.GetInvariantName());
    // "Gamepad" is the display name, so the invariant-name lookup refuses it: each lookup searches
    // only its own kind of name and matches the case exactly.
    EXPECT_FALSE(InputDeviceType::FromInvariantName("Gamepad", type));
    ASSERT_TRUE(InputDeviceType::FromDisplayName("Gamepad", type));
    // Gamepad's integer value is 8, which also shows up as the low 32 bits of the identifier in
    // the next test.
    EXPECT_EQ(8, type.GetIntegerValue());
    EXPECT_TRUE(InputDeviceType::kTypeGamepad == type);
    // 14 is accepted and 15 refused, so 14 is the highest device-type value.
    ASSERT_TRUE(InputDeviceType::FromIntegerValue(14, type));
    EXPECT_STREQ("Dance Pad", type.GetDisplayName());
    EXPECT_FALSE(InputDeviceType::FromIntegerValue(15, type));
    // A null name is refused by returning false.
    EXPECT_FALSE(InputDeviceType::FromDisplayName(nullptr, type));

    InputAxisType axis;
    // Axis names use the same exact lookup; 48 is accepted and 49 refused, so 48 is the highest
    // axis value.
    ASSERT_TRUE(InputAxisType::FromName("generic16", axis));
    EXPECT_EQ(46, axis.GetIntegerValue());
    ASSERT_TRUE(InputAxisType::FromIntegerValue(48, axis));
    EXPECT_STREQ("whammyBar", axis.GetName());
    EXPECT_FALSE(InputAxisType::FromIntegerValue(49, axis));

    // Each row is checked both by integer and by name. Unknown integers (9, -1), a name that
    // differs only in case ("Connected") and a null name all fall back to "disconnected".
    const struct { int value; const char* name; const char* expected; } states[] = {
        { 1, "connected", "connected" }, { 3, "disconnecting", "disconnecting" },
        { 9, "Connected", "disconnected" }, { -1, nullptr, "disconnected" },
    };
    for (const auto& c : states)
    {
        // The streamed value or name tells which row failed.
        EXPECT_STREQ(c.expected, InputDeviceConnectionState::FromIntegerValue(c.value).GetName()) << c.value;
        EXPECT_STREQ(c.expected, InputDeviceConnectionState::FromName(c.name).GetName()) << (c.name ? c.name : "null");
    }
}

TEST(InputDeviceModel, DescriptorsNameAndIdentifyDevices)
{
    TestManager manager;
    // Invariant names are numbered per type: two gamepads become "gamepad 1" and "gamepad 2",
    // while the first keyboard starts again at "keyboard 1".
    manager.Add(InputDeviceType::kTypeGamepad);
    manager.Add(InputDeviceType::kTypeGamepad);
    PlatformInputDevice* keyboard = manager.Add(InputDeviceType::kTypeKeyboard);
    const ReadOnlyInputDeviceCollection& devices = manager.GetDevices();
    ASSERT_EQ(3, devices.GetCount());
    EXPECT_STREQ("gamepad 1", devices.GetByIndex(0)->GetDescriptor().GetInvariantName());
    EXPECT_STREQ("gamepad 2", devices.GetByIndex(1)->GetDescriptor().GetInvariantName());
    EXPECT_STREQ("keyboard 1", keyboard->GetDescriptor().GetInvariantName());

    // The identifier packs the descriptor's number into the high 32 bits and the type's integer
    // into the low bits: the second gamepad is (2 << 32) | 8.
    const uint64_t id = devices.GetByIndex(1)->GetDescriptor().GetIdentifier();
    EXPECT_EQ((2ull << 32) | 8u, id);
    // This is a placeholder descriptor that `FromIdentifier` overwrites.
    InputDeviceDescriptor back(nullptr, InputDeviceType(), 0);
    ASSERT_TRUE(InputDeviceDescriptor::FromIdentifier(nullptr, id, back));
    EXPECT_TRUE(back == devices.GetByIndex(1)->GetDescriptor());
    EXPECT_EQ(devices.GetByIndex(1), devices.GetByDescriptorId(id));
    EXPECT_EQ(keyboard, devices.GetByDescriptorName("keyboard 1"));
    // 1 << 32 carries number 1 but type 0, which no known type has, so decoding fails.
    EXPECT_FALSE(InputDeviceDescriptor::FromIdentifier(nullptr, 1ull << 32, back)) << "type unknown";

    // An axis is named after its device's descriptor plus "Axis n", counting from 1.
    PlatformInputAxis* axis = keyboard->AddAxis();
    keyboard->AddAxis();
    EXPECT_STREQ("keyboard 1: Axis 1", axis->GetDescriptor().GetInvariantName());
    EXPECT_EQ(2, keyboard->GetAxes().GetCount());
    // Removing all axes resets the count, so the next axis is "Axis 1" again.
    keyboard->RemoveAllAxes();
    EXPECT_EQ(0, keyboard->GetAxes().GetCount());
    EXPECT_STREQ("keyboard 1: Axis 1", keyboard->AddAxis()->GetDescriptor().GetInvariantName());
}

TEST(InputDeviceModel, CollectionsHoldEachDeviceOnceAndCopyTheConnectedOnes)
{
    TestManager manager;
    // These casts hold because `TestManager::CreateUsing` makes every device a `TestDevice`.
    TestDevice* a = static_cast<TestDevice*>(manager.Add(InputDeviceType::kTypeGamepad));
    TestDevice* b = static_cast<TestDevice*>(manager.Add(InputDeviceType::kTypeGamepad));
    TestDevice* c = static_cast<TestDevice*>(manager.Add(InputDeviceType::kTypeJoystick));
    // A state of 0 is not connected, so `AddConnectedTo` below skips `b`.
    b->state = InputDeviceConnectionState::FromIntegerValue(0);

    InputDeviceCollection collection(nullptr);
    collection.Add(a);
    // A duplicate add and a null add are both ignored, so the count stays at 1.
    collection.Add(a);
    collection.Add(nullptr);
    EXPECT_EQ(1, collection.GetCount());
    EXPECT_FALSE(collection.Contains(nullptr));
    // An index past either end answers nullptr.
    EXPECT_EQ(nullptr, collection.GetByIndex(1));
    EXPECT_EQ(nullptr, collection.GetByIndex(-1));

    InputDeviceCollection connected(nullptr);
    // `AddConnectedTo` appends only the connected devices, in the manager's order (`a`, then `c`),
    // and answers whether it added any. A second call finds both already present and answers
    // false.
    EXPECT_TRUE(manager.GetDevices().AddConnectedTo(connected));
    ASSERT_EQ(2, connected.GetCount());
    EXPECT_EQ(a, connected.GetByIndex(0));
    EXPECT_EQ(c, connected.GetByIndex(1));
    EXPECT_FALSE(manager.GetDevices().AddConnectedTo(connected)) << "nothing new";

    // The copy constructor makes an independent list: `b` is added and `a` and `c` are removed
    // here, yet `connected` still holds two.
    InputDeviceCollection copy(connected);
    copy.Add(b);
    // `RemoveByDescriptorName` answers true only when it removed something, so the second call
    // answers false.
    EXPECT_TRUE(copy.RemoveByDescriptorName("gamepad 1"));
    EXPECT_FALSE(copy.RemoveByDescriptorName("gamepad 1"));
    EXPECT_TRUE(copy.Remove(c));
    // With `a` and `c` gone, `b` (added last) is left alone at index 0.
    EXPECT_EQ(b, copy.GetByIndex(0));
    EXPECT_EQ(2, connected.GetCount()) << "the copy is its own";

    // A read-only collection built from nullptr is empty and answers nullptr for any index.
    const ReadOnlyInputDeviceCollection none(nullptr);
    EXPECT_EQ(0, none.GetCount());
    EXPECT_EQ(nullptr, none.GetByIndex(0));
}

TEST(InputDeviceModel, AxisValuesNormaliseEachSideOfZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are clamped to -1..1 and each side of zero is scaled by its own bound: on 0..255,
    // 127.5 gives 0.5; on -2..4, 2 gives 2/4 = 0.5 and -1 gives -1/2 = -0.5. A range where min
    // equals max, a reversed range and a NaN raw value all give 0.
    const struct { float min, max, raw, expected; } cases[] = {
        { -1, 1, 0.5f, 0.5f }, { -1, 1, -0.25f, -0.25f }, { -1, 1, 2, 1 }, { -1, 1, -2, -1 },
        { 0, 255, 127.5f, 0.5f }, { 0, 255, 255, 1 }, { 0, 255, 0, 0 },
        { -10, 0, -10, -1 }, { -10, 0, -5, 0.5f }, { -10, 0, 0, 0 },
        { -2, 4, 2, 0.5f }, { -2, 4, -1, -0.5f },
        { 5, 5, 5, 0 }, { 5, 5, 100, 0 }, { 1, -1, 0, 0 }, { -1, 1, nan, 0 },
    };
    const InputDeviceDescriptor device(nullptr, InputDeviceType::kTypeGamepad, 1);
    for (const auto& c : cases)
    {
        // Each row gets a fresh axis, so one row's minimum and maximum never carry into the next.
        PlatformInputAxis axis(InputAxisDescriptor(device, 1));
        axis.SetMinimum(c.min);
        axis.SetMaximum(c.max);
        EXPECT_FLOAT_EQ(c.expected, axis.GetNormalizedValue(c.raw)) << c.min << ".." << c.max << " raw " << c.raw;
    }
    PlatformInputAxis axis(InputAxisDescriptor(device, 1));
    // A negative accuracy is stored as 0.
    axis.SetAccuracy(-3);
    EXPECT_EQ(0.0f, axis.GetAccuracy());
}

TEST(InputDeviceModel, TheInputDeviceUserdataAnswersItsFields)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    {
        TestManager manager;
        TestDevice* pad = static_cast<TestDevice*>(manager.Add(InputDeviceType::kTypeGamepad));
        PlatformInputAxis* axis = pad->AddAxis();
        axis->SetType(InputAxisType::Of(InputAxisType::kLeftTrigger));
        // Pushing the same device twice must give the very userdata held in the global, so the
        // device keeps one userdata per state rather than making a new one for each push.
        pad->PushTo(L);
        lua_setglobal(L, "pad");
        pad->PushTo(L);
        lua_getglobal(L, "pad");
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "one userdata per device";
        lua_pop(L, 2);

        // Fields are read through the userdata: `playerNumber` reads nil while the player is 0,
        // `productName` and unknown keys read nil, and `canVibrate` reads false even though
        // `Vibrate` counts calls. Axes come back as a 1-based list with default range -1..1 and
        // accuracy 0. Writing a field leaves it unchanged. `vibrate` works as a method or with an
        // explicit self, and refuses a plain table with an error naming InputDevice. `getAxes`
        // called without self fails.
        const struct { const char* code; const char* expected; } cases[] = {
            { "return pad.descriptor", "gamepad 1" },
            { "return pad.type", "gamepad" },
            { "return tostring(pad.playerNumber)", "nil" },
            { "return pad.driver", "Test" },
            { "return tostring(pad.productName)", "nil" },
            { "return pad.connectionState", "connected" },
            { "return tostring(pad.isConnected)", "true" },
            { "return tostring(pad.canVibrate)", "false" },
            { "return tostring(pad.nothing)", "nil" },
            { "local a = pad:getAxes()[1] return a.descriptor .. '|' .. a.number .. '|' .. a.type .. '|' .. "
              "a.minValue .. '|' .. a.maxValue .. '|' .. a.accuracy", "gamepad 1: Axis 1|1|leftTrigger|-1|1|0" },
            { "pad.descriptor = 'x' return pad.descriptor", "gamepad 1" },
            { "pad:vibrate() pad.vibrate(pad) return ''", "" },
            { "local ok, e = pcall(pad.vibrate, {}) return tostring(ok) .. ' ' .. tostring(e:find('InputDevice') ~= nil)",
              "false true" },
            { "local ok = pcall(pad.getAxes) return tostring(ok)", "false" },
        };
        for (const auto& c : cases)
        {
            // Each chunk must run without error (the message is shown otherwise), and `settop`
            // empties the stack before the next one.
            ASSERT_EQ(0, luaL_dostring(L, c.code)) << c.code << ": " << lua_tostring(L, -1);
            EXPECT_STREQ(c.expected, lua_tostring(L, -1)) << c.code;
            lua_settop(L, 0);
        }
        // The two `vibrate` calls in the table above reached the device.
        EXPECT_EQ(2, pad->vibrations);
        // The change is visible on the next read, so fields are fetched from the device on each
        // access, not captured at push time.
        pad->player = 3;
        ASSERT_EQ(0, luaL_dostring(L, "return pad.playerNumber"));
        EXPECT_EQ(3, lua_tointeger(L, -1));
        lua_settop(L, 0);
    }
    // The device went with its manager while Lua still holds its userdata:
    // its fields read nil.
    ASSERT_EQ(0, luaL_dostring(L, "return tostring(pad.descriptor)"));
    // The device was destroyed while the global still holds its userdata, so the read yields nil
    // rather than a value.
    EXPECT_STREQ("nil", lua_tostring(L, -1));
    lua_close(L);
}

// Collecting the userdata does not touch the device; a later push makes a
// new one.
TEST(InputDeviceModel, CollectingTheUserdataLeavesTheDevice)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    TestManager manager;
    PlatformInputDevice* pad = manager.Add(InputDeviceType::kTypeGamepad);
    pad->PushTo(L);
    lua_pop(L, 1);
    lua_close(L); // collects the userdata
    // The first state and its userdata are gone while the device lives on; pushing into a new
    // state builds a fresh userdata that still reads the device's fields.
    L = luaL_newstate();
    pad->PushTo(L);
    lua_setglobal(L, "pad");
    ASSERT_EQ(0, luaL_dostring(L, "return pad.descriptor"));
    EXPECT_STREQ("gamepad 1", lua_tostring(L, -1));
    lua_close(L);
}
