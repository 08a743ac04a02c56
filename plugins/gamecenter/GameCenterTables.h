// Kel::GameCenterTables: the Lua tables the Game Center provider gives for
// the game service's records, built as plugin values (ZolvinValue) that an
// event pushes: scores, achievements and their descriptions, players, the
// local player, leaderboard categories, turn-based matches and their
// participants, and images. A value the service leaves unset is left out.
// Each maker returns a new value the caller releases. Main thread only.
#ifndef KEL_PLUGINS_GAMECENTER_GAMECENTERTABLES_H
#define KEL_PLUGINS_GAMECENTER_GAMECENTERTABLES_H

#include "GameServiceRecords.h"

#include "ZolvinValue.h"

#include <string>
#include <vector>

namespace Kel {

class GameCenterTables
{
public:
    static ZolvinValue Score(const GameServiceScore& score);
    static ZolvinValue Achievement(const GameServiceAchievement& achievement);
    static ZolvinValue AchievementDescription(const GameServiceAchievementDescription& description);
    static ZolvinValue Player(const GameServicePlayer& player);
    static ZolvinValue LocalPlayer(const GameServiceLocalPlayer& local);
    // A player's table; the local player's when the IDs are the same.
    static ZolvinValue PlayerSeenBy(const GameServicePlayer& player, const GameServiceLocalPlayer& local);
    static ZolvinValue Category(const std::string& category, const std::string& title);
    // The match's table; an empty table for no match. The data is the
    // match's bytes, whatever they hold.
    static ZolvinValue Match(const GameServiceMatch* match);
    // index >= 0 adds the participant's position as decimal text.
    static ZolvinValue Participant(const GameServiceParticipant& participant, int index);
    // The current participant's table (without index); an empty table when
    // the match has none.
    static ZolvinValue CurrentParticipant(const GameServiceMatch* match);
    // Null for an empty image.
    static ZolvinValue Image(const GameServiceImage& image);
    static ZolvinValue Strings(const std::vector<std::string>& strings);

    // One table per item; null for no items when emptyIsNull (an array the
    // service returned empty is left out of its event).
    template <typename T, typename F>
    static ZolvinValue ArrayOf(const std::vector<T>& items, bool emptyIsNull, F make)
    {
        if (items.empty() && emptyIsNull)
        {
            return nullptr;
        }
        ZolvinValue array = ZolvinValueNewArray();
        for (const T& item : items)
        {
            ZolvinValue element = make(item);
            ZolvinValueArrayAppend(array, element);
            ZolvinValueRelease(element);
        }
        return array;
    }

    // A date as text in the process's current locale.
    static std::string DateText(double secondsSince1970);
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_GAMECENTERTABLES_H
