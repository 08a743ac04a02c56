/*
 * Serves the game kit's requests for the local player, friends, scores, achievements and
 * turn-based matches from a store that several processes share, and builds the simple screens that
 * show them. Submit wraps each request in a job for the single worker thread. Before each job,
 * Ready signs the local player in and passes on whether that worked, with the error if it did not.
 * Store calls and completions run on the worker. Screen updates and turn-event handlers are posted
 * to the main run loop through OnMain, which drops them once the service is gone. Poll, driven by
 * a main run-loop source, queues periodic looks for turn events that other processes left for the
 * local player. Match commands go through ChangeMatch: it reloads the match inside one store
 * transaction, lets a command body check and edit it, then writes it back.
 */
#include "platform/gamecenter/LocalGameService.h"

#include "platform/gamecenter/GameCenterDialog.h"
#include "platform/gamecenter/GameCenterPictures.h"
#include "platform/gamecenter/GameCenterScreen.h"
#include "platform/ios/ZolvinRuntime.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitGLViewController.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <set>

#include <pwd.h>
#include <unistd.h>

namespace Kel {

// When set and non-empty, this environment variable names the local player ahead of the system
// account, so two processes of one user can play as different players.
const char LocalGameService::kPlayerVariable[] = "ZOLVIN_GAMECENTER_PLAYER";
const char LocalGameService::kErrorDomain[] = "ZolvinGameServiceErrorDomain";

namespace {

// The game kit's error codes for what the local service refuses.
enum
{
    // These codes are placed with kErrorDomain by ServiceError. kCommunicationsFailure covers
    // every store failure; the others mark requests the service refuses.
    kCommunicationsFailure = 3,
    kInvalidPlayer = 8,
    kMatchRequestInvalid = 13,
    kInvalidParticipant = 22,
    kInvalidTurn = 23,
    kInvalidState = 24,
};

// The store keeps the kind as text, so the writer (TellOthers) and DeliverTurnEvent must compare
// the same strings.
const char kInvitationReceived[] = "invitationReceived";
const char kPlayerTurn[] = "playerTurn";
const char kMatchEnded[] = "matchEnded";

// How often the store is looked at for other processes' turn events.
const std::chrono::milliseconds kPollInterval(100);

GameServiceError ServiceError(int code, const std::string& message)
{
    GameServiceError error;
    error.domain = LocalGameService::kErrorDomain;
    error.code = code;
    error.message = message;
    return error;
}

// Whole seconds since 1970, the unit of score dates, match creation times and the leaderboard time
// scopes.
double Now()
{
    return (double)std::time(nullptr);
}

std::string NewMatchID()
{
    // One device, made on the first call and shared by every later one.
    static std::random_device device;
    std::uniform_int_distribution<uint32_t> word;
    uint32_t w[4];
    for (uint32_t& x : w)
    {
        // Each of the four 32-bit words is drawn uniformly over its full range.
        x = word(device);
    }
    // A version 4 UUID.
    w[1] = (w[1] & 0xffff0fffu) | 0x00004000u;
    // The top two bits of the third word are set to binary 10, so the fourth group starts with 8,
    // 9, A or B. The line above sets the version nibble, which becomes the first digit of the
    // third group.
    w[2] = (w[2] & 0x3fffffffu) | 0x80000000u;
    char text[40];
    // Upper-case hex in 8-4-4-4-12 groups: 36 characters plus the terminator, which fits the
    // 40-byte buffer.
    snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", w[0], w[1] >> 16, w[1] & 0xffffu, w[2] >> 16,
             w[2] & 0xffffu, w[3]);
    return text;
}

// Returns the index of the first participant holding the ID, or -1 when the player holds no seat.
int SlotOf(const GameServiceMatch& match, const std::string& playerID)
{
    for (size_t i = 0; i < match.participants.size(); ++i)
    {
        if (match.participants[i].playerID == playerID)
        {
            return (int)i;
        }
    }
    return -1;
}

// Whether the turn may pass to the participant at slot.
bool CanTakeTurn(const GameServiceMatch& match, int slot)
{
    // The index comes from the game unchecked, so out-of-range values are refused here rather than
    // indexing past the seats.
    if (slot < 0 || slot >= (int)match.participants.size())
    {
        return false;
    }
    const int status = match.participants[(size_t)slot].status;
    // Invited and matching seats may be handed the turn as well as active ones, so play can pass
    // to a seat that is not yet accepted or filled. Declined and done seats cannot take it.
    return GameServiceParticipant::kInvited == status || GameServiceParticipant::kMatching == status
           || GameServiceParticipant::kActive == status;
}

// Gives the subtitle of the leaderboard screen. Any scope other than today or week falls through
// to "All Time".
const char* TimeScopeName(GameServiceLeaderboardQuery::TimeScope scope)
{
    switch (scope)
    {
    case GameServiceLeaderboardQuery::kToday:
        return "Today";
    case GameServiceLeaderboardQuery::kWeek:
        return "This Week";
    case GameServiceLeaderboardQuery::kAllTime:
        break;
    }
    return "All Time";
}

std::string PercentText(double percent)
{
    char text[32];
    // Rounded to a whole percent: for example, 66.7 shows as "67%".
    snprintf(text, sizeof text, "%.0f%%", percent);
    return text;
}

} // anonymous namespace

// Tries, in order, the environment variable, the account name of the process's user, then USER and
// LOGNAME, and finally the fixed alias; each empty value is skipped. Processes of one user without
// the variable therefore share one player.
std::string LocalGameService::AliasFromEnvironment()
{
    const char* chosen = getenv(kPlayerVariable);
    if (chosen && *chosen)
    {
        return chosen;
    }
    if (const passwd* user = getpwuid(getuid()))
    {
        if (user->pw_name && *user->pw_name)
        {
            return user->pw_name;
        }
    }
    for (const char* name : { "USER", "LOGNAME" })
    {
        const char* value = getenv(name);
        if (value && *value)
        {
            return value;
        }
    }
    return "player";
}

// The store path comes from the bundle, and the game's descriptions come from its resource folder.
LocalGameService::LocalGameService(const KitBundle& bundle, const std::string& alias)
:   LocalGameService(GameCenterStore::PathForBundle(bundle), bundle.ResourcePath(), alias)
{
}

LocalGameService::LocalGameService(const std::string& storePath, const std::string& gameFolder,
                                   const std::string& alias)
