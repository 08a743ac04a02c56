// A game-network reply; carries only the optional error.
#ifndef KEL_GAME_NETWORK_EVENT_H
#define KEL_GAME_NETWORK_EVENT_H

#include "Events/ErrorEventBase.h"

namespace Kel {

class GameNetworkEvent : public ErrorEventBase
{
public:
    const char* Name() const override;

    static const char kName[];
};

} // namespace Kel

#endif
