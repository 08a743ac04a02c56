/*
 * Builds effect names from "category.name" text, or from a category and a name. Text is split at
 * its first dot. The name is kept only after a dot, or when it comes with a non-default category.
 */
#include "Renderer/ShaderName.h"

#include <cstring>

namespace Kel {

ShaderName::ShaderName(const char* text) : fCategory(kCategoryDefault)
{
    const char* dot = text ? strchr(text, '.') : nullptr;
    if (dot)
    {
        fCategory = ShaderCategoryForString(std::string(text, dot - text).c_str());
        fName = dot + 1;
    }
}

ShaderName::ShaderName(ShaderCategory category, const char* name) : fCategory(category)
{
    if (category != kCategoryDefault && name)
    {
        fName = name;
    }
}

} // namespace Kel
