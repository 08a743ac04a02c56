// Stand-in for the userdata wrapper through which a collision event carries
// its physics contact: it pushes the Lua value it was made from (a registry
// reference). Replaced by the Lua resources' UserdataWrapper
// (UserdataWrapper.h): delete this file pair and include that header in its
// place.
#ifndef KEL_STUB_USERDATA_WRAPPER_H
#define KEL_STUB_USERDATA_WRAPPER_H

struct lua_State;

namespace Kel {

class UserdataWrapper
{
public:
    // Wraps the value on top of the stack (popped).
    explicit UserdataWrapper(lua_State* L);
    ~UserdataWrapper();

    UserdataWrapper(const UserdataWrapper&) = delete;
    UserdataWrapper& operator=(const UserdataWrapper&) = delete;

    void Push() const;

private:
    lua_State* fL;
    int fRef;
};

} // namespace Kel

#endif
