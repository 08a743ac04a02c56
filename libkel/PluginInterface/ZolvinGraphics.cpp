// The graphics extensions of the plugin interface: plugin textures, render
// state blocks and commands, vertex component writers and shader extensions
// on the display of the Lua state's runtime, and matrix helpers. Every
// handle is resolved with its type check; a handle that does not resolve
// makes the function answer its failure value and touch nothing.
#include "ZolvinPlugin.h"

#include "Display/Scene/Display.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Display/Textures/TextureResourceExternalAdapter.h"
#include "Core/HandleScope.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "PluginInterface/PluginEntry.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/GeometryWriter.h"
#include "Renderer/MatrixHelpers.h"
#include "Renderer/RenderData.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Runtime/Runtime.h"
#include "ZolvinEffectDataType.h"
#include "ZolvinShellTransform.h"
#include "ZolvinVertexExtension.h"

#include <cstdio>
#include <cstring>

using Kel::HandleScope;
using Kel::PluginEntry;
using Kel::PluginEntryVoid;

// The plugin's writer is cast to the engine's writer type below, so the two layouts it is handed
// must agree in size and in where isFloat sits.
static_assert(sizeof(ZolvinGeometryWriterLayout) == sizeof(Kel::GeometryWriter::Layout), "writer layouts agree");
static_assert(offsetof(ZolvinGeometryWriterLayout, isFloat) == offsetof(Kel::GeometryWriter::Layout, isFloat), "");

namespace {

Kel::Display* DisplayOf(lua_State* L)
{
    // Each link may be missing: a null state, a state without a runtime, or a display without a
    // factory or renderer all give null.
    Kel::Runtime* runtime = L ? Kel::LuaContext::GetRuntime(L) : nullptr;
    return runtime ? &runtime->GetDisplay() : nullptr;
}

Kel::ShaderFactory* FactoryOf(lua_State* L)
{
    Kel::Display* display = DisplayOf(L);
    return display ? display->GetShaderFactory() : nullptr;
}

Kel::Renderer* RendererOf(lua_State* L)
{
    Kel::Display* display = DisplayOf(L);
    return display ? display->GetRenderer() : nullptr;
}

Kel::Renderer* ResolveRenderer(ZolvinHandle handle)
{
    // Null unless the handle resolves to a renderer, and callers take null as failure.
    return HandleScope::Resolve<Kel::Renderer>(handle, Kel::RendererHandleType());
}

Kel::CommandBuffer* ResolveCommandBuffer(ZolvinHandle handle)
{
    return HandleScope::Resolve<Kel::CommandBuffer>(handle, Kel::CommandBufferHandleType());
}

// The 1-based ids of the interface, as the renderer's 0-based indices.
bool ToIndex(unsigned long id, uint16_t& index)
{
    // Example: id 1 becomes index 0 and id kMaxPluginRecords becomes the last index, while 0 and
    // anything larger are refused.
    if (0 == id || id > Kel::Renderer::kMaxPluginRecords)
    {
        return false;
    }
    index = (uint16_t)(id - 1);
    return true;
}

struct Component
{
    // Matched exactly against the component name the plugin passes.
    const char* name;
    // Bits of the vertex fields written; a group's mask is the OR of its members' masks, as
    // position's 0x7 covers x, y and z.
    uint16_t mask;
    // Byte offset of the group's first field within the vertex.
    uint16_t offset;
    // Number of consecutive fields, for example four one-byte fields at offsets 24 to 27 for
    // color.
    uint8_t count;
    // Nonzero where the fields are floats four bytes apart, and zero for the one-byte color
    // fields.
    uint8_t isFloat;
};

// Offsets within the engine's 44-byte vertex.
const Component kComponents[] = {
    { "x", 0x1, 0, 1, 1 },        { "y", 0x2, 4, 1, 1 },        { "z", 0x4, 8, 1, 1 },
    { "u", 0x8, 12, 1, 1 },       { "v", 0x10, 16, 1, 1 },      { "q", 0x20, 20, 1, 1 },
    { "r", 0x40, 24, 1, 0 },      { "g", 0x80, 25, 1, 0 },      { "b", 0x100, 26, 1, 0 },
    { "a", 0x200, 27, 1, 0 },     { "ux", 0x400, 28, 1, 1 },    { "uy", 0x800, 32, 1, 1 },
    { "uz", 0x1000, 36, 1, 1 },   { "uw", 0x2000, 40, 1, 1 },   { "position", 0x7, 0, 3, 1 },
    { "texCoord", 0x38, 12, 3, 1 }, { "color", 0x3C0, 24, 4, 0 }, { "userData", 0x3C00, 28, 4, 1 },
};

// The process-wide count that names plugin textures.
unsigned sExternalTextureCount = 0;

} // namespace

