// Zolvin::NetworkRequestState: what the next networkRequest event of a
// request will say; pushed as a new event table each time.
#ifndef ZOLVIN_PLUGINS_NETWORK_NETWORKREQUESTSTATE_H
#define ZOLVIN_PLUGINS_NETWORK_NETWORKREQUESTSTATE_H

#include "NetworkRequestParameters.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace Zolvin {

class NSRequestCanceller;

class NetworkRequestState
{
public:
    enum ResponseKind
    {
        kNoResponse,
        kTextResponse,
        kBytesResponse,
        kFileResponse
    };

    NetworkRequestState(const std::string& url, bool isDebug, NSRequestCanceller* canceller);
    ~NetworkRequestState();
    NetworkRequestState(const NetworkRequestState&) = delete;
    NetworkRequestState& operator=(const NetworkRequestState&) = delete;

    void SetDebugValue(const char* key, const std::string& value);
    // Takes a response's header fields, one entry per name (names compared
    // without regard to case; the client gives them in their usual
    // spelling, so that is how they are kept). A field sent more
    // than once keeps every value in arrival order, joined with ", " as
    // HTTP joins them; Set-Cookie lines, whose values may hold commas
    // themselves, are joined with a line feed, which no header value holds.
    void SetResponseHeaders(const std::vector<std::pair<std::string, std::string>>& fields);
    // Fills the event table on the top of the stack.
    void PushToLuaState(lua_State* L) const;

    bool fIsError = false;
    std::string fPhase = "began";
    int64_t fStatus = -1;
    std::string fRequestURL;
    bool fHasResponseHeaders = false;
    std::vector<std::pair<std::string, std::string>> fResponseHeaders;
    std::string fResponseType = "text";
    ResponseKind fResponseKind = kNoResponse;
    std::string fResponse; // text or bytes
    ZolvinFileSpec fResponseFile;
    NSRequestCanceller* fRequestCanceller;
    int64_t fBytesTransferred = 0;
    int64_t fBytesEstimated = 0;
    bool fIsDebug;
    std::map<std::string, std::string> fDebugValues;
};

} // namespace Zolvin

#endif
