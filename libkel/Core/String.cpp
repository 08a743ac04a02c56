/*
 * Holds a byte string as a malloc'd owned copy, optionally overridden by borrowed text, and edits
 * it as a file path. Operations that edit the current value first call Materialize, which turns a
 * borrowed value into an owned copy. When the value is copied or extended, the new block is built
 * before Adopt frees the old one, so inputs that point into the value stay readable. The path
 * helpers combine TrimRight with searches over fSeparators, which defaults to a single slash. Free
 * functions at the end compare and test C strings that may be null.
 */
#include "Core/String.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const char kDefaultSeparators[] = "/";

// Returns null when malloc fails; callers then keep their old value.
char* CopyText(const char* text)
{
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (copy)
    {
        memcpy(copy, text, n);
    }
    return copy;
}

} // namespace

namespace Kel {

String::String()
:   fOwned(nullptr),
    fBorrowed(nullptr),
    fAllocator(nullptr),
    fSeparators(kDefaultSeparators)
{
}

String::String(Kel_Allocator* allocator)
:   String()
{
    fAllocator = allocator;
}

String::String(const char* text)
:   String()
{
    fOwned = text ? CopyText(text) : nullptr;
}

String::String(Kel_Allocator* allocator, const char* text)
:   String(text)
{
    fAllocator = allocator;
}

String::String(const String& other)
:   String(other.GetString())
{
    fAllocator = other.fAllocator;
    fSeparators = other.fSeparators;
}

// The allocator is not copied here; only the value and the separators are taken from other.
String& String::operator=(const String& other)
{
    if (this != &other)
    {
        Set(other.GetString());
        fSeparators = other.fSeparators;
    }
    return *this;
}

String::~String()
{
    // Only the owned block is freed; borrowed text belongs to whoever lent it.
    free(fOwned);
}

bool String::IsEmpty() const
{
    const char* value = GetString();
    return !value || '\0' == value[0];
}

void String::Adopt(char* owned)
{
    free(fOwned);
    fOwned = owned;
}

void String::Materialize()
{
    const char* borrowed = fBorrowed;
    fBorrowed = nullptr;
    // When the borrowed pointer already is the owned block, dropping the borrow is enough. If the
    // copy fails, the value falls back to the owned text.
    if (borrowed && borrowed != fOwned)
    {
        char* copy = CopyText(borrowed);
        if (copy)
        {
            Adopt(copy);
        }
    }
}

void String::Set(const char* text)
{
    fBorrowed = nullptr;
    // Passing the owned block itself leaves the value in place, and the borrow has already been
    // dropped.
    if (text == fOwned)
    {
        return;
    }
    if (!text)
    {
        Adopt(nullptr);
        return;
    }
    char* copy = CopyText(text); // text may point into the owned block
    if (copy)
    {
        Adopt(copy);
    }
}

void String::Append(const char* text)
{
    if (!text)
    {
        return;
    }
    Materialize();
    // Example: "ab" plus "cd" gives head 2 and tail 2, so a 5-byte block holding "abcd" and its
    // terminator.
    size_t head = fOwned ? strlen(fOwned) : 0;
    size_t tail = strlen(text);
    char* joined = static_cast<char*>(malloc(head + tail + 1));
    if (!joined)
    {
        return;
    }
    if (head > 0)
    {
        memcpy(joined, fOwned, head);
    }
    memcpy(joined + head, text, tail + 1);
    Adopt(joined);
}

char* String::Reserve(size_t n)
{
    fBorrowed = nullptr;
    Adopt(nullptr);
    // The old value is freed before the new block is requested, so a refused malloc leaves the
    // string unset.
    fOwned = static_cast<char*>(malloc(n + 1));
    return fOwned;
}

std::uint32_t String::GetHash32() const
{
    // FNV-1 with each byte sign-extended before the XOR: stored hashes were
    // made this way, so bytes of 0x80 and above differ from published FNV-1.
    std::uint32_t h = 0x811C9DC5u;
    const char* s = GetString();
    // An unset or empty string hashes to the offset basis unchanged.
    for (; s && *s; ++s)
    {
        h = (h * 0x01000193u) ^ (std::uint32_t)(std::int32_t)(signed char)*s;
    }
    return h;
}

std::uint64_t String::GetHash64() const
{
    // Same scheme as GetHash32, with the 64-bit FNV basis and prime.
    std::uint64_t h = 0xCBF29CE484222325ull;
    const char* s = GetString();
    for (; s && *s; ++s)
    {
        h = (h * 0x100000001B3ull) ^ (std::uint64_t)(std::int64_t)(signed char)*s;
    }
    return h;
}

// Trimming works in place in the owned block: it only ever shortens the
// value, so it cannot fail and never allocates once the value is owned.
void String::TrimLeft(const char* chars)
{
    if (Kel_StringIsEmpty(chars) || IsEmpty())
    {
        return;
    }
    Materialize();
    if (!fOwned)
    {
        return;
    }
    // Example: "//a/" trimmed of "/" gives skip 2, and the memmove shifts "a/" and its terminator
    // to the front.
    size_t skip = strspn(fOwned, chars);
    if (skip > 0)
    {
        memmove(fOwned, fOwned + skip, strlen(fOwned + skip) + 1);
    }
}

void String::TrimRight(const char* chars)
{
    if (Kel_StringIsEmpty(chars) || IsEmpty())
    {
        return;
    }
    Materialize();
    if (!fOwned)
    {
        return;
    }
    size_t n = strlen(fOwned);
    // Example: "a//" with "/" stops at n = 1 and leaves "a"; a value made only of these characters
    // becomes "".
    while (n > 0 && strchr(chars, fOwned[n - 1]))
    {
        --n;
    }
    fOwned[n] = '\0';
}

void String::Trim(const char* chars)
{
    TrimLeft(chars);
    TrimRight(chars);
}

void String::AppendPathComponent(const char* component)
{
    if (!component)
    {
        return;
    }
    Materialize();
    // An unset or empty value just becomes a copy of component, with no separator added.
    if (IsEmpty())
    {
        Set(component);
        return;
    }

    // The component may be part of this string's value, which the trim
    // below may change.
    char* own = nullptr;
    size_t length = strlen(fOwned);
    if (component >= fOwned && component <= fOwned + length)
    {
        own = CopyText(component);
        if (!own)
        {
            return;
        }
        component = own;
    }

    // length is at least 1 here, because the value is not empty.
    bool lastIsSeparator = nullptr != strchr(fSeparators, fOwned[length - 1]);
    bool headIsSeparator = '\0' != component[0] && nullptr != strchr(fSeparators, component[0]);
    // Example: "a//" plus "/b" trims to "a" and gives "a/b". "a" plus "b" gets a separator and
    // gives "a/b". "a/" plus "b" is appended as it is.
    if (lastIsSeparator && headIsSeparator)
    {
        TrimRight(fSeparators);
    }
    else if (!lastIsSeparator && !headIsSeparator)
    {
        const char separator[2] = {fSeparators[0], '\0'};
        Append(separator);
    }
    Append(component);
    free(own);
}

void String::AppendTrailingSeparator()
{
    AppendPathComponent("");
}

void String::RemoveTrailingSeparators()
{
    TrimRight(fSeparators);
}

void String::RemoveLastPathComponent()
{
    // Trailing separators go first, so for "a/b/" the cut lands at the separator before "b" and
    // leaves "a".
    TrimRight(fSeparators);
    if (IsEmpty())
    {
        return;
    }
    Materialize();
    char* cut = nullptr;
    for (char* p = fOwned; *p; ++p)
    {
        if (strchr(fSeparators, *p))
        {
            cut = p;
        }
    }
    // A value without a separator is left unchanged; "/a" becomes "".
    if (cut)
    {
        *cut = '\0';
    }
}

const char* String::GetLastPathComponent()
{
    TrimRight(fSeparators);
    if (IsEmpty())
    {
        return nullptr;
    }
    // The result points into the current value and stays valid only until the next change.
    // Example: "a/b//" gives "b".
    const char* value = GetString();
    const char* last = value;
    for (const char* p = value; *p; ++p)
    {
        if (strchr(fSeparators, *p))
        {
            last = p + 1;
        }
    }
    return last;
}

} // namespace Kel

