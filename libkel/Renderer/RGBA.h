#ifndef KEL_RENDERER_RGBA_H
#define KEL_RENDERER_RGBA_H

#include <cstdint>
#include <cstring>

namespace Kel {

// A colour packed into 32 bits with r in the first byte in memory, exactly
// as the four colour bytes of a vertex lie; compare and copy it as a word.
typedef uint32_t Color;

struct RGBA
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    // a := a * alpha >> 8 (not / 255), so 255 * 128 gives 127.
    void ModulateAlpha(uint8_t alpha);
    void PremultiplyAlpha();

    Color Pack() const
    {
        Color c;
        memcpy(&c, this, sizeof(c));
        return c;
    }
    static RGBA Unpack(Color c)
    {
        RGBA v;
        memcpy(&v, &c, sizeof(v));
        return v;
    }
};

static_assert(sizeof(RGBA) == 4, "RGBA is a packed 32-bit colour");

Color ColorZero();
Color ColorWhite();

} // namespace Kel

#endif // KEL_RENDERER_RGBA_H
