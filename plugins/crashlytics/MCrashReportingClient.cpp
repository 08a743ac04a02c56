/*
 * Holds the process-wide crash-reporting client. Install stores a pointer that the caller keeps
 * owning, and Installed returns it; while none is installed, Installed returns a fallback that
 * records nothing.
 */
#include "MCrashReportingClient.h"

namespace Zolvin {

namespace {

class NoCrashReportingClient : public MCrashReportingClient
{
public:
    // The flag is the only state the fallback keeps, so HasDefaultApp turns true after the first
    // ConfigureDefaultApp.
    bool HasDefaultApp() const override { return fConfigured; }
    void ConfigureDefaultApp() override { fConfigured = true; }
    // The fallback runs f at once, inside the caller, rather than after the Lua call returns.
    void PostToMainQueue(std::function<void()> f) override { f(); }
    std::string BundleIdentifier() const override { return std::string(); }
    void Log(const std::string&) override {}
    void SetUserIdentifier(const std::string&) override {}
    void SetCustomValue(const std::string&, const std::string&) override {}
    void SetCustomValue(const std::string&, double) override {}
    void RecordError(const std::string&, long, const std::string&) override {}
    void RecordExceptionModel(const std::string&, const std::string&, const std::vector<StackFrame>&) override {}

private:
    bool fConfigured = false;
};

MCrashReportingClient* sInstalled = nullptr;

} // anonymous namespace

void MCrashReportingClient::Install(MCrashReportingClient* client)
{
    sInstalled = client;
}

MCrashReportingClient& MCrashReportingClient::Installed()
{
    static NoCrashReportingClient sNone;
    return sInstalled ? *sInstalled : sNone;
}

} // namespace Zolvin
