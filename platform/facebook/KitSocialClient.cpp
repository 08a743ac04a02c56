/*
 * Answers the social client interface on this machine alone. Login, share and request dialogs are
 * alerts the player confirms. The session is a tab-separated file in the game's Application
 * Support folder, events are appended to a log file, and only the "me" graph path gets an answer,
 * built from the session. Every alert goes through Present, which tries again on the main run loop
 * until it can show; delayed work is registered with this client as target so the destructor can
 * cancel it.
 */
#include "platform/facebook/KitSocialClient.h"

#include "platform/facebook/ZolvinFacebookDelegate.h"
#include "platform/ios/IPhonePlatformBase.h"
#include "platform/ios/ZolvinDelegate.h"
#include "platform/ios/kit/KitAlertView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitPresenter.h"
#include "Network/KitHttpClient.h"
#include "RunLoop/KitRunLoop.h"
#include "plugins/tracking/MTrackingClient.h"

#include "Core/DeferredExit.h"
#include "Core/Log.h"
#include "PluginInterface/ZolvinValueJSON.h"

#include <glib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Kel {

const char KitSocialClient::kUnreachable[] =
    "The social service cannot be reached from here: only \"me\" is answered, by the local profile";

namespace {

const char kSessionFile[] = "/facebook-session";
const char kEventsFile[] = "/facebook-events.log";

// Seconds of real time, with their fraction; session times are stored in this clock and compared
// against it.
double WallClock()
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

// Each word is eight hex digits from g_random_int: 8 words give a 64-character token, and 2 give
// 16 characters.
std::string Random(int words)
{
    std::string text;
    for (int i = 0; i < words; ++i)
    {
        char word[9];
        snprintf(word, sizeof word, "%08x", (unsigned)g_random_int());
        text += word;
    }
    return text;
}

// The separator goes only between items: {"a","b"} with "," gives "a,b", and no items give "".
std::string Join(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
    {
        text += (i ? separator : "") + items[i];
    }
    return text;
}

// Empty items are dropped: "a,,b," gives {"a","b"}, and "" gives no items.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
    {
        if (!item.empty())
        {
            items.push_back(item);
        }
    }
    return items;
}

// The run ends with a configuration alert unanswered: the status says so.
bool sAlertUnanswered = false;

// _exit skips the remaining exit hooks and destructors, so buffered output is flushed first. The
// status becomes 1 only while a configuration alert waits.
void FailIfUnanswered()
{
    if (sAlertUnanswered)
    {
        fflush(nullptr);
        _exit(1);
    }
}

} // anonymous namespace

// Runs once per process, and the client is never deleted. It also registers the factory of the
// plugin's application delegate under its class name.
void KitSocialClient::InstallShared()
{
    static KitSocialClient* sShared = nullptr;
    if (sShared)
    {
        return;
    }
    const KitBundle& bundle = KitBundle::MainBundle();
    const std::string name = KitFileManager::DisplayName(bundle);
    sShared = new KitSocialClient(
        KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, bundle),
        bundle.InfoString("FacebookAppID"), name);
    Zolvin::MSocialClient::Install(sShared);
    ZolvinDelegate::Register(ZolvinFacebookDelegate::kClassName,
                             []() -> ZolvinDelegate* { return new ZolvinFacebookDelegate(); });
}

KitSocialClient::KitSocialClient(const std::string& folder, const std::string& appId, const std::string& name)
:   fFolder(folder),
    fAppId(appId),
    fName(name),
    fAdvertiserTracking(false)
{
}

KitSocialClient::~KitSocialClient()
{
    // Drops the retries of Present and the pending graph answers, all of which are registered with
    // this client as target.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
}

// Reads key<TAB>value lines. Lines without a tab and unknown keys are skipped, and a missing file
// reads as nothing. out is filled even when the answer is false, which LogIn relies on to keep the
// user id and permissions.
bool KitSocialClient::ReadSession(AccessToken& out) const
{
    std::ifstream in(fFolder + kSessionFile);
    std::string line;
    bool hasToken = false;
    while (std::getline(in, line))
    {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
        {
            continue;
        }
        const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        if ("token" == key)
        {
            out.token = value;
            hasToken = !value.empty();
        }
        else if ("appId" == key)
        {
            out.appId = value;
        }
        else if ("userId" == key)
        {
            out.userId = value;
        }
        else if ("expiration" == key)
        {
            out.expiration = strtod(value.c_str(), nullptr);
        }
        else if ("lastRefreshed" == key)
        {
            out.lastRefreshed = strtod(value.c_str(), nullptr);
        }
        else if ("granted" == key)
        {
            out.granted = Split(value);
        }
        else if ("declined" == key)
        {
            out.declined = Split(value);
        }
    }
    // True only for a non-empty token whose expiration is later than now: an expiration of 100
    // read at 150 gives false.
    return hasToken && out.expiration > WallClock();
}

