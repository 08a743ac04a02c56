/*
 * Carries out gameNetwork's init, show and request for Game Center on top of the service that is
 * installed in the registry when the object is built. Init records the listener, creates the
 * delegates and the match store they share, and hooks up the service's turn and sign-in callbacks.
 * Show presents a screen from the service, and that screen's delegate calls back into those
 * delegates. Request looks up the command name in kCommands and calls the matching member. Most
 * commands park their listener in the session under a ticket, call the service, and finish on the
 * main thread through OnMainWith or Later, whose weak session drops any result that arrives after
 * destruction.
 */
#include "IPhoneGameCenter.h"

#include "GameCenterDelegate.h"
#include "GameCenterOptions.h"
#include "GameCenterSession.h"
#include "GameCenterTables.h"
#include "GameServiceRegistry.h"
#include "IPhoneGameCenterEvent.h"
#include "IPhoneGameCenterLoadAchievementEvent.h"
#include "IPhoneGameCenterLoadImageEvent.h"
#include "IPhoneGameCenterLoadPlayerPhotoEvent.h"
#include "IPhoneGameCenterLoadScoresEvent.h"
#include "MGameService.h"
#include "TurnBasedEventHandlerDelegate.h"
#include "TurnBasedMatchMakerDelegate.h"

#include "Lua/LuaArgs.h"

#include <cstring>
#include <ctime>

#include <strings.h>

namespace Kel {

const char IPhoneGameCenter::kDashboardLeaderboards[] = "leaderboards";
const char IPhoneGameCenter::kDashboardAchievements[] = "achievements";
const char IPhoneGameCenter::kDashboardFriendRequest[] = "friendRequest";
const char IPhoneGameCenter::kDashboardMatches[] = "matches";
const char IPhoneGameCenter::kValueDashboardCreateMatch[] = "createMatch";
const char IPhoneGameCenter::kValueInit[] = "init";
const char IPhoneGameCenter::kValueSignIn[] = "showSignIn";
const char IPhoneGameCenter::kValueResetAchievements[] = "resetAchievements";
const char IPhoneGameCenter::kValueLoadAchievements[] = "loadAchievements";
const char IPhoneGameCenter::kValueUnlockAchievement[] = "unlockAchievement";
const char IPhoneGameCenter::kValueLoadScores[] = "loadScores";
const char IPhoneGameCenter::kValueSetHighScore[] = "setHighScore";
const char IPhoneGameCenter::kValueFetchLeaderboardCategories[] = "loadLeaderboardCategories";
const char IPhoneGameCenter::kValueFetchAchievementDescriptions[] = "loadAchievementDescriptions";
const char IPhoneGameCenter::kValueFetchFriends[] = "loadFriends";
const char IPhoneGameCenter::kValueFetchPlayers[] = "loadPlayers";
const char IPhoneGameCenter::kValueFetchLocalPlayer[] = "loadLocalPlayer";
const char IPhoneGameCenter::kValueFetchFriendRequestMaxNumberOfRecipients[] = "loadFriendRequestMaxNumberOfRecipients";
const char IPhoneGameCenter::kValueLoadPlayerPhoto[] = "loadPlayerPhoto";
const char IPhoneGameCenter::kValueLoadAchievementImage[] = "loadAchievementImage";
const char IPhoneGameCenter::kValueLoadPlaceholderCompletedAchievementImage[] = "loadPlaceholderCompletedAchievementImage";
const char IPhoneGameCenter::kValueLoadIncompleteAchievementImage[] = "loadIncompleteAchievementImage";
const char IPhoneGameCenter::kValueRemoveMatch[] = "removeMatch";
const char IPhoneGameCenter::kValueLoadMatches[] = "loadMatches";
const char IPhoneGameCenter::kValueEndMatch[] = "endMatch";
const char IPhoneGameCenter::kValueQuitMatch[] = "quitMatch";
const char IPhoneGameCenter::kValueEndTurn[] = "endTurn";
const char IPhoneGameCenter::kValueSetEventHandler[] = "setEventListener";
const char IPhoneGameCenter::kValueCurrentPlayer[] = "loadCurrentPlayer";
const char IPhoneGameCenter::kValueLoadMatchData[] = "loadMatchData";
const char IPhoneGameCenter::kValueMaxPlayersAllowedForTurnBased[] = "loadTurnBasedMatchMaxNumberOfParticipants";
const char IPhoneGameCenter::kValuePlayerTurn[] = "playerTurn";
const char IPhoneGameCenter::kValueMatchEnded[] = "matchEnded";
const char IPhoneGameCenter::kValueInvitationReceived[] = "invitationReceived";
const char IPhoneGameCenter::kValueTimeScopeToday[] = "Today";
const char IPhoneGameCenter::kValueTimeScopeWeek[] = "Week";
const char IPhoneGameCenter::kValueTimeScopeAllTime[] = "AllTime";
const char IPhoneGameCenter::kValuePlayerScopeGlobal[] = "Global";
const char IPhoneGameCenter::kValuePlayerScopeFriendsOnly[] = "FriendsOnly";
// Only "Normal" is compared, and case does not matter; any other size, or none at all, asks for
// the small photo.
const char IPhoneGameCenter::kValuePhotoSizeNormal[] = "Normal";
const char IPhoneGameCenter::kValuePhotoSizeSmall[] = "Small";
const char IPhoneGameCenter::kValueVariablePlayerID[] = "playerID";

// ProviderError stamps this domain on the errors that the provider makes itself, such as codes 1
// and 2 below.
const char IPhoneGameCenter::kErrorDomain[] = "com.tulvex.zolvin.gamenetwork.gamecenter";

// In the order the dispatcher compares them.
const IPhoneGameCenter::CommandEntry IPhoneGameCenter::kCommands[] = {
    { kValueResetAchievements, &IPhoneGameCenter::ResetAchievements },
    { kValueDashboardCreateMatch, &IPhoneGameCenter::CreateMatch },
    { kValueRemoveMatch, &IPhoneGameCenter::RemoveMatch },
    { kValueLoadMatches, &IPhoneGameCenter::LoadMatches },
    { kValueEndMatch, &IPhoneGameCenter::EndMatch },
    { kValueQuitMatch, &IPhoneGameCenter::QuitMatch },
    { kValueEndTurn, &IPhoneGameCenter::EndTurn },
    { kValueSetEventHandler, &IPhoneGameCenter::SetEventListener },
    { kValueCurrentPlayer, &IPhoneGameCenter::LoadCurrentPlayer },
    { kValueLoadMatchData, &IPhoneGameCenter::LoadMatchData },
    { kValueLoadAchievements, &IPhoneGameCenter::LoadAchievements },
    { kValueMaxPlayersAllowedForTurnBased, &IPhoneGameCenter::LoadTurnBasedMatchMaxNumberOfParticipants },
    { kValueUnlockAchievement, &IPhoneGameCenter::UnlockAchievement },
    { kValueLoadScores, &IPhoneGameCenter::LoadScores },
    { kValueSetHighScore, &IPhoneGameCenter::SetHighScore },
    { kValueFetchLeaderboardCategories, &IPhoneGameCenter::LoadLeaderboardCategories },
    { kValueFetchAchievementDescriptions, &IPhoneGameCenter::LoadAchievementDescriptions },
    { kValueFetchFriends, &IPhoneGameCenter::LoadFriends },
    { kValueFetchPlayers, &IPhoneGameCenter::LoadPlayers },
    { kValueFetchLocalPlayer, &IPhoneGameCenter::LoadLocalPlayer },
    { kValueFetchFriendRequestMaxNumberOfRecipients, &IPhoneGameCenter::LoadFriendRequestMaxNumberOfRecipients },
    { kValueLoadPlayerPhoto, &IPhoneGameCenter::LoadPlayerPhoto },
    { kValueLoadAchievementImage, &IPhoneGameCenter::LoadAchievementImage },
    { kValueLoadPlaceholderCompletedAchievementImage, &IPhoneGameCenter::LoadPlaceholderCompletedAchievementImage },
    { kValueLoadIncompleteAchievementImage, &IPhoneGameCenter::LoadIncompleteAchievementImage },
};

namespace {

using Options = GameCenterOptions;

// The listener conventions of the commands.
// A: argument 2 when a listener, else the field "listener" of argument 2.
ZolvinLuaRef ListenerFormA(lua_State* L)
{
    // A listener found here is a reference that the caller must hand either to the session's Hold
    // or to Release.
    ZolvinLuaRef listener = Options::ListenerAt(L, 2);
    return listener ? listener : Options::ListenerField(L, 2);
}

// B: with three arguments argument 3, with two the field of argument 2.
ZolvinLuaRef ListenerFormB(lua_State* L)
{
    const int count = lua_gettop(L);
    // The form depends only on the argument count: ("unlockAchievement", "id", fn) uses fn, two
    // arguments use the field, and one or four arguments give no listener.
    return 3 == count ? Options::ListenerAt(L, 3) : 2 == count ? Options::ListenerField(L, 2) : nullptr;
}

// C: only the field "listener" of argument 2.
ZolvinLuaRef ListenerFormC(lua_State* L)
{
    return Options::ListenerField(L, 2);
}

bool FieldIsString(lua_State* L, int table, const char* key, std::string& out)
{
    lua_getfield(L, table, key);
    // Only a real string counts; a number in the field is not converted, and out is left as it
    // was.
    const bool found = LUA_TSTRING == lua_type(L, -1);
    if (found)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        out.assign(text, length);
    }
    // This pops the field's value, so the stack is as it was on entry whatever the field held.
    lua_pop(L, 1);
    return found;
}

// The outcome under the key on the top (popped) of the table at outcomes,
// when the value is a string or a number.
void ReadOutcome(lua_State* L, int outcomes, GameServiceParticipant& participant)
{
    // lua_gettable pops the pushed key and leaves that key's value in its place.
    lua_gettable(L, outcomes);
    // lua_isstring is also true for numbers, so a number is turned into its text and compared with
    // the names. Any text that matches no name sets outcome 0, overwriting an outcome found
    // earlier.
    if (lua_isstring(L, -1))
    {
        participant.outcome = IPhoneGameCenter::outcomeFromNSString(lua_tostring(L, -1));
    }
    lua_pop(L, 1);
}

} // anonymous namespace

