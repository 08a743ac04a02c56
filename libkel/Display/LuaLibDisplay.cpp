/*
 * Builds the Lua display module and its constructor functions. Initialize stores the Display in
 * the registry and registers Open as the module loader. Open reads the Display back, wraps it in a
 * heap DisplayBox that lives as long as the state, and registers the function table plus a
 * key-lookup closure. Functions find the Display through ToDisplay. Constructors read an optional
 * parent group and then their numbers, and InsertAndPushObject parents the new object, applies the
 * current defaults and leaves its proxy table as the one result.
 */
#include "Display/LuaLibDisplay.h"

#include "Display/Display.h"
#include "Display/DisplayDefaults.h"
#include "Display/GroupObject.h"
#include "Display/LineObject.h"
#include "Display/OpenPath.h"
#include "Display/Paint.h"
#include "Display/RectObject.h"
#include "Display/Scene.h"
#include "Display/ShapeObject.h"
#include "Display/ShapePath.h"
#include "Display/StageObject.h"
#include "Display/TextureFactory.h"
#include "LuaContext.h"
#include "LuaProxy.h"
#include "Profiling.h"
#include "Runtime.h"
#include "ZolvinPlugin.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

const char kBoxMetatable[] = "display.box";

// Heap holder for the Display pointer. Open hands one instance to the library and to the
// ValueForKey closure, and the anchor userdata deletes it.
struct DisplayBox
{
    Display* display;
};

int FreeBox(lua_State* L)
{
    // Argument 1 is the anchor userdata that holds the box pointer. Clearing the pointer after
    // delete means a second call frees nothing.
    DisplayBox** anchor = static_cast<DisplayBox**>(lua_touserdata(L, 1));
    if (anchor && *anchor)
    {
        delete *anchor;
        *anchor = nullptr;
    }
    return 0;
}

// The default fill of new shapes: a colour paint of the fillColor default.
void SetDefaultFill(Display& display, ShapeObject& shape)
{
    Paint* paint = Paint::NewColor(display.GetTextureFactory().GetDefault(), display.GetDefaults().fillColor.Pack());
    shape.SetFill(paint);
}

// In graphics-compatibility-1 mode x, y name the top-left corner.
void PlaceByCorner(const Display& display, DisplayObject& object, Real x, Real y, Real w, Real h)
{
    // Example: in this mode, x = 10 and w = 100 translate the object by 60, the centre of a box
    // whose left edge is at 10. Otherwise the object is placed at x, y as given.
    if (display.GetDefaults().isV1Compatibility)
    {
        object.Translate(x + w * Real(0.5), y + h * Real(0.5));
    }
    else
    {
        object.Translate(x, y);
    }
}

} // namespace

void LuaLibDisplay::Initialize(lua_State* L, Display* display)
{
    InstallAdapters();
    ZolvinLuaRegisterModuleLoader(L, "display", Open, 0);
    // The loader reads the display from this registry slot once.
    lua_pushlightuserdata(L, const_cast<char*>(kBoxMetatable));
    // The key is the address of kBoxMetatable as light userdata, which is a different registry key
    // from the string name used later for the metatable.
    lua_pushlightuserdata(L, display);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (ZolvinLuaPushModule(L, "display"))
    {
        // The global is set only when the module could be pushed.
        lua_setglobal(L, "display");
    }
}

