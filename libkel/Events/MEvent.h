// The interface of every engine event: something the game hears about from
// the engine or the platform. An event knows its Lua name, builds its Lua
// event table, and knows the route by which it is delivered by default.
// Events are made by their raiser (usually as locals), delivered, and
// destroyed as soon as the delivery returns; they borrow every string and
// object they point to.
#ifndef KEL_MEVENT_H
#define KEL_MEVENT_H

struct lua_State;

namespace Kel {

class Runtime;

class MEvent
{
public:
    // The Lua event name; static text, never null.
    virtual const char* Name() const = 0;
    // Pushes the event table; returns the number of values pushed (1).
    virtual int Push(lua_State* L) const = 0;
    // Delivers the event by the class's default route.
    virtual void Dispatch(lua_State* L, Runtime& runtime) const = 0;

    virtual ~MEvent() = default;
};

} // namespace Kel

#endif
