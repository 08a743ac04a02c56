// Kel::Test::ScriptedGameService: a game service the test scripts, standing
// where the host's service stands behind the Game Center provider. Every
// completion waits until the test calls Deliver, which runs them in the
// order they were asked for (an operation started from a completion runs
// at once, as the real service does) and then what they moved to the main
// thread. Its players, scores, achievements and matches are the test's;
// Fail makes an operation report an error; Calls() records what the
// provider asked for, one line each.
#ifndef KEL_TESTS_PLUGINS_GAMECENTER_SCRIPTEDGAMESERVICE_H
#define KEL_TESTS_PLUGINS_GAMECENTER_SCRIPTEDGAMESERVICE_H

#include "plugins/gamecenter/GameServiceRegistry.h"
#include "plugins/gamecenter/MGameService.h"

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Kel {
namespace Test {

class ScriptedGameService : public MGameService
{
public:
    // The constructor hands this object to GameServiceRegistry::Install and the destructor
    // installs null in its place, so the object has to outlive every provider call that reaches it
    // through the registry; the queued main-thread wrappers also hold this.
    ScriptedGameService() { GameServiceRegistry::Install(this); }
    ~ScriptedGameService() override { GameServiceRegistry::Install(nullptr); }

    // The script.
    GameServiceLocalPlayer local;
    // LoadPlayers answers from this list by matching playerID, so a player the test wants found
    // must be added here before the request is made.
    std::vector<GameServicePlayer> players;
    std::vector<std::string> friends;
    std::vector<GameServiceAchievement> achievements;
    std::vector<GameServiceAchievementDescription> descriptions;
    std::vector<GameServiceScore> scores;
    // LoadScores copies both fields at request time: when hasLocalScore is false, localScore is
    // still passed to the completion but flagged as absent.
    bool hasLocalScore = false;
    GameServiceScore localScore;
    std::vector<std::string> categories, titles;
    // Each list here is copied into its completion when the operation is asked for, so editing a
    // field afterwards does not change an answer that is already queued.
    std::vector<GameServiceMatch> matches; // what LoadMatches gives
    GameServiceMatch found;                // what FindMatch gives
    // When false, FindMatch reports no match even without an error, and it still passes a copy of
    // found.
    bool findsMatch = true;
    // Only MaxPlayersAllowedForMatchOfType(2) answers this value; every other type gets -1.
    int maxTurnBased = 16;
    // The next call of the named operation ("LoadScores" ...) reports it.
    std::map<std::string, GameServiceError> failures;

    // Sets only code and message, so a second Fail for the same operation overwrites the first
    // rather than queueing another failure.
    void Fail(const std::string& operation, int code, const std::string& message)
    {
        failures[operation].code = code;
        failures[operation].message = message;
    }

    // Runs what waits: completions, then main-thread calls, until none is
    // left. Answers how many ran.
    int Deliver()
    {
        // The count includes the wrappers that DispatchToMain queues outside a completion: asking
        // LoadFriends and then dispatching g leaves two pending entries, so Deliver runs the
        // friends completion, the wrapper and g, and returns 3.
        int ran = 0;
        // The outer loop repeats because a main-thread call runs outside a completion, so any
        // operation it starts queues a new completion for another round.
        while (!fPending.empty() || !fMain.empty())
        {
            while (!fPending.empty())
            {
                // The entry is moved out and popped before it runs, so a completion that calls
                // Deliver or Forget itself sees a queue that no longer holds it.
                std::function<void()> f = std::move(fPending.front());
                fPending.pop_front();
                // While this flag is set, Later runs a nested operation's completion at once and
                // DispatchToMain appends straight to fMain.
                fInCompletion = true;
                f();
                fInCompletion = false;
                ++ran;
            }
            std::deque<std::function<void()>> main;
            // Swapping takes only the main-thread calls gathered so far; anything they add waits
            // for the next round of the outer loop.
            main.swap(fMain);
            for (auto& f : main)
            {
                f();
                ++ran;
            }
        }
        return ran;
    }
    // Drops everything that waits, as a service whose answers never come.
    void Forget()
    {
        // The dropped callbacks are destroyed without being called, so a provider waiting on them
        // never gets an answer; the recorded calls are kept.
        fPending.clear();
        fMain.clear();
    }
    // A main-thread call dispatched outside a completion is counted once here, as its wrapper,
    // until Deliver moves it to fMain.
    size_t Waiting() const { return fPending.size() + fMain.size(); }

    // What the provider asked for, one line per call.
    std::string Calls() const
    {
        // Every line ends in a newline, so two calls give "LoadFriends\nResetAchievements\n" and
        // no calls give an empty string.
        std::string all;
        for (const std::string& c : fCalls)
        {
            all += c + "\n";
        }
        return all;
    }
    void ClearCalls() { fCalls.clear(); }

    // Sign-in: reports to the handler (a sign-in screen when wanted).
    void ReportAuthentication(bool wantsScreen, bool authenticated, const GameServiceError& error = GameServiceError())
    {
        // The flag changes at once, so IsAuthenticated and LocalPlayer report the new state while
        // the handler's report is still waiting; this call records nothing.
        local.isAuthenticated = authenticated;
        // The handler is copied now, so a SetAuthenticateHandler made before Deliver does not
        // redirect this report, and with no handler set at this moment the report is dropped.
        AuthenticateHandler handler = fAuthenticate;
        std::shared_ptr<GameServiceViewController> screen;
        if (wantsScreen)
        {
            // Only when a screen is wanted does the handler receive a kSignIn controller;
            // otherwise it gets null.
            screen = std::make_shared<GameServiceViewController>(GameServiceViewController::kSignIn);
        }
        Later([handler, screen, error]() {
            if (handler)
            {
                handler(screen, error);
            }
        });
    }

    // The screen that shows (null for none), and the test's hand on it.
    std::shared_ptr<GameServiceViewController> Shown() const { return fShown; }
    // Holds every controller PresentViewController accepted, in order, including ones already
    // dismissed; nothing here clears it.
    std::vector<std::shared_ptr<GameServiceViewController>> everShown;
    void FinishShown()
    {
        // The copy keeps the controller alive while its didFinish runs, even if that delegate
        // dismisses it and fShown is reset.
        std::shared_ptr<GameServiceViewController> s = fShown;
        // Does nothing when nothing is shown or the delegate has no didFinish; this method never
        // dismisses the controller itself.
        if (s && s->GetDelegate().didFinish)
        {
            s->GetDelegate().didFinish();
        }
    }

    // The turn-event handler the provider installed.
    const TurnEvents& Turns() const { return fTurns; }

    // MGameService -----------------------------------------------------

    // From the main thread: behind the completions asked for before it.
    void DispatchToMain(std::function<void()> f) override
    {
        // Inside a completion the call goes straight to fMain and runs once the current run of
        // completions is over.
        if (fInCompletion)
        {
            fMain.push_back(std::move(f));
        }
        else
        {
            // Outside a completion, a wrapper is queued behind the completions already asked for,
            // and f only reaches fMain when Deliver runs that wrapper.
            fPending.push_back([this, f]() { fMain.push_back(f); });
        }
    }

    void SetAuthenticateHandler(AuthenticateHandler handler) override
    {
        // The recorded detail shows only whether the handler is empty.
        Record("SetAuthenticateHandler", handler ? "set" : "cleared");
        fAuthenticate = handler;
    }
    // Both answers read the script directly, are not recorded and take no scripted failure.
    bool IsAuthenticated() override { return local.isAuthenticated; }
    GameServiceLocalPlayer LocalPlayer() override { return local; }
    void LoadFriends(std::function<void(bool, const std::vector<std::string>&, const GameServiceError&)> c) override
    {
        Record("LoadFriends");
        // The failure is taken when the request is made, not when it is delivered, so Fail must
        // come before the provider asks; this holds for every operation below.
        const GameServiceError e = Failure("LoadFriends");
        std::vector<std::string> list = friends;
        // The success flag is the negation of the error, and the friend list is sent even when the
        // call fails.
        Later([c, list, e]() { c(!e.IsError(), list, e); });
    }

    void ResetAchievements(ErrorCompletion c) override
    {
        Record("ResetAchievements");
        const GameServiceError e = Failure("ResetAchievements");
        Later([c, e]() { c(e); });
    }
    void LoadAchievements(std::function<void(const std::vector<GameServiceAchievement>&, const GameServiceError&)> c)
        override
    {
        Record("LoadAchievements");
        const GameServiceError e = Failure("LoadAchievements");
        auto list = achievements;
        Later([c, list, e]() { c(list, e); });
    }
    void ReportAchievement(const GameServiceAchievement& a, ErrorCompletion c) override
    {
        std::ostringstream line;
        // The bool prints as 1 or 0 because the stream has no boolalpha.
        line << a.identifier << " " << a.percentComplete << " banner=" << a.showsCompletionBanner;
        Record("ReportAchievement", line.str());
        const GameServiceError e = Failure("ReportAchievement");
        Later([c, e]() { c(e); });
    }
    void LoadAchievementDescriptions(
        std::function<void(const std::vector<GameServiceAchievementDescription>&, const GameServiceError&)> c) override
    {
        Record("LoadAchievementDescriptions");
        const GameServiceError e = Failure("LoadAchievementDescriptions");
        auto list = descriptions;
        Later([c, list, e]() { c(list, e); });
    }
    void LoadAchievementImage(const std::string& identifier, ImageCompletion c) override
    {
        Record("LoadAchievementImage", identifier);
        const GameServiceError e = Failure("LoadAchievementImage");
        // Every answer is the same 4×4 image, which is also sent when the call fails.
        Later([c, e]() { c(Image(4, 4, 0, 200, 0), e); });
    }
    // Neither placeholder call is recorded; each returns a fresh 8×8 image.
    GameServiceImage PlaceholderCompletedAchievementImage() override { return Image(8, 8, 255, 204, 0); }
    GameServiceImage IncompleteAchievementImage() override { return Image(8, 8, 160, 160, 160); }

    void LoadScores(const GameServiceLeaderboardQuery& q,
                    std::function<void(const std::vector<GameServiceScore>&, bool, const GameServiceScore&,
                                       const GameServiceError&)> c) override
    {
        std::ostringstream line;
        // "players=-" means the query has no player IDs, while a query that has IDs but an empty
        // list records "players=" with nothing after it.
        line << "category=" << q.category << " players=" << (q.hasPlayerIDs ? Join(q.playerIDs) : "-")
             << " scope=" << q.playerScope << " time=" << q.timeScope;
        if (q.hasRange)
        {
            line << " range=" << q.rangeLocation << "," << q.rangeLength;
        }
        Record("LoadScores", line.str());
        const GameServiceError e = Failure("LoadScores");
        auto list = scores;
        const bool hasLocal = hasLocalScore;
        const GameServiceScore mine = localScore;
        Later([c, list, hasLocal, mine, e]() { c(list, hasLocal, mine, e); });
    }
    void LoadCategories(std::function<void(const std::vector<std::string>&, const std::vector<std::string>&,
                                           const GameServiceError&)> c) override
    {
        Record("LoadCategories");
        const GameServiceError e = Failure("LoadCategories");
        // Category identifiers and titles go to the completion as two separate lists; nothing here
        // checks that their lengths match.
        auto names = categories, named = titles;
        Later([c, names, named, e]() { c(names, named, e); });
    }
    void ReportScore(const GameServiceScore& s, ErrorCompletion c) override
    {
        std::ostringstream line;
        // Both context and the default-leaderboard bool are streamed as they stand, so the bool
        // appears as 1 or 0.
        line << s.category << " " << s.value << " context=" << s.context
             << " default=" << s.shouldSetDefaultLeaderboard;
        Record("ReportScore", line.str());
        const GameServiceError e = Failure("ReportScore");
        Later([c, e]() { c(e); });
    }

    void LoadPlayers(const std::vector<std::string>& ids,
                     std::function<void(const std::vector<GameServicePlayer>&, const GameServiceError&)> c) override
    {
        Record("LoadPlayers", Join(ids));
        const GameServiceError e = Failure("LoadPlayers");
        std::vector<GameServicePlayer> list;
        // Results follow the order of the ids, not the order of players: with ids b, a, x and
        // players a, b the answer is b, a; an unknown id is dropped, and a duplicated id or player
        // repeats in the result.
        for (const std::string& id : ids)
        {
            for (const GameServicePlayer& p : players)
            {
                if (p.playerID == id)
                {
                    list.push_back(p);
                }
            }
        }
        Later([c, list, e]() { c(list, e); });
    }
    void LoadPhoto(const GameServicePlayer& player, bool normalSize, ImageCompletion c) override
    {
        Record("LoadPhoto", player.playerID + (normalSize ? " normal" : " small"));
        const GameServiceError e = Failure("LoadPhoto");
        // A normal-size photo is 16×16 and a small one is 8×8, in a fixed color.
        const uint32_t size = normalSize ? 16 : 8;
        Later([c, e, size]() { c(Image(size, size, 10, 20, 30), e); });
    }
    int FriendRequestMaxNumberOfRecipients() override { return 10; }

    int MaxPlayersAllowedForMatchOfType(int type) override { return 2 == type ? maxTurnBased : -1; }
    void FindMatch(const GameServiceMatchRequest& r, MatchCompletion c) override
    {
        std::ostringstream line;
        line << r.minPlayers << "-" << r.maxPlayers << " group=" << r.playerGroup
             << " invite=" << Join(r.playersToInvite);
        if (r.hasInviteMessage)
        {
            line << " message=" << r.inviteMessage;
        }
        if (r.hasPlayerAttributes)
        {
            // The attribute bits print in hex, for example "attributes=0xff"; nothing is streamed
            // after them, so the switch to hex affects nothing else.
            line << " attributes=0x" << std::hex << r.playerAttributes;
        }
        Record("FindMatch", line.str());
        const GameServiceError e = Failure("FindMatch");
        // A scripted failure forces "no match" even when findsMatch is true.
        const bool has = findsMatch && !e.IsError();
        const GameServiceMatch m = found;
        Later([c, has, m, e]() { c(has, m, e); });
    }
    void LoadMatches(MatchesCompletion c) override
    {
        Record("LoadMatches");
        const GameServiceError e = Failure("LoadMatches");
        auto list = matches;
        Later([c, list, e]() { c(list, e); });
    }
    void RemoveMatch(const GameServiceMatch& m, ErrorCompletion c) override
    {
        Record("RemoveMatch", m.matchID);
        const GameServiceError e = Failure("RemoveMatch");
        Later([c, e]() { c(e); });
    }
    void EndMatchInTurn(const GameServiceMatch& m, const std::string& data, MatchCompletion c) override
    {
        std::string outcomes;
        for (const GameServiceParticipant& p : m.participants)
        {
            // Outcomes are joined with commas in participant order, for example "outcomes=1,2".
            outcomes += (outcomes.empty() ? "" : ",") + std::to_string(p.outcome);
        }
        Record("EndMatchInTurn", m.matchID + " outcomes=" + outcomes + " data=" + Hex(data));
        // Ending the match keeps m.current as the current participant and replaces only the data.
        Changed(m, data, m.current, c, "EndMatchInTurn");
    }
    void ParticipantQuitInTurn(const GameServiceMatch& m, int outcome, int next, double, const std::string& data,
                               MatchCompletion c) override
    {
        // The timeout argument is neither recorded nor used; the answered match takes next as its
        // current participant.
        Record("ParticipantQuitInTurn", m.matchID + " outcome=" + std::to_string(outcome) + " next="
                                            + std::to_string(next) + " data=" + Hex(data));
        Changed(m, data, next, c, "ParticipantQuitInTurn");
    }
    void ParticipantQuitOutOfTurn(const GameServiceMatch& m, int outcome, MatchCompletion c) override
    {
        Record("ParticipantQuitOutOfTurn", m.matchID + " outcome=" + std::to_string(outcome));
        // Quitting out of turn leaves the match's data and current participant as they were.
        Changed(m, m.data, m.current, c, "ParticipantQuitOutOfTurn");
    }
    void EndTurn(const GameServiceMatch& m, int next, double, const std::string& data, MatchCompletion c) override
    {
        // As with ParticipantQuitInTurn, the timeout is ignored and next becomes the match's
        // current participant.
        Record("EndTurn", m.matchID + " next=" + std::to_string(next) + " data=" + Hex(data));
        Changed(m, data, next, c, "EndTurn");
    }
    void SetTurnBasedEventHandler(TurnEvents handler) override
    {
        // Only handleTurnEvent decides whether "set" or "cleared" is recorded, but the whole
        // TurnEvents value is stored.
        Record("SetTurnBasedEventHandler", handler.handleTurnEvent ? "set" : "cleared");
        fTurns = handler;
    }

    std::shared_ptr<GameServiceViewController> NewLeaderboardViewController(
        const std::string& category, bool hasTimeScope, GameServiceLeaderboardQuery::TimeScope scope) override
    {
        // The time scope is recorded as its number, or as "unset" when hasTimeScope is false.
        Record("NewLeaderboardViewController",
               "category=" + category + " time=" + (hasTimeScope ? std::to_string(scope) : std::string("unset")));
        // Each New...ViewController call creates a controller but does not show it; only
        // PresentViewController sets fShown.
        return std::make_shared<GameServiceViewController>(GameServiceViewController::kLeaderboard);
    }
    std::shared_ptr<GameServiceViewController> NewAchievementViewController() override
    {
        Record("NewAchievementViewController");
        return std::make_shared<GameServiceViewController>(GameServiceViewController::kAchievements);
    }
    std::shared_ptr<GameServiceViewController> NewFriendRequestComposeViewController(
        const std::vector<std::string>& ids, const std::vector<std::string>& emails, bool hasMessage,
        const std::string& message) override
    {
        Record("NewFriendRequestComposeViewController",
               "ids=" + Join(ids) + " emails=" + Join(emails) + (hasMessage ? " message=" + message : ""));
        return std::make_shared<GameServiceViewController>(GameServiceViewController::kFriendRequest);
    }
    std::shared_ptr<GameServiceViewController> NewTurnBasedMatchmakerViewController(const GameServiceMatchRequest& r,
                                                                                    bool existing) override
    {
        std::ostringstream line;
        line << r.minPlayers << "-" << r.maxPlayers << " group=" << r.playerGroup
             << " invite=" << Join(r.playersToInvite) << " existing=" << existing;
        Record("NewTurnBasedMatchmakerViewController", line.str());
        return std::make_shared<GameServiceViewController>(GameServiceViewController::kMatchmaker);
    }
    // The argument is ignored: the answer is true whenever any controller is shown.
    bool IsPresentingViewController(void*) override { return nullptr != fShown; }
    bool PresentViewController(void*, const std::shared_ptr<GameServiceViewController>& c) override
    {
        // Only one controller can be shown at a time: a second one is refused with false and does
        // not enter everShown.
        if (fShown)
        {
            return false;
        }
        fShown = c;
        everShown.push_back(c);
        return true;
    }
    void DismissViewController(void*, const std::shared_ptr<GameServiceViewController>& c) override
    {
        // Dismissing a controller other than the shown one changes nothing.
        if (fShown == c)
        {
            fShown = nullptr;
        }
    }

    // Fills w×h pixels of one RGBA color with alpha 255, so rgba gets 4·w·h bytes; a 4×4 image
    // holds 64.
    static GameServiceImage Image(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
    {
        GameServiceImage image;
        image.width = w;
        image.height = h;
        for (uint32_t i = 0; i < w * h; ++i)
        {
            image.rgba.insert(image.rgba.end(), { r, g, b, 255 });
        }
        return image;
    }

    // Writes two lowercase digits per byte, high nibble first, so the bytes 0x01 and 0xab give
    // "01ab" and empty data gives an empty string.
    static std::string Hex(const std::string& bytes)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        // Reading each byte as unsigned char keeps bytes of 0x80 and above from shifting as
        // negative values.
        for (unsigned char c : bytes)
        {
            text += kDigits[c >> 4];
            text += kDigits[c & 15];
        }
        return text;
    }

private:
    // Joins with bare commas: a, b gives "a,b", and an empty list gives an empty string.
    static std::string Join(const std::vector<std::string>& list)
    {
        std::string text;
        for (const std::string& s : list)
        {
            text += (text.empty() ? "" : ",") + s;
        }
        return text;
    }
    void Record(const std::string& operation, const std::string& detail = std::string())
    {
        // An empty detail records the operation name alone, without a trailing space.
        fCalls.push_back(detail.empty() ? operation : operation + " " + detail);
    }
    // Scripted failures are one-shot: the entry is erased once taken, and a missing entry yields a
    // default GameServiceError that reports no error.
    GameServiceError Failure(const std::string& operation)
    {
        auto it = failures.find(operation);
        if (it == failures.end())
        {
            return GameServiceError();
        }
        GameServiceError e = it->second;
        failures.erase(it);
        return e;
    }
    // A completion call: at once inside another completion, else queued.
    void Later(std::function<void()> f)
    {
        if (fInCompletion)
        {
            f();
        }
        else
        {
            fPending.push_back(std::move(f));
        }
    }
    // The answer is a copy of m with data and current replaced; on a scripted failure ok is false,
    // but the changed match is still passed.
    void Changed(const GameServiceMatch& m, const std::string& data, int current, MatchCompletion c,
                 const std::string& operation)
    {
        const GameServiceError e = Failure(operation);
        GameServiceMatch after = m;
        after.data = data;
        after.current = current;
        const bool ok = !e.IsError();
        Later([c, ok, after, e]() { c(ok, after, e); });
    }

    // Completions waiting for Deliver, kept in the order they were asked for.
    std::deque<std::function<void()>> fPending;
    // Main-thread calls waiting for the end of the current run of completions.
    std::deque<std::function<void()>> fMain;
    // True only while Deliver is running an entry from fPending.
    bool fInCompletion = false;
    std::vector<std::string> fCalls;
    AuthenticateHandler fAuthenticate;
    TurnEvents fTurns;
    std::shared_ptr<GameServiceViewController> fShown;
};

} // namespace Test
} // namespace Kel

#endif // KEL_TESTS_PLUGINS_GAMECENTER_SCRIPTEDGAMESERVICE_H
