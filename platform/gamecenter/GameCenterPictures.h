// Kel::GameCenterPictures: the pictures the local game service gives: each
// player's photo (a disc in the player's own colour on white, 64 pixels
// square at the small size and 128 at the normal one), the placeholder of a
// completed achievement (a gold disc) and that of an incomplete one (a grey
// ring), 64 pixels square on transparent, and the achievement images a game
// names, decoded from their files.
#ifndef KEL_PLATFORM_GAMECENTER_GAMECENTERPICTURES_H
#define KEL_PLATFORM_GAMECENTER_GAMECENTERPICTURES_H

#include "plugins/gamecenter/GameServiceRecords.h"

#include <cstdint>
#include <string>

namespace Kel {

class GameCenterPictures
{
public:
    static const uint32_t kSmallPhotoSize = 64;
    static const uint32_t kNormalPhotoSize = 128;
    static const uint32_t kPlaceholderSize = 64;

    // The player's colour: from a hash of the ID, each channel 64 to 191.
    static void PlayerColour(const std::string& playerID, uint8_t rgb[3]);
    static GameServiceImage PlayerPhoto(const std::string& playerID, bool normalSize);
    static GameServiceImage PlaceholderCompletedAchievement();
    static GameServiceImage IncompleteAchievement();
    // An empty image and the reason when the file cannot be decoded.
    static GameServiceImage FromFile(const std::string& path, std::string& error);
};

} // namespace Kel

#endif // KEL_PLATFORM_GAMECENTER_GAMECENTERPICTURES_H