int Kel_StringCompare(const char* a, const char* b)
{
    if (a && b)
    {
        return strcmp(a, b);
    }
    return a ? 1 : (b ? -1 : 0);
}

int Kel_StringCompareNoCase(const char* a, const char* b)
{
    if (a && b)
    {
        return strcasecmp(a, b);
    }
    return a ? 1 : (b ? -1 : 0);
}

bool Kel_StringEndsWith(const char* s, const char* suffix)
{
    if (!s || !suffix)
    {
        return false;
    }
    size_t n = strlen(s);
    size_t m = strlen(suffix);
    // An empty suffix matches any string.
    return m <= n && 0 == memcmp(s + n - m, suffix, m);
}

bool Kel_StringEndsWithNoCase(const char* s, const char* suffix)
{
    if (!s || !suffix)
    {
        return false;
    }
    size_t n = strlen(s);
    size_t m = strlen(suffix);
    return m <= n && 0 == strncasecmp(s + n - m, suffix, m);
}

bool Kel_StringStartsWith(const char* s, const char* prefix)
{
    if (!s || !prefix)
    {
        return false;
    }
    // An empty prefix matches any string, and strncmp stops at the end of s when s is shorter than
    // the prefix.
    return 0 == strncmp(s, prefix, strlen(prefix));
}

bool Kel_StringIsEmpty(const char* s)
{
    return !s || '\0' == s[0];
}
