// Kel::IPhoneViewSurface: the screen surface over the host view. The view
// binds its drawable before each redraw and presents it afterwards;
// SetCurrent and Flush tell it when a picture is drawn (a window shows the
// picture it held back before the next is drawn where it is, and a view
// that drew nothing shows its last picture again). Points are the view's
// bounds, pixels the bounds times the scale read when the surface was made.
#ifndef KEL_PLATFORM_IOS_IPHONEVIEWSURFACE_H
#define KEL_PLATFORM_IOS_IPHONEVIEWSURFACE_H

#include "Platform/PlatformSurface.h"

namespace Kel {

class KitGLView;

class IPhoneViewSurface : public PlatformSurface
{
public:
    explicit IPhoneViewSurface(KitGLView* view);
    ~IPhoneViewSurface() override;

    void SetCurrent() override;
    void Flush() override;
    int Width() const override;
    int Height() const override;
    int ScaledWidth() const override;
    int ScaledHeight() const override;
    int DeviceWidth() const override;
    int DeviceHeight() const override;
    int GetOrientation() const override;
    int AdaptiveWidth() const override;
    int AdaptiveHeight() const override;

private:
    KitGLView* fView;
    float fScale;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEVIEWSURFACE_H
