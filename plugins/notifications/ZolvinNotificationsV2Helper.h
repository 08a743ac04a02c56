// Zolvin::ZolvinNotificationsV2Helper: the token store that the
// notifications library and its application delegate share: the remote
// notifications' device token (lowercase hexadecimal) and whether a
// messaging service hides it. One per process.
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_ZOLVINNOTIFICATIONSV2HELPER_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_ZOLVINNOTIFICATIONSV2HELPER_H

#include <string>

namespace Zolvin {

class ZolvinNotificationsV2Helper
{
public:
    // Made on first use; safe from any thread.
    static ZolvinNotificationsV2Helper& shared();

    bool HasAPNsToken() const { return fHasToken; }
    const std::string& APNsToken() const { return fAPNsToken; }
    void SetAPNsToken(const std::string& token)
    {
        fAPNsToken = token;
        fHasToken = true;
    }

    bool useFCM() const { return fUseFCM; }
    void SetUseFCM(bool use) { fUseFCM = use; }

private:
    ZolvinNotificationsV2Helper() : fHasToken(false), fUseFCM(false) {}

    std::string fAPNsToken;
    bool fHasToken;
    bool fUseFCM;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_ZOLVINNOTIFICATIONSV2HELPER_H
