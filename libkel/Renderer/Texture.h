#ifndef KEL_RENDERER_TEXTURE_H
#define KEL_RENDERER_TEXTURE_H

#include "Renderer/CPUResource.h"

#include <cstdint>

namespace Kel {

class Texture : public CPUResource
{
public:
    typedef CPUResource Super;

    typedef enum _Format : int32_t
    {
        kAlpha = 0,
        kLuminance, // one byte per pixel: the mask format
        kRGB,
        kRGBA,
        kARGB,
        kBGRA,
        kABGR,

        kNumFormats
    } Format;

    typedef enum _Filter : int32_t
    {
        kNearest = 0,
        kLinear,

        kNumFilters
    } Filter;

    typedef enum _Wrap : int32_t
    {
        kClampToEdgeWrap = 0,
        kRepeatWrap,
        kMirroredRepeatWrap,

        kNumWraps
    } Wrap;

    // 0 for formats outside the table.
    static uint32_t GetBytesPerPixel(Format format);

public:
    explicit Texture(Kel_Allocator* allocator);

public:
    ResourceType GetType() const override;
    void Allocate() override;
    void Deallocate() override;

    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual Format GetFormat() const = 0;
    virtual Filter GetFilter() const = 0;
    virtual Wrap GetWrapX() const;
    virtual Wrap GetWrapY() const;
    // 0 for formats outside the table and for sizes past 32 bits.
    virtual uint32_t GetSizeInBytes() const;
    virtual uint32_t GetByteAlignment() const;
    virtual const uint8_t* GetData() const;
    virtual void ReleaseData();
    virtual void SetFilter(Filter filter);
    virtual void SetWrapX(Wrap wrap);
    virtual void SetWrapY(Wrap wrap);

public:
    // Sized in device pixels, not content units: the renderer scales the
    // texel size it gives shaders by the content scale.
    bool IsPixelSized() const { return 0 != fPixelSized; }
    void SetPixelSized(bool value) { fPixelSized = value ? 1 : 0; }

    bool IsRenderTarget() const { return 0 != fRenderTarget; }
    void SetRenderTarget(bool value) { fRenderTarget = value ? 1 : 0; }

private:
    uint8_t fPixelSized;
    uint8_t fRenderTarget;
};

} // namespace Kel

#endif // KEL_RENDERER_TEXTURE_H
