// Kel::GradientPaint: a linear two-colour gradient (kind 3). The colours
// live in a generated 1 x 32 RGBA bitmap of premultiplied pixels: pixel 0
// (the top row) holds color2, pixel 31 color1, the rows between the blend.
// The bitmap's orientation turns the gradient to its direction ("up" needs
// no turn: color1 at the bottom), and an angle turns the texture further.
#ifndef KEL_DISPLAY_PAINTS_GRADIENTPAINT_H
#define KEL_DISPLAY_PAINTS_GRADIENTPAINT_H

#include "Display/Paints/BitmapPaint.h"
#include "Display/Textures/PlatformBitmap.h"

namespace Kel {

class GradientPaint : public BitmapPaint
{
public:
    typedef BitmapPaint Super;

    enum Direction
    {
        kUp = 0,
        kRight,
        kDown,
        kLeft,
    };

    enum
    {
        kPixels = 32
    };

    // The Lua adapter of gradient paints, installed by the graphics library.
    static void SetAdapter(const MLuaUserdataAdapter* adapter);

    // "up", "right", "down", "left" (compared exactly); anything else and
    // null give down.
    static Direction DirectionForString(const char* name);
    // The bitmap orientation that shows the direction.
    static PlatformBitmap::Orientation OrientationForDirection(int direction);

    static GradientPaint* New(TextureFactory& factory, Color color1, Color color2, int direction,
                              Real angle);

public:
    GradientPaint(const SharedPtr<TextureResource>& texture, Real angle);

public:
    Paint* AsPaint(Kind kind) override;
    const MLuaUserdataAdapter* GetObjectAdapter() const override;

    // The stored (premultiplied) end pixels.
    Color GetColor1() const;
    Color GetColor2() const;
    // Writes the value as given into the end pixel; the pixels between stay.
    void SetColor1(Color color);
    void SetColor2(Color color);

private:
    Color GetPixel(int index) const;
    void SetPixel(int index, Color color);
};

} // namespace Kel

#endif // KEL_DISPLAY_PAINTS_GRADIENTPAINT_H