bool KitSocialClient::WriteSession(const AccessToken& token) const
{
    std::string error;
    if (!KitFileManager::CreateDirectoryAtPath(fFolder.c_str(), true, error))
    {
        Kel_Log("WARNING: facebook: the session cannot be kept: %s\n", error.c_str());
        return false;
    }
    char numbers[128];
    // Times keep three decimals, that is milliseconds.
    snprintf(numbers, sizeof numbers, "expiration\t%.3f\nlastRefreshed\t%.3f\n", token.expiration,
             token.lastRefreshed);
    const std::string text = "token\t" + token.token + "\nappId\t" + token.appId + "\nuserId\t" + token.userId
                             + "\n" + numbers + "granted\t" + Join(token.granted, ",") + "\ndeclined\t"
                             + Join(token.declined, ",") + "\n";
    // Written whole beside it, owner-only, then moved over the old one.
    const std::string path = fFolder + kSessionFile, temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The session is kept only when one write took the whole text and fsync succeeded; a failing
    // close also counts as a failure.
    bool kept = fd >= 0 && (ssize_t)text.size() == write(fd, text.data(), text.size()) && 0 == fsync(fd);
    if (fd >= 0)
    {
        kept = 0 == close(fd) && kept;
    }
    // rename swaps the new file in whole, so a reader sees either the old session or the new one.
    kept = kept && 0 == rename(temporary.c_str(), path.c_str());
    if (!kept)
    {
        unlink(temporary.c_str());
        Kel_Log("WARNING: facebook: the session cannot be kept in %s\n", path.c_str());
    }
    return kept;
}

// Failures are not reported: a folder that cannot be made, or a file that cannot be opened, just
// loses the line.
void KitSocialClient::AppendLog(const std::string& line) const
{
    std::string error;
    KitFileManager::CreateDirectoryAtPath(fFolder.c_str(), true, error);
    std::ofstream out(fFolder + kEventsFile, std::ios::app);
    out << line << "\n";
}

// False for a missing or expired session; out may still hold its fields.
bool KitSocialClient::CurrentAccessToken(AccessToken& out)
{
    return ReadSession(out);
}

// False when there is no event view yet or another presentation is showing; otherwise, whether the
// presenter took the alert. The handler receives the index of the pressed button.
bool KitSocialClient::Ask(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons, std::function<void(int)> handler)
{
    KitGLView* view = KitApplication::Shared().GetEventView();
    KitPresenter& presenter = KitPresenter::Shared();
    if (!view || presenter.IsPresenting())
    {
        return false;
    }
    std::unique_ptr<KitAlertView> alert(new KitAlertView(title.c_str(), message.c_str(), buttons));
    alert->SetButtonHandler(std::move(handler));
    return presenter.Present(*view, std::move(alert));
}

// The third argument is not used. Button 1 is "Continue"; any other answer completes as cancelled.
void KitSocialClient::LogIn(const std::vector<std::string>& permissions, bool limited, const std::string&,
                            LoginCompletion completion)
{
    const std::string title = "Log in to " + fName + " with the local profile?";
    const std::string message = "It would be given: " + Join(permissions, ", ")
                                + (limited ? " (limited login)" : "");
    Present(title, message, { "Cancel", "Continue" }, [this, permissions, completion](int button) {
        LoginResult result;
        if (1 != button)
        {
            result.cancelled = true;
            completion(result);
            return;
        }
        AccessToken token;
        // The old session, even an expired one, supplies the user id and the granted and declined
        // permissions; the token is always new.
        ReadSession(token);
        token.token = Random(8);
        token.appId = fAppId;
        if (token.userId.empty())
        {
            // g_random_int_range excludes its upper bound, so the id has ten digits, from
            // 1000000000 to 1999999999.
            token.userId = std::to_string(1000000000ull + g_random_int_range(0, 1000000000));
        }
        token.lastRefreshed = WallClock();
        token.expiration = token.lastRefreshed + kTokenLifetime;
        // Requested permissions are added to the granted ones without duplicates.
        for (const std::string& permission : permissions)
        {
            if (token.granted.end() == std::find(token.granted.begin(), token.granted.end(), permission))
            {
                token.granted.push_back(permission);
            }
        }
        // A session that cannot be written still completes, not as cancelled, but with the error
        // text set.
        if (!WriteSession(token))
        {
            result.error = "The session cannot be kept on this machine";
        }
        completion(result);
    });
}

