// The display-tree operations of the plugin interface: every handle is
// resolved with its type check ("DisplayObject", or "GroupObject" where a
// group is needed), and object results are filled into open slots of the
// innermost live handle scope, so they die with the callback's own handles.
#include "ZolvinPlugin.h"

#include "Core/HandleScope.h"
#include "Display/Objects/DisplayHandleTypes.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "PluginInterface/MethodStream.h"
#include "PluginInterface/PluginEntry.h"

extern "C" {
#include "lauxlib.h"
}

using Kel::HandleScope;
using Kel::PluginEntry;

namespace {

// Callers treat a null result as a handle that failed the display-object type check, and answer 0.
Kel::DisplayObject* ResolveObject(ZolvinHandle handle)
{
    return HandleScope::Resolve<Kel::DisplayObject>(handle, Kel::DisplayObjectHandleType());
}

Kel::GroupObject* ResolveGroup(ZolvinHandle handle)
{
    // Only handles stored as groups pass, so the cast is sound.
    return static_cast<Kel::GroupObject*>(HandleScope::Resolve(handle, Kel::GroupObjectHandleType()));
}

} // namespace

int ZolvinObjectInvalidate(ZolvinHandle object)
{
    // Returns 1 once the object has been marked for redraw, and 0 when the handle does not
    // resolve.
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::DisplayObject* o = ResolveObject(object);
        if (!o)
        {
            return 0;
        }
        o->InvalidateDisplay();
        return 1;
    });
}

// Returns 0 when no scope is live. Every slot-filling call below rejects 0 as a slot, so their
// results then fail too.
ZolvinHandle ZolvinObjectGetAvailableSlot(void)
{
    HandleScope* scope = HandleScope::Innermost();
    return scope ? scope->OpenSlot() : 0;
}

int ZolvinObjectGetParent(ZolvinHandle object, ZolvinHandle slot)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        HandleScope* scope = HandleScope::Innermost();
        Kel::DisplayObject* o = ResolveObject(object);
        if (!scope || 0 == slot || !o)
        {
            return 0;
        }
        // A root's parent is never handed out, so null is offered to FillSlot in its place. The
        // result then depends on how FillSlot takes null.
        Kel::GroupObject* parent = o->IsRoot() ? nullptr : o->GetParent();
        return scope->FillSlot(slot, parent, Kel::GroupObjectHandleType()) ? 1 : 0;
    });
}

int ZolvinGroupObjectGetChild(ZolvinHandle group, int index, ZolvinHandle slot)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        HandleScope* scope = HandleScope::Innermost();
        Kel::GroupObject* g = ResolveGroup(group);
        // The index is checked on both sides before ChildAt runs, so ChildAt only ever sees 0 to
        // NumChildren() - 1. For example, with three children, index 3 answers 0.
        if (!scope || index < 0 || 0 == slot || !g || index >= g->NumChildren())
        {
            return 0;
        }
        // The child is filled with the display-object type, so resolving it later as a group fails
        // even when the child is a group.
        return scope->FillSlot(slot, g->ChildAt(index), Kel::DisplayObjectHandleType()) ? 1 : 0;
    });
}

int ZolvinGroupObjectGetNumChildren(ZolvinHandle group)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::GroupObject* g = ResolveGroup(group);
        // A return of 0 means either an empty group or a handle that is not a group.
        return g ? g->NumChildren() : 0;
    });
}

int ZolvinObjectSendMessage(ZolvinHandle object, uintptr_t a, uintptr_t b, uintptr_t c)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::DisplayObject* o = ResolveObject(object);
        if (!o)
        {
            return 0;
        }
        // The three words are passed on to the object uninterpreted.
        o->SendMessage(a, b, c);
        return 1;
    });
}

int ZolvinObjectsBuildMethodStream(lua_State* L, const ZolvinObjectParamsHeader* list)
{
    // The failure value is -1, which is distinct from any registry reference luaL_ref hands out
    // for a stream.
    return PluginEntry(__func__, -1, [&]() -> int {
        if (!L || !Kel::MethodStream::Build(L, list))
        {
            return -1;
        }
        // Build leaves the stream on the stack top, and luaL_ref pops it and anchors it in the
        // registry. The number can then be given to the Push functions as a shared stream
        // reference.
        return luaL_ref(L, LUA_REGISTRYINDEX);
    });
}
