/*
 * Loads the FFmpeg shared libraries at run time with dlopen and fills an FFmpegLibrary table of
 * function pointers through dlsym. Get runs Load once per process through call_once, and every
 * call then returns the table, or null when a library or function was missing, with the reason
 * left in Error. The pointers are gathered in a local table and copied into gLibrary only after
 * all five libraries are complete, so a partial load is never published.
 */
#include "FFmpegLibrary.h"

#include <mutex>

#include <dlfcn.h>

#define KEL_FFMPEG_STRING(x) #x
// The major-version macro passes through SONAME's argument first, so it is expanded before being
// stringized: a major of 7 gives "libavutil.so.7".
#define KEL_FFMPEG_SONAME(name, major) "lib" name ".so." KEL_FFMPEG_STRING(major)

namespace Kel {

namespace {

FFmpegLibrary gLibrary;
bool gLoaded = false;
std::once_flag gOnce;
std::string gError;

// Opens one library for good (its functions stay in use until the process
// ends) and finds its functions; false, with the reason in gError, when it
// cannot.
template <typename FindAll>
bool OpenLibrary(const char* soname, FindAll findAll)
{
    // The handle is never closed, so the found pointers stay valid; RTLD_LOCAL keeps the symbols
    // out of the global namespace.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* why = dlerror();
        gError = std::string("FFmpeg: cannot load ") + soname + (why ? std::string(": ") + why : std::string());
        return false;
    }
    // findAll returns the name of the first function it could not find, or null when all were
    // found.
    const char* missing = findAll(library);
    if (missing)
    {
        gError = std::string("FFmpeg: ") + soname + " has no " + missing;
        return false;
    }
    return true;
}

// Sets pointer to the library's function called name; false when it has none.
template <typename Pointer>
bool Find(void* library, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(dlsym(library, name));
    return nullptr != pointer;
}

} // namespace

void FFmpegLibrary::Load()
{
    FFmpegLibrary calls;
// Inside each lambda, this returns the missing function's name, which stops that library's search.
#define KEL_FFMPEG_FIND(name)              \
    if (!Find(library, #name, calls.name)) \
    {                                      \
        return #name;                      \
    }
    // Each library before the ones that need it.
    const bool opened =
        OpenLibrary(KEL_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
                    [&](void* library) -> const char* { KEL_FFMPEG_UTIL_CALLS(KEL_FFMPEG_FIND) return nullptr; })
        && OpenLibrary(KEL_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
                       [&](void* library) -> const char* { KEL_FFMPEG_RESAMPLE_CALLS(KEL_FFMPEG_FIND) return nullptr; })
        && OpenLibrary(KEL_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
                       [&](void* library) -> const char* { KEL_FFMPEG_SCALE_CALLS(KEL_FFMPEG_FIND) return nullptr; })
        && OpenLibrary(KEL_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
                       [&](void* library) -> const char* { KEL_FFMPEG_CODEC_CALLS(KEL_FFMPEG_FIND) return nullptr; })
        && OpenLibrary(KEL_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
                       [&](void* library) -> const char* { KEL_FFMPEG_FORMAT_CALLS(KEL_FFMPEG_FIND) return nullptr; });
#undef KEL_FFMPEG_FIND
    // The && chain stops at the first library that fails, leaving its reason in gError and later
    // libraries unopened.
    if (opened)
    {
        gLibrary = calls;
        // Logging is silenced and networking initialized only once every function pointer exists.
        gLibrary.av_log_set_level(AV_LOG_QUIET);
        gLibrary.avformat_network_init();
        gLoaded = true;
    }
}

const FFmpegLibrary* FFmpegLibrary::Get()
{
    std::call_once(gOnce, Load);
    // gLoaded is written inside call_once, and call_once makes that write visible to every caller
    // that returns from it.
    return gLoaded ? &gLibrary : nullptr;
}

const std::string& FFmpegLibrary::Error()
{
    // Stays empty unless a load attempt failed.
    return gError;
}

} // namespace Kel
