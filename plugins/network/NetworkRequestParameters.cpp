/*
 * Turns the arguments of one network.request call into checked request settings. InitWithLuaState
 * reads the URL, an optional method string, an optional listener or a nil placeholder, and an
 * optional params table, then that table's fields in a fixed order: headers before body so the
 * body step knows whether a Content-Type was given, and bodyType before body so the body is read
 * as text or bytes. Every failed check goes through Fault, which logs and clears fIsValid. Only a
 * bad URL, method or params argument stops reading early, so one call can log several faults. File
 * names are turned into paths by the Lua global _network_pathForFile.
 */
#include "NetworkRequestParameters.h"

#include "LuaCallback.h"
#include "Network/KitCharsets.h"

#include "Network/KitHttpClient.h"

#include "ZolvinPlugin.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <strings.h>
#include <sys/stat.h>

namespace Zolvin {

namespace {

// Lowers ASCII letters in a copy; the unsigned char cast keeps bytes above 127 from reaching
// tolower as negative values.
std::string Lower(std::string s)
{
    for (char& c : s)
    {
        c = (char)tolower((unsigned char)c);
    }
    return s;
}

// Drops leading and trailing whitespace: " charset=utf-8 " gives "charset=utf-8", and an all-space
// string gives "" because b meets e.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isspace((unsigned char)s[b]))
    {
        ++b;
    }
    while (e > b && isspace((unsigned char)s[e - 1]))
    {
        --e;
    }
    return s.substr(b, e - b);
}

int64_t FileSize(const std::string& path)
{
    struct stat st;
    // Zero stands for an empty path, a failed stat or anything that is not a regular file, such as
    // a directory, so an unresolved body file counts as 0 bytes.
    return (!path.empty() && 0 == stat(path.c_str(), &st) && S_ISREG(st.st_mode)) ? (int64_t)st.st_size : 0;
}

} // namespace

NetworkRequestParameters::NetworkRequestParameters() = default;
NetworkRequestParameters::~NetworkRequestParameters() = default;

void NetworkRequestParameters::Invalidate()
{
    // A request made without a listener has nothing to cut off.
    if (fLuaCallback)
    {
        fLuaCallback->Invalidate();
    }
}

NetworkRequestParameters::ProgressDirection NetworkRequestParameters::ProgressDirectionFromString(const char* text)
{
    // Compared without regard to case, so "Upload" gives kUpload; any other text gives kUnknown,
    // which InitWithLuaState reports as a fault.
    if (0 == strcasecmp(text, "upload"))
    {
        return kUpload;
    }
    if (0 == strcasecmp(text, "download"))
    {
        return kDownload;
    }
    if (0 == strcasecmp(text, "none"))
    {
        return kNone;
    }
    return kUnknown;
}

// Takes an int so the int field fProgressDirection can be passed as it is; values outside the enum
// give "UNKNOWN".
const char* NetworkRequestParameters::StringWithProgressDirection(int direction)
{
    switch (direction)
    {
    case kUpload: return "Upload";
    case kDownload: return "Download";
    case kNone: return "None";
    default: return "UNKNOWN";
    }
}

std::string NetworkRequestParameters::GetContentTypeEncoding(const std::string& value)
{
    std::string charset;
    size_t start = 0;
    // Splits at each ';' and trims each piece; the <= lets the piece after the last ';' be checked
    // too. "text/html; Charset=ISO-8859-1" gives the pieces "text/html" and "Charset=ISO-8859-1",
    // whose lowered form starts with "charset=", so "ISO-8859-1" is returned with its case kept.
    // When several pieces match, the last one wins; an empty value gives "".
    while (start <= value.size())
    {
        size_t end = value.find(';', start);
        if (std::string::npos == end)
        {
            end = value.size();
        }
        const std::string piece = Trim(value.substr(start, end - start));
        // compare reads at most the piece's own length, so a piece shorter than eight characters
        // never matches.
        if (0 == Lower(piece).compare(0, 8, "charset="))
        {
            charset = piece.substr(8);
        }
        // Stepping past the ';' ends the loop once end is the string's size, since start then
        // exceeds it.
        start = end + 1;
    }
    return charset;
}

