// Kel::KitScreen: the main screen, the counterpart of the device's screen:
// its bounds in points, its scale, and whether it is a window on a display
// or an off-screen picture. The host sets it before the first view loads.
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

    static void Configure(float width, float height, float scale, bool windowed, const char* title);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITSCREEN_H
