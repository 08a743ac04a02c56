// Zolvin::IOSGameCenterProvider: the "gamecenter" provider of the
// gameNetwork library, the Lua module ZolvinProvider.gameNetwork.gamecenter
// linked into the program. Its table holds init, show and request, each with
// the provider's pointer box as upvalue 1; the box's finalizer deletes the
// provider, and with it the IPhoneGameCenter that does the work.
#ifndef KEL_PLUGINS_GAMECENTER_IOSGAMECENTERPROVIDER_H
#define KEL_PLUGINS_GAMECENTER_IOSGAMECENTERPROVIDER_H

struct lua_State;

namespace Kel {
class IPhoneGameCenter;
}

namespace Zolvin {

class IOSGameCenterProvider
{
public:
    static const char kName[];

    static int Open(lua_State* L);
    static int Init(lua_State* L);
    static int Show(lua_State* L);
    static int Request(lua_State* L);
    static int Finalizer(lua_State* L);
    static IOSGameCenterProvider* GetSelf(lua_State* L);

    IOSGameCenterProvider(void* runtime, lua_State* L);
    virtual ~IOSGameCenterProvider();
    IOSGameCenterProvider(const IOSGameCenterProvider&) = delete;
    IOSGameCenterProvider& operator=(const IOSGameCenterProvider&) = delete;

private:
    Kel::IPhoneGameCenter* fGameCenter;
};

} // namespace Zolvin

#endif // KEL_PLUGINS_GAMECENTER_IOSGAMECENTERPROVIDER_H