void NetworkRequestParameters::Fault(lua_State* L, const char* format, ...)
{
    // The message is cut to 1023 characters.
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The location text luaL_where gives for call level 2 goes before "invalid parameter" and is
    // popped again, so the stack is left as found. Reading goes on after a fault; only fIsValid
    // records it.
    luaL_where(L, 2);
    ZolvinLog("ERROR: network: %sinvalid parameter: %s\n", lua_tostring(L, -1), message);
    lua_pop(L, 1);
    fIsValid = false;
}

bool NetworkRequestParameters::ResolvePath(lua_State* L, const std::string& filename, int baseIndex, bool leaveOutNil,
                                           ZolvinFileSpec& file)
{
    // Keeps the name and, when the base argument is a userdata, its pointer, then calls
    // _network_pathForFile with the name and the base, expecting a path and a resource flag back.
    file.fFilename = filename;
    file.fBaseDirectory = lua_isuserdata(L, baseIndex) ? lua_touserdata(L, baseIndex) : nullptr;
    lua_getglobal(L, "_network_pathForFile");
    lua_pushlstring(L, filename.data(), filename.size());
    int nargs = 1;
    // With leaveOutNil a nil base is not passed at all, so the Lua function gets one argument
    // instead of an explicit nil.
    if (!(leaveOutNil && lua_isnil(L, baseIndex)))
    {
        lua_pushvalue(L, baseIndex);
        nargs = 2;
    }
    if (0 != ZolvinLuaDoCall(L, nargs, 2))
    {
        // When the call fails, fFullPath keeps what it held and the file counts as a resource file
        // only if no base was given.
        file.fIsResourceFile = lua_isnil(L, baseIndex);
        return false;
    }
    // lua_isstring also accepts a number result, which lua_tostring turns into text.
    if (lua_isstring(L, -2))
    {
        file.fFullPath = lua_tostring(L, -2);
    }
    file.fIsResourceFile = lua_toboolean(L, -1);
    lua_pop(L, 2);
    // True only when a non-empty path came back.
    return !file.fFullPath.empty();
}