// Completions ----------------------------------------------------------------

template <typename F>
auto IPhoneGameCenter::OnMainWith(F f)
{
    // The raw service pointer relies on the installer keeping the service alive, while the session
    // is held weakly, so the wrapper never keeps the provider alive.
    MGameService* service = &fSession->Service();
    std::weak_ptr<GameCenterSession> session = fSession;
    // The returned callback accepts any list of results. It copies them into the inner lambda,
    // because the service's references need not outlive its call, and the main thread runs later.
    return [service, session, f](const auto&... results) {
        GameCenterSession::OnMain(*service, session, [f, results...](GameCenterSession& s) { f(s, results...); });
    };
}

template <typename F>
void IPhoneGameCenter::Later(F f)
{
    // This is the same hop to the main thread with no results, used for values the service hands
    // over without a callback.
    GameCenterSession::OnMain(fSession->Service(), fSession, f);
}

// This is static, so lambdas that capture no this, such as the achievement image chain, can build
// errors with it.
GameServiceError IPhoneGameCenter::ProviderError(int code, const char* message)
{
    GameServiceError error;
    error.domain = kErrorDomain;
    error.code = code;
    error.message = message;
    return error;
}

// Life -----------------------------------------------------------------------

IPhoneGameCenter::IPhoneGameCenter(void* runtime, lua_State* L)
:   fInitialized(false),
    fGameCenterDelegate(nullptr),
    fMatchMakerDelegate(nullptr),
    fEventHandlerDelegate(nullptr),
    fMatchesDictionary(nullptr),
    fListener(nullptr),
    fRuntime(runtime),
    fL(L),
    fSession()
{
    // Without an installed service, fSession stays empty and Init never sets fInitialized. Every
    // other entry point checks fInitialized, so fSession is never dereferenced while it is empty.
    if (MGameService* service = GameServiceRegistry::Installed())
    {
        fSession = std::make_shared<GameCenterSession>(L, *service, *this);
    }
}

IPhoneGameCenter::~IPhoneGameCenter()
{
    // The handlers exist only if Init installed them; passing empty turn events and a null handler
    // stops the service from calling into this object.
    if (fSession && fInitialized)
    {
        MGameService& service = fSession->Service();
        service.SetTurnBasedEventHandler(MGameService::TurnEvents());
        service.SetAuthenticateHandler(nullptr);
    }
    // Results that come from now on find no session and are dropped.
    fSession.reset();
    // The delegates and the match store exist only after Init; before it, these are null deletes.
    delete fGameCenterDelegate;
    delete fMatchesDictionary;
    delete fMatchMakerDelegate;
    delete fEventHandlerDelegate;
    if (fListener)
    {
        // The reference belongs to fL, the state it was made in, and not to whichever state is
        // calling.
        ZolvinLuaDeleteRef(fL, fListener);
    }
}

