// Zolvin::MSocialClient: what plugin.facebook.v4a asks of the social
// service's client: the login and its access token, graph requests, the
// share and game-request dialogs, app events, the photos a share loads,
// the configuration alerts, and the main queue. The host installs its
// client at start-up (tests install a scripted one); until then a client
// that logs nobody in answers.
//
// Every completion runs on the main thread, after the call that asked.
// Main thread only.
#ifndef ZOLVIN_PLUGINS_FACEBOOK_MSOCIALCLIENT_H
#define ZOLVIN_PLUGINS_FACEBOOK_MSOCIALCLIENT_H

#include "ZolvinValue.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Zolvin {

class MSocialClient
{
public:
    struct AccessToken
    {
        std::string token;
        std::string appId;
        std::string userId;
        double expiration = 0.;    // seconds since 1970
        double lastRefreshed = 0.; // seconds since 1970
        std::vector<std::string> granted;
        std::vector<std::string> declined;
    };

    struct LoginResult
    {
        bool cancelled = false;
        std::string error; // empty: none
    };

    struct DialogResult
    {
        enum Outcome
        {
            kCompleted,
            kFailed,
            kCancelled,
        };
        Outcome outcome = kCancelled;
        // The results of a completed dialog, in order ("postId", or
        // "request" and the recipients).
        std::vector<std::pair<std::string, std::string>> results;
        std::string error;
    };

    struct Photo
    {
        std::string caption;
        bool loaded = false;
        std::string bytes;
    };

    struct ShareContent
    {
        bool feed = false;
        std::string quote;
        std::string link;
        std::vector<std::string> peopleIds;
        std::string placeId;
        std::string ref;
        std::vector<Photo> photos; // a photo share when not empty
    };

    struct GameRequestContent
    {
        std::string message;
        std::string data;
        std::string title;
        std::string objectId;
        int actionType = 0;
        int filters = 0;
        std::vector<std::string> suggestions;
        std::vector<std::string> recipients;
    };

    using LoginCompletion = std::function<void(const LoginResult& result)>;
    // result: a dictionary or array (borrowed), null with an error or with
    // no response at all.
    using GraphCompletion = std::function<void(ZolvinValue result, const std::string& error)>;
    using DialogCompletion = std::function<void(const DialogResult& result)>;
    using PhotoCompletion = std::function<void(bool loaded, const std::string& bytes)>;

    virtual ~MSocialClient() = default;

    // False when nobody is logged in.
    virtual bool CurrentAccessToken(AccessToken& out) = 0;
    virtual void LogIn(const std::vector<std::string>& permissions, bool limited, const std::string& nonce,
                       LoginCompletion completion) = 0;
    virtual void LogOut() = 0;
    virtual void LogAppActivation() = 0;
    // parameters: a dictionary (borrowed).
    virtual void GraphRequest(const std::string& path, ZolvinValue parameters, const std::string& method,
                              GraphCompletion completion) = 0;
    virtual void ShowShareDialog(const ShareContent& content, DialogCompletion completion) = 0;
    virtual void ShowGameRequestDialog(const GameRequestContent& content, DialogCompletion completion) = 0;
    // valueToSum: null for none; parameters: a dictionary (borrowed) or null.
    virtual void LogEvent(const std::string& name, const double* valueToSum, ZolvinValue parameters) = 0;
    // Whether the service's own application is there ("fb://" opens).
    virtual bool IsAppInstalled() = 0;
    // The system's tracking status (3: authorized).
    virtual int TrackingAuthorizationStatus() = 0;
    virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;
    // Loads a photo's bytes; what cannot be loaded completes unloaded.
    virtual void LoadPhoto(const std::string& url, PhotoCompletion completion) = 0;
    // The application's FacebookAppID; empty when it has none.
    virtual std::string AppId() = 0;
    // An alert the game cannot go on from: the program ends once it is
    // answered. addresses: what each button (by position) opens first
    // through the desktop, before the program ends; empty or missing for
    // none.
    virtual void ShowConfigurationAlert(const std::string& title, const std::string& message,
                                        const std::vector<std::string>& buttons,
                                        const std::vector<std::string>& addresses = {}) = 0;

    // The main queue: f runs in a later turn, in the order posted.
    virtual void Post(std::function<void()> f) = 0;

    // The client (not owned; null: the one that logs nobody in).
    static void Install(MSocialClient* client);
    static MSocialClient& Installed();
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_FACEBOOK_MSOCIALCLIENT_H
