// One input through the archive reader, as the fuzzer and the corruption
// tests run it: whatever the bytes, every name and every resource the reader
// hands out must lie inside them. Every byte handed out is read, so that the
// address sanitizer sees any read past the input.
#ifndef KEL_TESTS_CORE_ARCHIVE_FUZZ_ARCHIVE_FUZZ_CHECK_H
#define KEL_TESTS_CORE_ARCHIVE_FUZZ_ARCHIVE_FUZZ_CHECK_H

#include "Runtime/Archive.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Null when the input passed, else what went wrong.
inline const char* KelCheckArchiveInput(const uint8_t* bytes, size_t size)
{
    Kel::Archive archive(nullptr, bytes, size);
    if (Kel::Archive::kOk != archive.GetStatus() && 0 != archive.GetCount())
    {
        return "a refused archive has entries";
    }
    const unsigned char* begin = bytes;
    const unsigned char* end = bytes + size;
    unsigned sum = 0;
    for (int i = 0; i < archive.GetCount(); ++i)
    {
        const unsigned char* name = reinterpret_cast<const unsigned char*>(archive.GetName(i));
        if (name < begin || name >= end || !memchr(name, 0, size_t(end - name)))
        {
            return "a name lies outside the input";
        }
        const unsigned char* data = nullptr;
        uint32_t length = 0;
        if (archive.GetResource(i, &data, &length))
        {
            if (data < begin || data > end || length > size_t(end - data))
            {
                return "a resource lies outside the input";
            }
            for (uint32_t k = 0; k < length; ++k)
            {
                sum += data[k];
            }
        }
        bool corrupted = false;
        if (archive.FindResource(archive.GetName(i), &data, &length, &corrupted)
            && (data < begin || data > end || length > size_t(end - data)))
        {
            return "a found resource lies outside the input";
        }
    }
    // Keeps the reads of the data from being optimised away.
    volatile unsigned sink = sum;
    (void)sink;
    return nullptr;
}

#endif