// Every path returns 1. A second call keeps the first listener and the first delegates, and only
// asks for authentication again.
int IPhoneGameCenter::Init(lua_State* L, int index)
{
    if (!fSession)
    {
        ZolvinLuaWarning(L, "gameNetwork (Game Center): no game service is installed; the player stays signed out.\n");
        return 1;
    }
    if (!fInitialized)
    {
        // The listener may be argument index itself, or the "listener" field of a table at that
        // position.
        ZolvinLuaRef listener = Options::ListenerAt(L, index);
        if (!listener && lua_istable(L, index))
        {
            listener = Options::ListenerField(L, index);
        }
        if (listener)
        {
            if (fListener)
            {
                ZolvinLuaDeleteRef(fL, fListener);
            }
            fListener = listener;
        }
        fInitialized = true;
        fGameCenterDelegate = new GameCenterDelegate(fL, fRuntime);
        fMatchesDictionary = new GameServiceMatchesByID();
        // The matchmaker and event delegates share the one store by reference, so a match that
        // either of them records can be found by FindMatch and used by the match commands.
        fMatchMakerDelegate = new TurnBasedMatchMakerDelegate(fL, fRuntime, *fMatchesDictionary);
        fEventHandlerDelegate = new TurnBasedEventHandlerDelegate(fL, fRuntime, *fMatchesDictionary);

        // The service calls these on the main thread.
        std::weak_ptr<GameCenterSession> weak = fSession;
        MGameService::TurnEvents events;
        // Each handler locks the weak session, so events that arrive after destruction do nothing.
        // Owner() leads back to this object's event delegate.
        events.handleInvite = [weak](const std::vector<std::string>& players) {
            if (std::shared_ptr<GameCenterSession> s = weak.lock())
            {
                s->Owner().fEventHandlerDelegate->HandleInviteFromGameCenter(*s, players);
            }
        };
        // The bool that the service passes with a turn event is not handed on.
        events.handleTurnEvent = [weak](const GameServiceMatch& match, bool) {
            if (std::shared_ptr<GameCenterSession> s = weak.lock())
            {
                s->Owner().fEventHandlerDelegate->HandleTurnEventForMatch(*s, match);
            }
        };
        events.handleMatchEnded = [weak](const GameServiceMatch& match) {
            if (std::shared_ptr<GameCenterSession> s = weak.lock())
            {
                s->Owner().fEventHandlerDelegate->HandleMatchEnded(*s, match);
            }
        };
        fSession->Service().SetTurnBasedEventHandler(events);
    }
    // Authentication is requested again on every call to Init, including calls after the first.
    Authenticate();
    return 1;
}

void IPhoneGameCenter::Authenticate()
{
    if (!fInitialized)
    {
        return;
    }
    // The service's report is copied to the main thread before AuthenticationReported reads it.
    fSession->Service().SetAuthenticateHandler(OnMainWith(
        [](GameCenterSession& s, const std::shared_ptr<GameServiceViewController>& signIn, const GameServiceError& error) {
            s.Owner().AuthenticationReported(s, signIn, error);
        }));
}

void IPhoneGameCenter::AuthenticationReported(GameCenterSession& session,
                                              const std::shared_ptr<GameServiceViewController>& signIn,
                                              const GameServiceError& error)
{
    MGameService& service = session.Service();
    // If the service sends a sign-in screen, Lua hears "showSignIn" and the screen is presented;
    // if there is no screen, Lua hears "init". Both events carry the authentication state read at
    // the moment of dispatch.
    if (signIn)
    {
        // Only the sign-in event also needs a runtime; the screen is presented even when no event
        // is sent.
        if (fListener && fRuntime)
        {
            ZolvinValue data = ZolvinValueNewBoolean(service.IsAuthenticated());
            session.Dispatch(fListener, IPhoneGameCenterEvent(kValueSignIn, &error, data));
            ZolvinValueRelease(data);
        }
        service.PresentViewController(fRuntime, signIn);
    }
    else if (fListener)
    {
        ZolvinValue data = ZolvinValueNewBoolean(service.IsAuthenticated());
        session.Dispatch(fListener, IPhoneGameCenterEvent(kValueInit, &error, data));
        ZolvinValueRelease(data);
    }
}

// show -----------------------------------------------------------------------

