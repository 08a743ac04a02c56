// Kel::CustomURLConnection: one HTTP request of the platform itself
// (MPlatform::HttpRequest and HttpDownload) over the kit's HTTP client,
// reported to its Lua listener as one "networkRequest" event. It owns the
// listener and deletes itself, with the listener, after that event.
//
// A download writes its file only for a 2xx status, whole or not at all;
// otherwise the file stays and the body is the text response. Header
// entries that are not text, or not valid HTTP, are skipped with a warning.
#ifndef KEL_PLATFORM_IOS_CUSTOMURLCONNECTION_H
#define KEL_PLATFORM_IOS_CUSTOMURLCONNECTION_H

#include "Network/KitHttpClient.h"

#include <memory>
#include <string>

struct lua_State;

namespace Kel {

class LuaResource;

class CustomURLConnection
{
public:
    static const double kDefaultTimeout;

    // Reads "headers", "body" and "timeout" of the params table at
    // paramsIndex (when positive) and starts the request. filePath, when
    // given, receives a 2xx body.
    static CustomURLConnection* Start(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                      int paramsIndex, const char* filePath);

    // Stops the request; no event follows.
    void Cancel();

    const std::string& GetUrl() const { return fUrl; }

private:
    CustomURLConnection(const std::string& url, LuaResource* listener, const std::string& filePath);
    ~CustomURLConnection();

    void DidFinish(const KitHttpResult& result);

    std::string fUrl;
    std::unique_ptr<LuaResource> fResource;
    std::string fFilePath;
    KitHttpClient::Id fTransfer;
};

} // namespace Kel

#endif
