// Kel::CustomObjectHooks: what a plugin's display object keeps besides its
// kind's engine class, and the rules by which its callbacks run around the
// engine's own operations (CustomObject<T> wraps every hooked operation in
// one of the runners here).
//
// The object reads its hooks from its method stream, a Lua userdata that it
// either owns (through a registry reference) or shares. Once the object is
// finalized it reads the stream no more and calls no plugin code, so an
// object that outlives its stream or its Lua state (at teardown) only runs
// its kind's own operations.
//
// Callbacks receive checked handles from a scope on the runner's stack;
// every callback runs behind PluginCallback, so a C++ exception of a plugin
// stops at the call.
#ifndef KEL_PLUGINS_CUSTOMOBJECTHOOKS_H
#define KEL_PLUGINS_CUSTOMOBJECTHOOKS_H

#include "Core/HandleScope.h"
#include "Core/ValidityCell.h"
#include "Display/Objects/DisplayHandleTypes.h"
#include "PluginInterface/MethodStream.h"
#include "PluginInterface/PluginEntry.h"
#include "ZolvinObjects.h"

#include <cstdint>

namespace Kel {

class DisplayObject;
class LuaProxyVTable;
class MLuaProxyable;

class CustomObjectHooks
{
public:
    typedef HandleScope::Handle Handle;

    // The creation state a Push function sets right before it calls the
    // display constructor, and the kind's creator takes.
    // streamReference anchors an object's own stream from before the
    // constructor runs (LUA_NOREF for a shared one): the object takes it
    // over, and ClearPending releases it when no object did.
    // state is the cell of the Lua state that holds the stream: once it
    // closes, the object reads its stream no more (null: no such check).
    static void SetPending(const uint8_t* stream, void* userData, int streamReference,
                           const ValidityCell* state = nullptr);
    static void ClearPending(lua_State* L = nullptr);
    // The object the last creator made (null when none since the last
    // ClearPending).
    static DisplayObject* Created();

    CustomObjectHooks();

    // Takes the pending stream and user data (clearing them), notes object
    // as the one created, and runs OnCreate. Called once by the creator.
    void Adopt(DisplayObject* object);

    const uint8_t* Stream() const
    {
        return (fFinalized || (fState.GetCell() && !fState.IsValid())) ? nullptr : fStream;
    }
    void* UserData() const { return fUserData; }
    bool IsCreated() const { return fCreated; }

    // The method's block (zeroed first) when the stream hooks it.
    bool Find(unsigned method, void* block) const;
    // Whether the stream hooks the method: the per-frame operations ask
    // first, so that an unhooked one costs a scan of a few bytes.
    bool Has(unsigned method) const { return nullptr != MethodStream::Find(Stream(), method); }

    // Basic form: before, T's operation, after. add fills the scope for a
    // callback (the object, and for some methods a second handle); call
    // runs one callback with those handles.
    template <typename Add, typename Call, typename Base>
    void RunBasic(unsigned method, Add add, Call call, Base base) const
    {
        ZolvinObjectBasicParams p;
        if (!Find(method, &p))
        {
            base();
            return;
        }
        HandleScope scope;
        Handle handles[2] = { 0, 0 };
        bool haveHandles = false;
        if (p.before)
        {
            add(scope, handles);
            haveHandles = true;
            PluginCallback(CallbackName(method), 0, [&]() { call(p.before, handles); return 0; });
            if (p.closeHandles)
            {
                scope.Close();
                haveHandles = false;
            }
        }
        if (!p.skipBase)
        {
            base();
        }
        if (p.after && !fFinalized)
        {
            if (!haveHandles)
            {
                add(scope, handles);
            }
            PluginCallback(CallbackName(method), 0, [&]() { call(p.after, handles); return 0; });
            if (p.closeHandles)
            {
                scope.Close();
            }
        }
    }

    // Boolean form: a before-result equal to earlyResult ends the operation
    // at once.
    template <typename Add, typename Call, typename Base>
    bool RunBoolean(unsigned method, Add add, Call call, Base base) const
    {
        ZolvinObjectBooleanParams p;
        if (!Find(method, &p))
        {
            return base();
        }
        HandleScope scope;
        Handle handles[2] = { 0, 0 };
        bool haveHandles = false;
        int result = 0;
        if (p.before)
        {
            add(scope, handles);
            haveHandles = true;
            PluginCallback(CallbackName(method), 0, [&]() { call(p.before, handles, &result); return 0; });
            if (p.closeHandles)
            {
                scope.Close();
                haveHandles = false;
            }
            if ((0 != result) == (0 != p.earlyResult))
            {
                return 0 != result;
            }
        }
        if (!p.skipBase)
        {
            result = base() ? 1 : 0;
        }
        if (p.after && !fFinalized)
        {
            if (!haveHandles)
            {
                add(scope, handles);
            }
            PluginCallback(CallbackName(method), 0, [&]() { call(p.after, handles, &result); return 0; });
            if (p.closeHandles)
            {
                scope.Close();
            }
        }
        return 0 != result;
    }

    // OnMessage: the message callback, or nothing.
    void SendMessage(DisplayObject* self, uintptr_t a, uintptr_t b, uintptr_t c) const;
    // OnFinalize: the callback once, then the stream reference goes; from
    // here on nothing of the plugin runs.
    void Finalize(DisplayObject* self, lua_State* L);

    // The property hooks around the kind's table.
    int ValueForKey(const DisplayObject* self, const LuaProxyVTable& base, lua_State* L, const MLuaProxyable& object,
                    const char* key, bool dumping) const;
    bool SetValueForKey(DisplayObject* self, const LuaProxyVTable& base, lua_State* L, MLuaProxyable& object,
                        const char* key, int valueIndex) const;

    // Handles of self alone (as the object's type).
    static void AddSelf(const DisplayObject* self, HandleScope& scope, Handle* handles);

    static const char* CallbackName(unsigned method);

private:
    const uint8_t* fStream;
    ValidityCell fState; // of the Lua state that holds the stream
    void* fUserData;
    int fStreamReference;
    bool fCreated;   // OnCreate is over: the group kind's own hooks run
    bool fFinalized; // OnFinalize ran: no stream, no plugin code
};

} // namespace Kel

#endif // KEL_PLUGINS_CUSTOMOBJECTHOOKS_H
