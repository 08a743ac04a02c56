#include "platform/ios/IPhoneViewSurface.h"

#include "platform/ios/kit/KitGLView.h"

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

// The window never turns: the view is always upright.
int IPhoneViewSurface::DeviceWidth() const
{
    return ScaledWidth();
}

int IPhoneViewSurface::DeviceHeight() const
{
    return ScaledHeight();
}

int IPhoneViewSurface::GetOrientation() const
{
    return 1;
}

int IPhoneViewSurface::AdaptiveWidth() const
{
    return Width();
}

int IPhoneViewSurface::AdaptiveHeight() const
{
    return Height();
}

} // namespace Kel
