// Kel::IPhoneWebPopup: the platform's web popup, a KitWebView shown over
// the game in the stage bounds given (the whole view when they are empty).
// Before it follows any URL but the one it was asked to load, it asks the
// popup's Lua callback; a callback that declines closes the popup and
// cancels the navigation. A failure goes to the callback, and closes the
// popup unless the callback answers true.
//
// It opens with a grey cover over the game that fades in over 0.3 s, a
// spinning indicator on it while the page loads; once the page has loaded
// (or failed) the page shows and the cover fades out over 0.3 s. Closing
// fades the popup out over 0.3 s; it counts as closed at once, and a popup
// shown again during the fade keeps its views.
//
// Options: baseUrl (a URL string, or a directory constant: the URL is then
// a file of that folder, the only folder the page may read) and
// hasBackground.
#ifndef KEL_PLATFORM_IOS_IPHONEWEBPOPUP_H
#define KEL_PLATFORM_IOS_IPHONEWEBPOPUP_H

#include "Native/PlatformWebPopup.h"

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

    bool IsOpen() const { return fIsOpen; }
    KitWebView* GetWebView() const { return fWebView.get(); }
    // The popup's view: there while open and while it fades out.
    KitOverlay* GetOverlay() const { return fOverlay; }

private:
    // The page is in, the cover goes.
    void ShowPage();
    // Takes the view away (the end of the fade, or at once).
    void FinishClose();

    IPhoneHostView* fHost;
    const Display* fDisplay;
    std::unique_ptr<KitWebView> fWebView;
    KitOverlay* fOverlay; // owned by the host's GL view while open or fading out
    bool fIsOpen;
    bool fIsLoading;
    std::string fLoadingUrl;
    std::string fBaseUrl;
    bool fHasBaseUrl;
    int fBaseDirectory;
    bool fOpaque;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEWEBPOPUP_H
