// Kel::KitImage: an image as the host's image framework holds it (the
// counterpart of an image source with its first image). It keeps the
// compressed bytes of a picture file, or plain pixels handed over in
// memory, reads size and EXIF orientation up front and decodes only when
// asked, so that an image costs its file size until its pixels are wanted.
//
// The file's format is found from its first bytes, whatever its name says:
// PNG, JPEG, GIF (the first frame), BMP, TIFF (the first page), WebP (the
// first frame) and HEIF (HEIC and AVIF, the primary image).
//
// Shared by reference count: bitmaps and in-memory images hold it through
// std::shared_ptr, as the framework's objects are retained and released.
#ifndef KEL_PLATFORM_IOS_KIT_KITIMAGE_H
#define KEL_PLATFORM_IOS_KIT_KITIMAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kel {

class KitImage
{
public:
    // What a format's decoder reads from the file's header.
    struct Info
    {
        uint32_t width = 0;
        uint32_t height = 0;
        int orientation = 0; // EXIF's 1 to 8; 0 when the file says nothing
    };

    // A format's decoder (KitImage.cpp lists them).
    struct Format;

    // Null when the file cannot be read or does not begin with a complete
    // header of a format read here.
    static std::shared_ptr<KitImage> CreateWithContentsOfFile(const char* path);
    static std::shared_ptr<KitImage> CreateWithData(std::vector<uint8_t> data);

    // Straight-alpha RGBA pixels, width * height * 4 bytes, copied.
    static std::shared_ptr<KitImage> CreateWithPixels(uint32_t width, uint32_t height,
                                                      const uint8_t* rgba);

    // A button's picture of width x height points at scale pixels a point:
    // label centred in white, in the system font of fontSize points, on an
    // opaque grey of level background.
    static std::shared_ptr<KitImage> CreateButton(const char* label, float width, float height, float scale,
                                                  float fontSize, uint8_t background);

    // EXIF orientation (1 to 8) of a TIFF structure, as JPEG's APP1 and
    // PNG's eXIf chunk carry it; 0 when the data holds none or is damaged.
    static int ParseTiffOrientation(const uint8_t* tiff, size_t size);

    // EXIF orientation of a JPEG byte stream (scans its markers up to the
    // first scan); 0 when none.
    static int ParseJpegOrientation(const uint8_t* jpeg, size_t size);

public:
    uint32_t Width() const { return fWidth; }
    uint32_t Height() const { return fHeight; }

    // 1 to 8 as EXIF numbers them; 1 when the file says nothing.
    int ExifOrientation() const { return fExifOrientation; }

    // Decodes into out (Width() * Height() * 4 bytes): straight-alpha RGBA,
    // opaque where the file has no alpha. A file that turns out damaged
    // half-way gives what could be decoded before the damage and answers
    // false.
    bool DecodeRGBA(uint8_t* out) const;

private:
    // A null format: data holds the pixels themselves.
    KitImage(const Format* format, std::vector<uint8_t> data, uint32_t width, uint32_t height, int orientation);

    const Format* fFormat;
    std::vector<uint8_t> fData;
    uint32_t fWidth;
    uint32_t fHeight;
    int fExifOrientation;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITIMAGE_H
