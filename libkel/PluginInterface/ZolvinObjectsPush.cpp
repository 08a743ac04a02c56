// The fifteen Push functions of custom display objects and their kinds'
// creators.
//
// A Push function puts the object's method stream at the bottom of the Lua
// stack, sets the pending stream and user data, makes the kind's creator
// the display's one-shot object factory and calls the display library's own
// constructor (from the display's private table of constructors, which Lua
// cannot replace) with the plugin's arguments. The creator makes the
// CustomObject of the kind and takes the pendings. Whatever way the call
// ends (an early return of the constructor, a Lua error), the pendings and
// the factory are cleared, so the next constructor call makes a plain
// object; and only the object this call's creator made is answered: any
// other object the constructor returned is taken out again.
#include "ZolvinPlugin.h"

#include "PluginInterface/CustomObject.h"
#include "Display/Captures/SnapshotObject.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/ContainerObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Objects/LuaGroupObjectProxyVTable.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/RectPath.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Scene/Display.h"
#include "Display/Sprites/EmitterObject.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Text/EmbossedTextObject.h"
#include "Display/Text/TextObject.h"
#include "Runtime/LuaContext.h"
#include "PluginInterface/MethodStream.h"
#include "PluginInterface/PluginEntry.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
}

namespace Kel {

namespace {

// The group kind alone hooks the group's insert and remove operations.
class CustomGroupObject : public CustomObject<GroupObject>
{
public:
    CustomGroupObject(Kel_Allocator* allocator, StageObject* stage) : CustomObject<GroupObject>(allocator, stage) {}

    void DidInsert(bool fromOtherParent) override { HookedDidInsert(fromOtherParent); }
    void DidRemove() override { HookedDidRemove(); }
};

// Rectangles, images and image rectangles are shape objects over a
// rectangle path: they anchor on their own bounds, corner offsets included,
// where a plain rectangle object anchors on its half extents.
class CustomRectObject : public CustomObject<RectObject>
{
public:
    explicit CustomRectObject(RectPath* path) : CustomObject<RectObject>(path) {}

    void GetAnchorBounds(Rect& rect) const override
    {
        RunBounds(kZolvinObjectMethodGetAnchorBounds, rect, [&]() { ShapeObject::GetAnchorBounds(rect); });
    }
};

template <typename O>
O* Adopted(O* object)
{
    if (object)
    {
        object->Hooks().Adopt(object);
    }
    else
    {
        CustomObjectHooks::ClearPending();
    }
    return object;
}

ShapeObject* NewShape(Kel_Allocator*, ShapePath* path)
{
    return Adopted(new CustomObject<ShapeObject>(path));
}

RectObject* NewRect(Kel_Allocator* allocator, Real width, Real height)
{
    return Adopted(new CustomRectObject(RectPath::NewRect(allocator, width, height)));
}

LineObject* NewLine(Kel_Allocator*, OpenPath* path)
{
    return Adopted(new CustomObject<LineObject>(path));
}

EmitterObject* NewEmitter(Kel_Allocator* allocator)
{
    return Adopted(new CustomObject<EmitterObject>(allocator));
}

TextObject* NewText(Kel_Allocator*, Display& display, const char* text, PlatformFont* font, const char* alignment,
                    Real width, Real height)
{
    return Adopted(new CustomObject<TextObject>(display, text, font, alignment, width, height));
}

TextObject* NewEmbossedText(Kel_Allocator*, Display& display, const char* text, PlatformFont* font,
                            const char* alignment, Real width, Real height)
{
    return Adopted(new CustomObject<EmbossedTextObject>(display, text, font, alignment, width, height));
}

GroupObject* NewGroup(Kel_Allocator* allocator)
{
    return Adopted(new CustomGroupObject(allocator, nullptr));
}

ContainerObject* NewContainer(Kel_Allocator* allocator, StageObject* stage, Real width, Real height)
{
    return Adopted(new CustomObject<ContainerObject>(allocator, stage, width, height));
}

SnapshotObject* NewSnapshot(Kel_Allocator* allocator, Display& display, Real width, Real height)
{
    return Adopted(new CustomObject<SnapshotObject>(allocator, display, width, height));
}

SpriteObject* NewSprite(Kel_Allocator* allocator, const ImageSheet::Ref& sheet, SpritePlayer* player, Display*)
{
    if (!sheet.NotNull() || sheet->IsEmpty())
    {
        CustomObjectHooks::ClearPending();
        return nullptr;
    }
    CustomObject<SpriteObject>* sprite = new CustomObject<SpriteObject>(allocator, sheet, player);
    sprite->Initialize(allocator);
    return Adopted(sprite);
}

Display* DisplayOf(lua_State* L)
{
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    return runtime ? &runtime->GetDisplay() : nullptr;
}

// Clears the creation state on every way out of a Push.
class PendingGuard
{
public:
    PendingGuard(lua_State* L, Display* display) : fL(L), fDisplay(display) {}
    ~PendingGuard()
    {
        CustomObjectHooks::ClearPending(fL);
        if (fDisplay)
        {
            fDisplay->SetObjectFactory(nullptr);
        }
    }