:   fAlias(alias),
    fInfo(),
    fAlive(std::make_shared<bool>(true)),
    fStore(storePath),
    fSignedIn(false),
    fEventsChecked(false),
    fWatching(false),
    fPlayerMutex(),
    fLocal(),
    fTurnEvents(),
    fSource(0),
    fLastPoll(),
    fWorker()
{
    // Leaderboard and achievement descriptions are read once here. Requests for them never touch
    // the store.
    fInfo.Load(gameFolder);
}

LocalGameService::~LocalGameService()
{
    // Stops any Poll that is still to run from queueing more looks before the source goes.
    fWatching = false;
    if (fSource)
    {
        KitRunLoop::Main().RemoveSource(fSource);
    }
    // Calls already posted to the main thread find the service gone.
    fAlive.reset();
}

// The worker -------------------------------------------------------------------

void LocalGameService::Submit(Job job)
{
    // Only callers off the worker make the polling source. A job can only run after some outside
    // caller has submitted, so the source already exists by then.
    if (!fWorker.IsWorkerThread() && !fSource)
    {
        fSource = KitRunLoop::Main().AddSource([this]() { Poll(); });
    }
    // Ready runs before every job, so the first job opens the store and makes the player. On
    // failure the job still runs, with ready false and the error set, so its completion is always
    // called.
    fWorker.Submit([this, job]() {
        GameServiceError error;
        const bool ready = Ready(error);
        job(ready, error);
    });
}

void LocalGameService::DispatchToMain(std::function<void()> f)
{
    // On the worker, posting at once keeps the order: the asking job runs ahead of everything
    // queued after it.
    if (fWorker.IsWorkerThread())
    {
        KitRunLoop::Main().PostFromAnyThread(std::move(f));
        return;
    }
    // Behind the work asked for so far, so that results keep their order.
    Submit([f](bool, GameServiceError&) { KitRunLoop::Main().PostFromAnyThread(f); });
}

void LocalGameService::OnMain(std::function<void()> f)
{
    // The destructor resets fAlive, so a call posted earlier that runs afterwards finds lock()
    // empty and skips f, which may use this service.
    std::weak_ptr<bool> alive = fAlive;
    DispatchToMain([alive, f]() {
        if (alive.lock())
        {
            f();
        }
    });
}

bool LocalGameService::Ready(GameServiceError& error)
{
    // Sign-in succeeds once per service; after that, jobs skip the store reads.
    if (fSignedIn)
    {
        return true;
    }
    std::string reason;
    GameServicePlayer player;
    std::vector<std::string> friends;
    // Open, then find or make the player of the alias, then load its friends. Any failure leaves
    // fSignedIn false, so the next job tries again from the start.
    if (!fStore.Open(reason) || !fStore.EnsurePlayer(fAlias, player, reason)
        || !fStore.FriendsOf(player.playerID, friends, reason))
    {
        error = ServiceError(kCommunicationsFailure, "The game service's store cannot be used: " + reason);
        return false;
    }
    // fLocal is read from other threads by IsAuthenticated, LocalPlayer and LocalID, so it is
    // written only under the mutex.
    std::lock_guard<std::mutex> lock(fPlayerMutex);
    fLocal.player = player;
    fLocal.isAuthenticated = true;
    fLocal.friends = friends;
    fSignedIn = true;
    return true;
}

// The ID is copied under the lock; it is empty until sign-in succeeds.
std::string LocalGameService::LocalID()
{
    std::lock_guard<std::mutex> lock(fPlayerMutex);
    return fLocal.player.playerID;
}

void LocalGameService::Poll()
{
    // Called on each pass of the main run loop; the interval decides whether this pass queues a
    // look.
    const auto now = std::chrono::steady_clock::now();
    // With a 100 ms interval, passes less than 100 ms after the last queued look queue nothing.
    if (fWatching && now - fLastPoll >= kPollInterval)
    {
        fLastPoll = now;
        Submit([this](bool ready, GameServiceError&) {
            if (ready)
            {
                PollTurnEvents();
            }
        });
    }
    // A stepped run waits for the answers under way, so that they arrive
    // in the same turn on every run.
    if (KitClock::IsStepped())
    {
        fWorker.WaitUntilIdle();
    }
}

void LocalGameService::PollTurnEvents()
{
    // The first look always reads. Later ones read only after another connection committed, so an
    // idle store costs only a version check.
    if (!fWatching || (fEventsChecked && !fStore.ChangedElsewhere()))
    {
        return;
    }
    fEventsChecked = true;
    std::vector<GameCenterStore::TurnEvent> events;
    std::string reason;
    if (!fStore.TakeTurnEvents(LocalID(), events, reason))
    {
        return; // they wait for the next look
    }
    for (const GameCenterStore::TurnEvent& event : events)
    {
        GameServiceMatch match;
        bool found = false;
        // Events are already taken out of the store, so an event whose match is gone or cannot be
        // read is dropped.
        if (fStore.LoadMatch(event.matchID, match, found, reason) && found)
        {
            // The match is loaded on the worker and passed by value. The handler runs on the main
            // thread, and only while the service is alive.
            OnMain([this, event, match]() { DeliverTurnEvent(event, match); });
        }
    }
}

void LocalGameService::DeliverTurnEvent(const GameCenterStore::TurnEvent& event, const GameServiceMatch& match)
{
    const TurnEvents handler = fTurnEvents; // a call may replace it
    // Kinds other than these three, or kinds whose handler is not set, are ignored.
    if (event.kind == kInvitationReceived && handler.handleInvite)
    {
        handler.handleInvite(event.players);
    }
    else if (event.kind == kPlayerTurn && handler.handleTurnEvent)
    {
        handler.handleTurnEvent(match, true);
    }
    else if (event.kind == kMatchEnded && handler.handleMatchEnded)
    {
        handler.handleMatchEnded(match);
    }
}

// The local player ---------------------------------------------------------------

void LocalGameService::SetAuthenticateHandler(AuthenticateHandler handler)
{
    // A null handler does nothing. Otherwise the handler is called on the worker with no view
    // controller, carrying Ready's error when the store cannot be used.
    if (!handler)
    {
        return;
    }
    // Signed in at once: no sign-in screen, ever.
    Submit([handler](bool, GameServiceError& error) { handler(nullptr, error); });
}

bool LocalGameService::IsAuthenticated()
{
    std::lock_guard<std::mutex> lock(fPlayerMutex);
    return fLocal.isAuthenticated;
}

GameServiceLocalPlayer LocalGameService::LocalPlayer()
{
    std::lock_guard<std::mutex> lock(fPlayerMutex);
    return fLocal;
}

