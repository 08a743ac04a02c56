// Kel::ZolvinViewController: the controller of the host view. Loading its
// view makes the OpenGL ES 2 context (a window when the screen is one,
// else off screen), the ZolvinView over the main screen's bounds, and the
// plugin context it hands to the view.
#ifndef KEL_PLATFORM_IOS_ZOLVINVIEWCONTROLLER_H
#define KEL_PLATFORM_IOS_ZOLVINVIEWCONTROLLER_H

#include "platform/ios/kit/KitGLViewController.h"

#include <memory>

namespace Kel {

class KitGLContext;
class ZolvinView;
class ZolvinViewPluginContext;

class ZolvinViewController : public KitGLViewController
{
public:
    ZolvinViewController();
    ~ZolvinViewController() override;

    ZolvinView* GetZolvinView();
    // The interface turns (interface numbering): the screen's bounds, the
    // window or off-screen surface and the view take its shape. False, with
    // nothing turned, when the screen cannot have that size.
    bool TurnInterface(int interfaceOrientation);
    KitGLContext* GetContext() const { return fContext.get(); }
    ZolvinViewPluginContext* GetPluginContext() const { return fPluginContext.get(); }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    std::unique_ptr<KitGLContext> fContext;
    std::unique_ptr<ZolvinView> fZolvinView;
    std::unique_ptr<ZolvinViewPluginContext> fPluginContext;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINVIEWCONTROLLER_H
