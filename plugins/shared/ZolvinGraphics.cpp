// The graphics extensions of the plugin interface: shell transforms and
// vertex formats go to the shader factory of the display that runs the Lua
// state; plugin textures hand back their context.
#include "ZolvinPlugin.h"

#include "Display/Display.h"
#include "Display/TextureResourceExternalAdapter.h"
#include "LuaContext.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "ZolvinShellTransform.h"
#include "ZolvinVertexExtension.h"
#include "Runtime.h"

namespace {

Kel::ShaderFactory* FactoryOf(lua_State* L)
{
    Kel::Runtime* runtime = L ? Kel::LuaContext::GetRuntime(L) : nullptr;
    return runtime ? runtime->GetDisplay().GetShaderFactory() : nullptr;
}

} // namespace

ZOLVIN_API int ZolvinShaderRegisterShellTransform(lua_State* L, const char* name,
                                                  const struct ZolvinShellTransform* record)
{
    Kel::ShaderFactory* factory = FactoryOf(L);
    if (!record || !record->begin || !name || !factory)
    {
        return 0;
    }
    return factory->RegisterShellTransform(name, record) ? 1 : 0;
}

ZOLVIN_API int ZolvinGeometryRegisterVertexExtension(lua_State* L, const char* name,
                                                     const struct ZolvinVertexExtension* extension)
{
    Kel::ShaderFactory* factory = FactoryOf(L);
    if (!extension || 0 == extension->count || !name || !factory)
    {
        return 0;
    }
    return factory->RegisterVertexExtension(name, extension) ? 1 : 0;
}

ZOLVIN_API void* ZolvinExternalGetUserData(lua_State* L)
{
    return Kel::TextureResourceExternalAdapter::GetUserData(L);
}
