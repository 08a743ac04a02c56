// Kel::KitTextBreaks: where a text's characters and words lie, for the text
// layout's carets and the text editor. A character is what a reader takes
// for one (an extended grapheme cluster: a letter with its accents, a flag's
// two regional indicators, an emoji with its skin tone or the emoji joined
// to it, an Indic consonant with its virama and vowel signs); words are
// those of the Unicode word rules ("don't" and "3.14" are one word each).
// Both come from ICU's break iterators, opened once per thread. Texts are
// code points; positions are their indices.
#ifndef KEL_PLATFORM_IOS_KIT_KITTEXTBREAKS_H
#define KEL_PLATFORM_IOS_KIT_KITTEXTBREAKS_H

#include <cstddef>
#include <vector>

namespace Kel {

class KitTextBreaks
{
public:
    // A stretch of a text: a word, or what lies between words (spaces,
    // punctuation, symbols).
    struct Segment
    {
        size_t start;
        size_t end;
        bool word;
    };

    // Where the text's characters start, the first at 0 (none for an empty
    // text). Without the iterator, each code point is one, but a line feed
    // after a carriage return.
    static void CharacterStarts(const char32_t* text, size_t count, std::vector<size_t>& starts);

    // The text's words and what lies between them, in order and covering
    // it; false (and none) without the iterator.
    static bool Segments(const char32_t* text, size_t count, std::vector<Segment>& segments);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTEXTBREAKS_H