// ----------------------------------------------------------------------------
// Textures

int ZolvinExternalPushTexture(lua_State* L, const ZolvinTextureSourceCallbacks* callbacks, void* context)
{
    // Answers 1 with the texture's proxy pushed on L, or 0 with nothing pushed. A bad callback
    // record is reported on L's error line rather than raised.
    return PluginEntry(__func__, 0, [&]() -> int {
        if (!L)
        {
            return 0;
        }
        // The size word serves as the record's binary version, so a plugin built against a header
        // with another layout is refused before any callback is read.
        if (!callbacks || sizeof(ZolvinTextureSourceCallbacks) != callbacks->size)
        {
            Kel::LuaArgs::ErrorLine(L, "TextureResourceExternal - invalid binary version for callback structure; "
                                       "size value isn't valid");
            return 0;
        }
        if (!callbacks->getWidth || !callbacks->getHeight || !callbacks->requestBitmap)
        {
            Kel::LuaArgs::ErrorLine(L, "TextureResourceExternal - bitmap, width and height callbacks are required");
            return 0;
        }
        Kel::Display* display = DisplayOf(L);
        if (!display)
        {
            return 0;
        }
        char name[64];
        // The counter advances on every attempt, so each call asks for a new name even when an
        // earlier one failed to create a texture.
        snprintf(name, sizeof name, "zolvin://exTex_%u", sExternalTextureCount++);
        Kel::TextureFactory& factory = display->GetTextureFactory();
        Kel::TextureFactory::Reference resource = factory.FindOrCreateExternal(name, *callbacks, context);
        if (resource.IsNull())
        {
            return 0;
        }
        factory.Retain(resource);
        resource->PushProxy(L);
        return 1;
    });
}

void* ZolvinExternalGetUserData(lua_State* L)
{
    return PluginEntry<void*>(__func__, nullptr, [&] { return Kel::TextureResourceExternalAdapter::GetUserData(L); });
}

int ZolvinExternalFormatBPP(int format)
{
    // Bytes per pixel: format 1 gives 1, format 2 gives 3, and any other value gives 4.
    return 1 == format ? 1 : (2 == format ? 3 : 4);
}

void ZolvinRendererInvalidate(lua_State* L)
{
    PluginEntryVoid(__func__, [&] {
        // Without a display there is nothing to invalidate, and the call does nothing.
        if (Kel::Display* display = DisplayOf(L))
        {
            display->Invalidate();
        }
    });
}

// ----------------------------------------------------------------------------
// State blocks and commands

int ZolvinRendererRegisterStateBlock(lua_State* L, const ZolvinStateBlock* block, unsigned long* blockId)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Renderer* renderer = RendererOf(L);
        // A change callback and a nonzero size are required. The id is written only on success, so
        // a failed call leaves *blockId as it was.
        if (!block || !block->onChange || 0 == block->size || !blockId || !renderer)
        {
            return 0;
        }
        const uint16_t id = renderer->AddStateBlock(*block);
        // The renderer answers 0 when it adds no block.
        if (0 == id)
        {
            return 0;
        }
        *blockId = id;
        return 1;
    });
}

int ZolvinRendererReadStateBlock(ZolvinHandle rendererHandle, unsigned long blockId, void* destination,
                                 unsigned int* size)
{
    // *size is in-out: it holds the caller's capacity on entry and the block's full size on
    // return. A null destination turns the call into a size query.
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Renderer* renderer = ResolveRenderer(rendererHandle);
        uint16_t index = 0;
        uint8_t* bytes = nullptr;
        uint32_t blockSize = 0;
        if (!renderer || !size || !ToIndex(blockId, index) ||
            !renderer->GetStateBlockInfo(index, bytes, blockSize, false))
        {
            return 0;
        }
        if (destination)
        {
            // Example: a capacity of 8 for a 16-byte block copies 8 bytes and then reports 16, so
            // the caller can retry with enough room.
            memcpy(destination, bytes, *size < blockSize ? *size : blockSize);
        }
        *size = blockSize;
        return 1;
    });
}

