// Kel::String: the engine's string. A heap copy of a NUL-terminated byte
// string, optionally overridden by a borrowed text, with the path operations
// the engine uses on file names. Bytes only: no operation knows UTF-8.
//
// The value is the borrowed text while one is attached, else the owned
// text, which may be null (an unset string). Any change first materialises
// the value: the borrowed text is dropped and, unless it already is the
// owned text, copied into an owned block.
//
// Texts passed in may point into the string's own value; every operation
// copies before it frees. Main thread only.
#ifndef KEL_CORE_STRING_H
#define KEL_CORE_STRING_H

#include <cstddef>
#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class String
{
public:
    String();
    explicit String(Kel_Allocator* allocator);
    explicit String(const char* text);
    String(Kel_Allocator* allocator, const char* text);
    String(const String& other); // deep copy of the value
    String& operator=(const String& other);
    ~String();

    const char* GetString() const { return fBorrowed ? fBorrowed : fOwned; }
    Kel_Allocator* GetAllocator() const { return fAllocator; }
    bool IsEmpty() const;

    // Replaces the value by a copy of text (null unsets the string).
    void Set(const char* text);

    // Refers to text without copying it; text must outlive its use here.
    void Borrow(const char* text) { fBorrowed = text; }

    // Appends text; a null text changes nothing.
    void Append(const char* text);

    // Discards the value and makes an owned block of n + 1 bytes for the
    // caller to fill and terminate. Returns it, or null when refused.
    char* Reserve(size_t n);

    std::uint32_t GetHash32() const;
    std::uint64_t GetHash64() const;

    void TrimLeft(const char* chars);
    void TrimRight(const char* chars);
    void Trim(const char* chars);

    // Joins component with exactly one separator between the two parts.
    void AppendPathComponent(const char* component);
    void AppendTrailingSeparator();
    void RemoveTrailingSeparators();
    void RemoveLastPathComponent();

    // Removes trailing separators, then points into the value after its
    // last separator (the whole value when it has none); null when the
    // string is unset or empty.
    const char* GetLastPathComponent();

    const char* GetSeparators() const { return fSeparators; }

private:
    void Materialize();
    void Adopt(char* owned); // frees the owned text and takes owned in its place

    char* fOwned;
    const char* fBorrowed;
    Kel_Allocator* fAllocator;
    const char* fSeparators;
};

} // namespace Kel

// Null-safe comparisons for C strings that may be absent.
int Kel_StringCompare(const char* a, const char* b);       // strcmp; null sorts first
int Kel_StringCompareNoCase(const char* a, const char* b); // strcasecmp; null sorts first
bool Kel_StringEndsWith(const char* s, const char* suffix);
bool Kel_StringEndsWithNoCase(const char* s, const char* suffix);
bool Kel_StringStartsWith(const char* s, const char* prefix);
bool Kel_StringIsEmpty(const char* s);

#endif
