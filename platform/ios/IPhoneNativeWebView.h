// Kel::IPhoneNativeWebView: native.newWebView's browser view. The page is a
// KitWebView of the view's size whose picture is the view's content; a
// touch on the view goes to the page. Every navigation reaches the
// object's listeners as a "urlRequest" event (its type), a finished load as
// type "loaded" and a failure, from a refused connection on, with its
// errorMessage and errorCode.
//
// While a page requested loads, a grey cover with a spinning indicator
// hides the view (not for a move to another fragment of the same page); it
// fades out over 0.3 s once the page has loaded, failed or been stopped.
// The mouse wheel scrolls the page; past its edge the page bounces unless
// bounces is false.
//
// Lua keys: the methods request, load, stop, back, forward, reload, resize
// and deleteCookies; bounces, canGoBack, canGoForward and hasBackground.
// Native properties are the web settings' own names.
#ifndef KEL_PLATFORM_IOS_IPHONENATIVEWEBVIEW_H
#define KEL_PLATFORM_IOS_IPHONENATIVEWEBVIEW_H

#include "platform/ios/IPhoneNativeDisplayObject.h"

#include <memory>
#include <string>

namespace Kel {

class KitWebView;

class IPhoneNativeWebView : public IPhoneNativeDisplayObject
{
public:
    typedef IPhoneNativeDisplayObject Super;

    explicit IPhoneNativeWebView(const Rect& bounds);
    ~IPhoneNativeWebView() override;

    const LuaProxyVTable& ProxyVTable() const override;
    bool Initialize() override;
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;
    int GetNativeProperty(lua_State* L, const char* key) const override;
    bool SetNativeProperty(lua_State* L, const char* key, int valueIndex) override;

    // The URL relative to the base (a URL string, a directory constant or
    // nothing at baseIndex); the folder a file URL may read is the base's.
    void Request(lua_State* L, const char* url, int baseIndex);
    void LoadHtml(lua_State* L, const char* html, int baseIndex);
    KitWebView* GetWebView() const { return fWebView.get(); }
    void StopLoading();

    // Whether a request for next, after current, only moves to another
    // fragment of the same page: the two agree, ignoring case, up to their
    // first "#" but not as a whole.
    static bool IsFragmentMove(const std::string& current, const std::string& next);

    // The folder where the game's web data (cookies, storage) lives.
    static std::string DataFolder(const class MPlatform& platform);

protected:
    void TouchOnView(int phase, float x, float y) override;
    void WheelOnView(float x, float y, float notches) override;

private:
    // The base at index as a URL ("" when none) and the folder it names
    // ("" unless it is a directory constant or a file URL).
    void ReadBase(lua_State* L, int index, std::string& baseUrl, std::string& folder) const;
    void Dispatch(const char* url, int type);
    // The cover's indicator stops and the cover fades out.
    void HideLoadingCover();

    std::unique_ptr<KitWebView> fWebView;
    std::string fLoadingUrl;
    bool fBounces;
    bool fIsLoading;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVEWEBVIEW_H
