// Kel::HostStandIn: what the iOS bitmaps and fonts read from the host
// without a reference to it, kept in this one place:
//   - the renderer's maximum texture size, which the host view sets from
//     its GL context when the game starts;
//   - the main screen's size in pixels, which would box the images loaded
//     at less than full resolution: no host sets it, so they are boxed by
//     the maximum texture size alone (tests set it to check the boxing);
//   - the application's resource folder, which the host view sets when the
//     game starts, for the fonts of the game's folder.
// The defaults suit a headless run without a view.
#ifndef KEL_PLATFORM_IOS_HOSTSTANDIN_H
#define KEL_PLATFORM_IOS_HOSTSTANDIN_H

#include <cstdint>

namespace Kel {

class HostStandIn
{
public:
    // 4096 until set.
    static uint32_t GetMaxTextureSize();
    static void SetMaxTextureSize(uint32_t size);

    // 0 x 0 (no screen) until set.
    static void GetMainScreenPixelSize(int32_t& width, int32_t& height);
    static void SetMainScreenPixelSize(int32_t width, int32_t height);

    // "." (the working folder) until set; null restores that.
    static const char* GetResourcePath();
    static void SetResourcePath(const char* path);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_HOSTSTANDIN_H