int ZolvinRendererWriteStateBlock(ZolvinHandle rendererHandle, unsigned long blockId, const void* source,
                                  unsigned int size)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Renderer* renderer = ResolveRenderer(rendererHandle);
        uint16_t index = 0;
        uint8_t* bytes = nullptr;
        uint32_t blockSize = 0;
        // A zero size needs no source and copies nothing, but it still succeeds when the block
        // exists. The last argument of GetStateBlockInfo is true only when bytes will be written.
        if (!renderer || !ToIndex(blockId, index) || (size > 0 && !source) ||
            !renderer->GetStateBlockInfo(index, bytes, blockSize, size > 0))
        {
            return 0;
        }
        if (size > 0)
        {
            // A longer source is cut to the block's size, and a shorter one leaves the block's
            // remaining bytes as they were; 20 bytes into a 16-byte block copies 16.
            memcpy(bytes, source, size < blockSize ? size : blockSize);
        }
        return 1;
    });
}

int ZolvinRendererRegisterCommand(lua_State* L, const ZolvinCommand* command, unsigned long* commandId)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Renderer* renderer = RendererOf(L);
        // Same contract as for state blocks: an execute callback is required, and *commandId is
        // written only when the renderer hands out a nonzero id.
        if (!command || !command->onExecute || !commandId || !renderer)
        {
            return 0;
        }
        const uint16_t id = renderer->AddCustomCommand(*command);
        if (0 == id)
        {
            return 0;
        }
        *commandId = id;
        return 1;
    });
}

int ZolvinRendererIssueCommand(ZolvinHandle rendererHandle, unsigned long commandId, const void* data,
                               unsigned int size)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Renderer* renderer = ResolveRenderer(rendererHandle);
        uint16_t index = 0;
        if (!renderer || !ToIndex(commandId, index))
        {
            return 0;
        }
        // data and size go to the renderer exactly as the plugin gave them.
        return renderer->IssueCustomCommand(index, data, size) ? 1 : 0;
    });
}

const uint8_t* ZolvinCommandBufferGetBaseAddress(ZolvinHandle commandBuffer)
{
    return PluginEntry<const uint8_t*>(__func__, nullptr, [&]() -> const uint8_t* {
        Kel::CommandBuffer* buffer = ResolveCommandBuffer(commandBuffer);
        return buffer ? buffer->GetBaseAddress() : nullptr;
    });
}

int ZolvinCommandBufferWriteNamedUniform(ZolvinHandle commandBuffer, const char* name,
                                         const ZolvinCommandBufferWriteData* data, unsigned int size)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::CommandBuffer* buffer = ResolveCommandBuffer(commandBuffer);
        if (!buffer || !data)
        {
            return 0;
        }
        const uint8_t* address = nullptr;
        // When relative is set, value is an offset into the buffer's own bytes; otherwise it is
        // used as an address as it stands.
        if (data->relative)
        {
            // Only bytes the stream really holds: the offset and size come
            // from the plugin.
            const uint8_t* base = buffer->GetBaseAddress();
            const uint64_t length = buffer->GetLength();
            // Comparing size against length - value avoids computing value + size, which could
            // wrap. Example: length 64, value 60 and size 8 is refused because 8 > 4.
            if (!base || data->value > length || size > length - data->value)
            {
                return 0;
            }
            address = base + data->value;
        }
        else
        {
            address = reinterpret_cast<const uint8_t*>((uintptr_t)data->value);
        }
        return buffer->WriteNamedUniform(name, address, size) ? 1 : 0;
    });
}

