/*
 * Keeps the plugin hook state of one custom display object and runs its callbacks. A Push function
 * stages a method stream, user data, a registry reference and a state cell in file-scope statics
 * with SetPending. The kind's creator then calls Adopt, which moves them into the object, runs
 * OnCreate and records the object for Created. ClearPending releases a staged reference that no
 * object took. Afterwards Find copies a method's block out of the stream, and SendMessage,
 * ValueForKey, SetValueForKey and Finalize run the plugin's callbacks through PluginCallback, with
 * handles from a HandleScope.
 */
#include "PluginInterface/CustomObjectHooks.h"

#include "Display/Objects/DisplayObject.h"
#include "Lua/Lua.h"
#include "Lua/LuaProxyVTable.h"

#include <cstring>

extern "C" {
#include "lauxlib.h"
}

namespace Kel {

namespace {

// The creation state of the one constructor call a Push function makes
// (main thread only).
const uint8_t* sPendingStream = nullptr;
void* sPendingUserData = nullptr;
int sPendingReference = LUA_NOREF;
const ValidityCell* sPendingState = nullptr;
DisplayObject* sCreated = nullptr;

// Indexed by method number; CallbackName answers "?" for any index past these 24 entries, e.g. 99.
const char* const kCallbackNames[] = {
    "none",          "Draw",         "CanCull",          "CanHitTest",        "OnMessage",
    "SetValue",      "Value",        "OnFinalize",       "AddedToParent",     "WillMoveOffscreen",
    "AdjustTransform", "GetSelfBounds", "GetAnchorBounds", "HitTest",          "OnCreate",
    "Prepare",       "RemovedFromParent", "Rotate",      "Scale",             "Translate",
    "UpdateTransform", "DidMoveOnscreen", "DidInsert",   "DidRemove",
};

} // namespace

void CustomObjectHooks::SetPending(const uint8_t* stream, void* userData, int streamReference,
                                   const ValidityCell* state)
{
    sPendingState = state;
    sPendingStream = stream;
    sPendingUserData = userData;
    sPendingReference = streamReference;
    // Created answers null until a creator adopts this staged state.
    sCreated = nullptr;
}

void CustomObjectHooks::ClearPending(lua_State* L)
{
    // Without a Lua state the reference is only forgotten; LUA_NOREF and LUA_REFNIL name no
    // registry slot, so nothing is released for them.
    if (L && LUA_NOREF != sPendingReference && LUA_REFNIL != sPendingReference)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, sPendingReference);
    }
    sPendingStream = nullptr;
    sPendingUserData = nullptr;
    sPendingReference = LUA_NOREF;
    sPendingState = nullptr;
    sCreated = nullptr;
}

DisplayObject* CustomObjectHooks::Created() { return sCreated; }

CustomObjectHooks::CustomObjectHooks()
:   fStream(nullptr), fUserData(nullptr), fStreamReference(LUA_NOREF), fCreated(false), fFinalized(false)
{
}

const char* CustomObjectHooks::CallbackName(unsigned method)
{
    return method < sizeof kCallbackNames / sizeof kCallbackNames[0] ? kCallbackNames[method] : "?";
}

void CustomObjectHooks::Adopt(DisplayObject* object)
{
    // The object now owns the reference, so a later ClearPending no longer releases it.
    fStream = sPendingStream;
    fUserData = sPendingUserData;
    fStreamReference = sPendingReference;
    if (sPendingState)
    {
        // With no staged cell, fState keeps no cell and Stream skips its validity check.
        fState = *sPendingState;
    }
    // Cleared before OnCreate runs, so a Push made inside OnCreate starts from fresh state.
    sPendingState = nullptr;
    sPendingStream = nullptr;
    sPendingUserData = nullptr;
    sPendingReference = LUA_NOREF;
    // A creator called without a Push (its constructor reached from
    // elsewhere) has no stream: the object behaves as its kind does.
    DisplayObject* const created = fStream ? object : nullptr;

    ZolvinObjectCallbackParams p;
    if (Find(kZolvinObjectMethodOnCreate, &p) && p.callback)
    {
        HandleScope scope;
        Handle h[2] = { 0, 0 };
        AddSelf(object, scope, h);
        // Passed by address so that OnCreate can replace the user data; the new value is stored
        // back afterwards.
        void* userData = fUserData;
        PluginCallback(CallbackName(kZolvinObjectMethodOnCreate), 0, [&]() {
            reinterpret_cast<ZolvinObjectCreateCallback>(p.callback)(h[0], &userData);
            return 0;
        });
        fUserData = userData;
    }
    // Set whether or not an OnCreate hook exists.
    fCreated = true;
    // Noted last: a push that OnCreate itself makes clears the state.
    sCreated = created;
}

bool CustomObjectHooks::Find(unsigned method, void* block) const
{
    const uint8_t* entry = MethodStream::Find(Stream(), method);
    if (!entry)
    {
        return false;
    }
    // Fields the entry does not fill read as zero, so a missing callback shows up as null to the
    // callers' checks.
    memset(block, 0, MethodStream::BlockSize(method));
    MethodStream::CopyEntry(entry, method, block);
    return true;
}

void CustomObjectHooks::AddSelf(const DisplayObject* self, HandleScope& scope, Handle* handles)
{
    handles[0] = scope.Add(const_cast<DisplayObject*>(self), DisplayObjectHandleType());
}

