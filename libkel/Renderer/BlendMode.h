#ifndef KEL_RENDERER_BLENDMODE_H
#define KEL_RENDERER_BLENDMODE_H

#include "Renderer/RenderTypes.h"

#include <cstdint>

namespace Kel {

// The four blend factors of a draw.
struct BlendMode
{
    typedef enum _Param : int32_t
    {
        kZero = 0,
        kOne,
        kSrcColor,
        kOneMinusSrcColor,
        kDstColor,
        kOneMinusDstColor,
        kSrcAlpha,
        kOneMinusSrcAlpha,
        kDstAlpha,
        kOneMinusDstAlpha,
        kSrcAlphaSaturate,

        kNumParams,

        // What ParamForString gives for a missing or unknown name; callers
        // read it as "not given". No factor.
        kUnknownParam = 12
    } Param;

    static const char* StringForParam(Param param);
    static Param ParamForString(const char* name);
    static Param ParamForGLenum(uint32_t glValue);
    static uint32_t GLenumForParam(Param param);

    // (one, oneMinusSrcAlpha, one, oneMinusSrcAlpha): normal blending of
    // premultiplied colours.
    BlendMode();
    BlendMode(Param srcColor, Param dstColor, Param srcAlpha, Param dstAlpha);
    BlendMode(RenderTypes::BlendType type, bool premultipliedAlpha);

    // Inline: every draw compares its blend with the previous one.
    bool operator==(const BlendMode& rhs) const
    {
        return srcColor == rhs.srcColor && dstColor == rhs.dstColor && srcAlpha == rhs.srcAlpha
            && dstAlpha == rhs.dstAlpha;
    }
    bool operator!=(const BlendMode& rhs) const { return !(*this == rhs); }

    Param srcColor;
    Param dstColor;
    Param srcAlpha;
    Param dstAlpha;
};

} // namespace Kel

#endif // KEL_RENDERER_BLENDMODE_H