void LocalGameService::LoadFriends(
    std::function<void(bool, const std::vector<std::string>&, const GameServiceError&)> completion)
{
    Submit([this, completion](bool ready, GameServiceError& error) {
        std::vector<std::string> friends;
        std::string reason;
        // When not ready, error already holds Ready's failure. Only a ready, successful read
        // refreshes the cached friend list.
        if (ready && !fStore.FriendsOf(LocalID(), friends, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
        }
        if (!error.IsError())
        {
            std::lock_guard<std::mutex> lock(fPlayerMutex);
            fLocal.friends = friends;
        }
        completion(!error.IsError(), friends, error);
    });
}

// Achievements ---------------------------------------------------------------------

void LocalGameService::ResetAchievements(ErrorCompletion completion)
{
    Submit([this, completion](bool ready, GameServiceError& error) {
        std::string reason;
        // The local ID is read after Ready, so it names the signed-in player.
        if (ready && !fStore.ResetAchievements(LocalID(), reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
        }
        completion(error);
    });
}

void LocalGameService::LoadAchievements(
    std::function<void(const std::vector<GameServiceAchievement>&, const GameServiceError&)> completion)
{
    Submit([this, completion](bool ready, GameServiceError& error) {
        std::vector<GameServiceAchievement> list;
        std::string reason;
        if (ready && !fStore.Achievements(LocalID(), list, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
        }
        completion(list, error);
    });
}

void LocalGameService::ReportAchievement(const GameServiceAchievement& achievement, ErrorCompletion completion)
{
    Submit([this, achievement, completion](bool ready, GameServiceError& error) {
        std::string reason;
        if (ready && !fStore.ReportAchievement(LocalID(), achievement, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
        }
        completion(error);
    });
}

void LocalGameService::LoadAchievementDescriptions(
    std::function<void(const std::vector<GameServiceAchievementDescription>&, const GameServiceError&)> completion)
{
    // Descriptions come from the game info rather than the store. They are listed even when
    // sign-in failed, with that error passed along.
    Submit([this, completion](bool, GameServiceError& error) {
        std::vector<GameServiceAchievementDescription> list;
        for (const GameCenterGameInfo::Achievement& a : fInfo.Achievements())
        {
            list.push_back(a.description);
        }
        completion(list, error);
    });
}

void LocalGameService::LoadAchievementImage(const std::string& identifier, ImageCompletion completion)
{
    Submit([this, identifier, completion](bool, GameServiceError& error) {
        GameServiceImage image;
        const GameCenterGameInfo::Achievement* a = fInfo.FindAchievement(identifier);
        // An achievement without an image path, or an unknown identifier, gives an empty image and
        // no error.
        if (a && !a->imagePath.empty())
        {
            std::string reason;
            image = GameCenterPictures::FromFile(a->imagePath, reason);
            // An empty reason means the image loaded.
            if (!reason.empty())
            {
                error = ServiceError(kCommunicationsFailure, reason);
            }
        }
        completion(image, error);
    });
}

GameServiceImage LocalGameService::PlaceholderCompletedAchievementImage()
{
    return GameCenterPictures::PlaceholderCompletedAchievement();
}

GameServiceImage LocalGameService::IncompleteAchievementImage()
{
    return GameCenterPictures::IncompleteAchievement();
}

// Leaderboards ------------------------------------------------------------------------

bool LocalGameService::RankedScores(const GameServiceLeaderboardQuery& query, std::vector<GameServiceScore>& ranked,
                                    std::string& category, GameServiceError& error)
{
    // Cleared first, so a failure or a game with no category at all hands back no scores.
    ranked.clear();
    std::string reason;
    category = query.category;
    // The default leaderboard: the player's own choice, else the game's
    // first, else the one scored first.
    if (category.empty() && !fStore.DefaultCategory(LocalID(), category, reason))
    {
        error = ServiceError(kCommunicationsFailure, reason);
        return false;
    }
    // The game's first described leaderboard is used when the player has chosen no default.
    if (category.empty() && !fInfo.Leaderboards().empty())
    {
        category = fInfo.Leaderboards().front().category;
    }
    if (category.empty())
    {
        std::vector<std::string> scored;
        if (!fStore.ScoredCategories(scored, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
            return false;
        }
        // Nothing has been scored in any category: success with no scores and an empty category.
        if (scored.empty())
        {
            return true;
        }
        category = scored.front();
    }
    const double now = Now();
    // Today asks for scores since now minus 86400 s, and the week since now minus 604800 s. -1
    // asks the store for any time.
    const double since = GameServiceLeaderboardQuery::kToday == query.timeScope  ? now - 24.0 * 3600.0
                         : GameServiceLeaderboardQuery::kWeek == query.timeScope ? now - 7.0 * 24.0 * 3600.0
                                                                                 : -1.0;
    std::vector<GameServiceScore> best;
    if (!fStore.BestScores(category, since, best, reason))
    {
        error = ServiceError(kCommunicationsFailure, reason);
        return false;
    }
    std::set<std::string> allowed;
    // Explicit player IDs take the place of the friends-only scope. The friends scope also keeps
    // the local player's own score.
    const bool filtered = query.hasPlayerIDs || GameServiceLeaderboardQuery::kFriendsOnly == query.playerScope;
    if (query.hasPlayerIDs)
    {
        allowed.insert(query.playerIDs.begin(), query.playerIDs.end());
    }
    else if (filtered)
    {
        std::vector<std::string> friends;
        if (!fStore.FriendsOf(LocalID(), friends, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
            return false;
        }
        allowed.insert(friends.begin(), friends.end());
        allowed.insert(LocalID());
    }
    for (GameServiceScore& score : best)
    {
        if (!filtered || allowed.count(score.playerID))
        {
            // Ranks are renumbered over the kept scores in the store's best-first order. If A, B
            // and C are first to third overall and only A and C are kept, they become 1 and 2.
            score.rank = (int64_t)ranked.size() + 1;
            ranked.push_back(score);
        }
    }
    return true;
}

void LocalGameService::LoadScores(const GameServiceLeaderboardQuery& query,
                                  std::function<void(const std::vector<GameServiceScore>&, bool,
                                                     const GameServiceScore&, const GameServiceError&)>
                                      completion)
{
    Submit([this, query, completion](bool ready, GameServiceError& error) {
        std::vector<GameServiceScore> ranked, range;
        std::string category;
        GameServiceScore local;
        bool hasLocal = false;
        if (ready && RankedScores(query, ranked, category, error))
        {
            const std::string me = LocalID();
            for (const GameServiceScore& score : ranked)
            {
                // The store gives one best score per player, so at most one entry matches the
                // local player.
                if (score.playerID == me)
                {
                    local = score;
                    hasLocal = true;
                }
            }
            // The ranks asked for: the first 25 unless the query says.
            const int64_t first = query.hasRange ? query.rangeLocation : 1;
            // Ranks are 1-based and the range is half-open. With no range, ranks 1 to 25 are kept;
            // a range at 26 of length 25 keeps ranks 26 to 50.
            const int64_t length = query.hasRange ? query.rangeLength : 25;
            for (const GameServiceScore& score : ranked)
            {
                if (score.rank >= first && score.rank < first + length)
                {
                    range.push_back(score);
                }
            }
        }
        // The local score is reported even when it falls outside the range.
        completion(range, hasLocal, local, error);
    });
}

void LocalGameService::LoadCategories(
    std::function<void(const std::vector<std::string>&, const std::vector<std::string>&, const GameServiceError&)>
        completion)
{
    Submit([this, completion](bool ready, GameServiceError& error) {
        std::vector<std::string> categories, titles, scored;
        // The game's leaderboards come first, with their titles. Scored categories the game does
        // not describe are added after them, titled by their own name.
        for (const GameCenterGameInfo::Leaderboard& board : fInfo.Leaderboards())
        {
            categories.push_back(board.category);
            titles.push_back(board.title);
        }
        std::string reason;
        // A store failure still hands back the game's described leaderboards, along with the
        // error.
        if (ready && !fStore.ScoredCategories(scored, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
        }
        for (const std::string& category : scored)
        {
            if (std::find(categories.begin(), categories.end(), category) == categories.end())
            {
                categories.push_back(category);
                titles.push_back(category);
            }
        }
        completion(categories, titles, error);
    });
}

void LocalGameService::ReportScore(const GameServiceScore& score, ErrorCompletion completion)
{
    Submit([this, score, completion](bool ready, GameServiceError& error) {
        std::string reason;
        if (ready && !fStore.AddScore(LocalID(), score, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
        }
        completion(error);
    });
}

// Players -------------------------------------------------------------------------------

void LocalGameService::LoadPlayers(const std::vector<std::string>& playerIDs,
                                   std::function<void(const std::vector<GameServicePlayer>&, const GameServiceError&)>
                                       completion)
{
    Submit([this, playerIDs, completion](bool ready, GameServiceError& error) {
        std::vector<GameServicePlayer> players;
        std::vector<std::string> friends;
        std::string reason;
        // A failure in either read empties the list, rather than returning players whose friend
        // flags are wrong.
        if (ready && (!fStore.FindPlayers(playerIDs, players, reason) || !fStore.FriendsOf(LocalID(), friends, reason)))
        {
            error = ServiceError(kCommunicationsFailure, reason);
            players.clear();
        }
        for (GameServicePlayer& player : players)
        {
            player.isFriend = std::find(friends.begin(), friends.end(), player.playerID) != friends.end();
        }
        completion(players, error);
    });
}

void LocalGameService::LoadPhoto(const GameServicePlayer& player, bool normalSize, ImageCompletion completion)
{
    // Photos are made without the store, so they are served even when sign-in failed, and never
    // with an error.
    Submit([player, normalSize, completion](bool, GameServiceError&) {
        completion(GameCenterPictures::PlayerPhoto(player.playerID, normalSize), GameServiceError());
    });
}

int LocalGameService::FriendRequestMaxNumberOfRecipients()
{
    return kMaxFriendRequestRecipients;
}

// Turn-based matches -----------------------------------------------------------------------

int LocalGameService::MaxPlayersAllowedForMatchOfType(int matchType)
{
    // Only turn-based matches have a limit here; every other match type gives -1.
    return kMatchTypeTurnBased == matchType ? kMaxTurnBasedParticipants : -1;
}

void LocalGameService::FindMatchNow(const GameServiceMatchRequest& request, bool& hasMatch, GameServiceMatch& match,
                                    GameServiceError& error)
{
    hasMatch = false;
    const std::string me = LocalID();
    const size_t invited = request.playersToInvite.size();
    // The local player takes one seat. For example, 2 to 4 players with 3 invitees passes, since 1
    // + 3 = 4, while 4 invitees is refused. So is a maximum above kMaxTurnBasedParticipants.
    if (request.minPlayers < 2 || request.maxPlayers > (uint32_t)kMaxTurnBasedParticipants
        || request.minPlayers > request.maxPlayers || 1 + invited > request.maxPlayers)
    {
        char message[160];
        snprintf(message, sizeof message,
                 "The match request is not valid: it asks for %u to %u players and invites %zu; a match has 2 to %d.",
                 request.minPlayers, request.maxPlayers, invited, kMaxTurnBasedParticipants);
        error = ServiceError(kMatchRequestInvalid, message);
        return;
    }
    std::string reason;
    std::vector<GameServicePlayer> found;
    // One lookup covers all invitees. Each must exist and must not be the local player.
    if (!fStore.FindPlayers(request.playersToInvite, found, reason))
    {
        error = ServiceError(kCommunicationsFailure, reason);
        return;
    }
    for (const std::string& id : request.playersToInvite)
    {
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&id](const GameServicePlayer& p) { return p.playerID == id; });
        if (!known || id == me)
        {
            error = ServiceError(kInvalidPlayer, "No other local player has the ID '" + id + "'.");
            return;
        }
    }
    GameCenterStore::MatchSettings settings;
    settings.minPlayers = request.minPlayers;
    settings.maxPlayers = request.maxPlayers;
    settings.playerGroup = request.playerGroup;
    // Filling a found seat, or writing a new match with its invitations, is one commit. A failure
    // rolls back all of it.
    const bool done = fStore.Transaction([&](std::string& e) {
        // Without invitees, the oldest free seat of a fitting match.
        std::string matchID;
        int slot = -1;
        // Only a request without invitees looks for a free seat; invitations always make a new
        // match.
        if (0 == invited && !fStore.FindFreeSlot(me, settings, matchID, slot, e))
        {
            return false;
        }
        if (!matchID.empty())
        {
            bool exists = false;
            if (!fStore.LoadMatch(matchID, match, exists, e) || !exists)
            {
                return exists;
            }
            // The found seat, loaded in the same transaction, goes to the local player as active
            // before the match is written back.
            match.participants[(size_t)slot].playerID = me;
            match.participants[(size_t)slot].status = GameServiceParticipant::kActive;
            hasMatch = fStore.UpdateMatch(match, e);
            return hasMatch;
        }
        // In a new match, the local player sits in slot 0 and holds the turn.
        match = GameServiceMatch();
        match.matchID = NewMatchID();
        match.status = GameServiceMatch::kOpen;
        match.current = 0;
        GameServiceParticipant self;
        self.playerID = me;
        self.status = GameServiceParticipant::kActive;
        match.participants.push_back(self);
        for (const std::string& id : request.playersToInvite)
        {
            GameServiceParticipant guest;
            guest.playerID = id;
            guest.status = GameServiceParticipant::kInvited;
            match.participants.push_back(guest);
        }
        // Seats are added only up to the minimum. For example, a minimum of 4 with one invitee
        // gives self, guest and two matching seats. The maximum is kept in the settings for
        // FindFreeSlot.
        while (match.participants.size() < request.minPlayers)
        {
            GameServiceParticipant seat;
            seat.status = GameServiceParticipant::kMatching;
            match.participants.push_back(seat);
        }
        if (!fStore.InsertMatch(match, settings, Now(), e))
        {
            return false;
        }
        // Slots 1 to invited hold the guests in request order, and each is told of the invitation.
        for (size_t i = 1; i <= invited; ++i)
        {
            if (!TellOthers(match, kInvitationReceived, (int)i, e))
            {
                return false;
            }
        }
        hasMatch = true;
        return true;
    }, reason);
    // A body that succeeded whose commit then failed may have set hasMatch; clearing it keeps the
    // result consistent with the error.
    if (!done)
    {
        hasMatch = false;
        error = ServiceError(kCommunicationsFailure, reason);
    }
}

void LocalGameService::FindMatch(const GameServiceMatchRequest& request, MatchCompletion completion)
{
    Submit([this, request, completion](bool ready, GameServiceError& error) {
        bool hasMatch = false;
        GameServiceMatch match;
        if (ready)
        {
            FindMatchNow(request, hasMatch, match, error);
        }
        completion(hasMatch, match, error);
    });
}

void LocalGameService::LoadMatches(MatchesCompletion completion)
{
    Submit([this, completion](bool ready, GameServiceError& error) {
        std::vector<GameServiceMatch> matches;
        std::vector<std::string> ids;
        std::string reason;
        // When not ready, ok stays true with no IDs, so the completion gets Ready's error and an
        // empty list. After a failed read, the && skips the remaining loads.
        bool ok = !ready || fStore.MatchIDsOf(LocalID(), ids, reason);
        for (const std::string& id : ids)
        {
            GameServiceMatch match;
            bool found = false;
            ok = ok && fStore.LoadMatch(id, match, found, reason);
            // A match deleted between the two reads is skipped.
            if (ok && found)
            {
                matches.push_back(match);
            }
        }
        if (!ok)
        {
            error = ServiceError(kCommunicationsFailure, reason);
            matches.clear();
        }
        completion(matches, error);
    });
}

bool LocalGameService::TellOthers(const GameServiceMatch& match, const char* kind, int slot, std::string& error)
{
    // Every event lists all seated players, the local one included.
    const std::string me = LocalID();
    GameCenterStore::TurnEvent event;
    event.kind = kind;
    event.matchID = match.matchID;
    for (const GameServiceParticipant& p : match.participants)
    {
        if (!p.playerID.empty())
        {
            event.players.push_back(p.playerID);
        }
    }
    for (size_t i = 0; i < match.participants.size(); ++i)
    {
        const std::string& player = match.participants[i].playerID;
        // Slot -1 tells every seated player except the local one. A given slot tells only that
        // seat, and no one when it is unfilled or the local player's.
        if ((slot < 0 || (int)i == slot) && !player.empty() && player != me
            && !fStore.AddTurnEvent(player, event, error))
        {
            return false;
        }
    }
    return true;
}

void LocalGameService::ChangeMatch(const GameServiceMatch& given, MatchCompletion completion,
                                   std::function<bool(GameServiceMatch&, int self, GameServiceError&)> body)
{
    // Only the ID is kept. The body works on the match as stored now, not on the caller's copy.
    const std::string matchID = given.matchID;
    Submit([this, matchID, completion, body](bool ready, GameServiceError& error) {
        GameServiceMatch match;
        bool changed = false;
        if (ready)
        {
            std::string reason;
            changed = fStore.Transaction([&](std::string& e) {
                bool found = false;
                if (!fStore.LoadMatch(matchID, match, found, e))
                {
                    return false;
                }
                if (!found)
                {
                    // This refusal sets error itself, so it is not replaced by the communications
                    // error below.
                    error = ServiceError(kInvalidState, "The match no longer exists.");
                    return false;
                }
                // The body gets the local player's slot, or -1 when the player holds no seat. A
                // body that refuses must set error; a store failure only fills e.
                return body(match, SlotOf(match, LocalID()), error) && fStore.UpdateMatch(match, e);
            }, reason);
            // An empty error here means the store or the commit failed, so the transaction's
            // reason is reported.
            if (!changed && !error.IsError())
            {
                error = ServiceError(kCommunicationsFailure, reason);
            }
        }
        completion(changed, match, error);
    });
}

void LocalGameService::RemoveMatch(const GameServiceMatch& match, ErrorCompletion completion)
{
    ChangeMatch(match, [completion](bool, const GameServiceMatch&, const GameServiceError& error) { completion(error); },
                [this](GameServiceMatch& m, int self, GameServiceError& error) {
                    // Removing a match needs a seat in it.
                    if (self < 0)
                    {
                        error = ServiceError(kInvalidParticipant, "You are not in this match.");
                        return false;
                    }
                    GameServiceParticipant& me = m.participants[(size_t)self];
                    if (GameServiceParticipant::kInvited == me.status)
                    {
                        me.status = GameServiceParticipant::kDeclined; // removing an invitation declines it
                    }
                    // A player may remove only a match it can no longer play in: one that has
                    // ended, or where its own seat is done or declined.
                    const bool out = GameServiceMatch::kEnded == m.status || GameServiceParticipant::kDone == me.status
                                     || GameServiceParticipant::kDeclined == me.status;
                    if (!out)
                    {
                        error = ServiceError(kInvalidState, "The match cannot be removed while you play in it.");
                        return false;
                    }
                    std::string reason;
                    // Runs inside ChangeMatch's transaction, so the removal and the match update
                    // commit together.
                    if (!fStore.RemoveForPlayer(m.matchID, LocalID(), reason))
                    {
                        error = ServiceError(kCommunicationsFailure, reason);
                        return false;
                    }
                    return true;
                });
}

namespace {

// The checks of a command made in turn.
bool InTurn(const GameServiceMatch& match, int self, GameServiceError& error)
{
    // Used by the commands that act in turn: the match must be open and its current seat must be
    // the caller's.
    if (GameServiceMatch::kOpen != match.status)
    {
        error = ServiceError(kInvalidState, "The match is not open.");
        return false;
    }
    if (self < 0 || match.current != self)
    {
        error = ServiceError(kInvalidTurn, "It is not your turn in this match.");
        return false;
    }
    return true;
}

} // anonymous namespace

bool LocalGameService::HandTurn(GameServiceMatch& match, int next, const std::string& data, GameServiceError& error)
{
    // Checked before any change, so a refused turn leaves the match untouched.
    if (!CanTakeTurn(match, next))
    {
        error = ServiceError(kInvalidParticipant, "The next participant cannot take a turn in this match.");
        return false;
    }
    match.data = data;
    match.current = next;
    std::string reason;
    // Tells only the next seat's player, and no one when the turn passes back to the local player
    // or to an unfilled seat.
    if (!TellOthers(match, kPlayerTurn, next, reason))
    {
        error = ServiceError(kCommunicationsFailure, reason);
        return false;
    }
    return true;
}

void LocalGameService::EndTurn(const GameServiceMatch& match, int nextParticipant, double, const std::string& data,
                               MatchCompletion completion)
{
    ChangeMatch(match, completion, [this, nextParticipant, data](GameServiceMatch& m, int self, GameServiceError& error) {
        if (!InTurn(m, self, error))
        {
            return false;
        }
        // Acting in a match one was invited to accepts the invitation.
        m.participants[(size_t)self].status = GameServiceParticipant::kActive;
        // The data and the turn change only if the next seat may take the turn.
        return HandTurn(m, nextParticipant, data, error);
    });
}

void LocalGameService::EndMatchInTurn(const GameServiceMatch& match, const std::string& data,
                                      MatchCompletion completion)
{
    // Only the outcomes come from the caller's copy; everything else is reloaded from the store.
    const std::vector<GameServiceParticipant> outcomes = match.participants;
    ChangeMatch(match, completion, [this, outcomes, data](GameServiceMatch& m, int self, GameServiceError& error) {
        if (!InTurn(m, self, error))
        {
            return false;
        }
        // Whatever its seats: unfilled ones end with the match.
        for (size_t i = 0; i < m.participants.size(); ++i)
        {
            GameServiceParticipant& p = m.participants[i];
            // Seats beyond the caller's copy keep their stored outcome. For example, a copy with 2
            // seats of a stored 3 leaves the third unchanged.
            if (i < outcomes.size())
            {
                p.outcome = outcomes[i].outcome;
            }
            if (!p.playerID.empty())
            {
                p.status = GameServiceParticipant::kDone;
            }
        }
        m.status = GameServiceMatch::kEnded;
        m.data = data;
        std::string reason;
        // Every seated player except the local one is told the match ended.
        if (!TellOthers(m, kMatchEnded, -1, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
            return false;
        }
        return true;
    });
}

void LocalGameService::ParticipantQuitInTurn(const GameServiceMatch& match, int outcome, int nextParticipant, double,
                                             const std::string& data, MatchCompletion completion)
{
    ChangeMatch(match, completion,
                [this, outcome, nextParticipant, data](GameServiceMatch& m, int self, GameServiceError& error) {
                    if (!InTurn(m, self, error))
                    {
                        return false;
                    }
                    // Done first: the turn cannot pass back to the one who quits.
                    m.participants[(size_t)self].outcome = outcome;
                    m.participants[(size_t)self].status = GameServiceParticipant::kDone;
                    // HandTurn refuses a done seat, so the next participant cannot be the one who
                    // quits.
                    return HandTurn(m, nextParticipant, data, error);
                });
}

void LocalGameService::ParticipantQuitOutOfTurn(const GameServiceMatch& match, int outcome, MatchCompletion completion)
{
    ChangeMatch(match, completion, [outcome](GameServiceMatch& m, int self, GameServiceError& error) {
        if (self < 0)
        {
            error = ServiceError(kInvalidParticipant, "You are not in this match.");
            return false;
        }
        // In its own turn a player must name who plays next, so quitting out of turn is refused
        // then.
        if (GameServiceMatch::kOpen == m.status && m.current == self)
        {
            error = ServiceError(kInvalidTurn, "It is your turn: quit in turn, naming the next participant.");
            return false;
        }
        // The turn stays where it is, and no turn event is sent to the others.
        m.participants[(size_t)self].outcome = outcome;
        m.participants[(size_t)self].status = GameServiceParticipant::kDone;
        return true;
    });
}

void LocalGameService::SetTurnBasedEventHandler(TurnEvents handler)
{
    fTurnEvents = handler;
    // Watching needs at least one handler. Clearing them all stops Poll from queueing looks,
    // though the source stays.
    fWatching = handler.handleInvite || handler.handleTurnEvent || handler.handleMatchEnded;
    if (fWatching)
    {
        // Looks at once; also makes the run-loop source that looks later.
        fLastPoll = std::chrono::steady_clock::now();
        Submit([this](bool ready, GameServiceError&) {
            if (ready)
            {
                PollTurnEvents();
            }
        });
    }
}

// Screens ------------------------------------------------------------------------------------

std::shared_ptr<GameCenterScreen> LocalGameService::NewScreen(GameServiceViewController::Kind kind,
                                                             const std::string& title)
{
    GameCenterScreen::Content content;
    content.title = title;
    content.emptyText = "Loading\xE2\x80\xA6";
    std::shared_ptr<GameCenterScreen> screen = std::make_shared<GameCenterScreen>(kind, content);
    // The action is held by the screen, so it takes a weak pointer to avoid keeping the screen
    // alive through itself.
    std::weak_ptr<GameCenterScreen> weak = screen;
    // "Done" finishes the screen; the others' actions are set by the maker.
    screen->SetButtonAction([weak](int button) {
        std::shared_ptr<GameCenterScreen> s = weak.lock();
        // Button 0 is Done; the other buttons are left to the actions set by each maker.
        if (!s || 0 != button)
        {
            return;
        }
        const GameServiceViewController::Delegate delegate = s->GetDelegate();
        // On the matchmaker, Done cancels; on the other screens it finishes. Each is called only
        // if the delegate has it.
        if (GameServiceViewController::kMatchmaker == s->GetKind() ? (bool)delegate.wasCancelled
                                                                   : (bool)delegate.didFinish)
        {
            GameServiceViewController::kMatchmaker == s->GetKind() ? delegate.wasCancelled() : delegate.didFinish();
        }
    });
    return screen;
}

std::shared_ptr<GameServiceViewController> LocalGameService::NewLeaderboardViewController(
    const std::string& category, bool hasTimeScope, GameServiceLeaderboardQuery::TimeScope timeScope)
{
    GameServiceLeaderboardQuery query;
    query.category = category;
    // Without a time scope, the leaderboard shows all time.
    query.timeScope = hasTimeScope ? timeScope : GameServiceLeaderboardQuery::kAllTime;
    std::shared_ptr<GameCenterScreen> screen =
        NewScreen(GameServiceViewController::kLeaderboard, category.empty() ? "Leaderboard" : fInfo.TitleOf(category));
    // The content is made on the worker from a copy: the screen's own is
    // the main thread's.
    const GameCenterScreen::Content initial = screen->GetContent();
    Submit([this, screen, initial, query](bool ready, GameServiceError& error) {
        GameCenterScreen::Content content = initial;
        std::vector<GameServiceScore> ranked;
        std::string board;
        // These texts replace the loading text once the load is done.
        content.emptyText = "No scores";
        content.subtitle = TimeScopeName(query.timeScope);
        if (ready && RankedScores(query, ranked, board, error))
        {
            content.title = board.empty() ? content.title : fInfo.TitleOf(board);
            std::vector<std::string> ids;
            for (const GameServiceScore& score : ranked)
            {
                ids.push_back(score.playerID);
            }
            std::vector<GameServicePlayer> players;
            std::string reason;
            // A failure here is not reported; it only gives fewer rows.
            fStore.FindPlayers(ids, players, reason);
            // Scores and players are paired by position, relying on FindPlayers keeping the order
            // asked for.
            for (size_t i = 0; i < ranked.size() && i < players.size(); ++i)
            {
                // Rows read like "1. alias" on the left, with the score's formatted value on the
                // right.
                content.rows.push_back({ std::to_string(ranked[i].rank) + ". " + players[i].alias,
                                         ranked[i].formattedValue });
            }
        }
        else if (error.IsError())
        {
            content.emptyText = error.message;
        }
        OnMain([screen, content]() { screen->SetContent(content); });
    });
    return screen;
}

std::shared_ptr<GameServiceViewController> LocalGameService::NewAchievementViewController()
{
    std::shared_ptr<GameCenterScreen> screen = NewScreen(GameServiceViewController::kAchievements, "Achievements");
    const GameCenterScreen::Content initial = screen->GetContent();
    Submit([this, screen, initial](bool ready, GameServiceError& error) {
        GameCenterScreen::Content content = initial;
        content.emptyText = "No achievements";
        std::vector<GameServiceAchievement> reached;
        std::string reason;
        if (ready && !fStore.Achievements(LocalID(), reached, reason))
        {
            error = ServiceError(kCommunicationsFailure, reason);
        }
        // -1 marks an achievement that was never reported.
        auto percentOf = [&reached](const std::string& id) {
            for (const GameServiceAchievement& a : reached)
            {
                if (a.identifier == id)
                {
                    return a.percentComplete;
                }
            }
            return -1.0;
        };
        // The game's achievements (the hidden ones once reported), then
        // any reported that it does not describe.
        for (const GameCenterGameInfo::Achievement& a : fInfo.Achievements())
        {
            const double percent = percentOf(a.description.identifier);
            if (!a.description.isHidden || percent >= 0.0)
            {
                // The clamp shows an unreported achievement as "0%".
                content.rows.push_back({ a.description.title, PercentText(std::max(0.0, percent)) });
            }
        }
        for (const GameServiceAchievement& a : reached)
        {
            if (!fInfo.FindAchievement(a.identifier))
            {
                content.rows.push_back({ a.identifier, PercentText(a.percentComplete) });
            }
        }
        if (error.IsError())
        {
            content.emptyText = error.message;
        }
        OnMain([screen, content]() { screen->SetContent(content); });
    });
    return screen;
}

std::shared_ptr<GameServiceViewController> LocalGameService::NewFriendRequestComposeViewController(
    const std::vector<std::string>& playerIDs, const std::vector<std::string>& emailAddresses, bool hasMessage,
    const std::string& message)
{
    std::shared_ptr<GameCenterScreen> screen = NewScreen(GameServiceViewController::kFriendRequest, "Friend Request");
    GameCenterScreen::Content content = screen->GetContent();
    content.emptyText = "No recipients";
    content.actions.push_back("Send");
    std::vector<std::string> recipients(playerIDs);
    // Player recipients are capped at kMaxFriendRequestRecipients. Email addresses are only shown,
    // never linked.
    if (recipients.size() > (size_t)kMaxFriendRequestRecipients)
    {
        recipients.resize((size_t)kMaxFriendRequestRecipients);
    }
    for (const std::string& id : recipients)
    {
        content.rows.push_back({ "To", id });
    }
    for (const std::string& address : emailAddresses)
    {
        content.rows.push_back({ "To", address });
    }
    if (hasMessage)
    {
        content.rows.push_back({ message, std::string() });
    }
    screen->SetContent(content);

    std::weak_ptr<GameCenterScreen> weak = screen;
    // The screen's first action, Send, arrives as button 1. Any other button just finishes the
    // screen.
    screen->SetButtonAction([this, weak, recipients](int button) {
        std::shared_ptr<GameCenterScreen> s = weak.lock();
        if (!s)
        {
            return;
        }
        if (1 != button)
        {
            if (s->GetDelegate().didFinish)
            {
                s->GetDelegate().didFinish();
            }
            return;
        }
        // A sent request makes the friend links, then the screen is done.
        Submit([this, s, recipients](bool ready, GameServiceError&) {
            std::string reason;
            std::vector<std::string> friends;
            // The links get their own transaction, and the friends are re-read afterwards. The
            // screen finishes whether or not this worked.
            if (ready && fStore.Transaction([&](std::string& e) { return fStore.AddFriendLinks(LocalID(), recipients, e); },
                                            reason)
                && fStore.FriendsOf(LocalID(), friends, reason))
            {
                std::lock_guard<std::mutex> lock(fPlayerMutex);
                fLocal.friends = friends;
            }
            OnMain([s]() {
                const GameServiceViewController::Delegate delegate = s->GetDelegate();
                if (delegate.didFinish)
                {
                    delegate.didFinish();
                }
            });
        });
    });
    return screen;
}

std::shared_ptr<GameServiceViewController> LocalGameService::NewTurnBasedMatchmakerViewController(
    const GameServiceMatchRequest& request, bool showExistingMatches)
{
    std::shared_ptr<GameCenterScreen> screen =
        NewScreen(GameServiceViewController::kMatchmaker, showExistingMatches ? "Matches" : "New Match");
    GameCenterScreen::Content content = screen->GetContent();
    content.actions.push_back("New Match");
    char players[64];
    snprintf(players, sizeof players, "%u to %u players", request.minPlayers, request.maxPlayers);
    content.subtitle = players;
    // A new-match screen shows no empty text, since nothing is listed on it.
    content.emptyText = showExistingMatches ? content.emptyText : std::string();
    screen->SetContent(content);

    std::weak_ptr<GameCenterScreen> weak = screen;
    screen->SetButtonAction([this, weak, request](int button) {
        std::shared_ptr<GameCenterScreen> s = weak.lock();
        if (!s)
        {
            return;
        }
        if (0 == button)
        {
            if (s->GetDelegate().wasCancelled)
            {
                s->GetDelegate().wasCancelled();
            }
            return;
        }
        // Buttons 2 and up pick the listed matches in order. Button 1 (New Match), or an index
        // past the list, makes or finds a match instead.
        const bool listed = button >= 2 && (size_t)(button - 2) < s->ListedMatches().size();
        // The ID is read on the main thread, which is where ListedMatches is written.
        const std::string matchID = listed ? s->ListedMatches()[(size_t)(button - 2)].matchID : std::string();
        Submit([this, s, request, listed, matchID](bool ready, GameServiceError& error) {
            bool hasMatch = false;
            GameServiceMatch match;
            if (ready && !listed)
            {
                FindMatchNow(request, hasMatch, match, error);
            }
            else if (ready)
            {
                // Picking a match one was invited to accepts the invitation.
                std::string reason;
                hasMatch = fStore.Transaction([&](std::string& e) {
                    bool found = false;
                    if (!fStore.LoadMatch(matchID, match, found, e) || !found)
                    {
                        // A store failure keeps the store's message; a missing match gets its own.
                        e = found ? e : "The match no longer exists.";
                        return false;
                    }
                    const int self = SlotOf(match, LocalID());
                    if (self >= 0 && GameServiceParticipant::kInvited == match.participants[(size_t)self].status)
                    {
                        match.participants[(size_t)self].status = GameServiceParticipant::kActive;
                        return fStore.UpdateMatch(match, e);
                    }
                    return true;
                }, reason);
                if (!hasMatch)
                {
                    // Any failure here, a store failure included, is reported as an invalid state.
                    error = ServiceError(kInvalidState, reason);
                }
            }
            OnMain([s, hasMatch, match, error]() {
                const GameServiceViewController::Delegate delegate = s->GetDelegate();
                if (hasMatch && delegate.didFindMatch)
                {
                    delegate.didFindMatch(match);
                }
                else if (!hasMatch && delegate.didFailWithError)
                {
                    delegate.didFailWithError(error);
                }
            });
        });
    });

    if (showExistingMatches)
    {
        // The lambda is mutable so that its copy of the content can be filled on the worker.
        Submit([this, screen, content](bool ready, GameServiceError& error) mutable {
            std::vector<GameServiceMatch> matches;
            std::vector<std::string> ids;
            std::string reason;
            const std::string me = LocalID();
            if (ready && fStore.MatchIDsOf(me, ids, reason))
            {
                for (const std::string& id : ids)
                {
                    GameServiceMatch match;
                    bool found = false;
                    if (fStore.LoadMatch(id, match, found, reason) && found)
                    {
                        matches.push_back(match);
                    }
                }
            }
            // The empty text is cleared when there are matches. Otherwise it shows Ready's error
            // or "No matches".
            content.emptyText = matches.empty() ? (error.IsError() ? error.message : "No matches") : std::string();
            for (const GameServiceMatch& match : matches)
            {
                std::vector<std::string> others;
                for (const GameServiceParticipant& p : match.participants)
                {
                    if (!p.playerID.empty() && p.playerID != me)
                    {
                        others.push_back(p.playerID);
                    }
                }
                std::vector<GameServicePlayer> players;
                // A failed lookup only leaves the label as a plain "Match".
                fStore.FindPlayers(others, players, reason);
                std::string label = "Match";
                for (size_t i = 0; i < players.size(); ++i)
                {
                    label += (0 == i ? " with " : ", ") + players[i].alias;
                }
                // "Your turn" only when the current seat exists and belongs to the local player.
                const bool mine = match.current >= 0 && match.current < (int)match.participants.size()
                                  && match.participants[(size_t)match.current].playerID == me;
                label += GameServiceMatch::kEnded == match.status ? " (ended)" : mine ? " (your turn)" : "";
                content.actions.push_back(label);
            }
            OnMain([screen, content, matches]() {
                // The listed matches and the buttons are set together on the main thread, so the
                // button indexes line up with ListedMatches.
                screen->ListedMatches() = matches;
                screen->SetContent(content);
            });
        });
    }
    return screen;
}

bool LocalGameService::IsPresentingViewController(void*)
{
    // Asks the shared presenter whether any dialog is showing; the context is not used.
    return KitPresenter::Shared().IsPresenting();
}

bool LocalGameService::PresentViewController(void* hostContext,
                                             const std::shared_ptr<GameServiceViewController>& controller)
{
    // The host context is the host's ZolvinRuntime; without one there is
    // no view to show a screen on.
    ZolvinRuntime* runtime = static_cast<ZolvinRuntime*>(hostContext);
    // Each step may be missing, so the chain stops at the first null.
    KitGLViewController* viewController = runtime ? runtime->AppViewController() : nullptr;
    KitGLView* view = viewController ? viewController->GetView() : nullptr;
    if (!view || !controller)
    {
        return false;
    }
    // Only this service's screens come back to it.
    std::shared_ptr<GameCenterScreen> screen = std::static_pointer_cast<GameCenterScreen>(controller);
    // The dialog's buttons are passed to the screen, which runs the action set by the screen's
    // maker.
    std::unique_ptr<GameCenterDialog> dialog(new GameCenterDialog(screen));
    dialog->SetButtonHandler([screen](int button) { screen->Pressed(button); });
    return KitPresenter::Shared().Present(*view, std::move(dialog));
}

void LocalGameService::DismissViewController(void*, const std::shared_ptr<GameServiceViewController>& controller)
{
    std::shared_ptr<GameCenterScreen> screen = std::static_pointer_cast<GameCenterScreen>(controller);
    // Only a screen that has a dialog showing is dismissed; otherwise nothing happens.
    if (screen && screen->Dialog())
    {
        KitPresenter::Shared().Dismiss(screen->Dialog());
    }
}

} // namespace Kel