int IPhoneGameCenter::Show(lua_State* L)
{
    if (!fInitialized)
    {
        return 0;
    }
    MGameService& service = fSession->Service();
    // This test comes before CheckString, so a second show with a non-string name only logs
    // "(null)" and does not raise.
    if (service.IsPresentingViewController(fRuntime))
    {
        const char* name = lua_tostring(L, 1);
        ZolvinLog("ERROR: There is already a native modal interface being displayed. The '%s' popup will not be "
                  "shown.\n", name ? name : "(null)");
        return 0;
    }
    const char* name = LuaArgs::CheckString(L, 1);

    ZolvinLuaRef listener = nullptr;
    // A table gives its "listener" field. Otherwise a function at argument 2 or 3 is used:
    // show("achievements", fn) takes fn from argument 2.
    if (lua_istable(L, 2))
    {
        listener = Options::ListenerField(L, 2);
    }
    else
    {
        listener = Options::ListenerAt(L, 2);
        if (!listener)
        {
            listener = Options::ListenerAt(L, 3);
        }
    }

    // The names are compared without regard to case, so "Leaderboards" opens the leaderboard
    // screen.
    const bool leaderboards = 0 == strcasecmp(name, kDashboardLeaderboards);
    const bool achievements = 0 == strcasecmp(name, kDashboardAchievements);
    const bool friendRequest = 0 == strcasecmp(name, kDashboardFriendRequest);
    if (!leaderboards && !achievements && !friendRequest)
    {
        if (0 == strcasecmp(name, kDashboardMatches) || 0 == strcasecmp(name, kValueDashboardCreateMatch))
        {
            // Both names lead to the matchmaker; only "createMatch" sets create, which reads a
            // full match request from the options.
            return ShowMatchmaker(L, name, 0 == strcasecmp(name, kValueDashboardCreateMatch), listener);
        }
        // No screen will take this listener, so it is released here.
        fSession->Release(listener);
        ZolvinLuaLog(L, "Unknown name for gameNetwork.show (Game Center): %s\n", name);
        return 1;
    }

    std::shared_ptr<GameServiceViewController> screen;
    GameCenterDelegate::Kind kind = GameCenterDelegate::kLeaderboard;
    if (leaderboards)
    {
        std::string category;
        bool hasTimeScope = false;
        GameServiceLeaderboardQuery::TimeScope timeScope = GameServiceLeaderboardQuery::kAllTime;
        if (lua_istable(L, 2))
        {
            lua_getfield(L, 2, "leaderboard");
            const int leaderboard = lua_gettop(L);
            if (lua_istable(L, leaderboard))
            {
                FieldIsString(L, leaderboard, "category", category);
                lua_getfield(L, leaderboard, "timeScope");
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    hasTimeScope = Options::TimeScope(L, lua_gettop(L), timeScope);
                }
                // The inner pop removes timeScope and the outer one removes the leaderboard value,
                // whether or not that value was a table.
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        else if (LUA_TSTRING == lua_type(L, 2))
        {
            // A plain string at argument 2 is taken as the category.
            category = lua_tostring(L, 2);
        }
        screen = service.NewLeaderboardViewController(category, hasTimeScope, timeScope);
        kind = GameCenterDelegate::kLeaderboard;
    }
    else if (achievements)
    {
        screen = service.NewAchievementViewController();
        kind = GameCenterDelegate::kAchievement;
    }
    else
    {
        std::vector<std::string> playerIDs, emailAddresses;
        std::string message;
        bool hasMessage = false;
        if (lua_istable(L, 2))
        {
            lua_getfield(L, 2, "playerIDs");
            // Both lists are read while their values sit on the stack, and one pop of two removes
            // both values afterwards.
            Options::StringList(L, lua_gettop(L), playerIDs);
            lua_getfield(L, 2, "emailAddresses");
            Options::StringList(L, lua_gettop(L), emailAddresses);
            lua_pop(L, 2);
            hasMessage = FieldIsString(L, 2, "message", message);
        }
        screen = service.NewFriendRequestComposeViewController(playerIDs, emailAddresses, hasMessage, message);
        kind = GameCenterDelegate::kFriendRequest;
    }

    // The listener is set before the screen is shown, so a finish that arrives at once still finds
    // it.
    fGameCenterDelegate->SetListener(kind, listener);
    std::weak_ptr<GameCenterSession> weak = fSession;
    // The screen stores its delegate, so a strong pointer to the screen inside the delegate would
    // make the screen keep itself alive.
    std::weak_ptr<GameServiceViewController> weakScreen = screen;
    GameServiceViewController::Delegate delegate;
    delegate.didFinish = [weak, weakScreen, kind]() {
        std::shared_ptr<GameCenterSession> s = weak.lock();
        std::shared_ptr<GameServiceViewController> finished = weakScreen.lock();
        // If the provider or the screen has gone, the finish is ignored.
        if (s && finished)
        {
            s->Owner().fGameCenterDelegate->DidFinish(*s, kind, finished);
        }
    };
    screen->SetDelegate(delegate);
    if (!service.PresentViewController(fRuntime, screen))
    {
        // If presenting fails, the listener is cleared, so no later finish can be reported to it.
        fGameCenterDelegate->SetListener(kind, nullptr);
        return 0;
    }
    return 1;
}

int IPhoneGameCenter::ShowMatchmaker(lua_State* L, const char* name, bool create, ZolvinLuaRef listener)
{
    GameServiceMatchRequest request;
    if (create)
    {
        Options::MatchRequest(L, 2, request);
        // The options' own listener, in place of the general rule's.
        fSession->Release(listener);
        listener = ListenerFormC(L);
    }
    else if (lua_istable(L, 2))
    {
        const struct
        {
            const char* key;
            uint32_t* value;
        } counts[] = { { "minPlayers", &request.minPlayers }, { "maxPlayers", &request.maxPlayers },
                       { "playerGroup", &request.playerGroup } };
        for (const auto& count : counts)
        {
            lua_getfield(L, 2, count.key);
            int64_t n = 0;
            // A count is taken only if Options::Integer accepts the number, and it is then clamped
            // to the uint32 range: -3 becomes 0, 5e9 becomes UINT32_MAX, and 4 stays 4.
            if (LUA_TNUMBER == lua_type(L, -1) && Options::Integer(L, -1, n))
            {
                *count.value = n < 0 ? 0u : n > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)n;
            }
            lua_pop(L, 1);
        }
    }
    MGameService& service = fSession->Service();
    // The flag is true for the matches dashboard and false for createMatch.
    std::shared_ptr<GameServiceViewController> screen = service.NewTurnBasedMatchmakerViewController(request, !create);
    fMatchMakerDelegate->SetListener(listener);

    std::weak_ptr<GameCenterSession> weak = fSession;
    std::weak_ptr<GameServiceViewController> weakScreen = screen;
    // Cancelling, failing and a player quitting all end the same way, as a dismissal; the error
    // and the match are not passed on.
    auto dismissed = [weak, weakScreen]() {
        std::shared_ptr<GameCenterSession> s = weak.lock();
        std::shared_ptr<GameServiceViewController> finished = weakScreen.lock();
        if (s && finished)
        {
            s->Owner().fMatchMakerDelegate->WasDismissed(*s, finished);
        }
    };
    GameServiceViewController::Delegate delegate;
    delegate.wasCancelled = dismissed;
    delegate.didFailWithError = [dismissed](const GameServiceError&) { dismissed(); };
    delegate.playerQuitForMatch = [dismissed](const GameServiceMatch&) { dismissed(); };
    delegate.didFindMatch = [weak, weakScreen](const GameServiceMatch& match) {
        std::shared_ptr<GameCenterSession> s = weak.lock();
        std::shared_ptr<GameServiceViewController> finished = weakScreen.lock();
        if (s && finished)
        {
            // The match is passed by address and is valid only for the length of this delegate
            // call.
            s->Owner().fMatchMakerDelegate->DidFindMatch(*s, finished, &match);
        }
    };
    screen->SetDelegate(delegate);
    if (!service.PresentViewController(fRuntime, screen))
    {
        // If presenting fails, the listener is cleared, and Lua gets false from show.
        fMatchMakerDelegate->SetListener(nullptr);
        return 0;
    }
    return 1;
}

// request --------------------------------------------------------------------

int IPhoneGameCenter::Request(lua_State* L)
{
    // Before Init, every command does nothing, so the commands below can assume a session and a
    // match store.
    if (!fInitialized)
    {
        return 0;
    }
    // A command that is neither text nor a number names nothing.
    const int type = lua_type(L, 1);
    if (LUA_TSTRING != type && LUA_TNUMBER != type)
    {
        return 0;
    }
    // A number becomes its text, so 5 is compared as "5" and matches no command.
    const char* name = lua_tostring(L, 1);
    // The first entry whose name matches, without regard to case, is run; an unknown name does
    // nothing and takes no listener.
    for (const CommandEntry& entry : kCommands)
    {
        if (0 == strcasecmp(name, entry.name))
        {
            (this->*entry.command)(L);
            break;
        }
    }
    return 0;
}

// Achievements ---------------------------------------------------------------

void IPhoneGameCenter::ResetAchievements(lua_State* L)
{
    // Hold parks the listener under a ticket, and only the ticket crosses threads; on the main
    // thread, DispatchTaken hands the listener the event.
    const uint64_t ticket = fSession->Hold(ListenerFormA(L));
    fSession->Service().ResetAchievements(OnMainWith([ticket](GameCenterSession& s, const GameServiceError& error) {
        s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueResetAchievements, &error, nullptr));
    }));
}

void IPhoneGameCenter::LoadAchievements(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormA(L));
    fSession->Service().LoadAchievements(OnMainWith(
        [ticket](GameCenterSession& s, const std::vector<GameServiceAchievement>& list, const GameServiceError& error) {
            // With emptyIsNull, an empty list leaves the event with no data rather than an empty
            // array.
            ZolvinValue data = GameCenterTables::ArrayOf(list, true, GameCenterTables::Achievement);
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueLoadAchievements, &error, data));
            ZolvinValueRelease(data);
        }));
}

