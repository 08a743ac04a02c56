#include "platform/ios/kit/KitGtkLibrary.h"
#include "platform/ios/kit/KitLocale.h"

#include <mutex>

#include <dlfcn.h>

namespace Kel {

KitGtkCalls gKitGtk;

namespace {

std::once_flag gOnce;
std::string gError = "GTK: not opened";

// Opens one library for good (its functions stay in use until the process
// ends) and finds its functions; false, with the reason in gError.
template <typename Find>
bool OpenLibrary(const char* soname, Find find)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
    if (!library)
    {
        const char* why = dlerror();
        gError = std::string("GTK: cannot load ") + soname + (why ? std::string(": ") + why : std::string());
        return false;
    }
    if (const char* missing = find(library))
    {
        gError = std::string("GTK: ") + soname + " has no " + missing;
        return false;
    }
    return true;
}

template <typename Pointer>
bool Find(void* library, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(dlsym(library, name));
    return nullptr != pointer;
}

void Load()
{
    KitGtkCalls calls;
#define KEL_GTK_FIND(name)                      \
    if (!Find(library, #name, calls.name))      \
    {                                           \
        return #name;                           \
    }
    // Each library before the ones that need it.
    const bool opened =
        OpenLibrary("libcairo.so.2", [&](void* library) -> const char* { KEL_CAIRO_CALLS(KEL_GTK_FIND) return nullptr; })
        && OpenLibrary("libgdk-3.so.0", [&](void* library) -> const char* { KEL_GDK_CALLS(KEL_GTK_FIND) return nullptr; })
        && OpenLibrary("libgtk-3.so.0", [&](void* library) -> const char* { KEL_GTK_CALLS(KEL_GTK_FIND) return nullptr; })
        && OpenLibrary("libjavascriptcoregtk-4.1.so.0",
                       [&](void* library) -> const char* { KEL_JSC_CALLS(KEL_GTK_FIND) return nullptr; })
        && OpenLibrary("libwebkit2gtk-4.1.so.0",
                       [&](void* library) -> const char* { KEL_WEBKIT_CALLS(KEL_GTK_FIND) return nullptr; });
#undef KEL_GTK_FIND
    if (opened)
    {
        gKitGtk = calls;
        gError.clear();
    }
}

} // namespace

bool KitGtkLibrary::Open()
{
    std::call_once(gOnce, Load);
    return gError.empty();
}

const std::string& KitGtkLibrary::Error()
{
    return gError;
}

bool KitGtkLibrary::InitCheck()
{
    if (!Open())
    {
        return false;
    }
    // Both: the call keeps GTK from setting the locale, the guard puts back
    // what anything it starts might set.
    KitLocaleGuard keep;
    gKitGtk.gtk_disable_setlocale();
    return gKitGtk.gtk_init_check(nullptr, nullptr);
}

} // namespace Kel
