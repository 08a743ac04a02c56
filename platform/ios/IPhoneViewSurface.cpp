/*
 * Reports the host view's size in points and in pixels, and tells the view when the engine starts
 * and ends a picture. Pixel sizes are the bounds times the scale captured at construction, so a
 * later scale change is not seen. Device and adaptive sizes swap width and height while the
 * interface is landscape. A null view gives 0 for every size and makes SetCurrent and Flush do
 * nothing.
 */
#include "platform/ios/IPhoneViewSurface.h"

#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitScreen.h"

#include "Core/DeviceOrientation.h"

namespace Kel {

IPhoneViewSurface::IPhoneViewSurface(KitGLView* view)
:   fView(view),
    fScale(view ? view->GetContentScaleFactor() : 1.f)
{
}

IPhoneViewSurface::~IPhoneViewSurface() = default;

void IPhoneViewSurface::SetCurrent()
{
    if (fView)
    {
        fView->WillDrawPicture();
    }
}

void IPhoneViewSurface::Flush()
{
    // The engine's frame is in the drawable: the screen is composed anew.
    if (fView)
    {
        fView->SetDrawableChanged();
        fView->DidDrawPicture();
    }
}

int IPhoneViewSurface::Width() const
{
    // Bounds of 375 points at scale 3 give 1125 pixels; the cast drops any fraction.
    return fView ? (int)(fView->BoundsWidth() * fScale) : 0;
}

int IPhoneViewSurface::Height() const
{
    return fView ? (int)(fView->BoundsHeight() * fScale) : 0;
}

int IPhoneViewSurface::ScaledWidth() const
{
    return fView ? (int)fView->BoundsWidth() : 0;
}

int IPhoneViewSurface::ScaledHeight() const
{
    return fView ? (int)fView->BoundsHeight() : 0;
}

// The interface's orientation is the application's (the status bar's): a
// landscape interface shows the upright device turned.
namespace {

bool IsUpright()
{
    return !KitScreen::IsLandscape(KitScreen::InterfaceOrientation());
}

} // anonymous namespace

int IPhoneViewSurface::DeviceWidth() const
{
    // Landscape swaps the axes: bounds of 812 by 375 points give a device width of 375.
    return IsUpright() ? ScaledWidth() : ScaledHeight();
}

int IPhoneViewSurface::DeviceHeight() const
{
    return IsUpright() ? ScaledHeight() : ScaledWidth();
}

int IPhoneViewSurface::GetOrientation() const
{
    // Only 2, 3 and 4 are translated; 1 and any unknown value give portrait.
    switch (KitScreen::InterfaceOrientation())
    {
        case 2: return DeviceOrientation::kPortraitUpsideDown;
        case 3: return DeviceOrientation::kLandscapeRight;
        case 4: return DeviceOrientation::kLandscapeLeft;
        default: return DeviceOrientation::kPortrait;
    }
}

int IPhoneViewSurface::AdaptiveWidth() const
{
    return IsUpright() ? Width() : Height();
}

int IPhoneViewSurface::AdaptiveHeight() const
{
    return IsUpright() ? Height() : Width();
}

} // namespace Kel