int LuaLibDisplay::Open(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(kBoxMetatable));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The display may be null if the slot was never filled. It is stored as is and checked only
    // before profiling setup and in the lookups that call ToDisplay.
    Display* display = static_cast<Display*>(lua_touserdata(L, -1));
    lua_pop(L, 1);

    // The metatable is looked up by name in the registry; its __gc runs FreeBox when the anchor is
    // collected.
    luaL_newmetatable(L, kBoxMetatable);
    lua_pushcfunction(L, FreeBox);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);

    DisplayBox* box = new DisplayBox{ display };

    static const ZolvinLuaFunction kFunctions[] =
    {
        { "newCircle", newCircle },
        { "newPolygon", newPolygon },
        { "newRect", newRect },
        { "newRoundedRect", newRoundedRect },
        { "newLine", newLine },
        { "newImage", newImage },
        { "newImageRect", newImageRect },
        { "newEmitter", newEmitter },
        { "newText", newText },
        { "newEmbossedText", newEmbossedText },
        { "newGroup", newGroup },
        { "newContainer", newContainer },
        { "_newContainer", _newContainer },
        { "newSnapshot", newSnapshot },
        { "newSprite", newSprite },
        { "newMesh", newMesh },
        { "getDefault", getDefault },
        { "setDefault", setDefault },
        { "getCurrentStage", getCurrentStage },
        { "_collectOrphans", _collectOrphans },
        { "setStatusBar", setStatusBar },
        { "capture", capture },
        { "captureBounds", captureBounds },
        { "captureScreen", captureScreen },
        { "save", save },
        { "colorSample", colorSample },
        { "setDrawMode", setDrawMode },
        { "getSafeAreaInsets", getSafeAreaInsets },
        { "enableStatistics", enableStatistics },
        { "getStatistics", getStatistics },
        { nullptr, nullptr }
    };
    ZolvinLibraryNew(L, "display", "com.zolvinworks", 1, 1, kFunctions, box);

    // Anchor: the box lives as long as the state.
    DisplayBox** anchor = static_cast<DisplayBox**>(lua_newuserdata(L, sizeof(DisplayBox*)));
    *anchor = box;
    luaL_getmetatable(L, kBoxMetatable);
    lua_setmetatable(L, -2);
    lua_pushstring(L, kBoxMetatable);
    lua_rawset(L, LUA_REGISTRYINDEX);

    if (display)
    {
        Profiling::RegisterLuaFunctions(L, &display->GetProfiling());
    }

    // ValueForKey gets the box as upvalue 1, which is what ToDisplay reads. The closure is handed
    // to ZolvinLibrarySetExtension for the value just below it, and that value is the single
    // result.
    lua_pushlightuserdata(L, box);
    lua_pushcclosure(L, ValueForKey, 1);
    ZolvinLibrarySetExtension(L, -2);
    return 1;
}

int LuaLibDisplay::ValueForKey(lua_State* L)
{
    Display* display = ToDisplay(L);
    // Argument 2 is the key being looked up. Keys other than the three below push nothing and
    // return 0.
    const char* key = lua_tostring(L, 2);
    if (!display || !key)
    {
        return 0;
    }
    if (0 == strcmp(key, "contentWidth"))
    {
        lua_pushinteger(L, display->GetContentWidth());
        return 1;
    }
    if (0 == strcmp(key, "contentHeight"))
    {
        lua_pushinteger(L, display->GetContentHeight());
        return 1;
    }
    if (0 == strcmp(key, "currentStage"))
    {
        PushStage(L, display);
        return 1;
    }
    return 0;
}

Display* LuaLibDisplay::ToDisplay(lua_State* L)
{
    // Closures built in Open carry the box as upvalue 1.
    DisplayBox* box = static_cast<DisplayBox*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (box)
    {
        return box->display;
    }
    // Property tables and object methods make paints too; they run without
    // the library's upvalue and reach the display through the runtime.
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetDisplay() : nullptr;
}

GroupObject* LuaLibDisplay::GetParent(lua_State* L, int& index)
{
    // Example: display.newRect(group, 10, 20, 30, 40) moves index from 1 to 2, so x is read at 2.
    // With no group, x is read at 1.
    if (!lua_istable(L, index))
    {
        return nullptr;
    }
    MLuaProxyable* object = LuaProxy::GetProxyableObject(L, index);
    GroupObject* group = object ? static_cast<DisplayObject*>(object)->AsGroupObject() : nullptr;
    if (group)
    {
        ++index;
    }
    return group;
}

int LuaLibDisplay::InsertAndPushObject(lua_State* L, Display& display, DisplayObject* object, GroupObject* parent)
{
    // A missing parent means the stage.
    if (!parent)
    {
        parent = display.GetStage();
    }
    // The object is parented and given its proxy before the defaults are applied; GetProxy at the
    // end relies on InitProxy having run.
    parent->Insert(-1, object, false);
    object->AddedToParent(L, parent);
    object->InitProxy(L);

    const DisplayDefaults& defaults = display.GetDefaults();
    object->SetV1Compatibility(defaults.isV1Compatibility);
    // Anchor defaults are applied only outside graphics-compatibility-1 mode.
    if (!defaults.isV1Compatibility)
    {
        object->SetAnchorX(defaults.anchorX);
        object->SetAnchorY(defaults.anchorY);
    }
    object->SetProperty(DisplayObject::kIsCullingDisabled, defaults.skipsCulling);
    object->SetProperty(DisplayObject::kIsHitTestingDisabled, defaults.skipsHitTesting);

    object->GetProxy()->PushTable(L);
    return 1;
}

