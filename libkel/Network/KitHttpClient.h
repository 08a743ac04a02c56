// Kel::KitHttpClient: the kit's one HTTP client, libcurl's multi interface
// driven without waiting by a source of the main run loop. Every request of
// the platform and of the network library goes through it.
//
// What it guarantees, whoever asks:
// - only http and https, for the request and for every redirect (a
//   redirect elsewhere fails the transfer); redirects are followed up to a
//   limit, or not at all;
// - TLS peers are always verified against the system's CA bundle and their
//   certificate must name the host. The one setting is an extra CA file for
//   tests, named by the environment variable ZOLVIN_EXTRA_CA_FILE; nothing
//   turns verification off;
// - a timeout means: connect within it, and fail ("The request timed
//   out.") when no byte has moved, sent or received, headers or body, for
//   that long since the last one; a byte received counts when it reaches
//   the socket, though the header line or TLS record it belongs to is not
//   whole yet; a transfer that keeps moving bytes runs as long as it takes;
// - the path and query go out percent-encoded where a URL may not hold a
//   byte as it stands (see RequestUrl); the fragment is not sent;
// - a header name or method that is not an HTTP token, or a value holding
//   CR, LF or NUL, is not sent (a warning is logged; a bad method fails);
// - bodies stream from their file, and a response file is written whole or
//   not at all: the body goes to a temporary file beside it that is
//   flushed and then renamed over it; any failure, a body shorter than its
//   Content-Length and cancelling delete the temporary file and leave the
//   old file as it was;
// - the response handed on is the final one (not a redirect's, not a 100
//   Continue's);
// - its header names come in their usual spelling whatever case the server
//   wrote them in (HTTP/2 writes every name in lower case): each word
//   capitalised, and the standard names spelled otherwise (ETag,
//   WWW-Authenticate...) as they are spelled;
// - a body sent with a content coding libcurl knows (gzip, deflate...) is
//   handed on decoded, whether the client offered the coding itself or the
//   caller's Accept-Encoding header asked for it; the headers stay as sent.
//
// Threads: everything runs on the main thread; the handlers are called
// from the run-loop source after libcurl returned, never from inside it, so
// a handler may start or cancel transfers. Cancelling never waits for a
// name lookup still running.
#ifndef KEL_PLATFORM_NETWORK_KITHTTPCLIENT_H
#define KEL_PLATFORM_NETWORK_KITHTTPCLIENT_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kel {

using KitHttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the client sends it.
struct KitHttpRequest
{
    enum class Body
    {
        kNone,
        kBytes,
        kFile
    };

    std::string url;
    std::string method = "GET";
    KitHttpHeaders headers; // sent in this order; curl's own Expect and Content-Type are left out
    Body bodyKind = Body::kNone;
    std::string body;     // kBytes
    std::string bodyPath; // kFile: read as it is sent
    double timeout = 30.0;
    bool followRedirects = true;
    // When set, a response whose status is 200 (any 2xx with
    // anySuccessToFile) is written into this file instead of memory.
    std::string responseFile;
    bool anySuccessToFile = false;
};

struct KitHttpResponse
{
    long status = -1;
    KitHttpHeaders headers; // the final response's, in arrival order
    int64_t expectedLength = -1;
    std::string contentType; // the Content-Type header's value, "" when none
};

struct KitHttpResult
{
    bool failed = false;
    std::string error; // failed: the description
    int errorCode = 0; // failed: libcurl's code, or -1 for the client's own failures
    bool hasResponse = false;
    KitHttpResponse response;
    std::string body;   // the body when it was not written to the file
    bool savedToFile = false;
    bool fileFailed = false; // failed: the response file could not be made, written or moved
};

class KitHttpClient
{
public:
    using Id = uint64_t;
    struct Handlers
    {
        std::function<void(const KitHttpResponse&)> response; // the final response's status and headers
        std::function<void(int64_t received)> received;      // body bytes so far
        std::function<void(int64_t sent, int64_t total)> sent; // request body bytes so far
        std::function<void(const KitHttpResult&)> finished;   // last call; not after Cancel
    };

    static const char kTimedOut[];
    static const char kExtraCAVariable[];
    // The system's CA certificates followed by those of the file extra (a
    // PEM bundle): what a client given that extra file trusts.
    static std::string ReadCABundle(const char* extra);

    static KitHttpClient& Main();

    KitHttpClient();
    ~KitHttpClient();
    KitHttpClient(const KitHttpClient&) = delete;
    KitHttpClient& operator=(const KitHttpClient&) = delete;

    // Starts the request; its handlers run from the next turns on. A request
    // that cannot be started (bad URL scheme or method, unreadable body
    // file) finishes failed in the next turn, having sent nothing.
    Id Start(const KitHttpRequest& request, Handlers handlers);
    // A transfer that only finishes, failed with the message, in the next turn.
    Id Fail(const std::string& message, Handlers handlers);
    // Stops the transfer: no handler runs any more; its temporary file goes.
    void Cancel(Id id);
    void CancelAll();
    bool IsActive(Id id) const;
    size_t ActiveCount() const { return fTransfers.size(); }

    // One step: lets libcurl move every transfer without waiting, then runs
    // the handlers. The run-loop source calls it.
    void Poll();

    // The usual spelling of a header name (see above).
    static std::string CanonicalHeaderName(const std::string& name);
    static bool IsToken(const std::string& text);
    static bool IsHeaderValue(const std::string& text);
    static bool IsHttpUrl(const std::string& url);
    // The URL as the request sends it: in its path and query, bytes outside
    // ASCII and the characters < > " { } | ^ ` written as %XX (upper-case
    // digits); everything else as written, escapes and reserved characters
    // included; no fragment.
    static std::string RequestUrl(const std::string& url);
    // Clamps a timeout in seconds (NaN, infinite, negative and huge values)
    // to what the transfer uses.
    static double ClampTimeout(double seconds);

private:
    struct Transfer;

    void Finish(Id id);
    void Remove(Id id);
    void UpdateSource();
    void Deliver(Id id);
    // Bytes that reached the transfer's socket since the last look move it.
    void CountArrivals(Transfer& t);

    void* fMulti;
    std::map<Id, std::unique_ptr<Transfer>> fTransfers;
    // The sockets libcurl made for connections (some may have closed since).
    std::set<int> fSockets;
    Id fNextId;
    uint64_t fSource;
    bool fPolling;
};

} // namespace Kel

#endif // KEL_PLATFORM_NETWORK_KITHTTPCLIENT_H