    PendingGuard(const PendingGuard&) = delete;
    PendingGuard& operator=(const PendingGuard&) = delete;

private:
    lua_State* fL;
    Display* fDisplay;
};

// Takes an object that is not this call's own out of the tree again.
void RemoveForeign(lua_State* L, DisplayObject* object)
{
    GroupObject* parent = object->GetParent();
    if (parent && !object->IsRoot())
    {
        const int top = lua_gettop(L);
        LuaGroupObjectProxyVTable::RemoveChild(L, parent, object);
        lua_settop(L, top);
    }
}

int Fail(lua_State* L)
{
    if (L)
    {
        lua_settop(L, 0);
    }
    return 0;
}

int Push(const char* where, lua_State* L, void* userData, const ZolvinObjectsPushParams* params,
         const char* constructor, void* creator)
{
    return PluginEntry(where, 0, [&]() -> int {
        Display* display = DisplayOf(L);
        PendingGuard guard(L, display);
        if (!L || !params || !display)
        {
            return Fail(L);
        }
        const bool shared = 0 != params->useStreamRef;
        const bool haveStream = shared ? MethodStream::PushChecked(L, params->u.streamRef)
                                       : MethodStream::Build(L, params->u.methods);
        if (!haveStream)
        {
            return Fail(L);
        }
        lua_insert(L, 1);
        const uint8_t* stream = static_cast<const uint8_t*>(lua_touserdata(L, 1));
        int reference = LUA_NOREF;
        lua_pushvalue(L, 1);
        if (shared)
        {
            // A shared stream lives as long as the state, from its first
            // object on (storing it again changes nothing).
            lua_pushlightuserdata(L, const_cast<uint8_t*>(stream));
            lua_insert(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
        else
        {
            // The object's own stream, anchored before the constructor
            // runs, so that no way out of it leaves the object a stream
            // Lua may collect.
            reference = luaL_ref(L, LUA_REGISTRYINDEX);
        }

        display->PushObjectFactories(L);
        if (!lua_istable(L, -1))
        {
            return Fail(L);
        }
        lua_getfield(L, -1, constructor);
        lua_remove(L, -2);
        if (!lua_isfunction(L, -1))
        {
            return Fail(L);
        }
        lua_insert(L, 2);

        LuaContext* context = LuaContext::GetContext(L);
        CustomObjectHooks::SetPending(stream, userData, reference,
                                      context ? &context->GetStateHandle().cell : nullptr);
        display->SetObjectFactory(creator);
        lua_call(L, lua_gettop(L) - 2, 1);
        DisplayObject* made = CustomObjectHooks::Created();

        if (lua_isnil(L, -1))
        {
            return Fail(L);
        }
        DisplayObject* object = LuaDisplayObjectProxyVTable::GetDisplayObject(L, -1);
        if (!object || object != made)
        {
            if (object)
            {
                RemoveForeign(L, object);
            }
            return Fail(L);
        }
        lua_replace(L, 1); // the object alone, where its stream was
        lua_settop(L, 1);
        return 1;
    });
}

} // namespace

} // namespace Kel

using Kel::LuaLibDisplay;

#define KEL_PUSH_KIND(Kind, Creator, CreatorType)                                                   \
    int ZolvinObjectsPush##Kind(lua_State* L, void* userData, const ZolvinObjectsPushParams* params) \
    {                                                                                               \
        LuaLibDisplay::CreatorType creator = Kel::Creator;                                          \
        return Kel::Push(__func__, L, userData, params, "new" #Kind, reinterpret_cast<void*>(creator)); \
    }

KEL_PUSH_KIND(Circle, NewShape, ShapeCreator)
KEL_PUSH_KIND(Container, NewContainer, ContainerCreator)
KEL_PUSH_KIND(EmbossedText, NewEmbossedText, TextCreator)
KEL_PUSH_KIND(Emitter, NewEmitter, EmitterCreator)
KEL_PUSH_KIND(Group, NewGroup, GroupCreator)
KEL_PUSH_KIND(Image, NewRect, RectCreator)
KEL_PUSH_KIND(ImageRect, NewRect, RectCreator)
KEL_PUSH_KIND(Line, NewLine, LineCreator)
KEL_PUSH_KIND(Mesh, NewShape, ShapeCreator)
KEL_PUSH_KIND(Polygon, NewShape, ShapeCreator)
KEL_PUSH_KIND(Rect, NewRect, RectCreator)
KEL_PUSH_KIND(RoundedRect, NewShape, ShapeCreator)
KEL_PUSH_KIND(Snapshot, NewSnapshot, SnapshotCreator)
KEL_PUSH_KIND(Sprite, NewSprite, SpriteCreator)
KEL_PUSH_KIND(Text, NewText, TextCreator)
