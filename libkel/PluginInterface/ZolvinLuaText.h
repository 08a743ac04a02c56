// Kel::ZolvinLuaText: a Lua value as text the way Lua itself converts it,
// for plugins that take a string or a number wherever a game passes text.
#ifndef KEL_PLUGINS_ZOLVINLUATEXT_H
#define KEL_PLUGINS_ZOLVINLUATEXT_H

#include "ZolvinPlugin.h"

#include <string>

namespace Kel {

class ZolvinLuaText
{
public:
    // A string, or a number in Lua's string form; false (out untouched) for
    // other values. The value on the stack stays as it is: a number is not
    // turned into a string in place.
    static bool Read(lua_State* L, int index, std::string& out);
};

} // namespace Kel

#endif // KEL_PLUGINS_ZOLVINLUATEXT_H