void KitSocialClient::LogOut()
{
    // Removing the file is the whole logout; a missing file is not an error.
    unlink((fFolder + kSessionFile).c_str());
}

void KitSocialClient::LogAppActivation()
{
    char line[64];
    // Example line: 12345.678<TAB>activation.
    snprintf(line, sizeof line, "%.3f\tactivation", WallClock());
    AppendLog(line);
}

void KitSocialClient::GraphRequest(const std::string& path, ZolvinValue, const std::string&,
                                   GraphCompletion completion)
{
    AccessToken token;
    // Only "me" or "/me" with a valid session is answered; the parameters and the third argument
    // are not used.
    const bool me = ("me" == path || "/me" == path) && ReadSession(token);
    const std::string name = fName;
    // A delay of zero still answers on a later turn, never inside this call. The token and name
    // are copied, so the answer does not read this client.
    KitRunLoop::Main().PerformAfterDelay(this, 0., [me, token, name, completion]() {
        if (!me)
        {
            completion(nullptr, kUnreachable);
            return;
        }
        ZolvinValue profile = ZolvinValueNewDictionary();
        // The name is fixed, and "app" is the game's display name.
        const std::pair<const char*, std::string> kFields[] = {
            { "id", token.userId }, { "name", "Local Player" }, { "app", name },
        };
        for (const auto& field : kFields)
        {
            ZolvinValue value = ZolvinValueNewCString(field.second.c_str());
            ZolvinValueDictionarySetString(profile, field.first, value);
            ZolvinValueRelease(value);
        }
        completion(profile, "");
        // The profile is released once the completion returns.
        ZolvinValueRelease(profile);
    });
}

void KitSocialClient::ShowDialog(const std::string& title, const std::string& message,
                                 std::function<DialogResult()> posted, DialogCompletion completion)
{
    // posted runs only for button 1, "Post"; any other answer completes with a default
    // DialogResult.
    Present(title, message, { "Cancel", "Post" }, [posted, completion](int button) {
        DialogResult result;
        if (1 == button)
        {
            result = posted();
        }
        completion(result);
    });
}

void KitSocialClient::ShowShareDialog(const ShareContent& content, DialogCompletion completion)
{
    std::string message;
    if (!content.photos.empty())
    {
        int loaded = 0;
        for (const Photo& photo : content.photos)
        {
            loaded += photo.loaded ? 1 : 0;
        }
        // Example: three photos of which two loaded give "3 photos (2 loaded)". Without photos,
        // the message is the quote and the link on separate lines, or the link alone.
        message = std::to_string(content.photos.size()) + " photos (" + std::to_string(loaded) + " loaded)";
    }
    else
    {
        message = (content.quote.empty() ? std::string() : content.quote + "\n") + content.link;
    }
    // A post completes with a random 16-character postId.
    ShowDialog(content.feed ? "Post to your feed" : "Share", message, []() {
        DialogResult result;
        result.outcome = DialogResult::kCompleted;
        result.results.push_back({ "postId", Random(2) });
        return result;
    }, std::move(completion));
}

void KitSocialClient::ShowGameRequestDialog(const GameRequestContent& content, DialogCompletion completion)
{
    // Copied so the posted function holds its own recipients. The results are the request id, then
    // to[0], to[1] and so on.
    const std::vector<std::string> recipients = content.recipients;
    ShowDialog(content.title.empty() ? "Send a request" : content.title, content.message, [recipients]() {
        DialogResult result;
        result.outcome = DialogResult::kCompleted;
        result.results.push_back({ "request", Random(2) });
        for (size_t i = 0; i < recipients.size(); ++i)
        {
            result.results.push_back({ "to[" + std::to_string(i) + "]", recipients[i] });
        }
        return result;
    }, std::move(completion));
}

// Appends the time, "event", the name, the value and the parameters as JSON, tab-separated. No
// value leaves that field empty, and no parameters give "{}".
void KitSocialClient::LogEvent(const std::string& name, const double* valueToSum, ZolvinValue parameters)
{
    std::string json = "{}";
    if (parameters && !ZolvinValueJSON::Write(parameters, ZolvinValueJSON::kCompact, json))
    {
        Kel_Log("WARNING: facebook: the parameters of the event '%s' have values JSON cannot hold; logged without "
                "them\n", name.c_str());
        json = "{}";
    }
    std::string value;
    // Non-finite values, for which JSON has no number, are written as nan, inf or -inf.
    if (valueToSum)
    {
        // As the parameters write their numbers: 10 is "10", 0.1 is "0.1".
        value = std::isfinite(*valueToSum) ? ZolvinValueJSON::NumberText(*valueToSum)
                                           : std::string(std::isnan(*valueToSum) ? "nan"
                                                         : *valueToSum > 0        ? "inf"
                                                                                  : "-inf");
    }
    char time[32];
    snprintf(time, sizeof time, "%.3f", WallClock());
    AppendLog(std::string(time) + "\tevent\t" + name + "\t" + value + "\t" + json);
}

