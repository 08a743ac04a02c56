// Kel::GameServiceRegistry: where the host installs the game service that
// the Game Center provider talks to. The player installs its local service
// at start-up, tests a scripted one; the installer keeps it alive until it
// installs another or none. Main thread only.
#ifndef KEL_PLUGINS_GAMECENTER_GAMESERVICEREGISTRY_H
#define KEL_PLUGINS_GAMECENTER_GAMESERVICEREGISTRY_H

namespace Kel {

class MGameService;

class GameServiceRegistry
{
public:
    // Null uninstalls.
    static void Install(MGameService* service);
    // Null when none is installed.
    static MGameService* Installed();
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_GAMESERVICEREGISTRY_H
