// Kel::LuaLibAudio: the `audio` library, a game's whole sound interface:
// loading sounds (shared between loads of a path) and streams, playing them
// on the player's 32 channels with loops, time limits, fades and a
// completion callback, volumes, reservation and queries, seeking, and the
// audio session's properties. Sounds reach Lua as light userdata, checked
// against the player's loaded sounds before use. Lua channels count from 1
// (0 or none: all), the player's from 0.
//
// Opening it also opens `al` (LuaLibAL).
//
// Without a player (a launch with sound off) every function logs one
// warning and answers its failure value (nil, 0 or false).
#ifndef KEL_AUDIO_LUA_LIB_AUDIO_H
#define KEL_AUDIO_LUA_LIB_AUDIO_H

struct lua_State;

namespace Kel {

class LuaLibAudio
{
public:
    static int Open(lua_State* L);
};

} // namespace Kel

#endif
