/*
 * Turns addresses into coordinates, and coordinates into address fields, by asking a service at a
 * configured base URL and reading its JSON answer with a small reader of its own. Search and
 * Reverse build their URL and pass it to Start, which records the request id in fActive and, once
 * the shared client reports back, turns the result into a Place through ReadSearch or ReadReverse
 * before running the completion. SearchAndWait takes the same search path on a private client that
 * it polls itself until an answer comes or the deadline passes. Every failure comes back as a
 * Place with failed set: errorCode -1 for an unreadable answer, a missing base or a timeout, the
 * HTTP status for a non-200 answer, 0 for nothing found, and the client's own code for a failed
 * transfer.
 */
#include "platform/ios/kit/KitGeocoder.h"

#include "Network/KitHttpClient.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace Kel {

const char KitGeocoder::kNotConfigured[] = "No geocoding service is configured.";

namespace {

// Goes with code -1 whenever the body is not the expected JSON shape or a coordinate is missing or
// out of range.
const char kUnreadable[] = "The geocoding service's answer could not be read.";
const char kNotFound[] = "No place was found.";

// The little of JSON the answers need: values, with objects kept in order.
struct Json
{
    // kind picks the field that holds the value: text for strings, number for numbers and for
    // booleans (1.0 or 0.0), items for arrays, members for objects.
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    std::string text;
    double number = 0.0;
    std::vector<Json> items;
    // A list rather than a map, so the answer's order and any duplicate names are kept.
    std::vector<std::pair<std::string, Json>> members;

    // Linear search returning the first match, or nullptr when absent; for {"lat":1,"lat":2} it
    // finds 1.
    const Json* Member(const char* name) const
    {
        for (const auto& m : members)
        {
            if (m.first == name)
            {
                return &m.second;
            }
        }
        return nullptr;
    }
};

class JsonReader
{
public:
    // Keeps only a reference to text, so the string must outlive the reader; fAt is the read
    // position.
    explicit JsonReader(const std::string& text) : fText(text), fAt(0) {}

    // Succeeds only when a single value fills the whole text, apart from surrounding whitespace:
    // "[1] x" fails.
    bool Read(Json& out)
    {
        if (!Value(out, 0))
        {
            return false;
        }
        Space();
        return fAt == fText.size();
    }

private:
    void Space()
    {
        while (fAt < fText.size() && std::isspace((unsigned char)fText[fAt]))
        {
            ++fAt;
        }
    }

    // Moves fAt only on an exact match at the current position; compare stops at the end of the
    // text, so a cut-off "tru" fails.
    bool Literal(const char* word)
    {
        const std::string w(word);
        if (0 != fText.compare(fAt, w.size(), w))
        {
            return false;
        }
        fAt += w.size();
        return true;
    }

