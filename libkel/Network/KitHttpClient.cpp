#include "Network/KitHttpClient.h"

#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <linux/tcp.h> // the kernel's tcp_info, with its count of bytes received
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kel {

const char KitHttpClient::kTimedOut[] = "The request timed out.";
const char KitHttpClient::kExtraCAVariable[] = "ZOLVIN_EXTRA_CA_FILE";

namespace {

const long kMaxRedirects = 10;
// The most request bytes a socket holds that it has not sent yet.
const int kUnsentBytes = 16 * 1024;
const char kSystemBundle[] = "/etc/ssl/certs/ca-certificates.crt";

std::string ReadWhole(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The system bundle followed by the extra CA file, once per process; empty
// when no extra file is named (libcurl then uses the system bundle itself).
const std::string& CABundle()
{
    static const std::string sBundle = [] {
        const char* extra = getenv(KitHttpClient::kExtraCAVariable);
        if (!extra || !*extra)
        {
            return std::string();
        }
        return KitHttpClient::ReadCABundle(extra);
    }();
    return sBundle;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
    {
        ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    {
        --e;
    }
    return s.substr(b, e - b);
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (std::string::npos == slash)
    {
        return ".";
    }
    return 0 == slash ? "/" : path.substr(0, slash);
}

// Real time in seconds, whatever the game's clock does: the network's
// time does not stand still in a stepped run.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The port of a socket's own address, or of its peer's; 0 when it has none
// (no IP socket), -1 when there is no such socket or no peer.
long SocketPort(int fd, bool peer)
{
    sockaddr_storage address;
    socklen_t length = sizeof address;
    if (0 != (peer ? getpeername(fd, (sockaddr*)&address, &length) : getsockname(fd, (sockaddr*)&address, &length)))
    {
        return -1;
    }
    if (AF_INET == address.ss_family)
    {
        return ntohs(((const sockaddr_in*)&address)->sin_port);
    }
    if (AF_INET6 == address.ss_family)
    {
        return ntohs(((const sockaddr_in6*)&address)->sin6_port);
    }
    return 0;
}

// The bytes a TCP socket has received, as the kernel counts them when they
// arrive (whether or not they were read); false when it does not tell.
bool SocketReceived(int fd, uint64_t& bytes)
{
    tcp_info info;
    socklen_t length = sizeof info;
    if (0 != getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    {
        return false;
    }
    bytes = info.tcpi_bytes_received;
    return true;
}

std::string NewUUID()
{
    static std::random_device sDevice;
    static std::mt19937_64 sGenerator(((uint64_t)sDevice() << 32) ^ sDevice());
    unsigned char b[16];
    for (int i = 0; i < 16; i += 8)
    {
        const uint64_t v = sGenerator();
        memcpy(b + i, &v, 8);
    }
    b[6] = (unsigned char)((b[6] & 0x0f) | 0x40);
    b[8] = (unsigned char)((b[8] & 0x3f) | 0x80);
    char text[37];
    snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

} // namespace

std::string KitHttpClient::ReadCABundle(const char* extra)
{
    return ReadWhole(kSystemBundle) + "\n" + ReadWhole(extra);
}

struct KitHttpClient::Transfer
{
    Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    KitHttpRequest request;
    Handlers handlers;
    char errorText[CURL_ERROR_SIZE] = {};

    // The request body.
    FILE* bodyFile = nullptr;
    size_t bodyOffset = 0;
    int64_t bodySize = 0;

    // The response block being read, and the final response.
    KitHttpResponse reading;
    KitHttpResponse final;
    bool haveFinal = false;
    bool finalDelivered = false;

    // The body.
    std::string data;
    bool toFile = false;
    std::string tempPath;
    FILE* temp = nullptr;
    std::string writeError;
    int64_t received = 0;
    int64_t deliveredReceived = 0;
    int64_t sent = 0;
    int64_t deliveredSent = 0;

    // The idle timer: the transfer fails once no byte has moved, either
    // way, headers or body, for the request's timeout.
    double idleLimit = 30.0;
    double lastMoved = 0.0;
    curl_off_t seenDown = 0;
    curl_off_t seenUp = 0;
    // The connection's socket (by its local port, which libcurl tells) and
    // the bytes it has received: libcurl hands on a header line only once
    // it is whole, and a body only once its TLS record is, so bytes that
    // arrive are counted at the socket.
    long socketPort = 0;
    int socket = -1;
    uint64_t socketReceived = 0;

    // Set once it is over.
    bool done = false;
    bool preFailed = false;
    std::string preFailure;
    CURLcode code = CURLE_OK;

    ~Transfer()
    {
        DropTemp();
        if (bodyFile)
        {
            fclose(bodyFile);
        }
        if (headerList)
        {
            curl_slist_free_all(headerList);
        }
    }

    void Moved() { lastMoved = SteadySeconds(); }

    void DropTemp()
    {
        if (temp)
        {
            fclose(temp);
            temp = nullptr;
        }
        if (!tempPath.empty())
        {
            unlink(tempPath.c_str());
            tempPath.clear();
        }
    }

    bool WantsFile() const
    {
        if (request.responseFile.empty())
        {
            return false;
        }
        const long s = final.status;
        return request.anySuccessToFile ? (s >= 200 && s < 300) : 200 == s;
    }

    // The final response starts its body: memory or a new temporary file.
    bool BeginBody()
    {
        toFile = WantsFile();
        if (!toFile)
        {
            return true;
        }
        const std::string dir = DirectoryOf(request.responseFile);
        const std::string path = dir + "/download-" + NewUUID();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            writeError = "The response file could not be written: " + std::string(strerror(errno));
            return false;
        }
        tempPath = path;
        temp = fdopen(fd, "wb");
        if (!temp)
        {
            close(fd);
            writeError = "The response file could not be written: " + std::string(strerror(errno));
            return false;
        }
        return true;
    }

    static size_t OnHeader(char* text, size_t size, size_t count, void* user)
    {
        Transfer* t = (Transfer*)user;
        t->Moved();
        const size_t n = size * count;
        std::string line(text, n);
        if (0 == line.compare(0, 5, "HTTP/"))
        {
            t->reading = KitHttpResponse();
            const size_t sp = line.find(' ');
            t->reading.status = std::string::npos == sp ? -1 : strtol(line.c_str() + sp + 1, nullptr, 10);
            return n;
        }
        const std::string trimmed = Trim(line);
        if (trimmed.empty())
        {
            // The end of a response's header block: a 1xx answer or a
            // redirect that will be followed is not the final response.
            const long s = t->reading.status;
            bool redirect = false;
            if (t->request.followRedirects && s >= 300 && s < 400)
            {
                for (const auto& h : t->reading.headers)
                {
                    redirect = redirect || 0 == strcasecmp(h.first.c_str(), "Location");
                }
            }
            if (s >= 200 && !redirect)
            {
                t->final = t->reading;
                t->haveFinal = true;
            }
            return n;
        }
        const size_t colon = trimmed.find(':');
        if (std::string::npos != colon)
        {
            std::string name = CanonicalHeaderName(Trim(trimmed.substr(0, colon)));
            std::string value = Trim(trimmed.substr(colon + 1));
            if (0 == strcasecmp(name.c_str(), "Content-Length"))
            {
                t->reading.expectedLength = strtoll(value.c_str(), nullptr, 10);
            }
            else if (0 == strcasecmp(name.c_str(), "Content-Type"))
            {
                t->reading.contentType = value;
            }
            t->reading.headers.emplace_back(std::move(name), std::move(value));
        }
        return n;
    }

    static size_t OnWrite(char* bytes, size_t size, size_t count, void* user)
    {
        Transfer* t = (Transfer*)user;
        t->Moved();
        const size_t n = size * count;
        if (!t->haveFinal)
        {
            // A body without a header block (HTTP/0.9 is refused by
            // libcurl): take what was read as final.
            t->final = t->reading;
            t->haveFinal = true;
        }
        if (0 == t->received && !t->temp && t->data.empty() && !t->BeginBody())
        {
            return 0; // fails the transfer with a write error
        }
        if (t->toFile)
        {
            if (n != fwrite(bytes, 1, n, t->temp))
            {
                t->writeError = "The response file could not be written: " + std::string(strerror(errno));
                return 0;
            }
        }
        else
        {
            t->data.append(bytes, n);
        }
        t->received += (int64_t)n;
        return n;
    }

    static size_t OnRead(char* buffer, size_t size, size_t count, void* user)
    {
        Transfer* t = (Transfer*)user;
        const size_t room = size * count;
        if (t->bodyFile)
        {
            const size_t n = fread(buffer, 1, room, t->bodyFile);
            if (0 == n && ferror(t->bodyFile))
            {
                return CURL_READFUNC_ABORT;
            }
            return n;
        }
        const size_t left = t->request.body.size() - t->bodyOffset;
        const size_t n = left < room ? left : room;
        memcpy(buffer, t->request.body.data() + t->bodyOffset, n);
        t->bodyOffset += n;
        return n;
    }

    // Body bytes on the wire (before decoding), both ways.
    static int OnProgress(void* user, curl_off_t, curl_off_t receivedNow, curl_off_t, curl_off_t sentNow)
    {
        Transfer* t = (Transfer*)user;
        t->sent = (int64_t)sentNow;
        if (receivedNow != t->seenDown || sentNow != t->seenUp)
        {
            t->seenDown = receivedNow;
            t->seenUp = sentNow;
            t->Moved();
        }
        return 0;
    }

    // libcurl counts request bytes as sent once the socket took them: with
    // at most kUnsentBytes waiting in it, that is when they leave, so an
    // upload to a slow server moves (and is timed) at the server's pace,
    // not megabytes ahead of it. What is in flight is not limited. The
    // client learns the socket of every connection.
    static int OnSocket(void* client, curl_socket_t fd, curlsocktype purpose)
    {
        if (CURLSOCKTYPE_IPCXN == purpose)
        {
            setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentBytes, sizeof kUnsentBytes);
            ((KitHttpClient*)client)->fSockets.insert(fd);
        }
        return CURL_SOCKOPT_OK;
    }

    // A connection is ready and the request goes out now.
    static int OnRequestSent(void* user, char*, char*, int, int)
    {
        ((Transfer*)user)->Moved();
        return CURL_PREREQFUNC_OK;
    }

    // Rewinding a body for a redirect or a retried connection.
    static int OnSeek(void* user, curl_off_t offset, int origin)
    {
        Transfer* t = (Transfer*)user;
        if (SEEK_SET != origin)
        {
            return CURL_SEEKFUNC_CANTSEEK;
        }
        if (t->bodyFile)
        {
            return 0 == fseeko(t->bodyFile, (off_t)offset, SEEK_SET) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
        }
        if (offset < 0 || (size_t)offset > t->request.body.size())
        {
            return CURL_SEEKFUNC_FAIL;
        }
        t->bodyOffset = (size_t)offset;
        return CURL_SEEKFUNC_OK;
    }
};

KitHttpClient& KitHttpClient::Main()
{
    static KitHttpClient* sMain = new KitHttpClient();
    return *sMain;
}

KitHttpClient::KitHttpClient()
:   fMulti(nullptr),
    fNextId(1),
    fSource(0),
    fPolling(false)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fMulti = curl_multi_init();
}

KitHttpClient::~KitHttpClient()
{
    CancelAll();
    curl_multi_cleanup((CURLM*)fMulti);
}

namespace {

// The standard header names whose usual spelling is not their words
// capitalised.
const char* const kIrregularHeaderNames[] = {
    "A-IM", "ALPN", "AMP-Cache-Transform", "Accept-CH", "C-PEP", "C-PEP-Info", "CalDAV-Timezones",
    "CDN-Cache-Control", "CDN-Loop", "Content-ID", "Content-MD5", "Critical-CH", "DASL", "DAV", "Differential-ID",
    "DNT", "DPoP", "DPoP-Nonce", "ECT", "ETag", "Expect-CT", "HTTP2-Settings", "IM", "MIME-Version", "NEL",
    "OData-EntityId", "OData-Isolation", "OData-MaxVersion", "OData-Version", "OSCORE", "OSLC-Core-Version", "P3P",
    "PEP", "PEP-Info", "PICS-Label", "RTT", "Sec-CH-UA", "Sec-CH-UA-Arch", "Sec-CH-UA-Bitness",
    "Sec-CH-UA-Full-Version", "Sec-CH-UA-Full-Version-List", "Sec-CH-UA-Mobile", "Sec-CH-UA-Model",
    "Sec-CH-UA-Platform", "Sec-CH-UA-Platform-Version", "Sec-GPC", "Sec-WebSocket-Accept", "Sec-WebSocket-Extensions",
    "Sec-WebSocket-Key", "Sec-WebSocket-Protocol", "Sec-WebSocket-Version", "SourceMap", "TCN", "TE", "TTL", "URI",
    "WWW-Authenticate", "X-DNS-Prefetch-Control", "X-UA-Compatible", "X-WebKit-CSP", "X-XSS-Protection",
};

} // namespace

std::string KitHttpClient::CanonicalHeaderName(const std::string& name)
{
    for (const char* irregular : kIrregularHeaderNames)
    {
        if (0 == strcasecmp(irregular, name.c_str()))
        {
            return irregular;
        }
    }
    // ASCII only, whatever the locale: a name is a token.
    std::string canonical(name);
    bool wordStart = true;
    for (char& c : canonical)
    {
        if (wordStart && c >= 'a' && c <= 'z')
        {
            c = (char)(c - 'a' + 'A');
        }
        else if (!wordStart && c >= 'A' && c <= 'Z')
        {
            c = (char)(c - 'A' + 'a');
        }
        wordStart = '-' == c;
    }
    return canonical;
}

bool KitHttpClient::IsToken(const std::string& text)
{
    if (text.empty())
    {
        return false;
    }
    for (unsigned char c : text)
    {
        if (!(isalnum(c) || strchr("!#$%&'*+-.^_`|~", c)) || 0 == c)
        {
            return false;
        }
    }
    return true;
}

bool KitHttpClient::IsHeaderValue(const std::string& text)
{
    for (char c : text)
    {
        if ('\r' == c || '\n' == c || '\0' == c)
        {
            return false;
        }
    }
    return true;
}

bool KitHttpClient::IsHttpUrl(const std::string& url)
{
    CURLU* u = curl_url();
    bool ok = CURLUE_OK == curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    if (ok)
    {
        char* scheme = nullptr;
        char* host = nullptr;
        ok = CURLUE_OK == curl_url_get(u, CURLUPART_SCHEME, &scheme, 0)
            && (0 == strcmp(scheme, "http") || 0 == strcmp(scheme, "https"))
            && CURLUE_OK == curl_url_get(u, CURLUPART_HOST, &host, 0) && host && *host;
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return ok && IsHeaderValue(url);
}

std::string KitHttpClient::RequestUrl(const std::string& url)
{
    // The scheme and the authority (user, host, port) stay as written.
    size_t begin = url.find(':');
    if (std::string::npos == begin)
    {
        return url;
    }
    begin = url.find_first_not_of('/', begin + 1);
    begin = std::string::npos == begin ? begin : url.find_first_of("/?#", begin);
    if (std::string::npos == begin)
    {
        return url;
    }
    const size_t end = std::min(url.find('#', begin), url.size());
    static const char kHex[] = "0123456789ABCDEF";
    std::string sent(url, 0, begin);
    sent.reserve(end + 16);
    for (size_t i = begin; i < end; ++i)
    {
        const unsigned char c = (unsigned char)url[i];
        if (c >= 0x80 || (c && strchr("<>\"{}|^`", c)))
        {
            sent += '%';
            sent += kHex[c >> 4];
            sent += kHex[c & 15];
        }
        else
        {
            sent += (char)c;
        }
    }
    return sent;
}

double KitHttpClient::ClampTimeout(double seconds)
{
    const double kLongest = 24.0 * 3600.0; // a day: beyond it nobody waits
    if (std::isnan(seconds) || seconds <= 0.0)
    {
        return 30.0;
    }
    return seconds > kLongest ? kLongest : seconds;
}

KitHttpClient::Id KitHttpClient::Fail(const std::string& message, Handlers handlers)
{
    std::unique_ptr<Transfer> t(new Transfer());
    t->id = fNextId++;
    t->handlers = std::move(handlers);
    t->preFailed = true;
    t->preFailure = message;
    t->done = true;
    const Id id = t->id;
    fTransfers[id] = std::move(t);
    UpdateSource();
    return id;
}

KitHttpClient::Id KitHttpClient::Start(const KitHttpRequest& request, Handlers handlers)
{
    if (!IsHttpUrl(request.url))
    {
        return Fail("unsupported URL: only http and https can be requested", std::move(handlers));
    }
    if (!IsToken(request.method))
    {
        return Fail("invalid HTTP method", std::move(handlers));
    }
    std::unique_ptr<Transfer> t(new Transfer());
    t->id = fNextId++;
    t->request = request;
    t->handlers = std::move(handlers);

    if (KitHttpRequest::Body::kFile == request.bodyKind)
    {
        t->bodyFile = fopen(request.bodyPath.c_str(), "rb");
        struct stat st;
        if (!t->bodyFile || 0 != fstat(fileno(t->bodyFile), &st) || !S_ISREG(st.st_mode))
        {
            const Id id = t->id;
            t->preFailed = true;
            t->preFailure = "The request body file could not be read: " + request.bodyPath;
            t->done = true;
            fTransfers[id] = std::move(t);
            UpdateSource();
            return id;
        }
        t->bodySize = (int64_t)st.st_size;
    }
    else if (KitHttpRequest::Body::kBytes == request.bodyKind)
    {
        t->bodySize = (int64_t)request.body.size();
    }

    CURL* e = curl_easy_init();
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, RequestUrl(request.url).c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L); // a cancel never waits for a name lookup
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& bundle = CABundle();
    if (!bundle.empty())
    {
        curl_blob blob = { (void*)bundle.data(), bundle.size(), CURL_BLOB_NOCOPY };
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, (void*)(uintptr_t)t->id);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnRequestSent);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
    curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Transfer::OnSocket);
    curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, this);
    // Compressed bodies arrive decoded, as a phone's URL loading gives
    // them: every encoding libcurl decodes is offered unless the caller's
    // own Accept-Encoding header says otherwise, and decoded either way.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");

    // Timeout: connect within it, and give up when no byte moved for that
    // long (Poll keeps that timer: libcurl's low-speed limit averages over
    // seconds and so lets a stalled body run on).
    const double timeout = ClampTimeout(request.timeout);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, (long)(timeout * 1000.0));
    t->idleLimit = timeout;
    t->lastMoved = SteadySeconds();

    const bool hasBody = KitHttpRequest::Body::kNone != request.bodyKind;
    if (0 == strcasecmp(request.method.c_str(), "HEAD"))
    {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    }
    else if (hasBody)
    {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)t->bodySize);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::OnRead);
        curl_easy_setopt(e, CURLOPT_READDATA, t.get());
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Transfer::OnSeek);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, t.get());
        if (request.method != "POST")
        {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
    }
    else if (request.method == "GET")
    {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    else
    {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    // Headers: the caller's (checked), then the suppression of curl's own.
    bool hasContentType = false;
    for (const auto& h : request.headers)
    {
        if (!IsToken(h.first) || !IsHeaderValue(h.second))
        {
            Kel_Log("WARNING: network: the header '%s' is not sent: its name or value is not valid HTTP\n",
                    IsHeaderValue(h.first) ? h.first.c_str() : "(unprintable)");
            continue;
        }
        if (0 == strcasecmp(h.first.c_str(), "Content-Length"))
        {
            continue; // the client sends the body's own length
        }
        hasContentType = hasContentType || 0 == strcasecmp(h.first.c_str(), "Content-Type");
        const std::string line = h.second.empty() ? h.first + ";" : h.first + ": " + h.second;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    if (!hasContentType)
    {
        t->headerList = curl_slist_append(t->headerList, "Content-Type:");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    const Id id = t->id;
    fTransfers[id] = std::move(t);
    curl_multi_add_handle((CURLM*)fMulti, e);
    UpdateSource();
    return id;
}

bool KitHttpClient::IsActive(Id id) const
{
    return fTransfers.count(id) > 0;
}

void KitHttpClient::Remove(Id id)
{
    auto it = fTransfers.find(id);
    if (it == fTransfers.end())
    {
        return;
    }
    std::unique_ptr<Transfer> t = std::move(it->second);
    fTransfers.erase(it);
    if (t->easy)
    {
        curl_multi_remove_handle((CURLM*)fMulti, t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    // The destructor closes and deletes a temporary file left behind.
    UpdateSource();
}

void KitHttpClient::Cancel(Id id)
{
    Remove(id);
}

void KitHttpClient::CancelAll()
{
    while (!fTransfers.empty())
    {
        Remove(fTransfers.rbegin()->first);
    }
}

void KitHttpClient::UpdateSource()
{
    if (!fTransfers.empty() && 0 == fSource)
    {
        fSource = KitRunLoop::Main().AddSource([this] { Poll(); });
    }
    else if (fTransfers.empty() && 0 != fSource)
    {
        KitRunLoop::Main().RemoveSource(fSource);
        fSource = 0;
    }
}

void KitHttpClient::Deliver(Id id)
{
    auto find = [this, id]() -> Transfer* {
        auto it = fTransfers.find(id);
        return it == fTransfers.end() ? nullptr : it->second.get();
    };
    Transfer* t = find();
    if (t && t->haveFinal && !t->finalDelivered)
    {
        t->finalDelivered = true;
        if (t->handlers.response)
        {
            // Copies: a handler may cancel, which deletes the transfer.
            const KitHttpResponse response = t->final;
            const auto handler = t->handlers.response;
            handler(response);
            t = find();
        }
    }
    if (t && t->sent != t->deliveredSent && t->bodySize > 0)
    {
        t->deliveredSent = t->sent;
        if (t->handlers.sent)
        {
            const auto handler = t->handlers.sent;
            handler(t->sent, t->bodySize);
            t = find();
        }
    }
    if (t && t->received != t->deliveredReceived)
    {
        t->deliveredReceived = t->received;
        if (t->handlers.received)
        {
            const auto handler = t->handlers.received;
            handler(t->received);
            t = find();
        }
    }
    if (t && t->done)
    {
        Finish(id);
    }
}

void KitHttpClient::Finish(Id id)
{
    auto it = fTransfers.find(id);
    if (it == fTransfers.end())
    {
        return;
    }
    Transfer* t = it->second.get();
    KitHttpResult result;
    if (t->preFailed)
    {
        result.failed = true;
        result.error = t->preFailure;
        result.errorCode = -1;
    }
    else
    {
        result.hasResponse = t->haveFinal;
        result.response = t->final;
        if (CURLE_OK == t->code && t->temp)
        {
            // Whole or not at all: the bytes reach the disk before the
            // rename puts them in the old file's place.
            const bool flushed = 0 == fflush(t->temp) && 0 == fsync(fileno(t->temp));
            const bool closed = 0 == fclose(t->temp);
            t->temp = nullptr;
            if (!flushed || !closed)
            {
                t->writeError = "The response file could not be written: " + std::string(strerror(errno));
                t->code = CURLE_WRITE_ERROR;
            }
            else if (0 != rename(t->tempPath.c_str(), t->request.responseFile.c_str()))
            {
                t->writeError = "The response file could not be moved into place: " + std::string(strerror(errno));
                t->code = CURLE_WRITE_ERROR;
            }
            else
            {
                t->tempPath.clear();
                result.savedToFile = true;
            }
        }
        if (CURLE_OK != t->code)
        {
            result.failed = true;
            result.errorCode = (int)t->code;
            if (CURLE_OPERATION_TIMEDOUT == t->code)
            {
                result.error = kTimedOut;
            }
            else if (!t->writeError.empty())
            {
                result.error = t->writeError;
                result.fileFailed = true;
            }
            else if (t->errorText[0])
            {
                result.error = t->errorText;
            }
            else
            {
                result.error = curl_easy_strerror(t->code);
            }
            t->DropTemp();
        }
        else
        {
            result.body = std::move(t->data);
        }
    }
    Handlers handlers = std::move(t->handlers);
    Remove(id);
    if (handlers.finished)
    {
        handlers.finished(result);
    }
}

void KitHttpClient::CountArrivals(Transfer& t)
{
    long local = 0, remote = 0;
    curl_easy_getinfo(t.easy, CURLINFO_LOCAL_PORT, &local);
    curl_easy_getinfo(t.easy, CURLINFO_PRIMARY_PORT, &remote);
    if (local <= 0)
    {
        return; // no connection yet
    }
    if (local != t.socketPort)
    {
        // A new connection or one reused: its socket is the client's that
        // has its ports. The sockets of closed connections go.
        t.socketPort = local;
        t.socket = -1;
        for (auto it = fSockets.begin(); it != fSockets.end();)
        {
            const long port = SocketPort(*it, false);
            if (local == port && remote == SocketPort(*it, true))
            {
                t.socket = *it;
            }
            it = port < 0 ? fSockets.erase(it) : std::next(it);
        }
    }
    uint64_t received = 0;
    if (t.socket >= 0 && SocketReceived(t.socket, received) && received != t.socketReceived)
    {
        t.socketReceived = received;
        t.Moved();
    }
}

void KitHttpClient::Poll()
{
    if (fPolling || fTransfers.empty())
    {
        return;
    }
    fPolling = true;
    int running = 0;
    curl_multi_perform((CURLM*)fMulti, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read((CURLM*)fMulti, &left))
    {
        if (CURLMSG_DONE != m->msg)
        {
            continue;
        }
        void* p = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &p);
        auto it = fTransfers.find((Id)(uintptr_t)p);
        if (it != fTransfers.end())
        {
            it->second->done = true;
            it->second->code = m->data.result;
        }
    }
    fPolling = false;
    // The idle timer, checked after libcurl has taken every byte that came
    // and with every byte that reached a socket.
    for (const auto& entry : fTransfers)
    {
        if (entry.second->easy && !entry.second->done)
        {
            CountArrivals(*entry.second);
        }
    }
    const double now = SteadySeconds();
    for (const auto& entry : fTransfers)
    {
        Transfer* t = entry.second.get();
        if (t->easy && !t->done && now - t->lastMoved >= t->idleLimit)
        {
            t->done = true;
            t->code = CURLE_OPERATION_TIMEDOUT;
        }
    }
    // Handlers run now, after libcurl returned: they may start and cancel.
    std::vector<Id> ids;
    for (const auto& entry : fTransfers)
    {
        ids.push_back(entry.first);
    }
    for (Id id : ids)
    {
        Deliver(id);
    }
}

} // namespace Kel
