#ifndef KEL_RENDERER_RENDERTYPES_H
#define KEL_RENDERER_RENDERTYPES_H

#include "Renderer/Texture.h"

#include <cstdint>

namespace Kel {

struct BlendMode;

// The enumerations whose names scripts see, and the conversions between them.
// Names compare case-sensitively; null or unknown text gives the first value.
class RenderTypes
{
public:
    typedef enum _BlendType : int32_t
    {
        kNormal = 0,
        kAdd,
        kScreen,
        kMultiply,

        // Porter-Duff compositing operators
        kClear,
        kSrc,
        kDst,
        kSrcOver,
        kDstOver,
        kSrcIn,
        kDstIn,
        kSrcOut,
        kDstOut,
        kSrcAtop,
        kDstAtop,
        kXor,

        kCustom,

        kNumBlendTypes
    } BlendType;

    typedef enum _BlendEquation : int32_t
    {
        kAddEquation = 0,
        kSubtractEquation,
        kReverseSubtractEquation,
        kDisabledEquation,

        kNumBlendEquations
    } BlendEquation;

    // The reverse of Texture::Filter's numbering.
    typedef enum _TextureFilter : int32_t
    {
        kLinearTextureFilter = 0,
        kNearestTextureFilter,

        kNumTextureFilters
    } TextureFilter;

    typedef enum _TextureWrap : int32_t
    {
        kClampToEdgeTextureWrap = 0,
        kRepeatTextureWrap,
        kMirroredRepeatTextureWrap,

        kNumTextureWraps
    } TextureWrap;

public:
    static const char* StringForBlendType(BlendType type);
    static BlendType BlendTypeForString(const char* name);

    static const char* StringForBlendEquation(BlendEquation equation);
    static BlendEquation BlendEquationForString(const char* name);

    static TextureFilter TextureFilterForString(const char* name);
    static const char* StringForTextureFilter(TextureFilter filter);

    static TextureWrap TextureWrapForString(const char* name);
    static const char* StringForTextureWrap(TextureWrap wrap);

    static TextureFilter Convert(Texture::Filter filter);
    static Texture::Filter Convert(TextureFilter filter);
    static TextureWrap Convert(Texture::Wrap wrap);
    static Texture::Wrap Convert(TextureWrap wrap);

    // Normal, add, screen and multiply of the given flavour first, then the
    // Porter-Duff operators; kCustom when nothing matches.
    static BlendType BlendTypeForBlendMode(const BlendMode& mode, bool premultipliedAlpha);
    static BlendType PorterDuffForBlendMode(const BlendMode& mode);
};

} // namespace Kel

#endif // KEL_RENDERER_RENDERTYPES_H
