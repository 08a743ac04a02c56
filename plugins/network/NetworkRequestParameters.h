// Zolvin::NetworkRequestParameters: the arguments of one network.request
// call, read and checked where they enter from Lua. A fault is logged
// ("ERROR: network: <where>invalid parameter: <what>") and makes the
// parameters invalid: no request is made and no event follows.
//
// Beyond the plain type checks it refuses what would change the request
// on the wire: a URL that is not http or https, a method or header name
// that is not an HTTP token, a header value with CR, LF or NUL.
#ifndef ZOLVIN_PLUGINS_NETWORK_NETWORKREQUESTPARAMETERS_H
#define ZOLVIN_PLUGINS_NETWORK_NETWORKREQUESTPARAMETERS_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace Zolvin {

class LuaCallback;

// A file named from Lua: name, base directory constant (opaque; may be
// null) and the resolved path (empty when it could not be resolved).
struct ZolvinFileSpec
{
    bool fIsResourceFile = false;
    std::string fFilename;
    const void* fBaseDirectory = nullptr;
    std::string fFullPath;
};

class NetworkRequestParameters
{
public:
    enum ProgressDirection
    {
        kUnknown = 0,
        kUpload = 1,
        kDownload = 2,
        kNone = 3
    };
    enum BodyKind
    {
        kNoBody,
        kTextBody,
        kBytesBody,
        kFileBody
    };

    NetworkRequestParameters();
    ~NetworkRequestParameters();

    // Reads arguments 1 to 4 of the running function.
    void InitWithLuaState(lua_State* L);

    // Cuts the listener off: no further event reaches Lua.
    void Invalidate();

    static ProgressDirection ProgressDirectionFromString(const char* text);
    static const char* StringWithProgressDirection(int direction);
    // The charset parameter of a Content-Type value, "" when none.
    static std::string GetContentTypeEncoding(const std::string& value);

    bool fIsBodyTypeText = true;
    bool fIsDebug = false;
    bool fIsValid = false;
    bool fHandleRedirects = true;
    int fProgressDirection = kNone;
    int fTimeout = 0;
    std::string fRequestURL;
    std::string fMethod = "GET";
    bool fHasHeaders = false;
    std::vector<std::pair<std::string, std::string>> fRequestHeaders;
    BodyKind fBodyKind = kNoBody;
    std::string fRequestBody; // text or bytes
    ZolvinFileSpec fBodyFile;
    int64_t fRequestBodySize = 0;
    bool fHasResponse = false;
    ZolvinFileSpec fResponse;
    std::unique_ptr<LuaCallback> fLuaCallback;

private:
    void Fault(lua_State* L, const char* format, ...);
    void ReadHeaders(lua_State* L, int index);
    void ReadBody(lua_State* L, int index, bool& hasContentType);
    bool ResolvePath(lua_State* L, const std::string& filename, int baseIndex, bool leaveOutNil, ZolvinFileSpec& file);
};

} // namespace Zolvin

#endif
