// Stand-in for the display objects that events are aimed at (sprites,
// finalized objects, the bodies of a collision): an object with a Lua proxy
// table whose dispatchEvent delivers events to its listeners. Here the
// proxy is a plain Lua table held by a registry reference; the game or a
// test adds listeners to it through the Lua-side EventDispatcher methods.
// Replaced by the display subsystem's DisplayObject (Display/DisplayObject.h):
// delete this file pair and include that header in its place.
#ifndef KEL_STUB_DISPLAY_OBJECT_H
#define KEL_STUB_DISPLAY_OBJECT_H

struct lua_State;

namespace Kel {

class MEvent;

class DisplayObject
{
public:
    // Makes the proxy from the table on top of the stack (popped).
    explicit DisplayObject(lua_State* L);
    ~DisplayObject();

    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Pushes the proxy table (nil without one).
    void PushProxy(lua_State* L) const;

    // Pushes the event, sets its `target` to the proxy and calls the proxy's
    // dispatchEvent with one result. Answers whether a listener returned a
    // true value; a listener error counts as handled.
    bool DispatchEvent(lua_State* L, const MEvent& event) const;

private:
    lua_State* fL;
    int fProxyRef;
};

} // namespace Kel

#endif
