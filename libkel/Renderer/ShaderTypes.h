// Kinds of shader effects and their names in effect definitions.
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

// "filter", "composite", "generator"; anything else (null included) is the
// default category.
ShaderCategory ShaderCategoryForString(const char* text);

// "default", "filter", "composite", "generator"; null outside the table.
const char* StringForShaderCategory(ShaderCategory category);

} // namespace Kel

#endif // KEL_RENDERER_SHADERTYPES_H
