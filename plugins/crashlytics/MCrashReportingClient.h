// Zolvin::MCrashReportingClient: what plugin.firebaseCrashlytics asks of the
// crash-reporting service. The host installs its client at start-up (tests
// install a scripted one); until then a client that keeps nothing answers.
//
// Main thread only.
#ifndef ZOLVIN_PLUGINS_CRASHLYTICS_MCRASHREPORTINGCLIENT_H
#define ZOLVIN_PLUGINS_CRASHLYTICS_MCRASHREPORTINGCLIENT_H

#include <functional>
#include <string>
#include <vector>

namespace Zolvin {

class MCrashReportingClient
{
public:
    struct StackFrame
    {
        std::string symbol;
        std::string file;
        long line = 0;
    };

    virtual ~MCrashReportingClient() = default;

    // The service's default app, made by ConfigureDefaultApp (once).
    virtual bool HasDefaultApp() const = 0;
    virtual void ConfigureDefaultApp() = 0;
    // Runs f on the main thread once the current Lua call has returned.
    virtual void PostToMainQueue(std::function<void()> f) = 0;
    // The application's bundle identifier, the domain of recorded errors.
    virtual std::string BundleIdentifier() const = 0;

    virtual void Log(const std::string& message) = 0;
    virtual void SetUserIdentifier(const std::string& identifier) = 0;
    virtual void SetCustomValue(const std::string& key, const std::string& value) = 0;
    virtual void SetCustomValue(const std::string& key, double value) = 0;
    virtual void RecordError(const std::string& domain, long code, const std::string& description) = 0;
    virtual void RecordExceptionModel(const std::string& name, const std::string& reason,
                                      const std::vector<StackFrame>& stackTrace) = 0;

    // The client (not owned; null: the one that keeps nothing).
    static void Install(MCrashReportingClient* client);
    static MCrashReportingClient& Installed();
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_CRASHLYTICS_MCRASHREPORTINGCLIENT_H
