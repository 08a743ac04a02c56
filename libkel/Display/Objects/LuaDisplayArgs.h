// The argument readers of LuaArgs for display objects: a proxy table read as
// the live display object (or group) behind it, and the object a method of
// a property table or of a userdata adapter works on. They report through
// LuaArgs, with its problems, messages and warnings, so that a removed or
// mistaken object gets the same answer as any other bad value; they live
// beside the display because they know its proxy tables and adapters.
#ifndef KEL_DISPLAY_OBJECTS_LUA_DISPLAY_ARGS_H
#define KEL_DISPLAY_OBJECTS_LUA_DISPLAY_ARGS_H

#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

namespace Kel {

class DisplayObject;
class GroupObject;
class LuaProxyVTable;

class LuaDisplayArgs
{
public:
    // The live display object behind the proxy table at arg. A removed one
    // raises "display object was removed".
    static DisplayObject* CheckDisplayObject(lua_State* L, int arg);
    // The same for a group (a group, container or stage).
    static GroupObject* CheckGroup(lua_State* L, int arg);

    // The display object behind the value at index, or null with the
    // problem (kWrongType for anything that is no display object's proxy).
    static DisplayObject* ToDisplayObject(lua_State* L, int index, LuaArgs::Problem& problem);

    // A property write of a display object's proxy (alive); anything else
    // is refused with the property warning.
    static DisplayObject* PropertyDisplayObject(lua_State* L, int index, const char* key);

    // The object of a method (argument 1, the self of obj:method()). Every
    // method reads its object through one of these before it reads anything
    // else: a method handed an object of another kind would work on it as
    // if it were its own (rect.setFillColor(group) once crashed).
    //
    // The display object behind the proxy table at argument 1 when its
    // property table is kind or extends it. A value that is no table raises
    // "ERROR: table expected. ..."; a table that is no proxy, and the proxy
    // of a removed object, give null: the method does nothing. A display
    // object of another kind raises the argument error "<expected> expected,
    // got <its class name>".
    static DisplayObject* MethodObject(lua_State* L, const LuaProxyVTable& kind, const char* expected);

    // The same for the methods of a userdata adapter (paths, textures,
    // vertex data): the object of the userdata proxy at argument 1 when the
    // proxy's adapter is an Adapter. Null for any value that is no userdata
    // proxy and for a proxy whose object is gone; the argument error for the
    // proxy of another kind of object.
    template <typename Adapter>
    static void* MethodUserdata(lua_State* L, const char* expected)
    {
        const LuaUserdataProxy* proxy = MethodProxy<Adapter>(L, expected);
        return proxy ? proxy->GetObject() : nullptr;
    }
    // The proxy itself, for the methods that read more of it than its
    // object; null as MethodUserdata's object is (its object may be gone).
    template <typename Adapter>
    static const LuaUserdataProxy* MethodProxy(lua_State* L, const char* expected)
    {
        const LuaUserdataProxy* proxy = LuaUserdataProxy::ToProxy(L, 1);
        if (proxy && proxy->GetObject())
        {
            // Each kind's proxies are given its one adapter: the pointer
            // answers at once, the cast only for a kind's subkinds.
            const MLuaUserdataAdapter* adapter = proxy->GetAdapter();
            if (adapter != &Adapter::Constant() && !dynamic_cast<const Adapter*>(adapter))
            {
                RefuseUserdataKind(L, *proxy, expected);
            }
        }
        return proxy;
    }

    // The argument error of argument 1 of a method for a proxy of another
    // kind: "<expected> expected, got <what the proxy holds>".
    [[noreturn]] static void RefuseUserdataKind(lua_State* L, const LuaUserdataProxy& proxy, const char* expected);
};

} // namespace Kel

#endif
