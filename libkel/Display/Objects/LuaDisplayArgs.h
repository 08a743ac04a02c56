// The argument readers of LuaArgs for display objects: a proxy table read as
// the live display object (or group) behind it. They report through
// LuaArgs, with its problems, messages and warnings, so that a removed or
// mistaken object gets the same answer as any other bad value; they live
// beside the display because they know its proxy tables.
#ifndef KEL_DISPLAY_OBJECTS_LUA_DISPLAY_ARGS_H
#define KEL_DISPLAY_OBJECTS_LUA_DISPLAY_ARGS_H

#include "LuaArgs.h"

namespace Kel {

class DisplayObject;
class GroupObject;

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
};

} // namespace Kel

#endif
