// Kel::IPhoneWebPopup: the platform's web popup, a KitWebView shown over
// the game in the stage bounds given (the whole view when they are empty).
// Before it follows any URL but the one it was asked to load, it asks the
// popup's Lua callback; a callback that declines closes the popup and
// cancels the navigation. A failure goes to the callback, and closes the
// popup unless the callback answers true.
//
// Options: baseUrl (a URL string, or a directory constant: the URL is then
// a file of that folder, the only folder the page may read) and
// hasBackground.
#ifndef KEL_PLATFORM_IOS_IPHONEWEBPOPUP_H
#define KEL_PLATFORM_IOS_IPHONEWEBPOPUP_H

#include "Platform/PlatformWebPopup.h"

#include <memory>
#include <string>

namespace Kel {

class IPhoneHostView;
class KitOverlay;
class KitWebView;

class IPhoneWebPopup : public PlatformWebPopup
{
public:
    typedef PlatformWebPopup Super;

    explicit IPhoneWebPopup(IPhoneHostView* host);
    ~IPhoneWebPopup() override;

    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;
    void Show(const MPlatform& platform, const char* url) override;
    bool Close() override;
    void ReservedA() override {}
    void ReservedB(void*) override {}
    void Preinitialize(const Display& display) override;

    bool IsOpen() const { return nullptr != fOverlay; }
    KitWebView* GetWebView() const { return fWebView.get(); }
    KitOverlay* GetOverlay() const { return fOverlay; }

private:
    IPhoneHostView* fHost;
    const Display* fDisplay;
    std::unique_ptr<KitWebView> fWebView;
    KitOverlay* fOverlay; // owned by the host's GL view while open
    std::string fLoadingUrl;
    std::string fBaseUrl;
    bool fHasBaseUrl;
    int fBaseDirectory;
    bool fOpaque;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEWEBPOPUP_H