void LuaLibDisplay::PushStage(lua_State* L, Display* display)
{
    StageObject* stage = display ? display->GetStage() : nullptr;
    if (!stage)
    {
        lua_pushnil(L);
        return;
    }
    // The stage's proxy is made on first request and reused after that.
    if (!stage->GetProxy())
    {
        stage->InitProxy(L);
    }
    stage->PushProxy(L);
}

void* LuaLibDisplay::TakeObjectFactory(Display&)
{
    return nullptr;
}

// Constructors ---------------------------------------------------------

int LuaLibDisplay::newCircle(lua_State* L)
{
    Display& display = *ToDisplay(L);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    // luaL_checknumber raises a Lua error on a bad argument. All three values are read before
    // anything is allocated, so a failed check leaves no half-built object.
    Real x = Real(luaL_checknumber(L, index));
    Real y = Real(luaL_checknumber(L, index + 1));
    Real radius = Real(luaL_checknumber(L, index + 2));

    ShapePath* path = ShapePath::NewCircle(LuaContext::GetAllocator(L), radius);
    ShapeObject* object = new ShapeObject(path);
    // The fill and position are set after the object's table is pushed; they change the object,
    // not the stack.
    int result = InsertAndPushObject(L, display, object, parent);
    SetDefaultFill(display, *object);
    object->Translate(x, y);
    return result;
}

int LuaLibDisplay::newRect(lua_State* L)
{
    Display& display = *ToDisplay(L);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    Real x = Real(luaL_checknumber(L, index));
    Real y = Real(luaL_checknumber(L, index + 1));
    Real w = Real(luaL_checknumber(L, index + 2));
    Real h = Real(luaL_checknumber(L, index + 3));

    RectObject* object = RectObject::NewRect(LuaContext::GetAllocator(L), w, h);
    int result = InsertAndPushObject(L, display, object, parent);
    // x, y mark the placement point, or the top-left corner in graphics-compatibility-1 mode, as
    // PlaceByCorner decides.
    PlaceByCorner(display, *object, x, y, w, h);
    SetDefaultFill(display, *object);
    return result;
}

int LuaLibDisplay::newGroup(lua_State* L)
{
    Display& display = *ToDisplay(L);
    // newGroup reads no arguments, so the new group always goes to the stage.
    GroupObject* group = new GroupObject(LuaContext::GetAllocator(L), nullptr);
    return InsertAndPushObject(L, display, group, nullptr);
}

int LuaLibDisplay::newPolygon(lua_State* L) { return luaL_error(L, "display.newPolygon() is not available yet"); }
int LuaLibDisplay::newRoundedRect(lua_State* L) { return luaL_error(L, "display.newRoundedRect() is not available yet"); }
int LuaLibDisplay::newLine(lua_State* L) { return luaL_error(L, "display.newLine() is not available yet"); }
int LuaLibDisplay::newImage(lua_State* L) { return luaL_error(L, "display.newImage() is not available yet"); }
int LuaLibDisplay::newImageRect(lua_State* L) { return luaL_error(L, "display.newImageRect() is not available yet"); }
int LuaLibDisplay::newEmitter(lua_State* L) { return luaL_error(L, "display.newEmitter() is not available yet"); }
int LuaLibDisplay::newText(lua_State* L) { return luaL_error(L, "display.newText() is not available yet"); }
int LuaLibDisplay::newEmbossedText(lua_State* L) { return luaL_error(L, "display.newEmbossedText() is not available yet"); }
int LuaLibDisplay::newContainer(lua_State* L) { return luaL_error(L, "display.newContainer() is not available yet"); }
int LuaLibDisplay::_newContainer(lua_State* L) { return luaL_error(L, "display._newContainer() is not available yet"); }
int LuaLibDisplay::newSnapshot(lua_State* L) { return luaL_error(L, "display.newSnapshot() is not available yet"); }
int LuaLibDisplay::newSprite(lua_State* L) { return luaL_error(L, "display.newSprite() is not available yet"); }
int LuaLibDisplay::newMesh(lua_State* L) { return luaL_error(L, "display.newMesh() is not available yet"); }

int LuaLibDisplay::getCurrentStage(lua_State* L)
{
    // Pushes nil when there is no display or stage, so it always returns exactly one value.
    PushStage(L, ToDisplay(L));
    return 1;
}

int LuaLibDisplay::_collectOrphans(lua_State* L)
{
    if (Display* display = ToDisplay(L))
    {
        // Does nothing and returns no values when no display can be found.
        display->GetScene().CollectOrphans(L);
    }
    return 0;
}

} // namespace Kel
