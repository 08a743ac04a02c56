// Kel::KitAttributionClient: the install-attribution client of this
// system. Nothing leaves the machine: the device id is made at the first
// start and kept; events and ad revenue are kept in the game's home, in
// Library/Application Support/attribution.sqlite3, one transaction per
// write, bound parameters only:
//
//   events (id, time, name, vals)                 vals as JSON text
//   revenue (id, time, monetization, mediation, currency, value, parameters)
//   defaults                                      as KitUserDefaults keeps
//                                                 it: "appsflyerUID"
//
// Every start is organic: its conversion data says "af_status" "Organic",
// and "is_first_launch" is true only at the start that made the device id.
// With no store to ask, purchases fail validation. The start waits (on the
// run loop, never blocking it) for the user's tracking answer while the
// application asks for one and the timeout has not passed.
//
// Main thread only.
#ifndef KEL_PLATFORM_APPSFLYER_KITATTRIBUTIONCLIENT_H
#define KEL_PLATFORM_APPSFLYER_KITATTRIBUTIONCLIENT_H

#include "plugins/appsflyer/MAttributionClient.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kel {

class KitUserDefaults;

class KitAttributionClient : public Zolvin::MAttributionClient
{
public:
    static const char kVersion[];    // the local client's version
    static const char kUserIdKey[];  // "appsflyerUID"
    static const char kNoStoreError[];
    // How often the start looks at the tracking answer again, in seconds.
    static constexpr double kTrackingPollInterval = 0.5;

    // Makes the process's client for the main bundle and installs it, and
    // registers the plugin's application delegate. Once.
    static void InstallShared();

    // storePath: the game's attribution store; asksTracking: whether the
    // application asks the user to allow tracking (it has a usage text).
    KitAttributionClient(const std::string& storePath, bool asksTracking);
    ~KitAttributionClient() override;
    KitAttributionClient(const KitAttributionClient&) = delete;
    KitAttributionClient& operator=(const KitAttributionClient&) = delete;

    // MAttributionClient
    void Start(const Configuration& configuration, ConversionHandler conversion) override;
    void SetAnonymizeUser(bool anonymize) override { fAnonymize = anonymize; }
    void LogEvent(const std::string& name, ZolvinValue values, EventCompletion completion) override;
    void ValidateAndLogPurchase(const std::string& productId, const std::string& price, const std::string& currency,
                                const std::string& transactionId, ZolvinValue parameters, PurchaseSuccess success,
                                PurchaseFailure failure) override;
    std::string UserId() override;
    std::string Version() override { return kVersion; }
    void LogAdRevenue(const std::string& monetizationNetwork, int mediationNetwork, const std::string& currency,
                      double revenue, ZolvinValue parameters) override;
    void ContinueUserActivity(const std::string& url) override;
    void Post(std::function<void()> f) override;
    void After(double seconds, std::function<void()> f) override;

private:
    // Makes the device id when there is none; true when this start made it.
    bool MakeUserId();
    void Report(ConversionHandler conversion, double waitedUntil);
    bool Open();
    // A column's value: text, or else a number.
    struct Column
    {
        Column(const std::string& t) : isText(true), text(t) {}
        Column(double n) : isText(false), number(n) {}
        bool isText;
        std::string text;
        double number = 0.;
    };
    // One row (the time first, then the columns) in one transaction; false
    // (logged) when it could not be kept.
    bool Insert(const char* sql, const std::vector<Column>& columns);

    std::string fPath;
    bool fAsksTracking;
    bool fAnonymize;
    std::unique_ptr<KitUserDefaults> fDefaults;
    sqlite3* fDatabase;
    std::string fUserId;
};

} // namespace Kel

#endif // KEL_PLATFORM_APPSFLYER_KITATTRIBUTIONCLIENT_H
