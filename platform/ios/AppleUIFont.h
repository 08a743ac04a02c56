// Kel::AppleUIFont: the platform font, a thin owner of one host font.
//
// A name that no installed or registered font answers to is looked for
// among the font files (".ttf", ".otf", ".ttc") of the application's
// resource folder, by each file's name with or without its extension, and
// by the PostScript and family names of its faces; then among the phone's
// fonts, whose stand-ins answer only for the fonts the game does not ship;
// then as a font file by its path in the resource folder ("name",
// "name.ttf", "name.otf", "name.ttc"). A game's font file found is
// registered for the rest of the run, and the folder's files are read
// once, so later requests for the name are answered from memory. A name
// that finds nothing gives the system font at the requested size, with a
// warning.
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

    // How many font files this run has registered.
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