bool KitSocialClient::IsAppInstalled()
{
    // Judged by whether the "fb" scheme can be opened.
    return IPhonePlatformBase::CanOpenScheme("fb");
}

int KitSocialClient::TrackingAuthorizationStatus()
{
    // Whatever the installed tracking client answers.
    return Zolvin::MTrackingClient::Installed().TrackingAuthorizationStatus();
}

// id and done are shared by both handlers. Past kPhotoLimit received bytes, the request is
// cancelled and the completion is called with false. done then makes the finished handler do
// nothing, so the completion runs once.
void KitSocialClient::LoadPhoto(const std::string& url, PhotoCompletion completion)
{
    KitHttpRequest request;
    request.url = url;
    request.timeout = kPhotoTimeout;
    KitHttpClient::Handlers handlers;
    auto id = std::make_shared<KitHttpClient::Id>();
    auto done = std::make_shared<bool>(false);
    handlers.received = [id, done, completion](int64_t received) {
        if (received > kPhotoLimit && !*done)
        {
            *done = true;
            KitHttpClient::Main().Cancel(*id);
            Kel_Log("WARNING: facebook: a photo larger than %lld bytes is not loaded\n", (long long)kPhotoLimit);
            completion(false, std::string());
        }
    };
    handlers.finished = [done, completion](const KitHttpResult& result) {
        if (*done)
        {
            return;
        }
        *done = true;
        // Loaded only without failure, with a response, and with status 200; the body is handed on
        // only then.
        const bool loaded = !result.failed && result.hasResponse && 200 == result.response.status;
        completion(loaded, loaded ? result.body : std::string());
    };
    // A URL that is not http or https fails through the client, so the completion still arrives by
    // the finished handler.
    if (!KitHttpClient::IsHttpUrl(url))
    {
        *id = KitHttpClient::Main().Fail("Only http and https photos are loaded", handlers);
        return;
    }
    *id = KitHttpClient::Main().Start(request, handlers);
}

// Logs the alert, registers the exit hook once, and marks the alert unanswered until its handler
// runs.
void KitSocialClient::ShowConfigurationAlert(const std::string& title, const std::string& message,
                                             const std::vector<std::string>& buttons,
                                             const std::vector<std::string>& addresses)
{
    // The alert's text as an error line (a title may say it is one already).
    const bool prefixed = 0 == title.compare(0, 7, "ERROR: ");
    // Example: "ERROR: No app id" is logged as it is, and "No app id" as "ERROR: No app id". A
    // title shorter than seven characters simply compares unequal.
    Kel_Log("%s%s: %s\n", prefixed ? "" : "ERROR: ", title.c_str(), message.c_str());
    static bool sGuarded = false;
    if (!sGuarded)
    {
        sGuarded = true;
        atexit(&FailIfUnanswered);
    }
    sAlertUnanswered = true;
    PresentAlert(title, message, buttons, addresses);
}

void KitSocialClient::PresentAlert(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons, const std::vector<std::string>& addresses)
{
    // The pressed button's index picks its address; an index past the list, or an empty address,
    // opens nothing. Any answer clears the unanswered mark and asks for exit with status 1.
    Present(title, message, buttons, [addresses](int button) {
        // The page is handed to the desktop before the program ends: the
        // opener runs on its own and outlives it.
        if (button >= 0 && (size_t)button < addresses.size() && !addresses[(size_t)button].empty()
            && !IPhonePlatformBase::OpenWithDesktop(addresses[(size_t)button].c_str()))
        {
            Kel_Log("WARNING: facebook: the desktop cannot open %s\n", addresses[(size_t)button].c_str());
        }
        sAlertUnanswered = false;
        DeferredExit::Request(1);
    });
}

void KitSocialClient::Present(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, std::function<void(int)> handler)
{
    // Retries every kRetryInterval for as long as it takes, each retry copying the handler. The
    // destructor cancels them, since they are registered with this client.
    if (!Ask(title, message, buttons, handler))
    {
        // No view yet (the game is loading), or another alert shows: it
        // shows as soon as it can.
        KitRunLoop::Main().PerformAfterDelay(this, kRetryInterval, [this, title, message, buttons, handler]() {
            Present(title, message, buttons, handler);
        });
    }
}

void KitSocialClient::Post(std::function<void()> f)
{
    // Runs f on a later turn of the main run loop.
    KitRunLoop::Main().Post(std::move(f));
}

} // namespace Kel
