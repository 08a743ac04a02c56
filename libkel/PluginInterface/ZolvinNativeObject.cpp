// ZolvinPushNativeObject: a plugin's own view as a native display object in
// the current stage, made by the platform (null where the host has no
// native views) and run through the native objects' construction: the
// display's factors, the Lua handle, insertion and push, then the view.
#include "ZolvinPlugin.h"

#include "Core/Rect.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Scene/Display.h"
#include "Runtime/LuaContext.h"
#include "Native/PlatformDisplayObject.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

#include <cmath>
#include <cstddef>

using namespace Kel;

ZOLVIN_API int ZolvinPushNativeObject(lua_State* L, const ZolvinNativeObject* object, double x, double y,
                                      double width, double height)
{
    // The record must at least reach its drawing callback.
    const size_t minimum = offsetof(ZolvinNativeObject, draw) + sizeof(object->draw);
    if (!object || object->size < minimum)
    {
        return 0;
    }
    // From here the plugin's data is the engine's: released at once when
    // nothing is made, else when the object goes.
    const bool hasRelease = object->size >= offsetof(ZolvinNativeObject, release) + sizeof(object->release)
                            && object->release;
    auto refuse = [object, hasRelease]() {
        if (hasRelease)
        {
            object->release(object->userData);
        }
        return 0;
    };
    if (!L || !(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width)
        || !std::isfinite(height))
    {
        return refuse();
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    LuaContext* context = LuaContext::GetContext(L);
    if (!runtime || !context)
    {
        return refuse();
    }
    const Rect bounds(Real(x), Real(y), Real(x + width), Real(y + height));
    PlatformDisplayObject* native = runtime->GetPlatform().CreateNativeObject(bounds, *object);
    if (!native)
    {
        return refuse();
    }
    Display& display = runtime->GetDisplay();
    native->Preinitialize(display);
    native->SetHandle(context->GetStateHandle());
    const int pushed = LuaLibDisplay::InsertAndPushObject(L, display, native, nullptr);
    // A refused object was deleted, and its release ran with it.
    if (pushed > 0)
    {
        native->Initialize();
    }
    return pushed;
}
