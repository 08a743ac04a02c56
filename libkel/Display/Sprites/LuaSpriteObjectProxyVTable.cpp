/*
 * Maps Lua reads and writes of a sprite proxy's properties onto its SpriteObject, with separate
 * key lists for reads and writes. Reads return animation state and push the play, pause,
 * setSequence, setFrame and useFrameForAnchors methods. Frame numbers are 1-based in Lua and
 * 0-based in SpriteObject, so every crossing adds or subtracts one. Among the write keys only
 * timeScale changes anything; the other write keys are swallowed, and keys in neither list go to
 * the shape table.
 */
#include "Display/Sprites/LuaSpriteObjectProxyVTable.h"

#include "Core/String.h"
#include "Core/StringHash.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paths/LuaDrawableProperties.h"
#include "Display/Paths/LuaShapeObjectProxyVTable.h"
#include "Display/Sprites/SpriteObject.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxy.h"
#include <climits>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// A write below this value is raised to it, with a warning.
const Real kMinimumTimeScale = Real(0.05);

// Values are positions in kReadKeys, so both lists must keep the same order.
enum ReadKey
{
    kReadTimeScale = 0,
    kReadFrame,
    kReadNumFrames,
    kReadIsPlaying,
    kReadSequence,
    kReadPlay,
    kReadPause,
    kReadSetSequence,
    kReadSetFrame,
    kReadUseFrameForAnchors,

    kReadKeyCount
};

const char* const kReadKeys[] = {
    "timeScale",
    "frame",
    "numFrames",
    "isPlaying",
    "sequence",
    "play",
    "pause",
    "setSequence",
    "setFrame",
    "useFrameForAnchors",
};
static_assert(sizeof(kReadKeys) / sizeof(kReadKeys[0]) == kReadKeyCount, "one read key per enumerator");

// numFrames, isPlaying and sequence are listed only so that writes to them are swallowed instead
// of reaching the parent table.
enum WriteKey
{
    kWriteTimeScale = 0,
    kWriteFrame,
    kWriteNumFrames,
    kWriteIsPlaying,
    kWriteSequence,

    kWriteKeyCount
};

const char* const kWriteKeys[] = {
    "timeScale",
    "frame",
    "numFrames",
    "isPlaying",
    "sequence",
};
static_assert(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]) == kWriteKeyCount, "one write key per enumerator");

const StringHash& ReadHash()
{
    // The read and write hashes are separate because the two key sets differ; each is built on
    // first use.
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 25, 7, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kWriteKeys, kWriteKeyCount, 1, 1, __FILE__, __LINE__);
    return sHash;
}

// Resolves the method's self argument; the callers do nothing when it is not a sprite proxy.
SpriteObject* ToSprite(lua_State* L)
{
    return static_cast<SpriteObject*>(
        LuaDisplayArgs::MethodObject(L, LuaSpriteObjectProxyVTable::Constant(), "sprite object"));
}

// The 1-based frame index at arg, brought into 1..count with a warning
// (method names the method in the warning). The number is taken toward zero
// as an integer, and what is no number (nil, a name, NaN) reads as 0: the
// first frame, with the warning. Infinities and huge numbers stand for the
// integer limits, so they end at the first or the last frame.
lua_Integer ValidFrameIndex(lua_State* L, int arg, int32_t count, const char* method)
{
    static constexpr LuaArgs::NumberRule kIndex = { INT_MIN, INT_MAX, true };
    lua_Number number = 0;
    LuaArgs::ToNumber(L, arg, kIndex, number);
    // Example with count 5: 2.7 becomes 2; 0 becomes 1 with a warning; 9 becomes 5 with a warning.
    // With count 0 (no current sequence) any value of 1 or more ends as 0.
    lua_Integer i = lua_Integer(number);
    if (i < 1)
    {
        LuaArgs::Warning(L, "sprite:%s() given invalid index (%d). Using index of 1 instead", method, (int)i);
        i = 1;
    }
    else if (i > count)
    {
        LuaArgs::Warning(L, "sprite:%s() given invalid index (%d). Using index of %d instead", method, (int)i,
                         (int)count);
        i = count;
    }
    return i;
}

int play(lua_State* L)
{
    if (SpriteObject* sprite = ToSprite(L))
    {
        sprite->Play();
    }
    return 0;
}

int pause(lua_State* L)
{
    if (SpriteObject* sprite = ToSprite(L))
    {
        sprite->Pause();
    }
    return 0;
}

int setSequence(lua_State* L)
{
    if (SpriteObject* sprite = ToSprite(L))
    {
        // No name restarts the current sequence.
        sprite->SetSequence(LuaArgs::OptString(L, 2, nullptr));
    }
    return 0;
}

