/*
 * Only passes the Lua state handle to the modal base; Reserved does nothing.
 */
#include "Platform/PlatformVideoPlayer.h"

namespace Kel {

PlatformVideoPlayer::PlatformVideoPlayer(const LuaStateHandle& handle)
:   PlatformModalInteraction(handle)
{
}

PlatformVideoPlayer::~PlatformVideoPlayer() = default;

void PlatformVideoPlayer::Reserved(void*)
{
}

} // namespace Kel