void NetworkRequestParameters::ReadHeaders(lua_State* L, int index)
{
    lua_pushnil(L);
    while (lua_next(L, index))
    {
        // Only string keys name headers; skipping the rest also means lua_tolstring below never
        // turns a number key into a string in place, which would derail lua_next.
        if (LUA_TSTRING != lua_type(L, -2))
        {
            lua_pop(L, 1);
            continue;
        }
        size_t keyLength = 0;
        const char* k = lua_tolstring(L, -2, &keyLength);
        const std::string key(k, keyLength);
        // Content-Length is dropped whatever its case.
        if (0 == strcasecmp(key.c_str(), "Content-Length") && key.size() == strlen("Content-Length"))
        {
            lua_pop(L, 1);
            continue; // the library sends the body's own length
        }
        std::string value;
        bool accepted = true;
        switch (lua_type(L, -1))
        {
        case LUA_TBOOLEAN:
            value = lua_toboolean(L, -1) ? "true" : "false";
            break;
        case LUA_TNUMBER:
        {
            const double n = lua_tonumber(L, -1);
            char text[64];
            // A whole finite number is clamped to the int range and written without a fraction: 3
            // gives "3", 1e12 gives "2147483647". 2.5, infinity and NaN fall through to %f, so 2.5
            // gives "2.500000".
            if (std::isfinite(n) && n == std::floor(n))
            {
                const double clamped = n < -2147483648.0 ? -2147483648.0 : (n > 2147483647.0 ? 2147483647.0 : n);
                snprintf(text, sizeof text, "%i", (int)clamped);
            }
            else
            {
                snprintf(text, sizeof text, "%f", n);
            }
            value = text;
            break;
        }
        case LUA_TSTRING:
        {
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            value.assign(s, n);
            break;
        }
        // Tables, functions and other values are dropped without a fault.
        default:
            accepted = false;
            break;
        }
        // The value is popped but the key stays, as lua_next needs it to find the next entry.
        lua_pop(L, 1);
        if (!accepted)
        {
            continue;
        }
        // A bad name, or a value with forbidden characters, is a fault. The name goes into the log
        // only when it passes the header-value check itself, so it cannot break the log line, and
        // the remaining entries are still read.
        if (!Kel::KitHttpClient::IsToken(key) || !Kel::KitHttpClient::IsHeaderValue(value))
        {
            Fault(L, "'headers' entry \"%s\" of params table is not a valid HTTP header name and value",
                  Kel::KitHttpClient::IsHeaderValue(key) ? key.c_str() : "(not text)");
            continue;
        }
        // Set only once a header is accepted; ReadBody adds a default Content-Type only when this
        // is true.
        fHasHeaders = true;
        if (0 == strcasecmp(key.c_str(), "Content-Type"))
        {
            const std::string charset = GetContentTypeEncoding(value);
            // An unknown charset is logged but is not a fault, and the header is still kept.
            if (!charset.empty() && !Kel::KitCharsets::IsKnown(charset))
            {
                ZolvinLog("ERROR: network: 'header' value for Content-Type header contained an unsupported character "
                          "encoding: %s\n", charset.c_str());
            }
        }
        fRequestHeaders.emplace_back(key, value);
    }
}

void NetworkRequestParameters::ReadBody(lua_State* L, int index, bool& hasContentType)
{
    if (lua_istable(L, index))
    {
        // A table body names a file and is always sent as bytes, whatever bodyType said.
        fIsBodyTypeText = false;
        lua_getfield(L, index, "filename");
        lua_getfield(L, index, "baseDirectory");
        // filename and baseDirectory now sit at top-1 and top.
        const int name = lua_gettop(L) - 1;
        if (LUA_TSTRING != lua_type(L, name))
        {
            Fault(L, "body 'filename' value is required and must be a string value");
            lua_pop(L, 2);
            return;
        }
        const std::string filename = lua_tostring(L, name);
        // The result is not checked: an empty path leads to the file URL fallback below.
        ResolvePath(L, filename, name + 1, true, fBodyFile);
        if (fBodyFile.fFullPath.empty() && 0 == filename.compare(0, 8, "file:///"))
        {
            fBodyFile.fFullPath = filename.substr(7);
            const size_t slash = fBodyFile.fFullPath.rfind('/');
            fBodyFile.fFilename = fBodyFile.fFullPath.substr(slash + 1);
        }
        lua_pop(L, 2);
        fBodyKind = kFileBody;
        fRequestBodySize = FileSize(fBodyFile.fFullPath);
        // File bodies return before the Content-Type default below, so one sent without that
        // header is reported by InitWithLuaState.
        return;
    }
    if (LUA_TSTRING != lua_type(L, index) && LUA_TNUMBER != lua_type(L, index))
    {
        Fault(L, "Either body string or table specifying body file is required if 'body' is specified");
        return;
    }
    // A number body is accepted, and lua_tolstring turns the stacked copy into its text; the
    // params table itself is not changed.
    size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    if (fIsBodyTypeText)
    {
        const std::string text(s); // text ends at its first zero byte
        // Text that is not UTF-8 leaves fBodyKind at kNoBody, so the request goes without a body
        // and the Content-Type check in InitWithLuaState does not fire.
        if (!Kel::KitCharsets::IsValidUTF8(text))
        {
            ZolvinLog("WARNING: network: the text body is not UTF-8 and is not sent; send bytes with bodyType "
                      "\"binary\"\n");
        }
        else
        {
            fBodyKind = kTextBody;
            fRequestBody = text;
            fRequestBodySize = (int64_t)text.size();
        }
    }
    else
    {
        fBodyKind = kBytesBody;
        fRequestBody.assign(s, n);
        fRequestBodySize = (int64_t)n;
    }
    // Without an explicit Content-Type, a default is added only when other headers were accepted.
    // The flag is set either way, so the caller does not report a missing Content-Type.
    if (!hasContentType)
    {
        if (fHasHeaders)
        {
            fRequestHeaders.emplace_back("Content-Type",
                                         fIsBodyTypeText ? "text/plain; charset=UTF-8" : "application/octet-stream");
        }
        hasContentType = true;
    }
}

