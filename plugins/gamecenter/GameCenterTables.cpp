/*
 * Turns the game service's records into plugin dictionary and array values, with one maker for
 * each kind of record. The file-local Table helper builds each dictionary: it sets one key at a
 * time, and once a key is set it drops the reference that was passed to it. Nested values, such as
 * friends, participants and the current participant, come from other makers and are handed to the
 * dictionary with Own. Dates are turned into locale text by DateText. A field that its record
 * marks as unsupported is left unset, and the caller releases every value a maker returns.
 */
#include "GameCenterTables.h"

#include "IPhoneGameCenter.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace Kel {

namespace {

// A dictionary filled key by key.
class Table
{
public:
    // Table has no destructor, so it never releases the dictionary; Take returns the dictionary's
    // reference, and whoever calls Take becomes its owner.
    Table() : fValue(ZolvinValueNewDictionary()) {}
    ZolvinValue Take() { return fValue; }

    Table& Text(const char* key, const std::string& text)
    {
        // The explicit length keeps text that contains zero bytes at its full size.
        return Own(key, ZolvinValueNewString(text.data(), text.size()));
    }
    Table& Number(const char* key, double number) { return Own(key, ZolvinValueNewNumber(number)); }
    // A bool becomes the 1 or 0 that the boolean constructor takes.
    Table& Flag(const char* key, bool flag) { return Own(key, ZolvinValueNewBoolean(flag ? 1 : 0)); }
    // Takes the value over.
    Table& Own(const char* key, ZolvinValue value)
    {
        // A null value leaves the key unset instead of storing null; for example, a maker that
        // returns null has nothing to add.
        if (value)
        {
            ZolvinValueDictionarySetString(fValue, key, value);
            // The dictionary's set has already happened, so the reference the caller handed in is
            // dropped here.
            ZolvinValueRelease(value);
        }
        return *this;
    }

private:
    ZolvinValue fValue;
};

} // anonymous namespace

// The seconds are rounded down before conversion, so a negative fraction goes to the earlier
// second: -0.5 gives -1.
std::string GameCenterTables::DateText(double secondsSince1970)
{
    const time_t seconds = (time_t)std::floor(secondsSince1970);
    struct tm local;
    char text[128];
    // If localtime_r cannot convert the time, or strftime returns 0 because %c did not fit in 128
    // bytes, the result is empty text rather than partial text.
    if (!localtime_r(&seconds, &local) || 0 == strftime(text, sizeof text, "%c", &local))
    {
        return std::string();
    }
    return text;
}

ZolvinValue GameCenterTables::Score(const GameServiceScore& score)
{
    Table t;
    t.Text("category", score.category)
        .Number("value", (double)score.value)
        .Text("date", DateText(score.date))
        .Text("formattedValue", score.formattedValue)
        .Text("playerID", score.playerID)
        .Number("rank", (double)score.rank);
    // Context is set only when the score supports it, so an unsupported score has no "context" key
    // at all, rather than a 0.
    if (score.supportsContext)
    {
        t.Number("context", (double)score.context);
    }
    if (score.supportsDefaultLeaderboard)
    {
        // The flag is present only when the service supports default leaderboards.
        t.Flag("shouldSetDefaultLeaderboard", score.shouldSetDefaultLeaderboard);
    }
    // Cut to 32 bits as the service's clients always had it; through a
    // 64-bit integer, so that no date is out of the conversion's range.
    const double whole = std::trunc(score.date);
    // A NaN date fails both comparisons, so NaN and out-of-range dates both become 0 before the
    // integer casts.
    const int64_t seconds = (whole > -9.2e18 && whole < 9.2e18) ? (int64_t)whole : 0;
    // The chain keeps the low 32 bits and then reads them as signed: 4294967301 gives 5, and
    // 2147483648 gives -2147483648.
    t.Number("unixTime", (double)(int32_t)(uint32_t)(uint64_t)seconds);
    return t.Take();
}

ZolvinValue GameCenterTables::Achievement(const GameServiceAchievement& achievement)
{
    Table t;
    t.Text("identifier", achievement.identifier)
        .Number("percentComplete", achievement.percentComplete)
        .Flag("isCompleted", achievement.isCompleted || achievement.percentComplete >= 100.0)
        .Flag("isHidden", achievement.isHidden)
        .Text("lastReportedDate", DateText(achievement.lastReportedDate));
    if (achievement.supportsCompletionBanner)
    {
        // The banner flag is present only when the service supports completion banners.
        t.Flag("showsCompletionBanner", achievement.showsCompletionBanner);
    }
    return t.Take();
}

