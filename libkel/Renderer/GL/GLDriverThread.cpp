#include "Renderer/GL/GLDriverThread.h"

#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

const char kOption[] = "mesa_glthread";

} // anonymous namespace

void GLDriverThread::Request()
{
    setenv(kOption, "true", 0); // what the environment says already holds
}

bool GLDriverThread::IsOn()
{
    // The driver's own reading of a boolean option.
    const char* value = getenv(kOption);
    return value && (0 == strcmp(value, "true") || 0 == strcmp(value, "1"));
}

} // namespace Kel
