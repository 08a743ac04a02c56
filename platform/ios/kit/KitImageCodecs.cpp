/*
 * Opens each optional codec library with dlopen on the first call of its accessor, then fills a
 * table of function pointers by name with dlsym. Each accessor keeps its table and the result of
 * Open in function-local statics, so the opening runs only once. C++'s guarded static
 * initialisation makes concurrent first calls wait for it. A table is handed out only when every
 * library opened and every listed function was found.
 */
#include "platform/ios/kit/KitImageCodecs.h"

#include "Core/Log.h"

#include <initializer_list>
#include <vector>

#include <dlfcn.h>

namespace Kel {

namespace {

struct Libraries
{
    std::vector<void*> handles;

    // Returns the first match across the libraries in the order they were opened. This lets one
    // format's functions be split across several libraries, as WebP's are.
    void* Find(const char* name) const
    {
        for (void* handle : handles)
        {
            if (void* function = dlsym(handle, name))
            {
                return function;
            }
        }
        return nullptr;
    }
};

// Opens a format's libraries for good (their functions stay in use until the
// process ends) and lets findAll fill the table; findAll answers the name of
// a function it could not find, or null.
template <typename FindAll>
bool Open(const char* format, std::initializer_list<const char*> sonames, FindAll findAll)
{
    Libraries libraries;
    for (const char* soname : sonames)
    {
        // RTLD_NOW resolves every symbol at once, so a broken library fails here rather than at
        // its first call. RTLD_LOCAL keeps its symbols out of the global namespace. The handles
        // are never closed.
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            const char* why = dlerror();
            Kel_Log("WARNING: %s pictures cannot be read: %s\n", format, why ? why : soname);
            return false;
        }
        libraries.handles.push_back(handle);
    }
    if (const char* missing = findAll(libraries))
    {
        // The message names the first library listed, whichever one actually lacked the function.
        Kel_Log("WARNING: %s pictures cannot be read: %s has no %s\n", format, *sonames.begin(), missing);
        return false;
    }
    return true;
}

} // namespace

// Casts the symbol to the field's own pointer type. A missing symbol makes the lambda return its
// name, which ends the search.
#define KEL_IMAGE_CODEC_FIND(name)                                                      \
    if (!(calls.name = reinterpret_cast<decltype(calls.name)>(libraries.Find(#name)))) \
    {                                                                                   \
        return #name;                                                                   \
    }

const KitGifCalls* KitImageCodecs::Gif()
{
    static KitGifCalls calls;
    static const bool opened = Open("GIF", {"libgif.so.7"}, [](const Libraries& libraries) -> const char* {
        KEL_GIF_CALLS(KEL_IMAGE_CODEC_FIND)
        return nullptr;
    });
    return opened ? &calls : nullptr;
}

const KitTiffCalls* KitImageCodecs::Tiff()
{
    static KitTiffCalls calls;
    static const bool opened = Open("TIFF", {"libtiff.so.6"}, [](const Libraries& libraries) -> const char* {
        KEL_TIFF_CALLS(KEL_IMAGE_CODEC_FIND)
        return nullptr;
    });
    return opened ? &calls : nullptr;
}

const KitWebPCalls* KitImageCodecs::WebP()
{
    static KitWebPCalls calls;
    static const bool opened =
        Open("WebP", {"libwebp.so.7", "libwebpdemux.so.2"}, [](const Libraries& libraries) -> const char* {
            KEL_WEBP_CALLS(KEL_IMAGE_CODEC_FIND)
            return nullptr;
        });
    return opened ? &calls : nullptr;
}

const KitHeifCalls* KitImageCodecs::Heif()
{
    static KitHeifCalls calls;
    static const bool opened = Open("HEIF", {"libheif.so.1"}, [](const Libraries& libraries) -> const char* {
        // heif_init is itself one of the functions looked up, so it runs only after every lookup
        // has succeeded.
        KEL_HEIF_CALLS(KEL_IMAGE_CODEC_FIND)
        // Registers the library's decoders; never undone, as the library stays.
        calls.heif_init(nullptr);
        return nullptr;
    });
    return opened ? &calls : nullptr;
}

#undef KEL_IMAGE_CODEC_FIND

} // namespace Kel