void IPhoneGameCenter::UnlockAchievement(lua_State* L)
{
    const int count = lua_gettop(L);
    // The count check comes first: ("unlockAchievement") with one argument raises before anything
    // is read.
    if (count < 2)
    {
        LuaArgs::Raise(L, "unlockAchievement requires at least two parameters");
    }
    if (count > 3)
    {
        LuaArgs::Raise(L, "unlockAchievement cannot take more than three parameters");
    }
    GameServiceAchievement achievement;
    bool made = false;
    if (LUA_TSTRING == lua_type(L, 2))
    {
        // A plain identifier means the achievement is fully earned, so it is reported at 100
        // percent.
        achievement.identifier = lua_tostring(L, 2);
        achievement.percentComplete = 100.0;
        made = true;
    }
    else if (!lua_istable(L, 2))
    {
        LuaArgs::Raise(L, "unlockAchievement second parameter must be the achievement identifier to unlock");
    }
    else
    {
        lua_getfield(L, 2, "achievement");
        // The achievement's fields may sit under "achievement" or directly on argument 2, and the
        // pushed value is popped either way.
        const int table = lua_istable(L, -1) ? lua_gettop(L) : 2;
        made = Options::Achievement(L, table, achievement);
        lua_pop(L, 1);
    }
    if (!made)
    {
        LuaArgs::Raise(L, "unlockAchievement for gameNetwork/Game Center could not convert your table to a "
                          "GKAchievement object. Please verify you supplied the correct fields and value types.");
    }
    // Completion is worked out again from the percentage, whatever the table said: 99.5 reports as
    // not completed.
    achievement.isCompleted = achievement.percentComplete >= 100.0;
    // The report date is the current time in whole seconds.
    achievement.lastReportedDate = (double)std::time(nullptr);

    // The listener follows form B: with three arguments, it is argument 3.
    const uint64_t ticket = fSession->Hold(ListenerFormB(L));
    fSession->Service().ReportAchievement(
        achievement, OnMainWith([ticket, achievement](GameCenterSession& s, const GameServiceError& error) {
            ZolvinValue data = GameCenterTables::Achievement(achievement);
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueUnlockAchievement, &error, data));
            ZolvinValueRelease(data);
        }));
}

void IPhoneGameCenter::LoadAchievementDescriptions(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().LoadAchievementDescriptions(
        OnMainWith([ticket](GameCenterSession& s, const std::vector<GameServiceAchievementDescription>& list,
                            const GameServiceError& error) {
            ZolvinValue data = GameCenterTables::ArrayOf(list, true, GameCenterTables::AchievementDescription);
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueFetchAchievementDescriptions, &error, data));
            ZolvinValueRelease(data);
        }));
}

void IPhoneGameCenter::LoadAchievementImage(lua_State* L)
{
    std::string identifier;
    bool hasIdentifier = false;
    if (lua_istable(L, 2))
    {
        lua_getfield(L, 2, "achievementDescription");
        if (lua_istable(L, -1))
        {
            // The identifier comes from options.achievementDescription.identifier; if it is
            // missing, no description can match, and error 2 is delivered.
            hasIdentifier = FieldIsString(L, lua_gettop(L), "identifier", identifier);
        }
        lua_pop(L, 1);
    }
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    MGameService* service = &fSession->Service();
    std::weak_ptr<GameCenterSession> weak = fSession;
    // deliver runs on whichever thread the service calls back on. It copies the description first,
    // because the pointer refers to data owned by a callback that ends.
    auto deliver = [service, weak, ticket](const GameServiceAchievementDescription* description,
                                           const GameServiceError& error, const GameServiceImage& image) {
        const bool hasData = nullptr != description;
        const GameServiceAchievementDescription copy = hasData ? *description : GameServiceAchievementDescription();
        GameCenterSession::OnMain(*service, weak, [=](GameCenterSession& s) {
            // If there is no description, the data is null; Image gives null for an empty image,
            // so a failure carries neither.
            ZolvinValue data = hasData ? GameCenterTables::AchievementDescription(copy) : nullptr;
            ZolvinValue picture = GameCenterTables::Image(image);
            s.DispatchTaken(ticket, IPhoneGameCenterLoadAchievementEvent(kValueLoadAchievementImage, &error, data,
                                                                         picture));
            ZolvinValueRelease(data);
            ZolvinValueRelease(picture);
        });
    };
    // The first decision is taken where the descriptions arrive; the
    // image's load starts from there, ahead of later requests.
    service->LoadAchievementDescriptions(
        [service, deliver, identifier, hasIdentifier](const std::vector<GameServiceAchievementDescription>& list,
                                                      const GameServiceError& error) {
            // A load error is passed on as it stands, with no description and no image.
            if (error.IsError())
            {
                deliver(nullptr, error, GameServiceImage());
                return;
            }
            for (const GameServiceAchievementDescription& description : list)
            {
                // The first description with the exact identifier is used, and the image load for
                // it is chained from here.
                if (hasIdentifier && description.identifier == identifier)
                {
                    // The description is captured by copy, because the list it came from is gone
                    // by the time the image arrives.
                    service->LoadAchievementImage(description.identifier,
                                                  [deliver, description](const GameServiceImage& image,
                                                                         const GameServiceError& imageError) {
                                                      deliver(&description, imageError, image);
                                                  });
                    return;
                }
            }
            // An identifier with no description ends the chain with provider error 2 and no data.
            deliver(nullptr, ProviderError(2, "No GKAchievement exists for requested identifier"), GameServiceImage());
        });
}

void IPhoneGameCenter::LoadPlaceholderCompletedAchievementImage(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    // The image is read now, and the event goes out through Later like the other completions,
    // carrying no error.
    const GameServiceImage image = fSession->Service().PlaceholderCompletedAchievementImage();
    Later([ticket, image](GameCenterSession& s) {
        ZolvinValue picture = GameCenterTables::Image(image);
        s.DispatchTaken(ticket, IPhoneGameCenterLoadImageEvent(kValueLoadPlaceholderCompletedAchievementImage, nullptr,
                                                               picture));
        ZolvinValueRelease(picture);
    });
}

void IPhoneGameCenter::LoadIncompleteAchievementImage(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    // This is the same pattern as the placeholder image: a value read at once, and an event with
    // no error.
    const GameServiceImage image = fSession->Service().IncompleteAchievementImage();
    Later([ticket, image](GameCenterSession& s) {
        ZolvinValue picture = GameCenterTables::Image(image);
        s.DispatchTaken(ticket, IPhoneGameCenterLoadImageEvent(kValueLoadIncompleteAchievementImage, nullptr, picture));
        ZolvinValueRelease(picture);
    });
}

// Leaderboards ---------------------------------------------------------------

void IPhoneGameCenter::LoadScores(lua_State* L)
{
    // A non-table argument 2 does nothing, and no listener is taken.
    if (!lua_istable(L, 2))
    {
        return;
    }
    GameServiceLeaderboardQuery query;
    lua_getfield(L, 2, "leaderboard");
    Options::Leaderboard(L, lua_gettop(L), query);
    // This pops the leaderboard value that Options::Leaderboard read from.
    lua_pop(L, 1);
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().LoadScores(
        query, OnMainWith([ticket](GameCenterSession& s, const std::vector<GameServiceScore>& scores,
                                   bool hasLocalPlayerScore, const GameServiceScore& localPlayerScore,
                                   const GameServiceError& error) {
            ZolvinValue data = GameCenterTables::ArrayOf(scores, true, GameCenterTables::Score);
            // The local player's score is included only when the service says it has one.
            ZolvinValue local = hasLocalPlayerScore ? GameCenterTables::Score(localPlayerScore) : nullptr;
            s.DispatchTaken(ticket, IPhoneGameCenterLoadScoresEvent(kValueLoadScores, &error, data, local));
            ZolvinValueRelease(data);
            ZolvinValueRelease(local);
        }));
}

