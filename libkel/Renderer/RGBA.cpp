/*
 * Scales colour bytes by an alpha with a multiply and an 8-bit shift, and gives the all-zero and
 * all-ones packed colours.
 */
#include "Renderer/RGBA.h"

namespace Kel {

void RGBA::ModulateAlpha(uint8_t alpha)
{
    if (255 != alpha)
    {
        a = (uint8_t)(((unsigned)a * alpha) >> 8);
    }
}

void RGBA::PremultiplyAlpha()
{
    if (255 != a)
    {
        // r = 200 and a = 128 give 25600 >> 8 = 100.
        r = (uint8_t)(((unsigned)r * a) >> 8);
        g = (uint8_t)(((unsigned)g * a) >> 8);
        b = (uint8_t)(((unsigned)b * a) >> 8);
    }
}

Color ColorZero()
{
    return 0;
}

Color ColorWhite()
{
    return 0xFFFFFFFF;
}

} // namespace Kel
