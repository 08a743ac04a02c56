// Kel::KitAnalytics: the analytics client of this system. Nothing leaves
// the machine: events, user properties and the user id are kept in the
// game's home, in Library/Application Support/analytics.sqlite3, one
// transaction per write, bound parameters only.
//
//   events (id, time, name, parameters)   parameters as JSON text
//   conversions (id, time, kind, sha256)  only the value's SHA-256 is kept
//   defaults                              as KitUserDefaults keeps it: the
//                                         app-instance id, "userId" and
//                                         "userProperty.<name>"
//
// Configuring reads the service's options property list (its
// GOOGLE_APP_ID, when there, is logged with no secret). The app-instance
// id is a UUID made once per game (insert-if-absent, so that two runs
// agree), and none is given until the client is configured in this run.
//
// Main thread only.
#ifndef KEL_PLATFORM_ANALYTICS_KITANALYTICS_H
#define KEL_PLATFORM_ANALYTICS_KITANALYTICS_H

#include "plugins/analytics/MAnalyticsClient.h"

#include <memory>
#include <string>

struct sqlite3;

namespace Kel {

class KitBundle;
class KitUserDefaults;

class KitAnalytics : public Zolvin::MAnalyticsClient
{
public:
    static const char kAppInstanceIdKey[]; // "appInstanceId"

    // The store of a bundle's home.
    static std::string StorePath(const KitBundle& bundle);
    // Makes the process's client for the main bundle and installs it. Once.
    static void InstallShared();

    explicit KitAnalytics(const std::string& storePath);
    ~KitAnalytics() override;
    KitAnalytics(const KitAnalytics&) = delete;
    KitAnalytics& operator=(const KitAnalytics&) = delete;

    // MAnalyticsClient
    bool HasDefaultApp() const override { return fConfigured; }
    bool ConfigureDefaultApp(const std::string& optionsPath) override;
    void LogEvent(const std::string& name, ZolvinValue parameters) override;
    void SetUserProperty(const std::string& value, const std::string& name) override;
    void SetUserId(const std::string& identifier) override;
    std::string AppInstanceId() override;
    void InitiateOnDeviceConversionMeasurement(ConversionKind kind, const std::string& value) override;

private:
    bool OpenEvents();
    // One row (the time, a, then b or NULL) in one transaction; false
    // (logged) when it could not be kept.
    bool Insert(const char* sql, const std::string& a, const std::string* b);
    void SetDefault(const std::string& key, const std::string& value);

    std::string fPath;
    bool fConfigured;
    std::unique_ptr<KitUserDefaults> fDefaults;
    sqlite3* fDatabase;
    std::string fAppInstanceId;
};

} // namespace Kel

#endif // KEL_PLATFORM_ANALYTICS_KITANALYTICS_H