void IPhoneGameCenter::SetHighScore(lua_State* L)
{
    if (!lua_istable(L, 2))
    {
        return;
    }
    lua_getfield(L, 2, "localPlayerScore");
    const int table = lua_gettop(L);
    GameServiceScore score;
    const bool made = lua_istable(L, table) && Options::Score(L, table, score);
    // The Lua table is copied as a plugin value before the pop. That copy, not the parsed score,
    // is the data of the later event.
    ZolvinValue copy = lua_istable(L, table) ? Options::ScoreCopy(L, table) : nullptr;
    lua_pop(L, 1);
    if (!made)
    {
        // The copy is released before the raise, because the raise leaves this function.
        ZolvinValueRelease(copy);
        LuaArgs::Raise(L, "setHighScore for gameNetwork/Game Center could not convert your table to a GKScore "
                          "object. Please verify you supplied the correct fields and value types.");
    }
    // The formatted value is just the decimal number: 1500 becomes "1500".
    score.formattedValue = std::to_string(score.value);
    score.date = (double)std::time(nullptr);

    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    MGameService& service = fSession->Service();
    std::weak_ptr<GameCenterSession> weak = fSession;
    // The copy is released on the main thread, where it was made.
    service.ReportScore(score, [&service, weak, ticket, copy](const GameServiceError& error) {
        // This does not use OnMainWith, so the copy is released even when the session no longer
        // exists.
        service.DispatchToMain([weak, ticket, copy, error]() {
            if (std::shared_ptr<GameCenterSession> s = weak.lock())
            {
                s->DispatchTaken(ticket, IPhoneGameCenterEvent(kValueSetHighScore, &error, copy));
            }
            ZolvinValueRelease(copy);
        });
    });
}

void IPhoneGameCenter::LoadLeaderboardCategories(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().LoadCategories(
        OnMainWith([ticket](GameCenterSession& s, const std::vector<std::string>& categories,
                            const std::vector<std::string>& titles, const GameServiceError& error) {
            // Unlike the other lists, this one is always an array, even when it is empty.
            ZolvinValue data = ZolvinValueNewArray();
            for (size_t i = 0; i < categories.size(); ++i)
            {
                ZolvinValue category =
                    GameCenterTables::Category(categories[i], i < titles.size() ? titles[i] : categories[i]);
                ZolvinValueArrayAppend(data, category);
                ZolvinValueRelease(category);
            }
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueFetchLeaderboardCategories, &error, data));
            ZolvinValueRelease(data);
        }));
}

// Players --------------------------------------------------------------------

void IPhoneGameCenter::LoadFriends(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().LoadFriends(OnMainWith(
        [ticket](GameCenterSession& s, bool hasList, const std::vector<std::string>& ids, const GameServiceError& error) {
            // The data is null only when the service reports no list; an empty list still gives an
            // empty array.
            ZolvinValue data = hasList ? GameCenterTables::Strings(ids) : nullptr;
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueFetchFriends, &error, data));
            ZolvinValueRelease(data);
        }));
}

void IPhoneGameCenter::LoadPlayers(lua_State* L)
{
    std::vector<std::string> ids;
    // Without a table, an empty ID list is sent to the service as it stands.
    if (lua_istable(L, 2))
    {
        lua_getfield(L, 2, "playerIDs");
        Options::StringList(L, lua_gettop(L), ids);
        lua_pop(L, 1);
    }
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().LoadPlayers(
        ids, OnMainWith([ticket](GameCenterSession& s, const std::vector<GameServicePlayer>& players,
                                 const GameServiceError& error) {
            // The local player is read on the main thread when the results arrive, and kept in a
            // local copy so the reference stays valid for the whole ArrayOf call.
            const GameServiceLocalPlayer local = s.Service().LocalPlayer();
            ZolvinValue data = GameCenterTables::ArrayOf(
                players, true, [&local](const GameServicePlayer& p) { return GameCenterTables::PlayerSeenBy(p, local); });
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueFetchPlayers, &error, data));
            ZolvinValueRelease(data);
        }));
}

void IPhoneGameCenter::LoadLocalPlayer(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    Later([ticket](GameCenterSession& s) {
        // The local player is read when the event is sent, not when the request was made.
        ZolvinValue data = GameCenterTables::LocalPlayer(s.Service().LocalPlayer());
        s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueFetchLocalPlayer, nullptr, data));
        ZolvinValueRelease(data);
    });
}

void IPhoneGameCenter::LoadFriendRequestMaxNumberOfRecipients(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    Later([ticket](GameCenterSession& s) {
        ZolvinValue data = ZolvinValueNewNumber(s.Service().FriendRequestMaxNumberOfRecipients());
        s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueFetchFriendRequestMaxNumberOfRecipients, nullptr, data));
        ZolvinValueRelease(data);
    });
}

void IPhoneGameCenter::LoadPlayerPhoto(lua_State* L)
{
    std::vector<std::string> ids;
    bool normal = false;
    if (lua_istable(L, 2))
    {
        std::string text;
        if (FieldIsString(L, 2, "playerID", text))
        {
            ids.push_back(text);
        }
        // An empty text for "size" reuses the same string; only a matching "size" switches to the
        // normal photo.
        normal = FieldIsString(L, 2, "size", text) && 0 == strcasecmp(text.c_str(), kValuePhotoSizeNormal);
    }
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    MGameService* service = &fSession->Service();
    std::weak_ptr<GameCenterSession> weak = fSession;
    auto deliver = [service, weak, ticket](const GameServicePlayer* player, const GameServiceError& error,
                                           const GameServiceImage& image) {
        const bool hasData = nullptr != player;
        const GameServicePlayer copy = hasData ? *player : GameServicePlayer();
        GameCenterSession::OnMain(*service, weak, [=](GameCenterSession& s) {
            ZolvinValue data = hasData ? GameCenterTables::Player(copy) : nullptr;
            ZolvinValue photo = GameCenterTables::Image(image);
            s.DispatchTaken(ticket, IPhoneGameCenterLoadPlayerPhotoEvent(kValueLoadPlayerPhoto, &error, data, photo));
            ZolvinValueRelease(data);
            ZolvinValueRelease(photo);
        });
    };
    // Decided where the players arrive; the photo's load starts from there,
    // ahead of later requests.
    service->LoadPlayers(ids, [service, deliver, normal](const std::vector<GameServicePlayer>& players,
                                                         const GameServiceError& error) {
        // There are four outcomes: a load error; no players, which gives neither an error nor
        // data; a player whose photo cannot load, which gives error 1 with the player; and
        // otherwise a photo load for the first player.
        if (error.IsError())
        {
            deliver(nullptr, error, GameServiceImage());
        }
        else if (players.empty())
        {
            deliver(nullptr, GameServiceError(), GameServiceImage());
        }
        else if (!players.front().canLoadPhoto)
        {
            deliver(&players.front(), ProviderError(1, "This API is not available on this version of iOS."),
                    GameServiceImage());
        }
        else
        {
            // The first player is copied, because the image callback outlives the players list.
            const GameServicePlayer first = players.front();
            service->LoadPhoto(first, normal, [deliver, first](const GameServiceImage& image,
                                                               const GameServiceError& photoError) {
                deliver(&first, photoError, image);
            });
        }
    });
}

