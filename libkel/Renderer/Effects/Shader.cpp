/*
 * Implements the effect instance. Prepare picks the program for a mod and runs the data type's
 * prepare hook. Draw wraps InsertDraw in the before and after draw hooks. The pass operations
 * render the kernel into the shader's own volatile texture. Hooks see this shader, the render data
 * and the renderer only as handles added to a HandleScope that ends with the hook call. The paint
 * is found by walking the root chain, so graph nodes without a paint use their root's.
 * EnsureTexture must run before RenderToTexture draws anything, and PrepareTexturePass before
 * ArmPasses can arm a pass.
 */
#include "Renderer/Effects/Shader.h"

#include "Renderer/FormatExtensionList.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/Geometry.h"
#include "Renderer/MatrixHelpers.h"
#include "Renderer/RenderData.h"
#include "Renderer/Renderer.h"
#include "Renderer/Effects/MShaderObserver.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/TextureVolatile.h"

#include "Core/HandleScope.h"
#include "Core/Log.h"

namespace Kel {

Shader::Shader(Kel_Allocator* allocator, const SharedPtr<ShaderResource>& resource, ShaderData* data)
    : fResource(resource),
      fAllocator(allocator),
      fData(data),
      fCategory(resource ? resource->GetCategory() : kCategoryDefault),
      fPaint(nullptr),
      fFrameBuffer(nullptr),
      fTexture(nullptr),
      fRoot(nullptr),
      fPassRenderData(nullptr),
      fPassPending(false),
      fInDraw(false)
{
    // Each instance's data is bound to the shader that deletes it in the destructor, including the
    // copies made by Clone.
    if (fData)
    {
        fData->SetOwner(this);
    }
}

Shader::Shader()
    : fResource(),
      fAllocator(nullptr),
      fData(nullptr),
      fCategory(kCategoryDefault),
      fPaint(nullptr),
      fFrameBuffer(nullptr),
      fTexture(nullptr),
      fRoot(nullptr),
      fPassRenderData(nullptr),
      fPassPending(false),
      fInDraw(false)
{
}

// The renderer may still draw from this frame's pass target, so the target
// goes through the paint's release queue like the uniforms.
Shader::~Shader()
{
    // Read before anything is released, since the root chain may lead to a paint even when this
    // shader has none of its own; with no paint found, the release calls get null.
    MShaderObserver* paint = GetPaint();
    if (fData)
    {
        fData->QueueRelease(paint);
    }
    ShaderData::Release(paint, fFrameBuffer);
    fFrameBuffer = nullptr;
    ShaderData::Release(paint, fTexture);
    fTexture = nullptr;
    delete fPassRenderData;
    fPassRenderData = nullptr;
    // The data goes last, after its QueueRelease above has run while it was still alive.
    delete fData;
    fData = nullptr;
}

Shader* Shader::Clone(Kel_Allocator* allocator) const
{
    // The copy gets its own parameters but shares the resource; paint, root and pass state start
    // empty, so a clone has no paint until one is set.
    ShaderData* data = fData ? fData->Clone(allocator) : nullptr;
    return new Shader(fAllocator, fResource, data);
}

void Shader::Prepare(RenderData& data, int width, int height, ShaderResource::ProgramMod mod)
{
    // Without a resource nothing is prepared and the render data keeps whatever program it had.
    if (!fResource)
    {
        return;
    }
    data.fProgram = fResource->GetProgram(mod);

    const ZolvinEffectDataType* record = fResource->GetDataType();
    ShaderResource::PrepareCallback prepare = record ? record->prepare : nullptr;
    if (prepare)
    {
        // The hook sees this shader and the render data only through handles added to this scope,
        // which ends with the call.
        HandleScope scope;
        HandleScope::Handle shader = scope.Add(this, ShaderHandleType());
        HandleScope::Handle renderData = scope.Add(&data, RenderDataHandleType());
        // The extra block is null when the shader has no data, and the mod reaches the hook as an
        // int.
        prepare(shader, fData ? fData->GetExtraBlock() : nullptr, renderData, width, height, (int)mod);
    }
}

void Shader::Draw(Renderer& renderer, const RenderData& data, const GeometryWriter* writers,
                  uint32_t writerCount) const
{
    renderer.SetGeometryWriters(writers, writerCount);

    // fInDraw is mutable so a const Draw can mark re-entry; the outer value is saved and restored,
    // not cleared, so a nested Draw issued from a hook leaves the outer call still marked when it
    // returns.
    bool wasInDraw = fInDraw;
    fInDraw = true;

    // A draw issued from inside a hook of this shader runs no hooks.
    ShaderResource::DrawCallback before = nullptr;
    ShaderResource::DrawCallback after = nullptr;
    bool skip = false;
    // Hooks and the skip flag are read only at the outermost level; in a nested call before, after
    // and skip stay null and false, so the nested draw only inserts.
    if (fResource && !wasInDraw)
    {
        const ZolvinEffectDataType* record = fResource->GetDataType();
        before = record ? record->beforeDraw : nullptr;
        after = record ? record->afterDraw : nullptr;
        skip = fResource->GetSkipFlag();
    }

    void* extra = fData ? fData->GetExtraBlock() : nullptr;
    // Each hook call gets its own scope and holds a Renderer::GeometryWriterRAII on the renderer
    // for the hook's duration.
    auto call = [&](ShaderResource::DrawCallback callback) {
        HandleScope scope;
        HandleScope::Handle shader = scope.Add(const_cast<Shader*>(this), ShaderHandleType());
        HandleScope::Handle rendererHandle = scope.Add(&renderer, RendererHandleType());
        HandleScope::Handle renderData = scope.Add(const_cast<RenderData*>(&data), RenderDataHandleType());
        Renderer::GeometryWriterRAII writersOpen(renderer);
        callback(shader, extra, rendererHandle, renderData);
    };

    if (before)
    {
        call(before);
    }
    // With the skip flag set only the hooks run, and drawing is left to them, for example through
    // a nested Draw, which inserts without hooks.
    if (!skip)
    {
        InsertDraw(renderer, data);
    }
    if (after)
    {
        call(after);
    }

    fInDraw = wasInDraw;
}

void Shader::InsertDraw(Renderer& renderer, const RenderData& data) const
{
    // A shader without a resource tallies false.
    renderer.TallyTimeDependency(fResource && fResource->UsesTime());
    renderer.Insert(&data, fData ? fData->GetExtraBlock() : nullptr);
}

void Shader::Log(const char*, bool) const
{
    Kel_Log("Shader::Log(%p)::(Effect:%s)\n", (const void*)this, fResource ? fResource->GetName() : "");
}

void Shader::SetUserUniforms(RenderData& data) const
{
    // Slots 0 to 3 fill the four user uniforms; with no data all four become null, clearing any
    // earlier values.
    data.fUserUniform0 = fData ? fData->GetUniform(0) : nullptr;
    data.fUserUniform1 = fData ? fData->GetUniform(1) : nullptr;
    data.fUserUniform2 = fData ? fData->GetUniform(2) : nullptr;
    data.fUserUniform3 = fData ? fData->GetUniform(3) : nullptr;
}

void Shader::PrepareTexturePass(const TextureInfo&, RenderData&)
{
    // A pass still pending since the last RenderToTexture is not set up again, as happens when a
    // node shared by two parents is reached twice.
    if (fPassPending)
    {
        return;
    }
    fPassPending = true;
    if (!fPassRenderData)
    {
        // Created once and reused; it always carries the default program, whatever mod the object
        // was prepared with.
        fPassRenderData = new RenderData();
    }
    fPassRenderData->fProgram = fResource ? fResource->GetProgram(ShaderResource::kDefault) : nullptr;
}

Texture* Shader::GetTexture() const
{
    return fTexture;
}

void Shader::RenderToTexture(Renderer& renderer, Geometry& geometry) const
{
    // Cleared first, even when nothing can render, so a pass without a target does not stay
    // pending.
    fPassPending = false;
    if (!fTexture || !fFrameBuffer || !fPassRenderData)
    {
        return;
    }

    // The renderer's target, frustum and viewport are saved here and restored at the end, so the
    // pass leaves the object's draw state as it found it.
    FrameBufferObject* savedTarget = renderer.GetFrameBufferObject();
    float savedView[16], savedProjection[16];
    renderer.GetFrustum(savedView, savedProjection);
    int vx, vy, vw, vh;
    renderer.GetViewport(vx, vy, vw, vh);

    float w = (float)fTexture->GetWidth();
    float h = (float)fTexture->GetHeight();

    // Uniform effects read their parameters from the pass render data; otherwise the same four
    // values are written into ux, uy, uz and uw of every used vertex of the geometry.
    if (UsesUniforms())
    {
        SetUserUniforms(*fPassRenderData);
    }
    else
    {
        // Zeros are written when the shader has no data.
        float x = 0.f, y = 0.f, z = 0.f, wv = 0.f;
        if (fData)
        {
            fData->CopyVertexData(x, y, z, wv);
        }
        Geometry::Vertex* vertices = geometry.GetVertexData();
        for (uint32_t i = 0, n = geometry.GetVerticesUsed(); vertices && i < n; ++i)
        {
            vertices[i].ux = x;
            vertices[i].uy = y;
            vertices[i].uz = z;
            vertices[i].uw = wv;
        }
    }

    fPassRenderData->fGeometry = &geometry;
    float view[16], projection[16];
    CreateViewMatrix(0.f, 0.f, 0.5f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, view);
    // The projection spans 0..w by 0..h, one unit per texel, so a quad built from the texture's
    // size covers it exactly: a 256x128 target takes a quad with corners (0,0) and (256,128).
    CreateOrthoMatrix(0.f, w, 0.f, h, 0.f, 1.f, projection);

    renderer.SetFrameBufferObject(fFrameBuffer);
    renderer.PushMaskCount();
    renderer.SetFrustum(view, projection);
    renderer.SetViewport(0, 0, (int)w, (int)h);
    // Cleared to transparent black before the single insert, so nothing drawn into the target in
    // an earlier frame remains.
    renderer.Clear(0.f, 0.f, 0.f, 0.f);
    renderer.BeginDrawing();
    // A time-dependent node inside a graph keeps the frames coming too.
    renderer.TallyTimeDependency(fResource && fResource->UsesTime());
    renderer.Insert(fPassRenderData, fData ? fData->GetExtraBlock() : nullptr);
    renderer.PopMaskCount();

    renderer.SetViewport(vx, vy, vw, vh);
    renderer.SetFrustum(savedView, savedProjection);
    renderer.SetFrameBufferObject(savedTarget);
}

void Shader::EnsureTexture(const TextureInfo& info)
{
    // Created once: later calls keep the first size and format even when info differs.
    if (fTexture)
    {
        return;
    }
    fTexture = new TextureVolatile(fAllocator, info.width, info.height, (Texture::Format)info.format,
                                   (Texture::Filter)info.filter, (Texture::Wrap)info.wrap,
                                   (Texture::Wrap)info.wrap);
    // The framebuffer draws into fTexture; both go through the paint's release queue in the
    // destructor.
    fFrameBuffer = new FrameBufferObject(fAllocator, fTexture);
}

void Shader::PushProxy(lua_State* L) const
{
    if (fData)
    {
        fData->PushProxy(L);
    }
}

void Shader::DetachProxy()
{
    // The detach hook runs before the data's proxy is detached.
    ShaderResource::DetachCallback detach =
        fResource && fResource->GetDataType() ? fResource->GetDataType()->detach : nullptr;
    if (detach)
    {
        HandleScope scope;
        HandleScope::Handle shader = scope.Add(this, ShaderHandleType());
        detach(shader, fData ? fData->GetExtraBlock() : nullptr);
    }
    if (fData)
    {
        fData->DetachProxy();
    }
    // The data stays owned here; only the link to Lua is gone.
}

bool Shader::UsesUniforms() const
{
    return fResource && fResource->UsesUniforms();
}

bool Shader::IsCompatible(const Geometry& geometry) const
{
    const FormatExtensionList* effect = fResource ? fResource->GetVertexExtension().Get() : nullptr;
    return FormatExtensionList::Compatible(effect, geometry.GetExtensionList());
}

MShaderObserver* Shader::GetPaint() const
{
    // Walks this shader, its root, that root's root and so on; the first paint found wins, and a
    // node that is its own root ends the walk. For example, an inner node without a paint whose
    // root is the output node holding paint P returns P.
    for (const Shader* shader = this; shader; shader = shader->fRoot)
    {
        if (shader->fPaint)
        {
            return shader->fPaint;
        }
        if (shader->fRoot == shader)
        {
            break;
        }
    }
    return nullptr;
}

void Shader::InvalidatePaint(uint8_t changes) const
{
    // A change made while no paint is reachable is dropped, not kept for later.
    if (MShaderObserver* paint = GetPaint())
    {
        paint->ShaderDidChange(changes);
    }
}

void Shader::InvalidateDisplay() const
{
    if (MShaderObserver* paint = GetPaint())
    {
        paint->ShaderNeedsDisplay();
    }
}

} // namespace Kel
