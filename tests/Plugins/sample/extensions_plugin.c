/*
** A test plugin in C that registers shader extensions, built against the
** public headers only and loaded by `require "plugin.extensions"`:
**
** - extensions.register(kind, name [, size]) registers a record of the kind
**   ("dataType", "shellTransform" or "vertexExtension") under the name,
**   with its size word set to size when one is given (a plugin built
**   against a header of another version), and answers the registration's
**   result.
*/
#include "ZolvinEffectDataType.h"
#include "ZolvinPlugin.h"
#include "ZolvinShellTransform.h"
#include "ZolvinVertexExtension.h"

#include <string.h>

static const char* const kKinds[] = { "dataType", "shellTransform", "vertexExtension", NULL };

static const char** KeepSources(ZolvinShellTransformParams* params, void* workSpace,
                                ZolvinShellTransformCleanup* cleanupSlot)
{
    (void)params;
    (void)workSpace;
    (void)cleanupSlot;
    return NULL;
}

static int Register(lua_State* L)
{
    const int kind = luaL_checkoption(L, 1, NULL, kKinds);
    const char* name = luaL_checkstring(L, 2);
    const int hasSize = !lua_isnoneornil(L, 3);
    const uint64_t size = (uint64_t)luaL_optinteger(L, 3, 0);
    int registered = 0;
    if (0 == kind)
    {
        ZolvinEffectDataType type;
        memset(&type, 0, sizeof type);
        type.size = hasSize ? size : sizeof type;
        registered = ZolvinShaderRegisterEffectDataType(L, name, &type);
    }
    else if (1 == kind)
    {
        ZolvinShellTransform transform;
        memset(&transform, 0, sizeof transform);
        transform.size = hasSize ? size : sizeof transform;
        transform.begin = KeepSources;
        registered = ZolvinShaderRegisterShellTransform(L, name, &transform);
    }
    else
    {
        static const ZolvinVertexExtensionAttributeData kWeight = { "weight", 1, 0, 1, 0, 0 };
        ZolvinVertexExtension extension;
        memset(&extension, 0, sizeof extension);
        extension.size = hasSize ? size : sizeof extension;
        extension.count = 1;
        extension.attributes = &kWeight;
        registered = ZolvinGeometryRegisterVertexExtension(L, name, &extension);
    }
    lua_pushboolean(L, registered);
    return 1;
}

ZOLVIN_API int luaopen_plugin_extensions(lua_State* L)
{
    static const ZolvinLuaFunction kFunctions[] = {
        { "register", Register },
        { NULL, NULL },
    };
    return ZolvinLibraryNew(L, "plugin.extensions", "com.example", 1, 0, kFunctions, NULL);
}
