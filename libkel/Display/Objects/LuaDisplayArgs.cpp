/*
 * Reads Lua values as the display objects behind their proxy tables and reports bad ones through
 * LuaArgs. ToDisplayObject is the shared reader: it sorts a value into a problem (wrong type,
 * removed or fine) that CheckDisplayObject, CheckGroup and PropertyDisplayObject hand to LuaArgs
 * as an argument refusal or a property warning. MethodObject and RefuseUserdataKind check argument
 * 1 of a method and name the kind actually received in their argument error.
 */
#include "Display/Objects/LuaDisplayArgs.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paints/PaintAdapter.h"
#include "Display/Paths/ShapeAdapter.h"
#include "Display/Paths/VertexExtensionAdapter.h"
#include "Display/Textures/TextureResource.h"
#include "Display/Textures/TextureResourceAdapter.h"
#include "Lua/LuaProxy.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

DisplayObject* LuaDisplayArgs::ToDisplayObject(lua_State* L, int index, LuaArgs::Problem& problem)
{
    // Starting at kWrongType means that every early return which leaves the problem alone reports
    // a non-proxy value as the wrong type.
    problem = LuaArgs::kWrongType;
    if (!lua_istable(L, index))
    {
        return nullptr;
    }
    LuaProxy* proxy = LuaProxy::GetProxy(L, index);
    if (!proxy)
    {
        // A table without a proxy may be the proxy of a removed object. IsRemoved tells that case
        // apart, so it can be reported as removed.
        if (LuaProxy::IsRemoved(L, index))
        {
            problem = LuaArgs::kRemoved;
        }
        return nullptr;
    }
    MLuaProxyable* object = proxy->GetObject();
    if (!object)
    {
        problem = LuaArgs::kRemoved;
        return nullptr;
    }
    // A live proxy of some other kind of object keeps kWrongType.
    if (!LuaDisplayObjectProxyVTable::IsDisplayObjectTable(proxy->GetVTable()))
    {
        return nullptr;
    }
    problem = LuaArgs::kFine;
    return static_cast<DisplayObject*>(object);
}

DisplayObject* LuaDisplayArgs::CheckDisplayObject(lua_State* L, int arg)
{
    LuaArgs::Problem problem;
    DisplayObject* object = ToDisplayObject(L, arg, problem);
    if (!object)
    {
        LuaArgs::RefuseArgument(L, arg, problem, "display object", nullptr);
    }
    return object;
}

GroupObject* LuaDisplayArgs::CheckGroup(lua_State* L, int arg)
{
    LuaArgs::Problem problem;
    DisplayObject* object = ToDisplayObject(L, arg, problem);
    GroupObject* group = object ? object->AsGroupObject() : nullptr;
    if (!group)
    {
        // When a display object was found but is no group, the problem reads kFine. The problem is
        // therefore replaced with kWrongKind, so the refusal names the kind as the fault.
        LuaArgs::RefuseArgument(L, arg, object ? LuaArgs::kWrongKind : problem, "group", nullptr);
    }
    return group;
}

DisplayObject* LuaDisplayArgs::PropertyDisplayObject(lua_State* L, int index, const char* key)
{
    LuaArgs::Problem problem;
    DisplayObject* object = ToDisplayObject(L, index, problem);
    if (!object)
    {
        LuaArgs::WarnProperty(L, index, key, problem, "display object");
    }
    return object;
}

DisplayObject* LuaDisplayArgs::MethodObject(lua_State* L, const LuaProxyVTable& kind, const char* expected)
{
    LuaProxy* proxy = LuaProxy::GetProxy(L, 1);
    MLuaProxyable* proxyable = proxy ? proxy->GetObject() : nullptr;
    // With no proxy, or with a proxy whose object is gone, the result is null and no error is
    // raised.
    if (!proxyable)
    {
        return nullptr;
    }
    const LuaProxyVTable* table = proxy->GetVTable();
    if (LuaDisplayObjectProxyVTable::Extends(table, kind))
    {
        return static_cast<DisplayObject*>(proxyable);
    }
    // Proxies of objects that are not display objects are reported as "object". A display object
    // without a class name is reported as "display object".
    const char* got = "object";
    if (LuaDisplayObjectProxyVTable::IsDisplayObjectTable(table))
    {
        const char* name = static_cast<DisplayObject*>(proxyable)->GetClassName();
        got = name ? name : "display object";
    }
    LuaArgs::ArgError(L, 1, "%s expected, got %s", expected, got);
}

void LuaDisplayArgs::RefuseUserdataKind(lua_State* L, const LuaUserdataProxy& proxy, const char* expected)
{
    // What the proxy holds, as a game knows it.
    const MLuaUserdataAdapter* adapter = proxy.GetAdapter();
    const char* kind = "userdata";
    // "what" is appended straight after the kind. For example, a shape adapter with no type name
    // gives "got shape path".
    const char* what = "";
    if (const ShapeAdapter* path = dynamic_cast<const ShapeAdapter*>(adapter))
    {
        kind = path->GetTypeName() ? path->GetTypeName() : "shape";
        what = " path";
    }
    else if (dynamic_cast<const TextureResourceAdapter*>(adapter))
    {
        kind = TextureResourceAdapter::TypeName(static_cast<const TextureResource*>(proxy.GetObject())->GetType());
        what = " texture";
    }
    else if (dynamic_cast<const PaintAdapter*>(adapter))
    {
        kind = "paint";
    }
    else if (dynamic_cast<const VertexExtensionAdapter*>(adapter))
    {
        kind = "vertex extension data";
    }
    LuaArgs::ArgError(L, 1, "%s expected, got %s%s", expected, kind, what);
}

} // namespace Kel
