// Kel::AppleUIFont: the platform font, a thin owner of one host font.
//
// A name is answered, in this order, by the font files (".ttf", ".otf",
// ".ttc") the game ships anywhere in its resource folder, by each file's
// path in the folder with or without its extension, and by the PostScript
// and family names of its faces (see GameFonts in the source for the
// ties); by the installed fonts; by the phone's fonts, whose stand-ins
// answer a phone font's name that no file of the game carries itself; then
// by a font file at its path in the folder ("name", "name.ttf",
// "name.otf", "name.ttc") that the folder's index does not hold. The
// folder is read once and each name's answer is kept, so that a name
// answers the same whatever was drawn before and later requests for it
// touch no file. A name that finds nothing gives the system font at the
// requested size, with a warning.
#ifndef KEL_PLATFORM_IOS_APPLEUIFONT_H
#define KEL_PLATFORM_IOS_APPLEUIFONT_H

#include "Platform/PlatformFont.h"

#include <memory>

namespace Kel {

class KitFont;

class AppleUIFont : public PlatformFont
{
public:
    typedef PlatformFont Super;

    // The named lookup above; never null. A null folder means the
    // application's resource folder.
    static std::shared_ptr<KitFont> LookupFont(const char* name, const char* resourceFolder, float size);

    // How many of the game's font files this run has taken up.
    static size_t RegisteredFontFileCount();

public:
    AppleUIFont(const char* name, const char* resourceFolder, float size);
    // systemFont 1: the bold system font; anything else the regular one.
    AppleUIFont(int systemFont, float size);
    explicit AppleUIFont(std::shared_ptr<KitFont> font);
    AppleUIFont(const AppleUIFont& other);
    ~AppleUIFont() override;

    AppleUIFont& operator=(const AppleUIFont&) = delete;

public:
    PlatformFont* CloneUsing(Kel_Allocator* allocator) const override;
    const char* Name() const override;
    void SetSize(float newValue) override;
    float Size() const override;
    void* NativeObject() const override; // the KitFont

    const std::shared_ptr<KitFont>& GetFont() const { return fFont; }

private:
    std::shared_ptr<KitFont> fFont;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEUIFONT_H