void NetworkRequestParameters::InitWithLuaState(lua_State* L)
{
    // Set first so that any Fault below can clear it.
    fIsValid = true;
    if (LUA_TSTRING != lua_type(L, 1))
    {
        Fault(L, "First argument to network.request() should be a URL string (got %s)", luaL_typename(L, 1));
        return;
    }
    fRequestURL = lua_tostring(L, 1);
    if (!Kel::KitHttpClient::IsHttpUrl(fRequestURL))
    {
        Fault(L, "URL argument was malformed URL: %s", fRequestURL.c_str());
        return;
    }
    int next = 2;
    // The method is optional: network.request(url, listener) moves every later argument one slot
    // up.
    if (LUA_TSTRING == lua_type(L, 2))
    {
        fMethod = lua_tostring(L, 2);
        next = 3;
        if (!Kel::KitHttpClient::IsToken(fMethod))
        {
            Fault(L, "method argument to network.request() is not a valid HTTP method");
            return;
        }
    }
    if (ZolvinLuaIsListener(L, next, "networkRequest"))
    {
        // The listener is kept as a reference made from a pushed copy, which is then popped; the
        // LuaCallback holds that reference.
        lua_pushvalue(L, next);
        ZolvinLuaRef ref = ZolvinLuaNewRef(L, -1);
        lua_pop(L, 1);
        fLuaCallback.reset(new LuaCallback(L, ref));
        ++next;
    }
    else if (lua_isnil(L, next) && !lua_isnone(L, next))
    {
        // An explicit nil holds the listener's place, so network.request(url, "GET", nil, params)
        // still finds params at 4; an absent argument does not advance.
        ++next;
    }
    if (lua_isnoneornil(L, next))
    {
        // No params table leaves the request valid with its defaults.
        return;
    }
    if (!lua_istable(L, next))
    {
        Fault(L, "Fourth argument to network.request(), if provided, should be a params table (got %s)",
              luaL_typename(L, next));
        return;
    }
    const int params = next;
    bool hasContentType = false;

    lua_getfield(L, params, "headers");
    if (!lua_isnil(L, -1))
    {
        if (lua_istable(L, -1))
        {
            ReadHeaders(L, lua_gettop(L));
            // Only accepted headers are scanned, so a rejected Content-Type does not count.
            for (const auto& h : fRequestHeaders)
            {
                hasContentType = hasContentType || 0 == strcasecmp(h.first.c_str(), "Content-Type");
            }
        }
        else
        {
            Fault(L, "'headers' value of params table, if provided, should be a table (got %s)", luaL_typename(L, -1));
        }
    }
    lua_pop(L, 1);

    // Read before body, since ReadBody chooses text or bytes from fIsBodyTypeText, which defaults
    // to text.
    lua_getfield(L, params, "bodyType");
    if (!lua_isnil(L, -1))
    {
        if (LUA_TSTRING == lua_type(L, -1))
        {
            const char* t = lua_tostring(L, -1);
            if (0 == strcasecmp(t, "text"))
            {
                fIsBodyTypeText = true;
            }
            else if (0 == strcasecmp(t, "binary"))
            {
                fIsBodyTypeText = false;
            }
            else
            {
                Fault(L, "'bodyType' value of params table was invalid, must be either \"text\" or \"binary\", but was: \"%s\"", t);
            }
        }
        else
        {
            Fault(L, "'bodyType' value of params table, if provided, should be a string value (got %s)",
                  luaL_typename(L, -1));
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, params, "body");
    if (!lua_isnil(L, -1))
    {
        ReadBody(L, lua_gettop(L), hasContentType);
        // Checked after ReadBody so its default Content-Type is taken into account.
        if (kNoBody != fBodyKind && !hasContentType)
        {
            Fault(L, "Request Content-Type header is required when request 'body' is specified");
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, params, "progress");
    if (!lua_isnil(L, -1))
    {
        if (LUA_TSTRING == lua_type(L, -1))
        {
            const char* t = lua_tostring(L, -1);
            // "none" is valid here.
            fProgressDirection = ProgressDirectionFromString(t);
            if (kUnknown == fProgressDirection)
            {
                Fault(L, "'progress' value of params table was invalid, if provided, must be either \"upload\" or \"download\", but was: \"%s\"", t);
            }
        }
        else
        {
            Fault(L, "'progress' value of params table, if provided, should be a string value (got %s)",
                  luaL_typename(L, -1));
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, params, "response");
    if (!lua_isnil(L, -1))
    {
        if (lua_istable(L, -1))
        {
            const int response = lua_gettop(L);
            lua_getfield(L, response, "filename");
            lua_getfield(L, response, "baseDirectory");
            if (LUA_TSTRING != lua_type(L, -2))
            {
                Fault(L, "response 'filename' value is required and must be a string value");
            }
            else
            {
                if (lua_isnil(L, -1))
                {
                    // A missing baseDirectory is replaced by system.DocumentsDirectory; lua_remove
                    // drops the system table so the constant takes the base's slot.
                    lua_pop(L, 1);
                    lua_getglobal(L, "system");
                    lua_getfield(L, -1, "DocumentsDirectory");
                    lua_remove(L, -2);
                }
                // Set even when the path cannot be resolved.
                fHasResponse = true;
                // The text from lua_tostring is copied into the std::string argument before
                // ResolvePath pushes anything.
                ResolvePath(L, lua_tostring(L, -2), lua_gettop(L), false, fResponse);
            }
            // Pops the filename and the base.
            lua_pop(L, 2);
        }
        else
        {
            Fault(L, "'response' value of params table, if provided, should be a table specifying response location values");
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, params, "timeout");
    if (!lua_isnil(L, -1))
    {
        if (LUA_TNUMBER == lua_type(L, -1))
        {
            // Cut toward zero, after clamping what no int can hold.
            const double t = Kel::KitHttpClient::ClampTimeout(std::trunc(lua_tonumber(L, -1)));
            // After truncation anything below 1 becomes 0: 30.7 gives 30, while 0.9 and -5 give 0.
            fTimeout = std::trunc(lua_tonumber(L, -1)) >= 1.0 ? (int)t : 0;
        }
        else
        {
            Fault(L, "'timeout' value of params table, if provided, should be a numeric value (got %s)",
                  luaL_typename(L, -1));
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, params, "debug");
    // A debug value that is not a boolean is ignored without a fault, unlike the other fields.
    if (LUA_TBOOLEAN == lua_type(L, -1))
    {
        fIsDebug = lua_toboolean(L, -1);
    }
    lua_pop(L, 1);

    lua_getfield(L, params, "handleRedirects");
    if (!lua_isnil(L, -1))
    {
        if (LUA_TBOOLEAN == lua_type(L, -1))
        {
            // handleRedirects stays true unless a boolean says otherwise.
            fHandleRedirects = lua_toboolean(L, -1);
        }
        else
        {
            Fault(L, "'handleRedirects' value of params table, if provided, should be a boolean value (got %s)",
                  luaL_typename(L, -1));
        }
    }
    lua_pop(L, 1);
}

} // namespace Zolvin
