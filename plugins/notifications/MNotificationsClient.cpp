/*
 * Defines the key strings of a local notification and keeps the installed client in a file-level
 * pointer. Installed falls back to a client that ignores every request, reports notifications
 * disabled and schedules nothing, so callers never check for null. Installing null brings that
 * fallback back; no client is ever owned or deleted here.
 */
#include "MNotificationsClient.h"

namespace Zolvin {

const char MNotificationsClient::kFireDateKey[] = "fireDate";
const char MNotificationsClient::kAlertTitleKey[] = "alertTitle";
const char MNotificationsClient::kAlertBodyKey[] = "alertBody";
const char MNotificationsClient::kAlertActionKey[] = "alertAction";
const char MNotificationsClient::kAlertLaunchImageKey[] = "alertLaunchImage";
const char MNotificationsClient::kSoundNameKey[] = "soundName";
const char MNotificationsClient::kBadgeKey[] = "applicationIconBadgeNumber";
const char MNotificationsClient::kUserInfoKey[] = "userInfo";
const char MNotificationsClient::kIdentifierKey[] = "identifier";

namespace {

// Every operation is a no-op; ScheduleLocalNotification returns false, and RequestAuthorization
// never calls its answer.
class NoNotificationsClient : public MNotificationsClient
{
public:
    void RequestAuthorization(int, std::function<void(bool)>) override {}
    void RegisterUserNotificationSettings(int) override {}
    bool AreNotificationsEnabled() override { return false; }
    void RegisterForRemoteNotifications() override {}
    bool ScheduleLocalNotification(ZolvinValue) override { return false; }
    void CancelLocalNotification(ZolvinValue) override {}
    void CancelAllLocalNotifications() override {}
    void SetApplicationIconBadgeNumber(long) override {}
};

MNotificationsClient* sInstalled = nullptr;

} // anonymous namespace

void MNotificationsClient::Install(MNotificationsClient* client)
{
    sInstalled = client;
}

MNotificationsClient& MNotificationsClient::Installed()
{
    // Made on first use and lives for the whole program, so the reference Installed returns never
    // dangles.
    static NoNotificationsClient sNone;
    return sInstalled ? *sInstalled : sNone;
}

} // namespace Zolvin
