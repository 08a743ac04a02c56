/*
 * Runs one HTTP request on the kit's main client and reports it to a Lua callback as a
 * NetworkRequestState whose phase goes "began", "progress", "ended". The constructor registers
 * with the ConnectionManager, gives the state a canceller and starts the transfer (or a refused
 * one); the client then calls OnResponse, OnReceived or OnSent, and OnFinished. The progress
 * direction decides which of those calls reach Lua. OnFinished stores the response as a file, text
 * or bytes and ends; End, reached from OnFinished or Cancel, unregisters, detaches the canceller
 * and deletes the object, so nothing may touch members after it.
 */
#include "ZolvinURLConnection.h"

#include "ConnectionManager.h"
#include "LuaCallback.h"
#include "NSRequestCanceller.h"
#include "Network/KitCharsets.h"
#include "NetworkRequestParameters.h"
#include "NetworkRequestState.h"

#include "ZolvinPlugin.h"

#include <cstring>
#include <strings.h>

namespace Zolvin {

ZolvinURLConnection::ZolvinURLConnection(const Kel::KitHttpRequest& request,
                                         std::unique_ptr<NetworkRequestParameters> parameters,
                                         ConnectionManager& manager, const std::string& refusal)
:   fRequestParameters(std::move(parameters)),
    fConnectionManager(&manager),
    fTransfer(0),
    fEnded(false)
{
    // Registered before the transfer starts, so the manager knows the connection by the time any
    // handler can run and end it.
    fConnectionManager->OnStartConnection(this);
    NSRequestCanceller* canceller = new NSRequestCanceller(this);
    fNetworkRequestState.reset(
        new NetworkRequestState(fRequestParameters->fRequestURL, fRequestParameters->fIsDebug, canceller));
    canceller->Release(); // the state holds it now

    // The handlers capture this without a reference, so they rely on the connection living until
    // the client's finished call or a Cancel.
    Kel::KitHttpClient::Handlers handlers;
    handlers.response = [this](const Kel::KitHttpResponse& r) { OnResponse(r); };
    handlers.received = [this](int64_t n) { OnReceived(n); };
    handlers.sent = [this](int64_t sent, int64_t total) { OnSent(sent, total); };
    handlers.finished = [this](const Kel::KitHttpResult& r) { OnFinished(r); };
    Kel::KitHttpClient& client = Kel::KitHttpClient::Main();
    // With a refusal the client's Fail is used instead of Start, so the request still ends through
    // OnFinished with result.failed set and the refusal as its error.
    fTransfer = refusal.empty() ? client.Start(request, std::move(handlers)) : client.Fail(refusal, std::move(handlers));
}

NSRequestCanceller* ZolvinURLConnection::GetRequestCanceller() const
{
    return fNetworkRequestState->fRequestCanceller;
}

void ZolvinURLConnection::BeginUpload()
{
    // Only uploads get a "began" here; a download's comes from OnResponse. The estimate is the
    // body size, since OnSent ignores the client's total.
    if (NetworkRequestParameters::kUpload == fRequestParameters->fProgressDirection)
    {
        fNetworkRequestState->fBytesEstimated = fRequestParameters->fRequestBodySize;
        fNetworkRequestState->fPhase = "began";
        // Nothing follows the call, because a listener that cancels deletes this object.
        Notify();
    }
}

ZolvinURLConnection::~ZolvinURLConnection() = default;

void ZolvinURLConnection::Notify()
{
    // Without a callback the state is still updated but nothing reaches Lua.
    if (fRequestParameters->fLuaCallback)
    {
        fRequestParameters->fLuaCallback->CallWithNetworkRequestState(*fNetworkRequestState);
    }
}

bool ZolvinURLConnection::ReportErrors(const std::string& url)
{
    // The quiet endpoints are a setting of this build; none are set.
    static const char* const kQuiet[] = { nullptr };
    // The scan stops at the first null entry; with no endpoints before it, the body never runs and
    // every URL is reported.
    for (const char* const* q = kQuiet; *q; ++q)
    {
        if (std::string::npos != url.find(*q))
        {
            return false;
        }
    }
    return true;
}

void ZolvinURLConnection::OnResponse(const Kel::KitHttpResponse& response)
{
    NetworkRequestState& s = *fNetworkRequestState;
    s.SetResponseHeaders(response.headers);
    const int direction = fRequestParameters->fProgressDirection;
    // Any direction but upload tracks the response size; the transferred count restarts at 0, e.g.
    // after a redirect's earlier response.
    if (NetworkRequestParameters::kUpload != direction)
    {
        s.fBytesEstimated = response.expectedLength;
        s.fBytesTransferred = 0;
    }
    // Status and the "began" event go to Lua only for downloads; other directions record headers
    // and sizes silently.
    if (NetworkRequestParameters::kDownload == direction)
    {
        s.fStatus = response.status;
        s.fPhase = "began";
        Notify();
    }
}

void ZolvinURLConnection::OnReceived(int64_t received)
{
    const int direction = fRequestParameters->fProgressDirection;
    if (NetworkRequestParameters::kUpload != direction)
    {
        // The value is assigned, not added: the client's count is treated as the total so far.
        fNetworkRequestState->fBytesTransferred = received;
    }
    if (NetworkRequestParameters::kDownload == direction)
    {
        fNetworkRequestState->fPhase = "progress";
        Notify();
    }
}

// The total is ignored; BeginUpload already set the estimate from the request's body size.
void ZolvinURLConnection::OnSent(int64_t sent, int64_t)
{
    if (NetworkRequestParameters::kUpload == fRequestParameters->fProgressDirection)
    {
        fNetworkRequestState->fBytesTransferred = sent;
        fNetworkRequestState->fPhase = "progress";
        Notify();
    }
}

void ZolvinURLConnection::OnFinished(const Kel::KitHttpResult& result)
{
    // Cleared first so a later Cancel does not hand the client an id it no longer knows.
    fTransfer = 0; // the client forgot it
    NetworkRequestState& s = *fNetworkRequestState;
    if (result.hasResponse)
    {
        s.SetResponseHeaders(result.response.headers);
    }
    if (result.failed)
    {
        if (ReportErrors(s.fRequestURL))
        {
            ZolvinLog("ERROR: network: network request failed: %s [%d: %s]\n", s.fRequestURL.c_str(),
                      result.errorCode, result.error.c_str());
        }
        s.SetDebugValue("errorMessage", result.error);
        s.fIsError = true;
        s.fResponseKind = NetworkRequestState::kTextResponse;
        s.fResponse = result.error;
        s.fResponseType = "text";
        // A response whose file could not be written keeps its status.
        s.fStatus = result.fileFailed && result.hasResponse ? result.response.status : -1;
    }
    else
    {
        if (result.savedToFile)
        {
            s.fResponseKind = NetworkRequestState::kFileResponse;
            s.fResponseFile = fRequestParameters->fResponse;
            s.fResponseType = "binary";
        }
        else
        {
            const std::string& body = result.body;
            const std::string contentType = result.response.contentType;
            const std::string mime = Kel::KitCharsets::MimeType(contentType);
            std::string charset = NetworkRequestParameters::GetContentTypeEncoding(contentType);
            // A quoted parameter such as charset="ISO-8859-1" becomes ISO-8859-1.
            if (charset.size() >= 2 && '"' == charset.front() && '"' == charset.back())
            {
                charset = charset.substr(1, charset.size() - 2);
            }
            std::string source = "protocol";
            bool textual = true;
            // Charset choice: the Content-Type's charset ("protocol"); else, for a text MIME type,
            // one found in the body ("content"); else UTF-8 ("implicit"). A non-text or missing
            // MIME type with no charset is kept as raw bytes.
            if (charset.empty())
            {
                if (!mime.empty() && Kel::KitCharsets::IsContentTypeText(mime))
                {
                    charset = Kel::KitCharsets::GetEncodingFromContent(mime, body);
                    source = "content";
                    if (charset.empty())
                    {
                        charset = "UTF-8";
                        source = "implicit";
                    }
                }
                else
                {
                    textual = false;
                }
            }
            if (!textual)
            {
                s.fResponseKind = NetworkRequestState::kBytesResponse;
                s.fResponse = body;
                s.fResponseType = "binary";
            }
            else
            {
                // The debug values keep the charset as found, before an unknown name is replaced
                // by UTF-8 below.
                s.SetDebugValue("charset", charset);
                s.SetDebugValue("charsetSource", source);
                if (!Kel::KitCharsets::IsKnown(charset))
                {
                    charset = "UTF-8";
                }
                std::string text;
                bool decoded;
                // Both spellings, in any case, skip conversion: the body is only checked to be
                // valid UTF-8.
                if (0 == strcasecmp(charset.c_str(), "UTF-8") || 0 == strcasecmp(charset.c_str(), "UTF8"))
                {
                    decoded = Kel::KitCharsets::IsValidUTF8(body);
                    text = body;
                }
                else
                {
                    decoded = Kel::KitCharsets::Convert(charset, "UTF-8", body, text);
                }
                // A body that fails to decode reaches Lua as "binary" bytes, untouched, rather
                // than as partly converted text.
                s.fResponseKind = decoded ? NetworkRequestState::kTextResponse : NetworkRequestState::kBytesResponse;
                s.fResponse = decoded ? text : body;
                s.fResponseType = decoded ? "text" : "binary";
            }
        }
        s.fStatus = result.response.status;
    }
    // "ended" is set before Notify so a Cancel from the listener returns at once and leaves End to
    // the next line.
    s.fPhase = "ended";
    Notify();
    End();
}

void ZolvinURLConnection::Invalidate()
{
    fRequestParameters->Invalidate();
}

void ZolvinURLConnection::Cancel()
{
    // An "ended" request is over, even while its last event is still being
    // dispatched: OnFinished ends it once the listener returns, so a cancel
    // from that listener must leave it alone.
    if (fEnded || fNetworkRequestState->fPhase == "ended")
    {
        return;
    }
    // A running transfer is stopped at the client first, so none of its handlers can call into
    // this object after it is deleted.
    if (0 != fTransfer)
    {
        Kel::KitHttpClient::Main().Cancel(fTransfer);
        fTransfer = 0;
    }
    End();
}

void ZolvinURLConnection::End()
{
    // Guards a second End on the same object.
    if (fEnded)
    {
        return;
    }
    fEnded = true;
    fConnectionManager->OnEndConnection(this);
    // The canceller can outlive this object (callers hold it across BeginUpload), so it is
    // detached before the delete frees the state and parameters.
    fNetworkRequestState->fRequestCanceller->ClearConnection();
    delete this;
}

} // namespace Zolvin
