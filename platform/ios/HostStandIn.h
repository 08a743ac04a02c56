// Kel::HostStandIn: what the iOS bitmaps and fonts need from parts of the
// engine and of the host shell that do not exist yet, kept in this one
// place until they do:
//   - the renderer's maximum texture size, which Kel::Display::GetMaxTextureSize
//     will answer once the display and its GL back end exist;
//   - the main screen's size in pixels, which the host view will answer;
//   - the application's resource folder, which the platform's path services
//     will answer.
// Hosts and tests set them; the defaults suit a headless run.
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
