// The globals that the engine's own Lua chunks (the embedded modules: the
// Lua-side runtime, timer, transition, widget, composer...) run with.
//
// A game's globals are its own: a game that sets `debug = true` as its flag,
// defines `print` or `timer` of its own, or removes `transition`, must not
// change what the engine's libraries call, whenever the game loads them.
// So every engine chunk runs with one environment table of the state:
// - until start-up ends it holds nothing, and reads and writes pass to the
//   globals (the Lua-side runtime makes the engine's globals there);
// - when start-up ends, before the game's first line, it takes a copy of
//   every global (TakeGlobals): from then on a name the engine had at
//   start-up reads the engine's value, in one raw lookup as any global
//   read; any other name reads the game's global, and an assignment to it
//   sets the game's global.
// An engine chunk that assigns, after start-up, a global the engine had at
// start-up changes the environment only, not the game's global: the
// engine's libraries make their globals while start-up runs.
#ifndef KEL_ENGINE_ENVIRONMENT_H
#define KEL_ENGINE_ENVIRONMENT_H

struct lua_State;

namespace Kel {

class EngineEnvironment
{
public:
    // Makes the state's environment, empty, reading and writing through to
    // the globals.
    static void Create(lua_State* L);
    // Fills the environment with the globals as they stand now, in place of
    // what it held. Nothing without an environment.
    static void TakeGlobals(lua_State* L);
    // Gives the function on top of the stack the environment, when the
    // state has one; else leaves it the globals.
    static void Apply(lua_State* L);
};

} // namespace Kel

#endif
