// Kel::GameCenterGameInfo: what a game tells the local game service about
// its leaderboards and achievements, from the optional property list
// GameCenter.plist in the game's folder (XML or binary):
//
//   leaderboards: an array of dictionaries with "category" and "title";
//   achievements: an array of dictionaries with "identifier", "title",
//     "achievedDescription", "unachievedDescription", "maximumPoints"
//     (an integer), "hidden" (a boolean) and "image" (a PNG or JPEG file of
//     the game's folder).
//
// Entries without their category or identifier are skipped with a warning;
// a file that is no such list is warned about and read as empty. Read once;
// read-only after, from any thread.
#ifndef KEL_PLATFORM_GAMECENTER_GAMECENTERGAMEINFO_H
#define KEL_PLATFORM_GAMECENTER_GAMECENTERGAMEINFO_H

#include "plugins/gamecenter/GameServiceRecords.h"

#include <string>
#include <vector>

namespace Kel {

class GameCenterGameInfo
{
public:
    struct Leaderboard
    {
        std::string category;
        std::string title;
    };
    struct Achievement
    {
        GameServiceAchievementDescription description;
        std::string imagePath; // absolute; empty without an image
    };

    static const char kFileName[];

    // Nothing described when the folder has no such file.
    void Load(const std::string& gameFolder);

    const std::vector<Leaderboard>& Leaderboards() const { return fLeaderboards; }
    const std::vector<Achievement>& Achievements() const { return fAchievements; }
    // The leaderboard's title; a category without one is its own title.
    std::string TitleOf(const std::string& category) const;
    // Null when the game describes no such achievement.
    const Achievement* FindAchievement(const std::string& identifier) const;

private:
    std::vector<Leaderboard> fLeaderboards;
    std::vector<Achievement> fAchievements;
};

} // namespace Kel

#endif // KEL_PLATFORM_GAMECENTER_GAMECENTERGAMEINFO_H