int ZolvinGeometrySetComponentWriter(ZolvinHandle rendererHandle, const char* component, ZolvinGeometryWriter writer,
                                     void* context, int main)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Renderer* renderer = ResolveRenderer(rendererHandle);
        if (!renderer || !component || !writer)
        {
            return 0;
        }
        // Unknown component names fall through the loop and answer 0.
        for (const Component& c : kComponents)
        {
            if (0 == strcmp(c.name, component))
            {
                Kel::GeometryWriter w;
                w.context = context;
                w.writer = reinterpret_cast<Kel::GeometryWriter::WriterFunc>(writer);
                w.mask = c.mask;
                // flags is always 0 here, and the table supplies the mask, offset, count and type.
                w.flags = 0;
                w.offset = c.offset;
                w.components = c.count;
                w.isFloat = c.isFloat;
                // main is passed on as a flag, so any nonzero value counts as true.
                return renderer->AddGeometryWriter(w, 0 != main) ? 1 : 0;
            }
        }
        return 0;
    });
}

// ----------------------------------------------------------------------------
// Shader extensions

// A record of another size than the plugin's header was built with is the
// plugin's programming error. The registration functions raise it as a Lua
// error in the plugin's calling state once their guarded body has ended, so
// that no frame it unwinds holds anything to destroy; outside any protected
// call, where raising would end the process, it is logged.
static int RefuseRecordSize(lua_State* L, const char* message)
{
    // Raising is attempted only inside a protected call; otherwise the message goes to the error
    // line.
    if (Kel::Lua::InProtectedCall(L))
    {
        Kel::LuaArgs::Raise(L, "%s", message);
    }
    Kel::LuaArgs::ErrorLine(L, "%s", message);
    return 0;
}

int ZolvinShaderRegisterEffectDataType(lua_State* L, const char* name, const struct ZolvinEffectDataType* record)
{
    const char* sizeError = nullptr;
    const int registered = PluginEntry(__func__, 0, [&]() -> int {
        Kel::ShaderFactory* factory = FactoryOf(L);
        if (!record || !name || !factory)
        {
            return 0;
        }
        // Registration is attempted only when the size check found no error.
        sizeError = Kel::ShaderFactory::DataTypeSizeError(record);
        return !sizeError && factory->RegisterDataType(name, record) ? 1 : 0;
    });
    // A size error always comes with registered at 0, since the body refuses the record as soon as
    // it sets the error.
    return sizeError ? RefuseRecordSize(L, sizeError) : registered;
}

int ZolvinShaderUnregisterEffectDataType(lua_State* L, const char* name)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::ShaderFactory* factory = FactoryOf(L);
        return (name && factory && factory->UnregisterDataType(name)) ? 1 : 0;
    });
}

int ZolvinShaderRegisterShellTransform(lua_State* L, const char* name, const struct ZolvinShellTransform* record)
{
    const char* sizeError = nullptr;
    const int registered = PluginEntry(__func__, 0, [&]() -> int {
        Kel::ShaderFactory* factory = FactoryOf(L);
        if (!record || !name || !factory)
        {
            return 0;
        }
        // The size word first: a record of another size may not reach the
        // callback's offset.
        sizeError = Kel::ShaderFactory::ShellTransformSizeError(record);
        // begin is the one callback this record is required to supply.
        if (sizeError || !record->begin)
        {
            return 0;
        }
        return factory->RegisterShellTransform(name, record) ? 1 : 0;
    });
    return sizeError ? RefuseRecordSize(L, sizeError) : registered;
}

int ZolvinShaderUnregisterShellTransform(lua_State* L, const char* name)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::ShaderFactory* factory = FactoryOf(L);
        if (!name || !factory)
        {
            return 0;
        }
        // External info for the name is cleared before the factory unregisters it, whether or not
        // the unregistering then succeeds.
        Kel::ShaderFactory::ClearExternalInfo(L, name, "shellTransform");
        return factory->UnregisterShellTransform(name) ? 1 : 0;
    });
}

int ZolvinGeometryRegisterVertexExtension(lua_State* L, const char* name, const struct ZolvinVertexExtension* extension)
{
    const char* sizeError = nullptr;
    const int registered = PluginEntry(__func__, 0, [&]() -> int {
        Kel::ShaderFactory* factory = FactoryOf(L);
        if (!extension || !name || !factory)
        {
            return 0;
        }
        sizeError = Kel::ShaderFactory::VertexExtensionSizeError(extension);
        // An extension declaring zero components is refused, without a size error.
        if (sizeError || 0 == extension->count)
        {
            return 0;
        }
        return factory->RegisterVertexExtension(name, extension) ? 1 : 0;
    });
    return sizeError ? RefuseRecordSize(L, sizeError) : registered;
}

