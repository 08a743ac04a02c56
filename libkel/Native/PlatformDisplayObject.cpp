/*
 * Implements the base of the native views laid over the scene: their geometry, their access to the
 * Lua state and the pass-through of unknown properties. Preinitialize stores the inverse of the
 * display's content scale. GetScreenBounds and the static CalculateScreenBounds both shift a stage
 * rectangle by the display's content offset and then apply those factors. SetHandle keeps an owned
 * copy of the Lua state handle, and GetLuaState and DispatchEventWithTarget use it only while it
 * reports valid. The Lua functions getNativeProperty and setNativeProperty find their object
 * through ToNativeObject on every call and pass the key to the virtual GetNativeProperty or
 * SetNativeProperty, whose defaults only log a warning.
 */
#include "Native/PlatformDisplayObject.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/StageObject.h"
#include "Core/Log.h"
#include "Lua/LuaProxy.h"
#include "Native/LuaMapViewObjectProxyVTable.h"
#include "Native/LuaPlatformDisplayObjectProxyVTable.h"
#include "Native/LuaTextBoxObjectProxyVTable.h"
#include "Native/LuaTextFieldObjectProxyVTable.h"
#include "Native/LuaVideoObjectProxyVTable.h"
#include "Native/LuaWebViewObjectProxyVTable.h"
#include "Lua/LuaStateHandle.h"
#include "Core/Rect.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

// The scale factors start at 1, so screen bounds are just the offset stage bounds until
// Preinitialize runs; the handle and the display stay null until SetHandle and Preinitialize.
PlatformDisplayObject::PlatformDisplayObject()
:   DisplayObject(),
    fHandle(nullptr),
    fDisplay(nullptr),
    fContentToScreenSx(1.0f),
    fContentToScreenSy(1.0f)
{
}

// The object owns the handle copy made in SetHandle; the display pointer is not freed here.
PlatformDisplayObject::~PlatformDisplayObject()
{
    delete fHandle;
}

bool PlatformDisplayObject::GetFrameOffset(Real&, Real&, bool) const
{
    return false;
}

bool PlatformDisplayObject::GetAnchorFrameOffset(Real&, Real&) const
{
    return false;
}

bool PlatformDisplayObject::HitTest(Real, Real)
{
    return false;
}

const LuaProxyVTable& PlatformDisplayObject::ProxyVTable() const
{
    return LuaPlatformDisplayObjectProxyVTable::Constant();
}

const LuaProxyVTable& PlatformDisplayObject::GetTextFieldObjectProxyVTable()
{
    return LuaTextFieldObjectProxyVTable::Constant();
}

const LuaProxyVTable& PlatformDisplayObject::GetTextBoxObjectProxyVTable()
{
    return LuaTextBoxObjectProxyVTable::Constant();
}

const LuaProxyVTable& PlatformDisplayObject::GetMapViewObjectProxyVTable()
{
    return LuaMapViewObjectProxyVTable::Constant();
}

const LuaProxyVTable& PlatformDisplayObject::GetWebViewObjectProxyVTable()
{
    return LuaWebViewObjectProxyVTable::Constant();
}

const LuaProxyVTable& PlatformDisplayObject::GetVideoObjectProxyVTable()
{
    return LuaVideoObjectProxyVTable::Constant();
}

PlatformDisplayObject* PlatformDisplayObject::ToNativeObject(lua_State* L, int index, const LuaProxyVTable* kind)
{
    // Non-tables and plain tables give null before any proxy lookup.
    if (!lua_istable(L, index) || !LuaProxy::IsProxy(L, index))
    {
        return nullptr;
    }
    LuaProxy* proxy = LuaProxy::GetProxy(L, index);
    // A proxy left without an object or a table gives null rather than a cast of a null pointer.
    MLuaProxyable* object = proxy ? proxy->GetObject() : nullptr;
    const LuaProxyVTable* table = proxy ? proxy->GetVTable() : nullptr;
    if (!object || !table)
    {
        return nullptr;
    }
    // With a kind, the table must be exactly that instance, so an object with the text box table
    // fails a text field check; with no kind, any native table passes.
    if (kind ? table != kind : !LuaPlatformDisplayObjectProxyVTable::IsNativeTable(table))
    {
        return nullptr;
    }
    // The cast goes through DisplayObject and then down, and it rests on the table check above: a
    // native table is taken to mean a PlatformDisplayObject.
    return static_cast<PlatformDisplayObject*>(static_cast<DisplayObject*>(object));
}

void PlatformDisplayObject::Preinitialize(const Display& display)
{
    // The display scales screen points to content units; native views want
    // the other way round.
    const float sx = display.GetContentScaleX();
    const float sy = display.GetContentScaleY();
    // Example: a content scale of 0.5 gives a factor of 2, so 100 content units span 200 screen
    // units; a scale of zero or below falls back to 1 rather than dividing by it.
    fContentToScreenSx = sx > 0.0f ? 1.0f / sx : 1.0f;
    fContentToScreenSy = sy > 0.0f ? 1.0f / sy : 1.0f;
    // Kept for GetDisplay in subclasses; the object does not own the display.
    fDisplay = &display;
}

// This is the default for kinds with no platform support: it logs and returns 0, meaning nothing
// was pushed; a null key is logged as an empty string.
int PlatformDisplayObject::GetNativeProperty(lua_State*, const char* key) const
{
    Kel_Log("WARNING: [object.getNativeProperty()] The native object does not support the key (%s) on this platform.\n",
            key ? key : "");
    return 0;
}