// Turn-based matches ---------------------------------------------------------

const GameServiceMatch* IPhoneGameCenter::FindMatch(const std::string& matchID) const
{
    // The store exists whenever a command runs, since commands need Init. Pointers into the map
    // stay valid when StoreMatch inserts or replaces entries.
    auto it = fMatchesDictionary->find(matchID);
    return it == fMatchesDictionary->end() ? nullptr : &it->second;
}

int IPhoneGameCenter::NextParticipantOf(lua_State* L, const GameServiceMatch& match, const char* command)
{
    int64_t position = -1;
    std::string playerID;
    // A position must lie in 0 to count-1, so 3 fails for three participants. A player ID gives
    // the first participant with that ID, and anything else reaches the raise.
    switch (Options::NextParticipant(L, 2, position, playerID))
    {
    case Options::kNextPosition:
        if (position >= 0 && position < (int64_t)match.participants.size())
        {
            return (int)position;
        }
        break;
    case Options::kNextPlayerID:
    {
        const int found = findParticipantInMatch(match, playerID);
        if (found >= 0)
        {
            return found;
        }
        break;
    }
    case Options::kNoNext:
        break;
    }
    LuaArgs::Raise(L, "%s for gameNetwork/Game Center: the key 'nextParticipant' names no participant of the match",
                   command);
}

void IPhoneGameCenter::CreateMatch(lua_State* L)
{
    GameServiceMatchRequest request;
    // The match request is read from arguments before the listener, and both are read before the
    // service is called.
    Options::MatchRequest(L, 2, request);
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().FindMatch(
        request, OnMainWith([ticket](GameCenterSession& s, bool hasMatch, const GameServiceMatch& match,
                                     const GameServiceError& error) {
            // Without a listener the match is neither kept nor reported.
            if (!s.Holds(ticket))
            {
                return;
            }
            if (hasMatch)
            {
                // The match is stored before it is reported, so the listener can use its matchID
                // with the other match commands.
                s.Owner().StoreMatch(match);
            }
            // If no match was found, the event carries an empty table.
            ZolvinValue data = GameCenterTables::Match(hasMatch ? &match : nullptr);
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueDashboardCreateMatch, &error, data));
            ZolvinValueRelease(data);
        }));
}

void IPhoneGameCenter::RemoveMatch(lua_State* L)
{
    if (!lua_istable(L, 2))
    {
        return;
    }
    std::string matchID;
    lua_getfield(L, 2, "matchID");
    // A number converts to its text, so 42 looks up "42"; a missing or non-text field skips the
    // lookup.
    const char* text = lua_tostring(L, -1);
    matchID = text ? text : "";
    lua_pop(L, 1);
    const GameServiceMatch* match = text ? FindMatch(matchID) : nullptr;
    // An unknown match takes no listener and sends no event.
    if (!match)
    {
        return;
    }
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().RemoveMatch(*match, OnMainWith([ticket](GameCenterSession& s, const GameServiceError& error) {
        s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueRemoveMatch, &error, nullptr));
    }));
}

void IPhoneGameCenter::LoadMatches(lua_State* L)
{
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().LoadMatches(OnMainWith(
        [ticket](GameCenterSession& s, const std::vector<GameServiceMatch>& matches, const GameServiceError& error) {
            if (!s.Holds(ticket))
            {
                return;
            }
            // Each match replaces any stored copy with the same ID, and the store is updated
            // before the event is sent.
            for (const GameServiceMatch& match : matches)
            {
                s.Owner().StoreMatch(match);
            }
            ZolvinValue data = GameCenterTables::ArrayOf(
                matches, true, [](const GameServiceMatch& match) { return GameCenterTables::Match(&match); });
            s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueLoadMatches, &error, data));
            ZolvinValueRelease(data);
        }));
}

namespace {

// A match command's completion: the stored match becomes the match as the
// command left it, and the command's listener hears of the outcome.
auto MatchCommandDone(const char* type, uint64_t ticket)
{
    // The type string is kept as a pointer, so callers pass the file's static command names.
    return [type, ticket](GameCenterSession& s, bool hasMatch, const GameServiceMatch& match,
                          const GameServiceError& error) {
        if (hasMatch)
        {
            s.Owner().StoreMatch(match);
        }
        s.DispatchTaken(ticket, IPhoneGameCenterEvent(type, &error, nullptr));
    };
}

} // anonymous namespace

void IPhoneGameCenter::StoreMatch(const GameServiceMatch& match)
{
    // Before Init there is no store, and the match is not kept.
    if (fMatchesDictionary)
    {
        (*fMatchesDictionary)[match.matchID] = match;
    }
}

void IPhoneGameCenter::EndMatch(lua_State* L)
{
    if (!lua_istable(L, 2))
    {
        return;
    }
    const std::string matchID = Options::RequiredString(L, 2, "matchID", kValueEndMatch);
    const std::string data = Options::RequiredString(L, 2, "data", kValueEndMatch);
    // An unknown match ends nothing, whatever its outcomes say.
    auto it = fMatchesDictionary->find(matchID);
    if (it == fMatchesDictionary->end())
    {
        return;
    }
    // The outcomes below are written into the stored match itself, so they stay there whatever the
    // service replies.
    GameServiceMatch& match = it->second;
    lua_getfield(L, 2, "outcome");
    const int outcomes = lua_gettop(L);
    // The outcomes are read for each participant: without a table there is
    // nothing to read them from.
    if (!lua_istable(L, outcomes) && !match.participants.empty())
    {
        LuaArgs::Raise(L, "%s for gameNetwork/Game Center requires a table for the key 'outcome'", kValueEndMatch);
    }
    // The outcomes are set on the stored match itself, as the game kit sets
    // them on its match object: by player ID, then by the position as text,
    // then by the position as an integer key; the last one found holds.
    for (size_t i = 0; i < match.participants.size(); ++i)
    {
        // For participant 1 with ID "p", the keys "p", "1" and 1 are tried in turn, and each later
        // value found overwrites the earlier one.
        GameServiceParticipant& participant = match.participants[i];
        if (!participant.playerID.empty())
        {
            lua_pushlstring(L, participant.playerID.data(), participant.playerID.size());
            ReadOutcome(L, outcomes, participant);
        }
        lua_pushstring(L, std::to_string(i).c_str());
        ReadOutcome(L, outcomes, participant);
        lua_pushinteger(L, (lua_Integer)i);
        ReadOutcome(L, outcomes, participant);
    }
    // This pops the outcome value, which ReadOutcome indexed through its absolute position.
    lua_pop(L, 1);
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().EndMatchInTurn(match, data, OnMainWith(MatchCommandDone(kValueEndMatch, ticket)));
}