    // Example: 0xE9 is below 0x800, so two bytes come out: 0xC0|0x03 = 0xC3 and 0x80|0x29 = 0xA9.
    static void PutUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80)
        {
            out += (char)code;
        }
        else if (code < 0x800)
        {
            out += (char)(0xC0 | (code >> 6));
            out += (char)(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += (char)(0xE0 | (code >> 12));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
        else
        {
            out += (char)(0xF0 | (code >> 18));
            out += (char)(0x80 | ((code >> 12) & 0x3F));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
    }

    // Reads exactly four hex digits of either case, so "00e9" gives 0xE9; it fails when fewer than
    // four characters remain or a non-digit appears.
    bool Hex4(unsigned& code)
    {
        if (fAt + 4 > fText.size())
        {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = fText[fAt++];
            if (!std::isxdigit((unsigned char)c))
            {
                return false;
            }
            code = code * 16 + (unsigned)(std::isdigit((unsigned char)c) ? c - '0' : (std::tolower(c) - 'a' + 10));
        }
        return true;
    }

    // Called with fAt on the opening quote; appends the decoded content to out and leaves fAt just
    // past the closing quote. A raw control character, an unknown escape or a missing closing
    // quote fails.
    bool String(std::string& out)
    {
        ++fAt; // the opening quote
        while (fAt < fText.size())
        {
            const char c = fText[fAt++];
            if ('"' == c)
            {
                return true;
            }
            if ((unsigned char)c < 0x20)
            {
                return false;
            }
            if ('\\' != c)
            {
                out += c;
                continue;
            }
            if (fAt >= fText.size())
            {
                return false;
            }
            const char e = fText[fAt++];
            switch (e)
            {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    unsigned code = 0;
                    if (!Hex4(code))
                    {
                        return false;
                    }
                    if (code >= 0xD800 && code < 0xDC00 && 0 == fText.compare(fAt, 2, "\\u"))
                    {
                        fAt += 2;
                        unsigned low = 0;
                        if (!Hex4(low) || low < 0xDC00 || low >= 0xE000)
                        {
                            return false;
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    PutUtf8(out, code);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    // Chooses the kind from the first non-space character; depth counts nesting, so more than 64
    // levels fail instead of recursing further.
    bool Value(Json& out, int depth)
    {
        if (depth > 64)
        {
            return false;
        }
        Space();
        if (fAt >= fText.size())
        {
            return false;
        }
        const char c = fText[fAt];
        if ('"' == c)
        {
            out.kind = Json::kString;
            return String(out.text);
        }
        if ('{' == c || '[' == c)
        {
            const bool object = '{' == c;
            out.kind = object ? Json::kObject : Json::kArray;
            ++fAt;
            Space();
            // Empty containers close at once, before the loop that expects an element.
            if (fAt < fText.size() && fText[fAt] == (object ? '}' : ']'))
            {
                ++fAt;
                return true;
            }
            for (;;)
            {
                Space();
                if (object)
                {
                    std::string name;
                    if (fAt >= fText.size() || '"' != fText[fAt] || !String(name))
                    {
                        return false;
                    }
                    Space();
                    if (fAt >= fText.size() || ':' != fText[fAt++])
                    {
                        return false;
                    }
                    // The slot is appended first and then filled in place by the recursive call.
                    out.members.emplace_back(name, Json());
                    if (!Value(out.members.back().second, depth + 1))
                    {
                        return false;
                    }
                }
                else
                {
                    out.items.emplace_back();
                    if (!Value(out.items.back(), depth + 1))
                    {
                        return false;
                    }
                }
                Space();
                if (fAt >= fText.size())
                {
                    return false;
                }
                const char next = fText[fAt++];
                if (',' == next)
                {
                    continue;
                }
                // Anything other than a comma or the matching bracket fails; "[1,]" also fails,
                // because after the comma Value meets ']'.
                return next == (object ? '}' : ']');
            }
        }
        if (Literal("true") || Literal("false"))
        {
            out.kind = Json::kBool;
            // Literal has already moved fAt past the word, so the choice uses c, saved beforehand.
            out.number = 't' == c ? 1.0 : 0.0;
            return true;
        }
        if (Literal("null"))
        {
            out.kind = Json::kNull;
            return true;
        }
        const char* start = fText.c_str() + fAt;
        char* end = nullptr;
        out.number = std::strtod(start, &end);
        // Beyond strtod reading something, the first character must be '-' or a digit, so text
        // such as "+1" or ".5" is rejected.
        if (end == start || !('-' == c || std::isdigit((unsigned char)c)))
        {
            return false;
        }
        out.kind = Json::kNumber;
        fAt += (size_t)(end - start);
        return true;
    }

    const std::string& fText;
    size_t fAt;
};

// A coordinate given as a number or a numeric string.
bool Coordinate(const Json* value, double limit, double& out)
{
    // A string must be read by strtod to its very end: "48.85" passes, "48.85x" fails. In both
    // cases the value must be finite and within plus or minus limit.
    if (!value)
    {
        return false;
    }
    if (Json::kNumber == value->kind)
    {
        out = value->number;
    }
    else if (Json::kString == value->kind)
    {
        char* end = nullptr;
        out = std::strtod(value->text.c_str(), &end);
        if (end == value->text.c_str() || *end)
        {
            return false;
        }
    }
    else
    {
        return false;
    }
    return std::isfinite(out) && std::fabs(out) <= limit;
}

// Builds every failed Place, leaving the coordinates and address at their defaults.
KitGeocoder::Place Failure(const std::string& message, int code)
{
    KitGeocoder::Place place;
    place.failed = true;
    place.error = message;
    place.errorCode = code;
    return place;
}

KitGeocoder::Place StatusFailure(long status)
{
    // The status doubles as errorCode: a 404 gives "...status 404." with code 404.
    return Failure("The geocoding service answered with status " + std::to_string(status) + ".", (int)status);
}

// Percent-encodes every byte except letters, digits and -_.~ with upper-case hex, so "a b" becomes
// "a%20b".
std::string Escape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || '-' == c || '_' == c || '.' == c || '~' == c)
        {
            out += (char)c;
        }
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Returns the first of names present as a non-empty string, in the given order, or "" when none
// is.
std::string FirstOf(const Json& address, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const Json* value = address.Member(name);
        if (value && Json::kString == value->kind && !value->text.empty())
        {
            return value->text;
        }
    }
    return std::string();
}

} // namespace

KitGeocoder::KitGeocoder(const std::string& base)
:   fBase(base)
{
    // Removes every trailing slash, so a base ending in "//" loses both and the paths appended
    // later begin with exactly one.
    while (!fBase.empty() && '/' == fBase.back())
    {
        fBase.pop_back();
    }
}

KitGeocoder::~KitGeocoder()
{
    // Each pending request is cancelled because its handler captures this.
    for (uint64_t id : fActive)
    {
        KitHttpClient::Main().Cancel(id);
    }
}

KitGeocoder::Place KitGeocoder::ReadSearch(long status, const std::string& body)
{
    // The status is checked before the body, so a non-200 answer never reaches the JSON reader.
    if (status != 200)
    {
        return StatusFailure(status);
    }
    Json json;
    if (!JsonReader(body).Read(json) || Json::kArray != json.kind)
    {
        return Failure(kUnreadable, -1);
    }
    if (json.items.empty())
    {
        // Nothing found is no failure of the service: no message, code 0.
        return Failure("", 0);
    }
    Place place;
    // Only the first place is read; the search URL already asks for a single one.
    const Json& first = json.items[0];
    if (!Coordinate(first.Member("lat"), 90.0, place.latitude) ||
        !Coordinate(first.Member("lon"), 180.0, place.longitude))
    {
        return Failure(kUnreadable, -1);
    }
    return place;
}

KitGeocoder::Place KitGeocoder::ReadReverse(long status, const std::string& body)
{
    if (status != 200)
    {
        return StatusFailure(status);
    }
    Json json;
    if (!JsonReader(body).Read(json) || Json::kObject != json.kind)
    {
        return Failure(kUnreadable, -1);
    }
    // An "error" member means nothing was found: code 0, with its text if it is a string and
    // kNotFound otherwise.
    const Json* error = json.Member("error");
    if (error)
    {
        return Failure(Json::kString == error->kind ? error->text : std::string(kNotFound), 0);
    }
    const Json* address = json.Member("address");
    if (!address || Json::kObject != address->kind)
    {
        return Failure(kUnreadable, -1);
    }
    Place place;
    // Every key is set, to "" when no candidate holds text; with no "road" but a "footway", street
    // takes the footway.
    place.address["street"] = FirstOf(*address, { "road", "pedestrian", "footway", "path" });
    place.address["streetDetail"] = FirstOf(*address, { "house_number" });
    place.address["city"] = FirstOf(*address, { "city", "town", "village", "hamlet" });
    place.address["cityDetail"] = FirstOf(*address, { "suburb", "neighbourhood", "quarter" });
    place.address["region"] = FirstOf(*address, { "state", "province" });
    place.address["regionDetail"] = FirstOf(*address, { "county", "state_district" });
    place.address["postalCode"] = FirstOf(*address, { "postcode" });
    place.address["country"] = FirstOf(*address, { "country" });
    std::string code = FirstOf(*address, { "country_code" });
    // Upper-cases the code byte by byte, so "de" becomes "DE".
    for (char& c : code)
    {
        c = (char)std::toupper((unsigned char)c);
    }
    place.address["countryCode"] = code;
    return place;
}

std::string KitGeocoder::SearchUrl(const std::string& address) const
{
    return fBase + "/search?format=jsonv2&limit=1&q=" + Escape(address);
}

void KitGeocoder::Start(const std::string& url, bool reverse, Completion completion)
{
    KitHttpClient::Handlers handlers;
    // The id is known only after the client call returns, yet the handler has to be built before
    // it; sharing the id through a pointer lets the handler erase the right entry later.
    auto id = std::make_shared<uint64_t>(0);
    handlers.finished = [this, id, reverse, completion](const KitHttpResult& result) {
        fActive.erase(*id);
        if (result.failed)
        {
            completion(Failure(result.error, result.errorCode));
            return;
        }
        completion(reverse ? ReadReverse(result.response.status, result.body)
                           : ReadSearch(result.response.status, result.body));
    };
    // With no base the client's Fail reports kNotConfigured through the same handler, so an
    // unconfigured lookup reaches the completion the same way as a failed request.
    if (fBase.empty())
    {
        *id = KitHttpClient::Main().Fail(kNotConfigured, std::move(handlers));
    }
    else
    {
        KitHttpRequest request;
        request.url = url;
        request.timeout = 15.0;
        request.headers.emplace_back("Accept", "application/json");
        *id = KitHttpClient::Main().Start(request, std::move(handlers));
    }
    // The id stays here until the handler erases it or the destructor cancels it.
    fActive.insert(*id);
}

void KitGeocoder::Search(const std::string& address, Completion completion)
{
    Start(SearchUrl(address), false, std::move(completion));
}

void KitGeocoder::Reverse(double latitude, double longitude, Completion completion)
{
    char query[96];
    // %.7f always writes seven decimals: latitude 48.8566 becomes lat=48.8566000.
    std::snprintf(query, sizeof(query), "/reverse?format=jsonv2&lat=%.7f&lon=%.7f", latitude, longitude);
    Start(fBase + query, true, std::move(completion));
}

KitGeocoder::Place KitGeocoder::SearchAndWait(const std::string& address, double timeout)
{
    if (fBase.empty())
    {
        return Failure(kNotConfigured, -1);
    }
    // A client of its own, polled here: only this lookup moves while the
    // caller waits, and no frame or timer of the game runs meanwhile.
    KitHttpClient client;
    KitHttpRequest request;
    request.url = SearchUrl(address);
    request.timeout = timeout;
    request.headers.emplace_back("Accept", "application/json");
    bool done = false;
    // Starts out as the timeout failure, so a loop that ends at the deadline returns it unchanged.
    Place place = Failure("The geocoding service did not answer in time.", -1);
    KitHttpClient::Handlers handlers;
    // Captures done and place by reference, which is why the request is cancelled below before
    // they go out of scope.
    handlers.finished = [&](const KitHttpResult& result) {
        done = true;
        place = result.failed ? Failure(result.error, result.errorCode)
                              : ReadSearch(result.response.status, result.body);
    };
    client.Start(request, std::move(handlers));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // Polls, then sleeps 2 ms only while still unanswered; a 5-second timeout allows roughly 2500
    // rounds.
    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        client.Poll();
        if (!done)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Cancels a request still pending at the deadline, so a handler that refers to this frame's
    // locals is not left behind.
    client.CancelAll();
    return place;
}

} // namespace Kel
