// An effect's address: its category and its name within the category, as
// games write it ("filter.blur", "filter.custom.wave").
#ifndef KEL_RENDERER_SHADERNAME_H
#define KEL_RENDERER_SHADERNAME_H

#include "Renderer/ShaderTypes.h"

#include <string>

namespace Kel {

class ShaderName
{
public:
    // "category.name": the text before the first "." gives the category
    // and the rest is the name (kept even when the category is unknown);
    // without a "." the category is the default one and the name empty.
    explicit ShaderName(const char* text);
    // The name is kept only for a category other than the default one.
    ShaderName(ShaderCategory category, const char* name);

    ShaderCategory GetCategory() const { return fCategory; }
    const char* GetName() const { return fName.c_str(); }

    bool operator==(const ShaderName& other) const
    {
        return fCategory == other.fCategory && fName == other.fName;
    }
    bool operator!=(const ShaderName& other) const { return !(*this == other); }

private:
    ShaderCategory fCategory;
    std::string fName;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERNAME_H