int setFrame(lua_State* L)
{
    if (SpriteObject* sprite = ToSprite(L))
    {
        const lua_Integer i = ValidFrameIndex(L, 2, sprite->GetNumFrames(), "setFrame");
        // Converts the 1-based Lua index to the 0-based index SpriteObject uses.
        sprite->SetFrame((int32_t)(i - 1));
    }
    return 0;
}

int useFrameForAnchors(lua_State* L)
{
    if (SpriteObject* sprite = ToSprite(L))
    {
        // With no argument, GetFrame's result is already 0-based and is used as is. Only an
        // explicit index is checked and shifted down by one.
        const int32_t index = lua_isnoneornil(L, 2)
            ? sprite->GetFrame()
            : (int32_t)(ValidFrameIndex(L, 2, sprite->GetNumFrames(), "useFrameForAnchors") - 1);
        sprite->UseFrameForAnchors(index);
    }
    return 0;
}

} // namespace

const LuaSpriteObjectProxyVTable& LuaSpriteObjectProxyVTable::Constant()
{
    static const LuaSpriteObjectProxyVTable sTable;
    return sTable;
}

int LuaSpriteObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    const SpriteObject& sprite = static_cast<const SpriteObject&>(static_cast<const DisplayObject&>(object));
    // Any key not in the read list falls through the switch to the parent table.
    switch (ReadHash().Lookup(key))
    {
        case kReadTimeScale:
            lua_pushnumber(L, sprite.GetTimeScale());
            return KEL_LUA_RESULTS(1);
        case kReadFrame:
            // GetFrame is 0-based, so the first frame reads as 1.
            lua_pushinteger(L, (lua_Integer)sprite.GetFrame() + 1);
            return KEL_LUA_RESULTS(1);
        case kReadNumFrames:
            lua_pushinteger(L, (lua_Integer)sprite.GetNumFrames());
            return KEL_LUA_RESULTS(1);
        case kReadIsPlaying:
            lua_pushboolean(L, sprite.IsPlaying());
            return KEL_LUA_RESULTS(1);
        case kReadSequence:
            // nil when the sprite has no current sequence.
            if (const char* name = sprite.GetSequenceName())
            {
                lua_pushstring(L, name);
            }
            else
            {
                lua_pushnil(L);
            }
            return KEL_LUA_RESULTS(1);
        case kReadPlay:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(play));
            return KEL_LUA_RESULTS(1);
        case kReadPause:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(pause));
            return KEL_LUA_RESULTS(1);
        case kReadSetSequence:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setSequence));
            return KEL_LUA_RESULTS(1);
        case kReadSetFrame:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setFrame));
            return KEL_LUA_RESULTS(1);
        case kReadUseFrameForAnchors:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(useFrameForAnchors));
            return KEL_LUA_RESULTS(1);
        default:
            break;
    }

    // Only keys the switch did not handle reach the shape table.
    const int n = Parent().ValueForKey(L, object, key, dumping);
    // When the parent answers the properties key with one value, that value is wrapped so the
    // listing also shows this table's read keys.
    if (1 == n && LuaDrawableProperties::IsPropertiesKey(key))
    {
        return KEL_LUA_RESULTS(LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kReadKeys,
                                                                          kReadKeyCount, "{ %s, %s }"));
    }
    return KEL_LUA_RESULTS(n);
}

// Returns false only for a null key. Every write key returns true, even when the write is ignored.
bool LuaSpriteObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return false;
    }
    SpriteObject& sprite = static_cast<SpriteObject&>(static_cast<DisplayObject&>(object));
    switch (WriteHash().Lookup(key))
    {
        case kWriteTimeScale:
        {
            Real scale;
            // If PropertyReal fails, the write is dropped. A value read as 0 is then raised to the
            // minimum below.
            if (!LuaArgs::PropertyReal(L, valueIndex, key, scale, LuaArgs::kNonNumberIsZero))
            {
                return true;
            }
            // For example, 0.01 becomes 0.05 with a warning. Larger values pass to SetTimeScale
            // unchanged.
            if (scale < kMinimumTimeScale)
            {
                LuaArgs::Warning(L, "sprite.timeScale must be >= %g. Using %g", (double)kMinimumTimeScale,
                                 (double)kMinimumTimeScale);
                scale = kMinimumTimeScale;
            }
            sprite.SetTimeScale(scale);
            return true;
        }
        // Writes to these keys are swallowed so the shape table cannot store them as plain fields.
        case kWriteFrame:   // read-only: setFrame() moves the playhead
        case kWriteNumFrames:
        case kWriteIsPlaying:
        case kWriteSequence:
            return true;
        default:
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

// Sprites extend the shape table, so fill, stroke and similar keys are answered there.
const LuaProxyVTable& LuaSpriteObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Constant();
}

const LuaProxyVTable* LuaSpriteObjectProxyVTable::FastTable() const
{
    return Parent().FastTable();
}

} // namespace Kel