int ZolvinGeometryUnregisterVertexExtension(lua_State* L, const char* name)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::ShaderFactory* factory = FactoryOf(L);
        return (name && factory && factory->UnregisterVertexExtension(name)) ? 1 : 0;
    });
}

int ZolvinShaderGetEffectDetail(ZolvinHandle shaderHandle, int index, ZolvinEffectDetail* detail)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Shader* shader = HandleScope::Resolve<Kel::Shader>(shaderHandle, Kel::ShaderHandleType());
        // A negative index is refused here, and the upper bound is left to GetEffectDetail.
        if (!shader || !detail || index < 0)
        {
            return 0;
        }
        // The resource comes from the shader's data when it has any, by locking that data's
        // resource reference, and otherwise from the shader itself. A null result fails the call.
        Kel::SharedPtr<Kel::ShaderResource> resource =
            shader->GetData() ? shader->GetData()->GetResource().Lock() : shader->GetResource();
        Kel::ShaderResource::EffectDetail out = { nullptr, nullptr };
        if (resource.IsNull() || !resource->GetEffectDetail(index, out))
        {
            return 0;
        }
        // The strings are passed on as pointers exactly as the resource gives them, not copied.
        detail->name = out.name;
        detail->value = out.value;
        return 1;
    });
}

int ZolvinShaderGetVersion(ZolvinHandle renderDataHandle, ZolvinHandle rendererHandle)
{
    // -1 is the failure value both when the guard catches an exception and when a handle does not
    // resolve.
    return PluginEntry(__func__, -1, [&]() -> int {
        Kel::RenderData* data = HandleScope::Resolve<Kel::RenderData>(renderDataHandle, Kel::RenderDataHandleType());
        Kel::Renderer* renderer = ResolveRenderer(rendererHandle);
        if (!data || !renderer)
        {
            return -1;
        }
        // The version code depends on whether the render data has a mask texture.
        return renderer->GetVersionCode(nullptr != data->fMaskTexture);
    });
}

int ZolvinShaderRawDraw(ZolvinHandle shaderHandle, ZolvinHandle renderDataHandle, ZolvinHandle rendererHandle)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        Kel::Shader* shader = HandleScope::Resolve<Kel::Shader>(shaderHandle, Kel::ShaderHandleType());
        Kel::RenderData* data = HandleScope::Resolve<Kel::RenderData>(renderDataHandle, Kel::RenderDataHandleType());
        Kel::Renderer* renderer = ResolveRenderer(rendererHandle);
        if (!shader || !data || !renderer)
        {
            return 0;
        }
        // Only an unresolved handle makes this answer 0; the draw itself reports no result.
        shader->Draw(*renderer, *data, nullptr, 0);
        return 1;
    });
}

// ----------------------------------------------------------------------------
// Matrices

void ZolvinMultiplyMatrix4x4(const float* a, const float* b, float* out)
{
    // Any null pointer makes the call do nothing and leaves out unwritten; the other matrix
    // helpers follow the same rule.
    if (a && b && out)
    {
        Kel::Multiply4x4(a, b, out);
    }
}

void ZolvinCreateViewMatrix(const float* eye, const float* center, const float* up, float* out)
{
    if (eye && center && up && out)
    {
        Kel::CreateViewMatrix(eye[0], eye[1], eye[2], center[0], center[1], center[2], up[0], up[1], up[2], out);
    }
}

void ZolvinCreateOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar, float* out)
{
    if (out)
    {
        Kel::CreateOrthoMatrix(left, right, bottom, top, zNear, zFar, out);
    }
}

void ZolvinCreatePerspectiveMatrix(float fovYRadians, float aspect, float zNear, float zFar, float* out)
{
    if (out)
    {
        Kel::CreatePerspectiveMatrix(fovYRadians, aspect, zNear, zFar, out);
    }
}

uintptr_t ZolvinVerify(uintptr_t value)
{
    // Returns its argument unchanged.
    return value;
}