void CustomObjectHooks::SendMessage(DisplayObject* self, uintptr_t a, uintptr_t b, uintptr_t c) const
{
    ZolvinObjectMessageParams p;
    if (!Find(kZolvinObjectMethodOnMessage, &p) || !p.callback)
    {
        return;
    }
    const auto call = [&](Handle h) {
        PluginCallback(CallbackName(kZolvinObjectMethodOnMessage), 0, [&]() {
            reinterpret_cast<ZolvinObjectMessageCallback>(p.callback)(h, fUserData, a, b, c);
            return 0;
        });
    };
    HandleScope* caller = HandleScope::Innermost();
    // With useCallerScope and an open outer scope, the handle goes into the caller's scope rather
    // than a local one; if Add gives 0, the callback is skipped.
    if (p.useCallerScope && caller)
    {
        const Handle h = caller->Add(self, DisplayObjectHandleType());
        if (h)
        {
            call(h);
        }
        return;
    }
    HandleScope scope;
    Handle h[2] = { 0, 0 };
    AddSelf(self, scope, h);
    call(h[0]);
}

void CustomObjectHooks::Finalize(DisplayObject* self, lua_State* L)
{
    // A second call does nothing, so OnFinalize runs and the reference is released at most once.
    if (fFinalized)
    {
        return;
    }
    ZolvinObjectCallbackParams p;
    if (Find(kZolvinObjectMethodOnFinalize, &p) && p.callback)
    {
        HandleScope scope;
        Handle h[2] = { 0, 0 };
        AddSelf(self, scope, h);
        PluginCallback(CallbackName(kZolvinObjectMethodOnFinalize), 0, [&]() {
            reinterpret_cast<ZolvinObjectPlainCallback>(p.callback)(h[0], fUserData);
            return 0;
        });
    }
    // Set only after the callback returns; from here Stream answers null.
    fFinalized = true;
    // Once the Lua state holding the stream has closed, the reference is dropped without calling
    // luaL_unref on it.
    const bool stateOpen = !fState.GetCell() || fState.IsValid();
    if (L && stateOpen && LUA_NOREF != fStreamReference && LUA_REFNIL != fStreamReference)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, fStreamReference);
    }
    fStreamReference = LUA_NOREF;
    fStream = nullptr;
}

int CustomObjectHooks::ValueForKey(const DisplayObject* self, const LuaProxyVTable& base, lua_State* L,
                                   const MLuaProxyable& object, const char* key, bool dumping) const
{
    ZolvinObjectPropertyParams p;
    if (!key || !Find(kZolvinObjectMethodValue, &p))
    {
        return base.ValueForKey(L, object, key, dumping);
    }
    // Recorded so that KeepReported can trim what the callback pushed beyond its reported count.
    const int top = lua_gettop(L);
    int result = 0;
    const auto call = [&](ZolvinObjectCallback f) {
        HandleScope scope;
        Handle h[2] = { 0, 0 };
        AddSelf(self, scope, h);
        PluginCallback(CallbackName(kZolvinObjectMethodValue), 0, [&]() {
            reinterpret_cast<ZolvinObjectValueCallback>(f)(h[0], fUserData, L, key, &result);
            return 0;
        });
        // The read answers exactly the values it counts, the topmost ones.
        result = Lua::KeepReported(L, top, result);
    };
    if (p.before)
    {
        call(p.before);
        // With earlyReturnOnZero set, a before result of 0 gives (false != true) and returns 0 at
        // once. With it clear, any nonzero count returns.
        if (!p.noEarlyReturn && ((0 != result) != (0 != p.earlyReturnOnZero)))
        {
            return result;
        }
    }
    // If a callback finalized the object, the base read and the after callback are skipped.
    if (!p.skipBase && !fFinalized)
    {
        // Counts add up: before reports 1 and base pushes 1, so 2 values are answered.
        result += base.ValueForKey(L, object, key, dumping);
    }
    if (p.after && !fFinalized)
    {
        call(p.after);
    }
    return result;
}

bool CustomObjectHooks::SetValueForKey(DisplayObject* self, const LuaProxyVTable& base, lua_State* L,
                                       MLuaProxyable& object, const char* key, int valueIndex) const
{
    ZolvinObjectPropertyParams p;
    if (!key || !Find(kZolvinObjectMethodSetValue, &p))
    {
        return base.SetValueForKey(L, object, key, valueIndex);
    }
    const int top = lua_gettop(L);
    int result = 0;
    const auto call = [&](ZolvinObjectCallback f) {
        HandleScope scope;
        Handle h[2] = { 0, 0 };
        AddSelf(self, scope, h);
        PluginCallback(CallbackName(kZolvinObjectMethodSetValue), 0, [&]() {
            reinterpret_cast<ZolvinObjectSetValueCallback>(f)(h[0], fUserData, L, key, valueIndex, &result);
            return 0;
        });
        // Whatever the callback pushed is discarded.
        lua_settop(L, top); // the assignment leaves the stack as it found it
    };
    if (p.before)
    {
        call(p.before);
        // Unlike ValueForKey, only a nonzero result ends early, and it always answers true.
        if (!p.noEarlyReturn && 0 != result)
        {
            return true;
        }
    }
    if (!p.skipBase && !fFinalized)
    {
        // The base outcome replaces the before result rather than adding to it.
        result = base.SetValueForKey(L, object, key, valueIndex) ? 1 : 0;
    }
    if (p.after && !fFinalized)
    {
        call(p.after);
    }
    // The after callback can still change the answer through its result pointer.
    return 0 != result;
}

} // namespace Kel
