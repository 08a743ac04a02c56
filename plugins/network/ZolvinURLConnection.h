// Zolvin::ZolvinURLConnection: one running request of the network library
// over the kit's HTTP client, from request_native to its last event. It
// turns the client's calls into networkRequest events by the request's
// progress direction, decodes a body into text or bytes, and owns its
// parameters and state. It deletes itself when it ends (finish, failure or
// cancel).
#ifndef ZOLVIN_PLUGINS_NETWORK_ZOLVINURLCONNECTION_H
#define ZOLVIN_PLUGINS_NETWORK_ZOLVINURLCONNECTION_H

#include "Network/KitHttpClient.h"

#include <memory>
#include <string>

struct lua_State;

namespace Zolvin {

class ConnectionManager;
class NetworkRequestParameters;
class NetworkRequestState;
class NSRequestCanceller;

class ZolvinURLConnection
{
public:
    // The request must be built and the parameters valid; refusal, when not
    // empty, fails the request with that text instead of sending it.
    ZolvinURLConnection(const Kel::KitHttpRequest& request, std::unique_ptr<NetworkRequestParameters> parameters,
                        ConnectionManager& manager, const std::string& refusal);
    ~ZolvinURLConnection();

    NSRequestCanceller* GetRequestCanceller() const;
    // An upload's "began" event; it may end the connection (a listener
    // that cancels), so the caller holds the canceller across it.
    void BeginUpload();
    // Stops the transfer and ends; nothing more reaches Lua. Does nothing
    // once the phase is "ended" (the connection ends itself then).
    void Cancel();
    void Invalidate();
    // False for the quiet endpoints, whose failures are not logged.
    static bool ReportErrors(const std::string& url);

private:
    void OnResponse(const Kel::KitHttpResponse& response);
    void OnReceived(int64_t received);
    void OnSent(int64_t sent, int64_t total);
    void OnFinished(const Kel::KitHttpResult& result);
    void Notify();
    void End();

    std::unique_ptr<NetworkRequestParameters> fRequestParameters;
    ConnectionManager* fConnectionManager;
    std::unique_ptr<NetworkRequestState> fNetworkRequestState;
    Kel::KitHttpClient::Id fTransfer;
    bool fEnded;
};

} // namespace Zolvin

#endif
