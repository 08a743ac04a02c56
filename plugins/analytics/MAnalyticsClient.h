// Zolvin::MAnalyticsClient: what plugin.firebaseAnalytics asks of the
// analytics service. The host installs its client at start-up (tests
// install a scripted one); until then a client that keeps nothing answers.
//
// Main thread only.
#ifndef ZOLVIN_PLUGINS_ANALYTICS_MANALYTICSCLIENT_H
#define ZOLVIN_PLUGINS_ANALYTICS_MANALYTICSCLIENT_H

#include "ZolvinValue.h"

#include <string>

namespace Zolvin {

class MAnalyticsClient
{
public:
    // The service's configuration file, looked for in the resource directory.
    static const char kOptionsFileName[]; // "GoogleService-Info.plist"

    enum ConversionKind
    {
        kEmailAddress,
        kPhoneNumber,
    };

    virtual ~MAnalyticsClient() = default;

    virtual bool HasDefaultApp() const = 0;
    // Configures the default app from the options file (a property list);
    // false, and nothing configured, when it cannot be read.
    virtual bool ConfigureDefaultApp(const std::string& optionsPath) = 0;

    // parameters: a dictionary, or null for none.
    virtual void LogEvent(const std::string& name, ZolvinValue parameters) = 0;
    virtual void SetUserProperty(const std::string& value, const std::string& name) = 0;
    virtual void SetUserId(const std::string& identifier) = 0;
    // Empty while the client has none.
    virtual std::string AppInstanceId() = 0;
    virtual void InitiateOnDeviceConversionMeasurement(ConversionKind kind, const std::string& value) = 0;

    // The client (not owned; null: the one that keeps nothing).
    static void Install(MAnalyticsClient* client);
    static MAnalyticsClient& Installed();
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_ANALYTICS_MANALYTICSCLIENT_H
