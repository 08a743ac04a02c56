/*
 * Holds the process-wide attribution client. Install stores a pointer that the caller keeps
 * owning, and Installed returns it; while none is installed (or null was), Installed returns a
 * fallback whose every call does nothing. The fallback's Post and After drop their functions, so
 * queued work never runs.
 */
#include "MAttributionClient.h"

namespace Zolvin {

namespace {

// Without a service: nothing is kept and nothing ever answers.
class NoAttributionClient : public MAttributionClient
{
public:
    void Start(const Configuration&, ConversionHandler) override {}
    void SetAnonymizeUser(bool) override {}
    void LogEvent(const std::string&, ZolvinValue, EventCompletion) override {}
    void ValidateAndLogPurchase(const std::string&, const std::string&, const std::string&, const std::string&,
                                ZolvinValue, PurchaseSuccess, PurchaseFailure) override {}
    std::string UserId() override { return ""; }
    std::string Version() override { return ""; }
    void LogAdRevenue(const std::string&, int, const std::string&, double, ZolvinValue) override {}
    void ContinueUserActivity(const std::string&) override {}
    void Post(std::function<void()>) override {}
    void After(double, std::function<void()>) override {}
};

MAttributionClient* sInstalled = nullptr;

} // anonymous namespace

void MAttributionClient::Install(MAttributionClient* client)
{
    sInstalled = client;
}

MAttributionClient& MAttributionClient::Installed()
{
    // Built on first use and kept until the process ends, so the reference Installed returns stays
    // valid.
    static NoAttributionClient sNone;
    return sInstalled ? *sInstalled : sNone;
}

} // namespace Zolvin
