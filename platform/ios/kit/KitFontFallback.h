// Kel::KitFontFallback: the faces that draw the characters a font lacks, as
// the host's text drawing finds them. For each face, fontconfig's ordered list
// of the installed fonts for that face's family, weight and slant (the fonts a
// request for it falls back to, trimmed to those that add characters; a game's
// own font falls back on them too), the list of the system font's family for
// the faces that stand in for the phone's fonts (KitSystemFonts); a character
// the face lacks is drawn with the first font in the list that has it, a
// character with marks on it with the first that has them all, and an emoji
// sequence with the first that draws it as one picture; a character no font
// has, with the missing glyph of the face or, when that is blank, of the first
// font in the list whose missing glyph shows. Fonts of colour bitmaps come
// after every font of outlines in the list: an emoji picture an outline font
// has stays that font's. The list is made on the first character a face lacks
// and each answer is kept, so text the face covers never comes here and text
// it does not costs one lookup per new character or cluster.
// Process-wide and main thread only, as the kit's other font state.
#ifndef KEL_PLATFORM_IOS_KIT_KITFONTFALLBACK_H
#define KEL_PLATFORM_IOS_KIT_KITFONTFALLBACK_H

#include <cstddef>
#include <cstdint>

namespace Kel {

class KitFontFace;

class KitFontFallback
{
public:
    struct Choice
    {
        // Null when no other font has the character.
        KitFontFace* face;
        // The font is lighter than the one asked for (a regular face
        // standing in for a bold one): its outlines are thickened.
        bool embolden;
    };

    static Choice ForCharacter(KitFontFace& primary, uint32_t codepoint);

    // The first font in the list that has every one of the code points (a
    // base character and the marks on it); null when none has them all.
    static Choice ForCluster(KitFontFace& primary, const uint32_t* codepoints, size_t count);

    // The face that draws an emoji sequence (a flag's two letters, a person
    // and a skin tone, pictures joined by zero-width joiners, a keycap) as
    // one picture, as its font's ligatures make it: the font's own face
    // when it does, else the first font in the list that has every drawn
    // code point and does; null when none does. all is the whole sequence,
    // joiners and selectors included, as it is shaped.
    static Choice ForSequence(KitFontFace& primary, const uint32_t* drawn, size_t drawnCount, const uint32_t* all,
                              size_t allCount);

    // The face whose missing glyph draws a character no font has: the
    // font's own, unless its missing glyph is blank (the URW faces' are),
    // then the first font in the list whose missing glyph shows.
    static Choice ForMissingGlyph(KitFontFace& primary);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITFONTFALLBACK_H
