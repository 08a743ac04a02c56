#include "platform/ios/kit/KitScreen.h"

#include <utility>

namespace Kel {

namespace {

float sWidth = 320.f;
float sHeight = 480.f;
float sScale = 1.f;
bool sWindowed = false;
bool sFixedWindowSize = false;
int sInterfaceOrientation = 1;

std::string& TitleText()
{
    static auto* sTitle = new std::string("Zolvin");
    return *sTitle;
}

} // anonymous namespace

float KitScreen::Width() { return sWidth; }
float KitScreen::Height() { return sHeight; }
float KitScreen::Scale() { return sScale; }
bool KitScreen::IsWindowed() { return sWindowed; }
const std::string& KitScreen::Title() { return TitleText(); }
int KitScreen::InterfaceOrientation() { return sInterfaceOrientation; }

namespace {

int ValidOrientation(int interfaceOrientation)
{
    return interfaceOrientation >= 1 && interfaceOrientation <= 4 ? interfaceOrientation : 1;
}

} // anonymous namespace

void KitScreen::SetInterfaceOrientation(int interfaceOrientation)
{
    const int orientation = ValidOrientation(interfaceOrientation);
    // The configured size says how big the screen is; a landscape interface
    // has its long side across, whichever side the configuration named
    // first. A portrait interface (also what an application that names no
    // orientation launches in) keeps the size as configured.
    if (!sFixedWindowSize && IsLandscape(orientation) && sWidth < sHeight)
    {
        std::swap(sWidth, sHeight);
    }
    sInterfaceOrientation = orientation;
}

void KitScreen::RotateInterface(int interfaceOrientation)
{
    const int orientation = ValidOrientation(interfaceOrientation);
    if (IsLandscape(orientation) != IsLandscape(sInterfaceOrientation))
    {
        std::swap(sWidth, sHeight);
    }
    sInterfaceOrientation = orientation;
}

void KitScreen::Configure(float width, float height, float scale, bool windowed, const char* title,
                          bool fixedWindowSize)
{
    sWidth = width > 0.f ? width : 320.f;
    sHeight = height > 0.f ? height : 480.f;
    sScale = scale > 0.f ? scale : 1.f;
    sWindowed = windowed;
    sFixedWindowSize = fixedWindowSize;
    sInterfaceOrientation = 1;
    TitleText() = title ? title : "Zolvin";
}

} // namespace Kel
