// Kel::LuaLibAL: `al`, a thin binding of OpenAL 1.1's state calls
// (listener, sources by their raw ids, global parameters) for games that
// tune positional sound beyond the `audio` library. It works on the mixer's
// context; the `audio` library opens it.
//
// Every out-value starts at 0: OpenAL leaves it untouched on an error or
// without a current context (before the mixer starts, or in an
// interruption), and a getter then answers 0, not whatever was in memory.
// Its calls run with the mixer's thread held off, and GetError answers the
// first error of the game's own calls, never one of the thread's.
#ifndef KEL_AUDIO_LUA_LIB_AL_H
#define KEL_AUDIO_LUA_LIB_AL_H

struct lua_State;

namespace Kel {

class LuaLibAL
{
public:
    // Opens the module under the global named by the string argument.
    static int Open(lua_State* L);
};

} // namespace Kel

#endif
