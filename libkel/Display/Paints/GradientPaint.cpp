/*
 * Builds a two-colour gradient as a 1 x 32 premultiplied RGBA bitmap. The ends hold the colours
 * and the inner pixels hold their blend. The bitmap is registered with the texture factory and
 * wrapped in a GradientPaint. The direction is expressed by the bitmap's orientation, and an angle
 * by the inherited texture rotation. The end colours are read and written directly in the bitmap's
 * bytes. A write invalidates the texture so the renderer uploads it again, and tells the observer
 * to redraw.
 */
#include "Display/Paints/GradientPaint.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/TextureFactory.h"
#include "Renderer/RGBA.h"
#include "Renderer/Texture.h"

#include <cmath>
#include <cstring>

namespace Kel {

namespace {

const MLuaUserdataAdapter* sAdapter = nullptr;

} // anonymous namespace

void GradientPaint::SetAdapter(const MLuaUserdataAdapter* adapter)
{
    sAdapter = adapter;
}

// Matching is exact and case-sensitive. "Down", "", null and anything unknown all give kDown.
GradientPaint::Direction GradientPaint::DirectionForString(const char* name)
{
    if (!name)
    {
        return kDown;
    }
    if (0 == strcmp(name, "up"))
    {
        return kUp;
    }
    if (0 == strcmp(name, "left"))
    {
        return kLeft;
    }
    if (0 == strcmp(name, "right"))
    {
        return kRight;
    }
    return kDown;
}

PlatformBitmap::Orientation GradientPaint::OrientationForDirection(int direction)
{
    // kUp uses kPortrait, which leaves the bitmap unturned. kDown, like any value outside the
    // enum, falls to kPortraitUpsideDown.
    switch (direction)
    {
    case kUp:
        return DeviceOrientation::kPortrait;
    case kRight:
        return DeviceOrientation::kUnknown;
    case kLeft:
        return DeviceOrientation::kLandscapeRight;
    default:
        return DeviceOrientation::kPortraitUpsideDown;
    }
}

GradientPaint* GradientPaint::New(TextureFactory& factory, Color color1, Color color2, int direction,
                                  Real angle)
{
    // A one-pixel-wide column of kPixels rows. The orientation is fixed at creation and is not
    // changed later.
    BufferBitmap* bitmap = new BufferBitmap(factory.GetAllocator(), 1, kPixels, PlatformBitmap::kRGBA,
                                            OrientationForDirection(direction));
    bitmap->SetProperty(PlatformBitmap::kIsPremultiplied, true);
    // If no write access is given, the bitmap is registered with its pixels unset.
    if (uint8_t* bits = bitmap->WriteAccess())
    {
        // Premultiplied channels as floats; alpha as its byte.
        float c1[4], c2[4];
        const RGBA rgba[2] = {RGBA::Unpack(color1), RGBA::Unpack(color2)};
        float* out[2] = {c1, c2};
        for (int k = 0; k < 2; k++)
        {
            // The colour channels are scaled by alpha as a fraction, but alpha itself stays a
            // byte. For r 200, a 128: a is about 0.502, so r becomes about 100.4, which is stored
            // as 100.
            const float a = rgba[k].a / 255.f;
            out[k][0] = rgba[k].r * a;
            out[k][1] = rgba[k].g * a;
            out[k][2] = rgba[k].b * a;
            out[k][3] = rgba[k].a;
        }
        for (int i = 0; i < kPixels; i++)
        {
            uint8_t* p = bits + 4 * i;
            for (int c = 0; c < 4; c++)
            {
                float v;
                // Row 0 takes color2 exactly and row 31 takes color1 exactly. The rows between use
                // t = i / 31, so row 16 gets about 48% color2 and 52% color1.
                if (0 == i)
                {
                    v = c2[c];
                }
                else if (kPixels - 1 == i)
                {
                    v = c1[c];
                }
                else
                {
                    const float t = (float)i / (float)(kPixels - 1);
                    v = (1.f - t) * c2[c] + t * c1[c];
                }
                p[c] = (uint8_t)v; // truncated
            }
        }
    }
    // cache is true, so the factory may keep the resource. The bitmap is handed to the factory
    // here.
    SharedPtr<TextureResource> resource = factory.FindOrCreateFromPlatformBitmap(bitmap, true);
    return resource.NotNull() ? new GradientPaint(resource, angle) : nullptr;
}

GradientPaint::GradientPaint(const SharedPtr<TextureResource>& texture, Real angle) : Super(texture)
{
    // Angles smaller in magnitude than 2^-23 leave the rotation at its default, so the transform
    // keeps its cached identity.
    if (std::fabs(angle) >= Real(1.1920929e-7))
    {
        TextureTransform().SetProperty(Transform::kRotation, angle);
    }
    SetKind(kGradient);
    // Raised after the rotation is set, so any observer rebuilds the texture coordinates with the
    // angle.
    Invalidate(kTextureTransformFlag);
}

Paint* GradientPaint::AsPaint(Kind kind)
{
    // Also answers kBitmap, so code that works on bitmap paints treats a gradient as one.
    return (kBitmap == kind || kGradient == kind) ? this : nullptr;
}

const MLuaUserdataAdapter* GradientPaint::GetObjectAdapter() const
{
    return sAdapter;
}

Color GradientPaint::GetPixel(int index) const
{
    PlatformBitmap* bitmap = GetBitmap();
    // Without a bitmap or its bytes the result is 0. index is not checked against kPixels.
    const uint8_t* bits = bitmap ? bitmap->GetBits(nullptr) : nullptr;
    if (!bits)
    {
        return 0;
    }
    const uint8_t* p = bits + 4 * index;
    RGBA c = {p[0], p[1], p[2], p[3]};
    return c.Pack();
}

void GradientPaint::SetPixel(int index, Color color)
{
    PlatformBitmap* bitmap = GetBitmap();
    // The bitmap's bytes are edited in place, so the change is seen by every user of this texture
    // resource.
    uint8_t* bits = bitmap ? const_cast<uint8_t*>(bitmap->GetBits(nullptr)) : nullptr;
    if (!bits)
    {
        return;
    }
    const RGBA c = RGBA::Unpack(color);
    uint8_t* p = bits + 4 * index;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    if (Texture* texture = GetTexture())
    {
        // Without this, the renderer would keep the old upload.
        texture->Invalidate(); // the renderer uploads the pixels again
    }
    if (DisplayObject* observer = GetObserver())
    {
        observer->InvalidateDisplay();
    }
}

Color GradientPaint::GetColor1() const
{
    // color1 is the last row and color2 the first, mirroring New.
    return GetPixel(kPixels - 1);
}

Color GradientPaint::GetColor2() const
{
    return GetPixel(0);
}

void GradientPaint::SetColor1(Color color)
{
    SetPixel(kPixels - 1, color);
}

void GradientPaint::SetColor2(Color color)
{
    SetPixel(0, color);
}

} // namespace Kel