void IPhoneGameCenter::QuitMatch(lua_State* L)
{
    if (!lua_istable(L, 2))
    {
        return;
    }
    const std::string matchID = Options::RequiredString(L, 2, "matchID", kValueQuitMatch);
    const std::string data = Options::RequiredString(L, 2, "data", kValueQuitMatch);
    // All the options are read, and can raise, before an unknown match makes the command return
    // silently.
    const std::string outcomeName = Options::RequiredString(L, 2, "outcome", kValueQuitMatch);
    int64_t position = -1;
    std::string playerID;
    const Options::NextKind next = Options::NextParticipant(L, 2, position, playerID);
    const GameServiceMatch* match = FindMatch(matchID);
    if (!match)
    {
        return;
    }
    MGameService& service = fSession->Service();
    // An unknown outcome name gives 0, which means "none".
    const int outcome = outcomeFromNSString(outcomeName.c_str());
    // A next participant is named either by a position of 0 or more, or by a player ID.
    const bool named = (Options::kNextPosition == next && position >= 0) || Options::kNextPlayerID == next;
    // It is the local player's turn when the current participant's ID equals the local player's
    // ID.
    const bool inTurn = match->current >= 0 && match->current < (int)match->participants.size()
                        && match->participants[(size_t)match->current].playerID == service.LocalPlayer().player.playerID;
    // Quitting in turn hands the turn to the named participant along with the data. Any other quit
    // ignores the data and the next participant.
    if (inTurn && named)
    {
        const int nextParticipant = NextParticipantOf(L, *match, kValueQuitMatch);
        const uint64_t ticket = fSession->Hold(ListenerFormC(L));
        service.ParticipantQuitInTurn(*match, outcome, nextParticipant, MGameService::kTurnTimeoutDefault, data,
                                      OnMainWith(MatchCommandDone(kValueQuitMatch, ticket)));
    }
    else
    {
        const uint64_t ticket = fSession->Hold(ListenerFormC(L));
        service.ParticipantQuitOutOfTurn(*match, outcome, OnMainWith(MatchCommandDone(kValueQuitMatch, ticket)));
    }
}

void IPhoneGameCenter::EndTurn(lua_State* L)
{
    if (!lua_istable(L, 2))
    {
        return;
    }
    const std::string data = Options::RequiredString(L, 2, "data", kValueEndTurn);
    const std::string matchID = Options::RequiredString(L, 2, "matchID", kValueEndTurn);
    const GameServiceMatch* match = FindMatch(matchID);
    if (!match)
    {
        return;
    }
    // Ending a turn always needs a next participant, so a missing or unknown one raises here,
    // before the listener is taken.
    const int nextParticipant = NextParticipantOf(L, *match, kValueEndTurn);
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    fSession->Service().EndTurn(*match, nextParticipant, MGameService::kTurnTimeoutDefault, data,
                                OnMainWith(MatchCommandDone(kValueEndTurn, ticket)));
}

void IPhoneGameCenter::SetEventListener(lua_State* L)
{
    // A non-table argument clears the event listener.
    fEventHandlerDelegate->SetListener(lua_istable(L, 2) ? Options::ListenerField(L, 2) : nullptr);
}

void IPhoneGameCenter::LoadCurrentPlayer(lua_State* L)
{
    if (!lua_istable(L, 2))
    {
        return;
    }
    const std::string matchID = Options::RequiredString(L, 2, "matchID", kValueCurrentPlayer);
    const GameServiceMatch* match = FindMatch(matchID);
    const bool found = nullptr != match;
    // The match is copied now, so changes to the store before delivery do not affect what is
    // reported.
    const GameServiceMatch copy = found ? *match : GameServiceMatch();
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    Later([ticket, found, copy](GameCenterSession& s) {
        ZolvinLuaRef listener = s.Take(ticket);
        // An unknown match sends no event at all, but the listener taken under the ticket is still
        // released.
        if (listener && found)
        {
            ZolvinValue data = GameCenterTables::CurrentParticipant(&copy);
            s.Dispatch(listener, IPhoneGameCenterEvent(kValueCurrentPlayer, nullptr, data));
            ZolvinValueRelease(data);
        }
        s.Release(listener);
    });
}

void IPhoneGameCenter::LoadMatchData(lua_State* L)
{
    if (!lua_istable(L, 2))
    {
        return;
    }
    const std::string matchID = Options::RequiredString(L, 2, "matchID", kValueLoadMatchData);
    const GameServiceMatch* match = FindMatch(matchID);
    const bool found = nullptr != match;
    const GameServiceMatch copy = found ? *match : GameServiceMatch();
    const uint64_t ticket = fSession->Hold(ListenerFormC(L));
    Later([ticket, found, copy](GameCenterSession& s) {
        // An unknown match is reported as an empty table, and the event is still sent.
        ZolvinValue data = GameCenterTables::Match(found ? &copy : nullptr);
        s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueLoadMatchData, nullptr, data));
        ZolvinValueRelease(data);
    });
}

void IPhoneGameCenter::LoadTurnBasedMatchMaxNumberOfParticipants(lua_State* L)
{
    const int maximum = fSession->Service().MaxPlayersAllowedForMatchOfType(MGameService::kMatchTypeTurnBased);
    ZolvinLuaRef listener = ListenerFormC(L);
    // A negative maximum sends no event and releases the listener at once.
    if (maximum < 0)
    {
        fSession->Release(listener);
        return;
    }
    const uint64_t ticket = fSession->Hold(listener);
    Later([ticket, maximum](GameCenterSession& s) {
        ZolvinValue data = ZolvinValueNewNumber(maximum);
        s.DispatchTaken(ticket, IPhoneGameCenterEvent(kValueMaxPlayersAllowedForTurnBased, nullptr, data));
        ZolvinValueRelease(data);
    });
}

// Names ----------------------------------------------------------------------

namespace {

const char* const kOutcomeNames[] = { "none", "quit", "won", "lost", "tied", "timeExpired",
                                      "first", "second", "third", "fourth" };

} // anonymous namespace

int IPhoneGameCenter::outcomeFromNSString(const char* name)
{
    // In the order the names were always compared.
    static const int kOrder[] = { 6, 7, 8, 9, 1, 2, 3, 4, 5 };
    for (int outcome : kOrder)
    {
        if (name && 0 == strcmp(name, kOutcomeNames[outcome]))
        {
            return outcome;
        }
    }
    return 0;
}

const char* IPhoneGameCenter::nsstringFromOutcome(int outcome)
{
    // Anything outside 1 to 9, including 0, reads "none".
    return outcome >= 1 && outcome <= 9 ? kOutcomeNames[outcome] : kOutcomeNames[0];
}

const char* IPhoneGameCenter::nsstringFromStatus(int status)
{
    static const char* const kNames[] = { "unknown", "invited", "declined", "matching", "active", "done" };
    // Statuses follow GameServiceParticipant::Status: 4 reads "active", and anything outside 0 to
    // 5 reads "unknown".
    return status >= 0 && status <= 5 ? kNames[status] : kNames[0];
}

int IPhoneGameCenter::findParticipantInMatch(const GameServiceMatch& match, const std::string& playerID)
{
    // The first participant whose ID matches exactly wins, and the result is -1 when none does.
    for (size_t i = 0; i < match.participants.size(); ++i)
    {
        if (match.participants[i].playerID == playerID)
        {
            return (int)i;
        }
    }
    return -1;
}

} // namespace Kel
