/*
 * Keeps the one client the host installs in a file-local pointer, and falls back to a do-nothing
 * client while none is installed. Installed returns a reference in every case, either the
 * installed client or a function-local static NoSocialClient, so callers never need a null check.
 * Install only swaps the pointer and never deletes anything.
 */
#include "MSocialClient.h"

namespace Zolvin {

namespace {

// Without a service: nobody logs in, nothing shows, nothing ever answers,
// and the application is taken to be configured.
class NoSocialClient : public MSocialClient
{
public:
    bool CurrentAccessToken(AccessToken&) override { return false; }
    void LogIn(const std::vector<std::string>&, bool, const std::string&, LoginCompletion) override {}
    void LogOut() override {}
    void LogAppActivation() override {}
    void GraphRequest(const std::string&, ZolvinValue, const std::string&, GraphCompletion) override {}
    void ShowShareDialog(const ShareContent&, DialogCompletion) override {}
    void ShowGameRequestDialog(const GameRequestContent&, DialogCompletion) override {}
    void LogEvent(const std::string&, const double*, ZolvinValue) override {}
    bool IsAppInstalled() override { return false; }
    // 0 is not the authorized status 3, so this client never reports tracking as authorized.
    int TrackingAuthorizationStatus() override { return 0; }
    void SetAdvertiserTrackingEnabled(bool) override {}
    void LoadPhoto(const std::string&, PhotoCompletion) override {}
    // A non-empty id, so a check for an empty AppId does not raise the configuration alert here.
    std::string AppId() override { return "0"; }
    void ShowConfigurationAlert(const std::string&, const std::string&, const std::vector<std::string>&,
                                const std::vector<std::string>&) override
    {
    }
    // f is dropped, so nothing posted through this client ever runs.
    void Post(std::function<void()>) override {}
};

MSocialClient* sInstalled = nullptr;

} // anonymous namespace

void MSocialClient::Install(MSocialClient* client)
{
    // The previous client is neither deleted nor told; passing null returns callers to the
    // fallback client.
    sInstalled = client;
}

MSocialClient& MSocialClient::Installed()
{
    // Built on the first call and kept until the program exits.
    static NoSocialClient sNone;
    return sInstalled ? *sInstalled : sNone;
}

} // namespace Zolvin
