// Kel::KitImageWriter: PNG and JPEG files from straight-alpha RGBA rows (top
// row first). Files are written beside their destination and renamed into
// place, so a failed write never leaves half a file under the name.
#ifndef KEL_PLATFORM_IOS_KIT_KITIMAGEWRITER_H
#define KEL_PLATFORM_IOS_KIT_KITIMAGEWRITER_H

#include <cstdint>
#include <string>

namespace Kel {

class KitImageWriter
{
public:
    static bool WritePNG(const char* path, uint32_t width, uint32_t height, const uint8_t* rgba, std::string& error);
    // quality 0..1; alpha is dropped.
    static bool WriteJPEG(const char* path, uint32_t width, uint32_t height, const uint8_t* rgba, float quality,
                          std::string& error);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITIMAGEWRITER_H
