/*
 * Holds the one installed analytics client behind a static accessor and falls back to a client
 * that keeps nothing.
 */
#include "MAnalyticsClient.h"

namespace Zolvin {

const char MAnalyticsClient::kOptionsFileName[] = "GoogleService-Info.plist";

namespace {

class NoAnalyticsClient : public MAnalyticsClient
{
public:
    bool HasDefaultApp() const override { return false; }
    bool ConfigureDefaultApp(const std::string&) override { return false; }
    void LogEvent(const std::string&, ZolvinValue) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}
    void SetUserId(const std::string&) override {}
    std::string AppInstanceId() override { return std::string(); }
    void InitiateOnDeviceConversionMeasurement(ConversionKind, const std::string&) override {}
};

// Not owned; Install only records the pointer, so the caller keeps the client alive.
MAnalyticsClient* sInstalled = nullptr;

} // anonymous namespace

void MAnalyticsClient::Install(MAnalyticsClient* client)
{
    sInstalled = client;
}

MAnalyticsClient& MAnalyticsClient::Installed()
{
    static NoAnalyticsClient sNone;
    // The fallback object is built on first use and answers whenever null is installed.
    return sInstalled ? *sInstalled : sNone;
}

} // namespace Zolvin
