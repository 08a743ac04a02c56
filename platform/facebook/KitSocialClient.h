// Kel::KitSocialClient: the social client of this system. Nothing leaves
// the machine:
// - login asks with an alert ("Cancel", "Continue"); continuing grants the
//   asked permissions to a local profile with a random token that expires
//   60 days on, kept in an owner-only file (Library/Application Support/
//   facebook-session) until logout;
// - the graph answers "me" with the profile; other paths fail, the service
//   being out of reach;
// - share and game-request dialogs are alerts ("Cancel", "Post");
// - app events and activations are appended to a local log
//   (Library/Application Support/facebook-events.log);
// - photos load through the kit's HTTP client (http and https only, TLS
//   verified, a time-out), cancelled past kPhotoLimit bytes;
// - a configuration alert is logged as an error; a button that has an
//   address opens it through the desktop's opener, and the program ends
//   with a failure status once the alert is answered, or at its end while
//   it shows.
//
// Main thread only.
#ifndef KEL_PLATFORM_FACEBOOK_KITSOCIALCLIENT_H
#define KEL_PLATFORM_FACEBOOK_KITSOCIALCLIENT_H

#include "plugins/facebook/MSocialClient.h"

#include <string>

namespace Kel {

class KitSocialClient : public Zolvin::MSocialClient
{
public:
    static constexpr double kTokenLifetime = 60. * 24. * 3600.;
    static constexpr int64_t kPhotoLimit = 16 * 1024 * 1024;
    static constexpr double kPhotoTimeout = 30.;
    static const char kUnreachable[];
    // How often an alert that cannot show yet is tried again, in seconds.
    static constexpr double kRetryInterval = 0.1;

    // Makes the process's client for the main bundle and installs it, and
    // registers the plugin's application delegate. Once.
    static void InstallShared();

    // folder: where the session and the events' log are kept; appId: the
    // application's FacebookAppID (empty: none); name: the application's.
    KitSocialClient(const std::string& folder, const std::string& appId, const std::string& name);
    ~KitSocialClient() override;
    KitSocialClient(const KitSocialClient&) = delete;
    KitSocialClient& operator=(const KitSocialClient&) = delete;

    // MSocialClient
    bool CurrentAccessToken(AccessToken& out) override;
    void LogIn(const std::vector<std::string>& permissions, bool limited, const std::string& nonce,
               LoginCompletion completion) override;
    void LogOut() override;
    void LogAppActivation() override;
    void GraphRequest(const std::string& path, ZolvinValue parameters, const std::string& method,
                      GraphCompletion completion) override;
    void ShowShareDialog(const ShareContent& content, DialogCompletion completion) override;
    void ShowGameRequestDialog(const GameRequestContent& content, DialogCompletion completion) override;
    void LogEvent(const std::string& name, const double* valueToSum, ZolvinValue parameters) override;
    bool IsAppInstalled() override;
    int TrackingAuthorizationStatus() override;
    void SetAdvertiserTrackingEnabled(bool enabled) override { fAdvertiserTracking = enabled; }
    void LoadPhoto(const std::string& url, PhotoCompletion completion) override;
    std::string AppId() override { return fAppId; }
    void ShowConfigurationAlert(const std::string& title, const std::string& message,
                                const std::vector<std::string>& buttons,
                                const std::vector<std::string>& addresses) override;
    void Post(std::function<void()> f) override;

private:
    bool ReadSession(AccessToken& out) const;
    bool WriteSession(const AccessToken& token) const;
    void AppendLog(const std::string& line) const;
    // Shows an alert now, or once the view is there and no other shows.
    void Present(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                 std::function<void(int)> handler);
    // Shows an alert; false when it cannot show now. handler gets the button.
    bool Ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> handler);
    void PresentAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                      const std::vector<std::string>& addresses);
    void ShowDialog(const std::string& title, const std::string& message,
                    std::function<DialogResult()> posted, DialogCompletion completion);

    std::string fFolder;
    std::string fAppId;
    std::string fName;
    bool fAdvertiserTracking;
};

} // namespace Kel

#endif // KEL_PLATFORM_FACEBOOK_KITSOCIALCLIENT_H
