// Kinds of shader effects.
#ifndef KEL_RENDERER_SHADERTYPES_H
#define KEL_RENDERER_SHADERTYPES_H

namespace Kel {

typedef enum _ShaderCategory
{
    kCategoryDefault = 0,
    kCategoryFilter,
    kCategoryComposite,
    kCategoryGenerator,

    kNumCategories
} ShaderCategory;

} // namespace Kel

#endif // KEL_RENDERER_SHADERTYPES_H
