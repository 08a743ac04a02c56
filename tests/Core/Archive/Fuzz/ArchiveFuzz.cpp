// libFuzzer entry point for the archive reader (see CMakeLists.txt).
#include "ArchiveFuzzCheck.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const char* fault = KelCheckArchiveInput(data, size))
    {
        fprintf(stderr, "archive reader fault: %s\n", fault);
        abort();
    }
    return 0;
}