// This default returns false, which setNativeProperty pushes back to Lua as its result.
bool PlatformDisplayObject::SetNativeProperty(lua_State*, const char* key, int)
{
    Kel_Log("WARNING: [object.setNativeProperty()] The native object does not support the key (%s) on this platform.\n",
            key ? key : "");
    return false;
}

// Replaces any earlier handle, deleting it first; the copy stays owned until the next call or the
// destructor.
void PlatformDisplayObject::SetHandle(const LuaStateHandle& handle)
{
    delete fHandle;
    fHandle = new LuaStateHandle(handle);
}

lua_State* PlatformDisplayObject::GetLuaState() const
{
    // A missing handle and one that fails IsValid both give null.
    return fHandle && fHandle->IsValid() ? fHandle->state : nullptr;
}

bool PlatformDisplayObject::DispatchEventWithTarget(const MEvent& event)
{
    lua_State* L = GetLuaState();
    // Without a live state nothing is dispatched, and the answer is false.
    return L ? DispatchEvent(L, event) : false;
}

void PlatformDisplayObject::CalculateScreenBounds(const Display& display, Rect& rect, float sx, float sy)
{
    // An empty rect returns untouched, so a zero-size object is not shifted by the offset.
    if (rect.IsEmpty())
    {
        return;
    }
    // Offset first, then scale: with an x offset of 10 and sx of 2, xMin 5 becomes (5 + 10) * 2 =
    // 30.
    rect.Translate(display.GetContentOffsetX(), display.GetContentOffsetY());
    rect.xMin *= sx;
    rect.xMax *= sx;
    rect.yMin *= sy;
    rect.yMax *= sy;
}

void PlatformDisplayObject::GetScreenOffsets(float& outX, float& outY) const
{
    // Zeros first, so callers get defined values when the object is off stage or the stage has no
    // display.
    outX = 0.0f;
    outY = 0.0f;
    const StageObject* stage = GetStage();
    const Display* display = stage ? stage->GetDisplay() : nullptr;
    if (display)
    {
        outX = display->GetContentOffsetX();
        outY = display->GetContentOffsetY();
    }
}

void PlatformDisplayObject::GetScreenBounds(Rect& outBounds)
{
    // The same math as CalculateScreenBounds, but with this object's stored factors and the
    // display reached through its stage, so an object off stage is scaled without any offset.
    outBounds = GetStageBounds();
    if (outBounds.IsEmpty())
    {
        return;
    }
    float dx, dy;
    GetScreenOffsets(dx, dy);
    outBounds.Translate(dx, dy);
    outBounds.xMin *= fContentToScreenSx;
    outBounds.xMax *= fContentToScreenSx;
    outBounds.yMin *= fContentToScreenSy;
    outBounds.yMax *= fContentToScreenSy;
}

// Both methods take the key first when called as plain functions
// (object.getNativeProperty("key")) and act on their own object, the
// closure's upvalue (its proxy table); called with an object first
// (object:getNativeProperty("key"), or a.getNativeProperty(b, "key")) they
// act on that object. The object is found through its proxy at each call,
// null once it is gone or when it is no native object.
static PlatformDisplayObject* ObjectAndKey(lua_State* L, const char*& key, int& keyIndex)
{
    keyIndex = lua_type(L, 1) == LUA_TSTRING ? 1 : 2;
    // A key that is not a string leaves key null, which both callers report as a missing key.
    key = lua_type(L, keyIndex) == LUA_TSTRING ? lua_tostring(L, keyIndex) : nullptr;
    if (2 == keyIndex)
    {
        return PlatformDisplayObject::ToNativeObject(L, 1, nullptr);
    }
    // The upvalue is pushed so that ToNativeObject can read it at a stack index, then popped to
    // leave the stack as it was.
    lua_pushvalue(L, lua_upvalueindex(1));
    PlatformDisplayObject* object = PlatformDisplayObject::ToNativeObject(L, -1, nullptr);
    lua_pop(L, 1);
    return object;
}

int PlatformDisplayObject::getNativeProperty(lua_State* L)
{
    const char* key = nullptr;
    int keyIndex = 0;
    PlatformDisplayObject* object = ObjectAndKey(L, key, keyIndex);
    // The key is checked before the object, so a missing key is reported even for an object that
    // is gone.
    if (!key)
    {
        Kel_Log("WARNING: [object.getNativeProperty()] Key parameter is mandatory\n");
        return 0;
    }
    if (!object)
    {
        // Removed: no native object answers any key now.
        Kel_Log("WARNING: [object.getNativeProperty()] The native object does not support the key (%s) on this platform.\n",
                key);
        return 0;
    }
    // The subclass's return value is the count of values it pushed, passed straight back to Lua.
    return object->GetNativeProperty(L, key);
}

int PlatformDisplayObject::setNativeProperty(lua_State* L)
{
    const char* key = nullptr;
    int keyIndex = 0;
    PlatformDisplayObject* object = ObjectAndKey(L, key, keyIndex);
    if (!key)
    {
        Kel_Log("WARNING: [object.setNativeProperty()] Key parameter is mandatory\n");
        return 0;
    }
    if (!object)
    {
        Kel_Log("WARNING: [object.setNativeProperty()] The native object does not support the key (%s) on this platform.\n",
                key);
        // Unlike the getter, the setter always returns one boolean, and here it is false.
        lua_pushboolean(L, 0);
        return 1;
    }
    // The value follows the key: at index 2 in a plain call, at index 3 in a method call.
    lua_pushboolean(L, object->SetNativeProperty(L, key, keyIndex + 1));
    return 1;
}

} // namespace Kel
