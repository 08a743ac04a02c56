// Kel::KitScreen: the main screen, the counterpart of the device's screen:
// its bounds in points as the interface shows them, its scale, the
// interface's orientation on it, and whether it is a window on a display or
// an off-screen picture. The host sets it before the first view loads.
//
// The bounds turn with the interface, as a phone's do. An application that
// launches in landscape has the long side across: a screen configured
// 320 x 480 (or 480 x 320) is 480 x 320 then; in portrait it is as
// configured. A host that fixes the window's size (the player's --size)
// keeps the bounds as given in the orientation the application launches in;
// the upright screen is then the turned one. Either way, a later turn of the
// interface between portrait and landscape swaps the bounds.
#ifndef KEL_PLATFORM_IOS_KIT_KITSCREEN_H
#define KEL_PLATFORM_IOS_KIT_KITSCREEN_H

#include <string>

namespace Kel {

class KitScreen
{
public:
    static float Width();
    static float Height();
    static float Scale();
    static bool IsWindowed();
    static const std::string& Title();

    // The interface orientation (UIKit's numbering: 1 portrait, 2 portrait
    // upside down, 3 landscape right, 4 landscape left); 1 until set.
    static int InterfaceOrientation();
    static bool IsLandscape(int interfaceOrientation) { return 3 == interfaceOrientation || 4 == interfaceOrientation; }
    // The interface's orientation at launch; any value but 1 to 4 is
    // portrait. A landscape one gets the long side across, unless the
    // window's size is fixed.
    static void SetInterfaceOrientation(int interfaceOrientation);
    // The interface turns while the application runs: the bounds swap when
    // landscape-ness changes, whether or not the size was fixed.
    static void RotateInterface(int interfaceOrientation);

    // width x height points (any shape); a landscape launch turns them
    // unless fixedWindowSize, which keeps them for the launch.
    static void Configure(float width, float height, float scale, bool windowed, const char* title,
                          bool fixedWindowSize = false);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITSCREEN_H
