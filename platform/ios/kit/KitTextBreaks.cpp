#include "platform/ios/kit/KitTextBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace Kel {

namespace {

UBreakIterator* Open(UBreakIteratorType type)
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* iterator = ubrk_open(type, "", nullptr, 0, &status);
    return U_FAILURE(status) ? nullptr : iterator;
}

// The iterators of a thread, given each text in turn in UTF-16, with the
// code point index of each of its units.
struct Iterators
{
    UBreakIterator* characters = Open(UBRK_CHARACTER);
    UBreakIterator* words = Open(UBRK_WORD);
    std::vector<UChar> units;
    std::vector<size_t> indices; // per unit, and the text's end

    ~Iterators()
    {
        if (characters)
        {
            ubrk_close(characters);
        }
        if (words)
        {
            ubrk_close(words);
        }
    }

    // Gives the text to the iterator; false when it takes none.
    bool Set(UBreakIterator* iterator, const char32_t* text, size_t count)
    {
        if (!iterator)
        {
            return false;
        }
        units.clear();
        indices.clear();
        for (size_t i = 0; i < count; ++i)
        {
            const UChar32 c = (UChar32)text[i];
            if (c > 0xFFFF)
            {
                units.push_back(U16_LEAD(c));
                units.push_back(U16_TRAIL(c));
                indices.push_back(i);
            }
            else
            {
                units.push_back((UChar)c);
            }
            indices.push_back(i);
        }
        indices.push_back(count);
        UErrorCode status = U_ZERO_ERROR;
        ubrk_setText(iterator, units.data(), (int32_t)units.size(), &status);
        return U_SUCCESS(status);
    }

    // The code point index at a boundary the iterator gave.
    size_t IndexAt(int32_t unit) const { return indices[std::min((size_t)unit, indices.size() - 1)]; }

    // The iterator lets go of the text, which is about to change.
    static void Unset(UBreakIterator* iterator)
    {
        static const UChar kNothing[1] = { 0 };
        UErrorCode status = U_ZERO_ERROR;
        ubrk_setText(iterator, kNothing, 0, &status);
    }
};

Iterators& ThreadIterators()
{
    thread_local Iterators iterators;
    return iterators;
}

} // namespace

void KitTextBreaks::CharacterStarts(const char32_t* text, size_t count, std::vector<size_t>& starts)
{
    starts.clear();
    // Below U+0300 (Latin, its accented letters and the controls) every
    // code point is a character of its own but a line feed after a
    // carriage return: no iterator needed.
    bool simple = true;
    for (size_t i = 0; i < count && simple; ++i)
    {
        simple = text[i] < 0x300;
    }
    Iterators& iterators = ThreadIterators();
    if (!simple && iterators.Set(iterators.characters, text, count))
    {
        for (int32_t unit = ubrk_first(iterators.characters); UBRK_DONE != unit;
             unit = ubrk_next(iterators.characters))
        {
            const size_t index = iterators.IndexAt(unit);
            if (index < count && (starts.empty() || starts.back() < index))
            {
                starts.push_back(index);
            }
        }
        Iterators::Unset(iterators.characters);
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (0 == i || U'\r' != text[i - 1] || U'\n' != text[i])
        {
            starts.push_back(i);
        }
    }
}

bool KitTextBreaks::Segments(const char32_t* text, size_t count, std::vector<Segment>& segments)
{
    segments.clear();
    Iterators& iterators = ThreadIterators();
    if (!iterators.Set(iterators.words, text, count))
    {
        return false;
    }
    size_t start = 0;
    ubrk_first(iterators.words);
    for (int32_t unit = ubrk_next(iterators.words); UBRK_DONE != unit; unit = ubrk_next(iterators.words))
    {
        const size_t end = iterators.IndexAt(unit);
        if (end > start)
        {
            // The rule status tells words from what lies between them.
            segments.push_back({ start, end, ubrk_getRuleStatus(iterators.words) >= UBRK_WORD_NONE_LIMIT });
            start = end;
        }
    }
    Iterators::Unset(iterators.words);
    if (start < count)
    {
        segments.push_back({ start, count, false });
    }
    return true;
}

} // namespace Kel
