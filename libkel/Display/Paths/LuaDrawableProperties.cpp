/*
 * Helpers that the Lua property tables of drawable objects call when reading and writing values.
 * Paints are read from property values or method arguments and built by LuaLibDisplay. Vertex
 * extensions are looked up by name in the display's shader factory and attached to the fill or
 * stroke geometry. Vertex indices from Lua are checked against a count before use, and a derived
 * table's property dump is combined with its parent's.
 */
#include "Display/Paths/LuaDrawableProperties.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Paints/Paint.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paths/VertexExtensionAdapter.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxyVTable.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/Geometry.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"

#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

Display* LuaDrawableProperties::DisplayOf(lua_State* L, const DisplayObject& object)
{
    const StageObject* stage = object.GetStage();
    if (stage && stage->GetDisplay())
    {
        // The stage only hands out a read-only link; the display itself is
        // the runtime's and is changed through it everywhere else.
        return const_cast<Display*>(stage->GetDisplay());
    }
    // An object not on a stage falls back to the display of the runtime running L.
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetDisplay() : nullptr;
}

bool LuaDrawableProperties::UsesByteColors(const DisplayObject& object)
{
    return object.IsProperty(DisplayObject::kIsV1Compatibility);
}

Paint* LuaDrawableProperties::NewColorPaint(lua_State* L, int index, const DisplayObject& object)
{
    return LuaLibDisplay::NewColorPaint(L, index, UsesByteColors(object));
}

bool LuaDrawableProperties::ReadPaint(lua_State* L, int valueIndex, const char* key, Paint*& paint)
{
    paint = nullptr;
    switch (lua_type(L, valueIndex))
    {
        case LUA_TNUMBER:
        {
            lua_Number gray;
            // A number is first checked as a colour level. When the check fails, paint stays null
            // and false is returned, so the caller keeps the old paint.
            if (!LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kLevel, gray))
            {
                return false;
            }
            break;
        }
        case LUA_TNIL:
        case LUA_TTABLE:
            break;
        default:
            LuaArgs::WarnProperty(L, valueIndex, key, LuaArgs::kWrongType, "paint");
            return false;
    }
    // Numbers, nil and tables all reach this call; LuaLibDisplay::NewPaint decides which paint, if
    // any, comes back.
    paint = LuaLibDisplay::NewPaint(L, valueIndex);
    return true;
}

Paint* LuaDrawableProperties::PaintArgument(lua_State* L, int arg)
{
    return LuaLibDisplay::NewPaint(L, arg);
}

int LuaDrawableProperties::PushPaint(lua_State* L, Paint* paint)
{
    if (paint)
    {
        paint->PushProxy(L);
    }
    else
    {
        lua_pushnil(L);
    }
    // Exactly one value is left on the stack: the proxy or nil.
    return 1;
}

void LuaDrawableProperties::AttachExtension(lua_State* L, DisplayObject& object, const char* key, bool fill,
                                            int valueIndex, uint32_t vertexCount, const char* alreadyWarning,
                                            const char* kind)
{
    const char* name = nullptr;
    if (!LuaArgs::PropertyString(L, valueIndex, key, name))
    {
        return;
    }
    Display* display = DisplayOf(L, object);
    ShaderFactory* factory = display ? display->GetShaderFactory() : nullptr;
    const SharedPtr<FormatExtensionList> list =
        factory && name ? factory->FindVertexExtension(name) : SharedPtr<FormatExtensionList>();
    // The checks run in order: a string value, a known extension, an existing geometry, no
    // extension yet. The first failure returns with the object unchanged, and a missing geometry
    // returns without a warning.
    if (list.IsNull())
    {
        LuaArgs::Warning(L, "Unable to find attribute `%s`", name);
        return;
    }
    Geometry* geometry = GetFillOrStrokeGeometry(object, fill);
    if (!geometry)
    {
        return;
    }
    if (geometry->GetExtensionList())
    {
        LuaArgs::Warning(L, alreadyWarning, kind);
        return;
    }
    Geometry::ExtensionBlock* block = geometry->EnsureExtension();
    block->SetExtensionList(list);
    // The block's data is set up from the geometry's GPU storage flag and vertexCount. The
    // geometry flag makes the object rewrite its geometry on its next prepare.
    block->UpdateData(geometry->GetStoredOnGPU(), vertexCount);
    object.Invalidate(DisplayObject::kGeometryFlag);
}

int LuaDrawableProperties::PushExtendedData(lua_State* L, DisplayObject& object, bool fill)
{
    Geometry* geometry = GetFillOrStrokeGeometry(object, fill);
    // Only a geometry with an extension block has extended data; anything else reads as nil.
    if (!geometry || !geometry->GetExtensionBlock())
    {
        lua_pushnil(L);
        return 1;
    }
    VertexExtensionAdapter::PushExtension(L, object, fill);
    return 1;
}

bool LuaDrawableProperties::ToVertexIndex(lua_State* L, int arg, uint32_t count, uint32_t& index)
{
    if (!lua_isnumber(L, arg))
    {
        LuaArgs::CheckNumber(L, arg); // the type error
    }
    // Compared as a number, so that huge and NaN values name no vertex
    // rather than wrap into range through an integer conversion.
    const lua_Number n = lua_tonumber(L, arg);
    // Example with count 4: 4.9 passes and becomes index 3, while 5 and 0.5 fail. Adding 1 in
    // lua_Number keeps count + 1 from wrapping when count is the largest uint32_t.
    if (!(n >= 1 && n < (lua_Number)count + 1))
    {
        return false;
    }
    index = (uint32_t)n - 1;
    return true;
}

void LuaDrawableProperties::DumpWithParent(const LuaProxyVTable& table, const LuaProxyVTable& parent, lua_State* L,
                                           const MLuaProxyable& object, const char* const keys[], int count,
                                           bool dumping, String& own, String& inherited)
{
    // n is the number of values the parent pushed. The first of them, at -n, is taken as the dump
    // text, and all n are popped.
    const int n = parent.ValueForKey(L, object, "_properties", dumping);
    if (n > 0)
    {
        const char* text = lua_tostring(L, -n);
        inherited.Set(text ? text : "");
        lua_pop(L, n);
    }
    LuaProxyVTable::DumpObjectProperties(table, L, object, keys, count, own);
}

// A null key answers false. The first-character test settles most keys before strcmp runs.
bool LuaDrawableProperties::IsPropertiesKey(const char* key)
{
    // Asked on every read the drawable tables do not answer themselves.
    return key && '_' == key[0] && 0 == strcmp(key, "_properties");
}

} // namespace Kel
