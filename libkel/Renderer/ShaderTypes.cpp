/*
 * Maps effect categories to and from their text names through one table indexed by the enum.
 */
#include "Renderer/ShaderTypes.h"

#include <cstring>

namespace Kel {

namespace {

const char* const kCategoryNames[kNumCategories] = {"default", "filter", "composite", "generator"};

} // namespace

ShaderCategory ShaderCategoryForString(const char* text)
{
    // The search starts at the filter entry, so "default" and null both reach kCategoryDefault
    // through the fallback.
    for (int i = kCategoryFilter; text && i < kNumCategories; ++i)
    {
        if (0 == strcmp(text, kCategoryNames[i]))
        {
            return (ShaderCategory)i;
        }
    }
    return kCategoryDefault;
}

const char* StringForShaderCategory(ShaderCategory category)
{
    return (category >= 0 && category < kNumCategories) ? kCategoryNames[category] : nullptr;
}

} // namespace Kel