ZolvinValue GameCenterTables::AchievementDescription(const GameServiceAchievementDescription& description)
{
    Table t;
    t.Text("achievedDescription", description.achievedDescription)
        .Text("unachievedDescription", description.unachievedDescription)
        .Text("title", description.title)
        .Text("identifier", description.identifier)
        .Number("maximumPoints", (double)description.maximumPoints)
        .Flag("isHidden", description.isHidden);
    return t.Take();
}

ZolvinValue GameCenterTables::Player(const GameServicePlayer& player)
{
    Table t;
    t.Text("alias", player.alias).Text("playerID", player.playerID).Flag("isFriend", player.isFriend);
    return t.Take();
}

ZolvinValue GameCenterTables::LocalPlayer(const GameServiceLocalPlayer& local)
{
    Table t;
    // These are the same three keys that Player sets, plus the local-only fields. Strings never
    // returns null, so an empty friends list still gives an empty array.
    t.Text("alias", local.player.alias)
        .Text("playerID", local.player.playerID)
        .Flag("isFriend", local.player.isFriend)
        .Flag("isAuthenticated", local.isAuthenticated)
        .Flag("isUnderage", local.isUnderage)
        .Own("friends", Strings(local.friends));
    return t.Take();
}

ZolvinValue GameCenterTables::PlayerSeenBy(const GameServicePlayer& player, const GameServiceLocalPlayer& local)
{
    return player.playerID == local.player.playerID ? LocalPlayer(local) : Player(player);
}

ZolvinValue GameCenterTables::Category(const std::string& category, const std::string& title)
{
    Table t;
    t.Text("category", category).Text("title", title);
    return t.Take();
}

ZolvinValue GameCenterTables::Participant(const GameServiceParticipant& participant, int index)
{
    Table t;
    // A slot that is still matching has an empty ID, and it gets no "playerID" key.
    if (!participant.playerID.empty())
    {
        t.Text("playerID", participant.playerID);
    }
    t.Text("outcome", IPhoneGameCenter::nsstringFromOutcome(participant.outcome))
        .Text("status", IPhoneGameCenter::nsstringFromStatus(participant.status));
    if (index >= 0)
    {
        // The position is stored as decimal text, not as a number: index 2 becomes "2".
        t.Text("index", std::to_string(index));
    }
    return t.Take();
}

ZolvinValue GameCenterTables::CurrentParticipant(const GameServiceMatch* match)
{
    // If current is -1, or equal to the participant count, the result is an empty dictionary
    // rather than null.
    if (!match || match->current < 0 || match->current >= (int)match->participants.size())
    {
        return ZolvinValueNewDictionary();
    }
    // -1 leaves the "index" key off the current participant's table.
    return Participant(match->participants[(size_t)match->current], -1);
}

ZolvinValue GameCenterTables::Match(const GameServiceMatch* match)
{
    Table t;
    if (!match)
    {
        // No match gives an empty dictionary, which Take returns as it stands.
        return t.Take();
    }
    // The names are listed in the order of GameServiceMatch::Status, so status 2 reads "ended".
    static const char* const kStatus[] = { "unknown", "open", "ended", "matching" };
    ZolvinValue participants = ZolvinValueNewArray();
    for (size_t i = 0; i < match->participants.size(); ++i)
    {
        // Each element carries its position as its index; the array holds its own reference, and
        // this loop's reference is released right after the append.
        ZolvinValue p = Participant(match->participants[i], (int)i);
        ZolvinValueArrayAppend(participants, p);
        ZolvinValueRelease(p);
    }
    t.Text("matchID", match->matchID).Text("data", match->data).Own("participants", participants);
    // This is the same bounds test that CurrentParticipant makes, so the key is never set to the
    // empty fallback dictionary.
    if (match->current >= 0 && match->current < (int)match->participants.size())
    {
        t.Own("currentParticipant", CurrentParticipant(match));
    }
    // A status outside 0 to 3 is shown as "unknown": status 7 picks kStatus[0].
    t.Text("status", kStatus[match->status >= 0 && match->status <= 3 ? match->status : 0]);
    return t.Take();
}

ZolvinValue GameCenterTables::Image(const GameServiceImage& image)
{
    // IsEmpty is also true when the buffer length is wrong: a 2x2 image needs exactly 16 bytes.
    if (image.IsEmpty())
    {
        return nullptr;
    }
    return ZolvinValueNewImage(image.width, image.height, ZOLVIN_IMAGE_RGBA, image.rgba.data());
}

ZolvinValue GameCenterTables::Strings(const std::vector<std::string>& strings)
{
    // emptyIsNull is false, so an empty list gives an empty array and never null.
    return ArrayOf(strings, false, [](const std::string& s) { return ZolvinValueNewString(s.data(), s.size()); });
}

} // namespace Kel
