// Zolvin::MAttributionClient: what plugin.appsflyer asks of the install-
// attribution service: its start, in-app events, purchases, ad revenue,
// the user's consent, its device id and version, and the main queue its
// events wait on. The host installs its client at start-up (tests install
// a scripted one); until then a client that keeps nothing answers.
//
// Every completion runs on the main thread, after the call that asked.
// Main thread only.
#ifndef ZOLVIN_PLUGINS_APPSFLYER_MATTRIBUTIONCLIENT_H
#define ZOLVIN_PLUGINS_APPSFLYER_MATTRIBUTIONCLIENT_H

#include "ZolvinValue.h"

#include <functional>
#include <string>

namespace Zolvin {

class MAttributionClient
{
public:
    struct Configuration
    {
        std::string devKey;
        std::string appId;
        bool anonymizeUser = true;
        bool debug = false;
        // The longest wait for the user's tracking answer before the start
        // reports, in seconds.
        double trackingTimeout = 60.;
    };

    // The attribution of this start (a dictionary, borrowed for the call).
    using ConversionHandler = std::function<void(ZolvinValue conversionData)>;
    // error: empty when the event was recorded.
    using EventCompletion = std::function<void(const std::string& error)>;
    // response: a dictionary (borrowed), null when there is none.
    using PurchaseSuccess = std::function<void(ZolvinValue response)>;
    using PurchaseFailure = std::function<void(const std::string& error, ZolvinValue response)>;

    virtual ~MAttributionClient() = default;

    // Starts the client; conversion receives the attribution of the start.
    virtual void Start(const Configuration& configuration, ConversionHandler conversion) = 0;
    virtual void SetAnonymizeUser(bool anonymize) = 0;
    // values: a dictionary (borrowed).
    virtual void LogEvent(const std::string& name, ZolvinValue values, EventCompletion completion) = 0;
    virtual void ValidateAndLogPurchase(const std::string& productId, const std::string& price,
                                        const std::string& currency, const std::string& transactionId,
                                        ZolvinValue parameters, PurchaseSuccess success, PurchaseFailure failure) = 0;
    // Empty until the client has made one.
    virtual std::string UserId() = 0;
    // Empty when unknown.
    virtual std::string Version() = 0;
    // parameters: a dictionary (borrowed).
    virtual void LogAdRevenue(const std::string& monetizationNetwork, int mediationNetwork,
                              const std::string& currency, double revenue, ZolvinValue parameters) = 0;
    // A link the application was opened to continue.
    virtual void ContinueUserActivity(const std::string& url) = 0;

    // The main queue: f runs in a later turn, in the order posted; After
    // runs it once the delay (seconds) has passed.
    virtual void Post(std::function<void()> f) = 0;
    virtual void After(double seconds, std::function<void()> f) = 0;

    // The client (not owned; null: the one that keeps nothing).
    static void Install(MAttributionClient* client);
    static MAttributionClient& Installed();
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_APPSFLYER_MATTRIBUTIONCLIENT_H
