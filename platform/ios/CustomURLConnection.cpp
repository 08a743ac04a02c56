/*
 * Builds an HTTP request from a URL, a method and a Lua params table, and starts it on the shared
 * kit HTTP client. The client's single finished callback becomes one networkRequest event for the
 * owned Lua listener. Start allocates the connection and captures its raw pointer in that
 * callback. DidFinish or Cancel then deletes the connection, so nothing may touch the object after
 * either one runs.
 */
#include "platform/ios/CustomURLConnection.h"

#include "Core/Log.h"
#include "Events/NetworkRequestEvent.h"
#include "Runtime/LuaResource.h"

extern "C" {
#include "lua.h"
}

#include <cmath>

namespace Kel {

const double CustomURLConnection::kDefaultTimeout = 30.0;

namespace {

// A lead byte fixes the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
// is 4. The check fails on any other lead, on a sequence cut off at the end, on a continuation
// byte that is not 10xxxxxx, and on the two-byte leads 0xC0 and 0xC1. Example: "\xC3\xA9" passes,
// while "\xC3" alone fails because i + 2 > n.
bool IsValidUTF8(const std::string& s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n)
    {
        const unsigned char c = (unsigned char)s[i];
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (0 == len || i + len > n || (2 == len && c < 0xC2))
        {
            return false;
        }
        for (size_t k = 1; k < len; ++k)
        {
            if (((unsigned char)s[i + k] & 0xC0) != 0x80)
            {
                return false;
            }
        }
        i += len;
    }
    return true;
}

} // namespace

CustomURLConnection::CustomURLConnection(const std::string& url, LuaResource* listener, const std::string& filePath)
:   fUrl(url),
    fResource(listener),
    fFilePath(filePath),
    fTransfer(0)
{
}

CustomURLConnection::~CustomURLConnection() = default;

// A null URL becomes empty, a null method becomes GET, and the timeout starts at kDefaultTimeout.
// The params table is read only when paramsIndex is positive. Each lua_getfield is popped, so the
// Lua stack ends as it began.
CustomURLConnection* CustomURLConnection::Start(lua_State* L, const char* url, const char* method,
                                                LuaResource* listener, int paramsIndex, const char* filePath)
{
    KitHttpRequest request;
    request.url = url ? url : "";
    request.method = method ? method : "GET";
    request.timeout = kDefaultTimeout;
    if (paramsIndex > 0 && lua_istable(L, paramsIndex))
    {
        lua_getfield(L, paramsIndex, "headers");
        if (lua_istable(L, -1))
        {
            // Keeps the table's absolute index, because the key and value that lua_next pushes
            // would shift any relative index.
            const int headers = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, headers))
            {
                // lua_tolstring would turn a number key into a string under
                // lua_next: read only real strings and numbers, through copies.
                const bool text = (LUA_TSTRING == lua_type(L, -2) || LUA_TNUMBER == lua_type(L, -2))
                    && (LUA_TSTRING == lua_type(L, -1) || LUA_TNUMBER == lua_type(L, -1));
                if (!text)
                {
                    Kel_Log("WARNING: network: a header entry that is not text is not sent\n");
                }
                else
                {
                    // The copies are converted instead of the originals, so the key that lua_next
                    // reads next stays unchanged. The first push copies the key and the second
                    // copies the value, because the first push moved the value to -2.
                    lua_pushvalue(L, -2);
                    lua_pushvalue(L, -2);
                    size_t nk = 0, nv = 0;
                    const char* k = lua_tolstring(L, -2, &nk);
                    const char* v = lua_tolstring(L, -1, &nv);
                    const std::string name(k, nk), value(v, nv);
                    lua_pop(L, 2);
                    if (KitHttpClient::IsToken(name) && KitHttpClient::IsHeaderValue(value))
                    {
                        request.headers.emplace_back(name, value);
                    }
                    else
                    {
                        // The name is printed only when it passes the header-value test, which
                        // keeps unprintable bytes out of the log.
                        Kel_Log("WARNING: network: the header '%s' is not sent: its name or value is not valid HTTP\n",
                                KitHttpClient::IsHeaderValue(name) ? name.c_str() : "(unprintable)");
                    }
                }
                // Pops the value and leaves the key for the next lua_next.
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        lua_getfield(L, paramsIndex, "body");
        // A number body is sent as its text from lua_tolstring. Any other type sends no body.
        if (LUA_TSTRING == lua_type(L, -1) || LUA_TNUMBER == lua_type(L, -1))
        {
            size_t n = 0;
            const char* b = lua_tolstring(L, -1, &n);
            request.bodyKind = KitHttpRequest::Body::kBytes;
            request.body.assign(b, n);
        }
        lua_pop(L, 1);
        lua_getfield(L, paramsIndex, "timeout");
        if (LUA_TNUMBER == lua_type(L, -1))
        {
            const double t = lua_tonumber(L, -1);
            // NaN and negative timeouts become 0 before the client's own clamp.
            request.timeout = KitHttpClient::ClampTimeout(std::isnan(t) || t < 0.0 ? 0.0 : t);
        }
        lua_pop(L, 1);
    }
    // An empty file path means no file for the request. A non-null empty path still reaches the
    // connection below as an empty fFilePath.
    if (filePath && *filePath)
    {
        request.responseFile = filePath;
        request.anySuccessToFile = true;
    }
    // When the URL is empty and a file path was given, the path names the connection in its
    // events.
    CustomURLConnection* c = new CustomURLConnection(request.url.empty() && filePath ? filePath : request.url, listener,
                                                     filePath ? filePath : "");
    KitHttpClient::Handlers handlers;
    handlers.finished = [c](const KitHttpResult& result) { c->DidFinish(result); };
    c->fTransfer = KitHttpClient::Main().Start(request, std::move(handlers));
    return c;
}

// Deletes the connection, and its listener with it, right after cancelling the transfer. The
// caller's pointer is invalid from here on.
void CustomURLConnection::Cancel()
{
    KitHttpClient::Main().Cancel(fTransfer);
    delete this;
}

void CustomURLConnection::DidFinish(const KitHttpResult& result)
{
    if (fResource)
    {
        if (result.failed)
        {
            const NetworkRequestEvent event(fUrl.c_str(), result.error.c_str());
            fResource->DispatchEvent(event);
        }
        else
        {
            // The status is -1 when the transfer succeeded without a response.
            const int status = result.hasResponse ? (int)result.response.status : -1;
            const char* response = nullptr;
            // A saved file is reported by its path. A body that is not valid UTF-8 is reported as
            // a null response, so the event only ever carries UTF-8 text.
            if (result.savedToFile)
            {
                response = fFilePath.c_str();
            }
            else if (IsValidUTF8(result.body))
            {
                response = result.body.c_str();
            }
            const NetworkRequestEvent event(fUrl.c_str(), response, status, nullptr);
            fResource->DispatchEvent(event);
        }
    }
    // The connection ends with its one event, and fResource's listener is destroyed with it.
    delete this;
}

} // namespace Kel
