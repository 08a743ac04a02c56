#include "Display/Objects/LuaDisplayArgs.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "LuaProxy.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

DisplayObject* LuaDisplayArgs::ToDisplayObject(lua_State* L, int index, LuaArgs::Problem& problem)
{
    problem = LuaArgs::kWrongType;
    if (!lua_istable(L, index))
    {
        return nullptr;
    }
    LuaProxy* proxy = LuaProxy::GetProxy(L, index);
    if (!proxy)
    {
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

} // namespace Kel
