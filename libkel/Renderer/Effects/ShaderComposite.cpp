/*
 * Builds effect graphs on top of Shader: an output composite holds up to two input shaders and
 * renders their passes before its own draw. Prepare sets up the passes depth first through
 * PrepareTexturePass, giving each input a volatile target the size of the paint's texture 0. It
 * then swaps the inputs' targets into the render data as fill textures. InsertDraw arms every pass
 * and renders them in post-order over a shared quad. fNodes maps names to nodes for Lua, which
 * reaches them through a proxy created on first push, with ShaderCompositeAdapter as its adapter.
 */
#include "Renderer/Effects/ShaderComposite.h"

#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"
#include "Renderer/Renderer.h"
#include "Renderer/Effects/MShaderObserver.h"
#include "Renderer/Effects/ShaderCompositeAdapter.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/Effects/ShaderProxy.h"
#include "Renderer/Texture.h"

#include "Core/Log.h"
#include "Lua/LuaUserdataProxy.h"

#include <string>

namespace Kel {

ShaderComposite::ShaderComposite(Kel_Allocator* allocator, const SharedPtr<ShaderResource>& resource,
                                 ShaderData* data)
    : Super(allocator, resource, data), fProxy(nullptr), fNodes(), fInput0(), fInput1(), fQuad(nullptr),
      fGraph(false), fSourceTexture0(nullptr), fSourceTexture1(nullptr)
{
}

ShaderComposite::~ShaderComposite()
{
    // The quad goes through the paint's queue like the base's pass target, since this frame's
    // passes may still draw from it.
    MShaderObserver* paint = GetPaint();
    ShaderData::Release(paint, fQuad);
    fQuad = nullptr;
    fNodes.clear();
    if (fProxy)
    {
        // Lua may still hold the userdata: it stays, inert, until collected.
        LuaUserdataProxy* proxy = fProxy;
        fProxy = nullptr;
        // With a paint, the proxy is handed to its queue; without one it is detached at once.
        if (paint)
        {
            paint->QueueReleaseProxy(proxy);
        }
        else
        {
            proxy->Detach();
        }
    }
    // Inputs are dropped here, before Shader's destructor releases this node's own target and
    // data.
    fInput1 = SharedPtr<Shader>();
    fInput0 = SharedPtr<Shader>();
}

Shader* ShaderComposite::Clone(Kel_Allocator* allocator) const
{
    ShaderData* data = fData ? fData->Clone(allocator) : nullptr;
    return new ShaderComposite(fAllocator, fResource, data);
}

void ShaderComposite::BuildQuad(const TextureInfo& info)
{
    if (!fQuad)
    {
        // Four vertices; each later call empties and refills the same geometry at the new size.
        fQuad = new Geometry(fAllocator, Geometry::kTriangleStrip, 4, 0, false);
    }
    fQuad->SetVerticesUsed(0);
    const float w = (float)info.width;
    const float h = (float)info.height;
    // Each row gives x, y, u, v in strip order (0,0), (0,h), (w,0), (w,h), so a 256x128 texture
    // yields a quad from (0,0) to (256,128) with u and v running 0 to 1.
    const float corners[4][4] = {{0.f, 0.f, 0.f, 0.f}, {0.f, h, 0.f, 1.f}, {w, 0.f, 1.f, 0.f}, {w, h, 1.f, 1.f}};
    for (const float* c : corners)
    {
        Geometry::Vertex v;
        v.Zero();
        v.x = c[0];
        v.y = c[1];
        v.z = 0.f;
        v.u = c[2];
        v.v = c[3];
        v.q = 1.f;
        v.rs = v.gs = v.bs = v.as = 255;
        fQuad->Append(v);
    }
}

void ShaderComposite::Prepare(RenderData& data, int width, int height, ShaderResource::ProgramMod mod)
{
    // Prepared again without the paint having rewritten its textures: the
    // data still holds our inputs' passes, which must not feed themselves.
    if (fInput0 && fSourceTexture0 && data.fFillTexture0 == fInput0->GetTexture())
    {
        // For example, after an earlier Prepare the data holds input 0's target T; since T equals
        // fInput0->GetTexture(), the saved paint texture is put back before the pass is set up.
        data.fFillTexture0 = fSourceTexture0;
    }
    if (fInput1 && fSourceTexture1 && data.fFillTexture1 == fInput1->GetTexture())
    {
        data.fFillTexture1 = fSourceTexture1;
    }
    // Remembered on each call so that the next Prepare can undo the swap made at the end of this
    // one.
    fSourceTexture0 = data.fFillTexture0;
    fSourceTexture1 = data.fFillTexture1;

    // Passes are sized from the paint's texture 0; with no texture 0 no pass or quad is set up
    // here.
    if (HasInputs() && data.fFillTexture0)
    {
        const Texture* texture = data.fFillTexture0;
        // Pass targets must be colour-renderable whatever the paint's
        // texture is (alpha and luminance images cannot be drawn into), and
        // a pass keeps every channel an effect may produce.
        TextureInfo info = {texture->GetWidth(), texture->GetHeight(), (uint32_t)Texture::kRGBA,
                            (uint32_t)texture->GetFilter(), (uint32_t)Texture::kClampToEdgeWrap};
        BuildQuad(info);
        PrepareTexturePass(info, data);
    }

    // The base picks this node's program and runs the prepare hook while the render data still
    // holds the paint's textures.
    Super::Prepare(data, width, height, mod);

    // Then the inputs' pass targets replace the paint's textures, so the output kernel samples the
    // passes.
    if (fInput0)
    {
        data.fFillTexture0 = fInput0->GetTexture();
    }
    if (fInput1)
    {
        data.fFillTexture1 = fInput1->GetTexture();
    }
}

void ShaderComposite::PrepareTexturePass(const TextureInfo& info, RenderData& data)
{
    // This node's own pass data first, then each subtree depth first; only after that are the
    // inputs' targets ensured and bound as this node's pass fill textures, so an inner node reads
    // its children's outputs.
    Super::PrepareTexturePass(info, data);
    if (fInput0)
    {
        fInput0->PrepareTexturePass(info, data);
    }
    if (fInput1)
    {
        fInput1->PrepareTexturePass(info, data);
    }
    if (fInput0)
    {
        fInput0->EnsureTexture(info);
        fPassRenderData->fFillTexture0 = fInput0->GetTexture();
    }
    if (fInput1)
    {
        fInput1->EnsureTexture(info);
        fPassRenderData->fFillTexture1 = fInput1->GetTexture();
    }
}

void ShaderComposite::RenderToTexture(Renderer& renderer, Geometry& geometry) const
{
    // A node feeding two others is reached twice; its pass runs once.
    if (!fPassPending)
    {
        return;
    }
    // Post-order: both input subtrees render before this node's own pass samples them.
    if (fInput0)
    {
        fInput0->RenderToTexture(renderer, geometry);
    }
    if (fInput1)
    {
        fInput1->RenderToTexture(renderer, geometry);
    }
    Super::RenderToTexture(renderer, geometry);
}

void ShaderComposite::ArmPasses() const
{
    // Only nodes that already have pass render data, which PrepareTexturePass creates, are armed.
    Super::ArmPasses();
    if (fInput0)
    {
        fInput0->ArmPasses();
    }
    if (fInput1)
    {
        fInput1->ArmPasses();
    }
}

void ShaderComposite::InsertDraw(Renderer& renderer, const RenderData& data) const
{
    // Passes run only when Prepare built a quad, which needs a paint texture; the subtree is armed
    // again on every draw so the targets are redrawn each frame.
    if (fQuad && HasInputs())
    {
        ArmPasses();
        RenderToTexture(renderer, *fQuad);
    }
    Super::InsertDraw(renderer, data);
}

void ShaderComposite::Log(const char* prefix, bool last) const
{
    const char* name = fResource ? fResource->GetName() : "";
    prefix = prefix ? prefix : "";
    Kel_Log("%sShaderComposite::Log(%p)::(Effect:%s)\n", prefix, (const void*)this, name);
    Kel_Log("%s", prefix);
    Kel_Log("%s", last ? "\\-" : "|-");
    std::string extended = std::string(prefix) + (last ? "  " : "| ");
    Kel_Log("[%s %p] map_size:%d\n", name, (const void*)this, (int)fNodes.size());
    if (fInput0)
    {
        fInput0->Log(std::string(extended).c_str(), fInput0->HasInputs());
    }
    if (fInput1)
    {
        fInput1->Log(std::string(extended).c_str(), fInput1->HasInputs());
    }
}

void ShaderComposite::PushProxy(lua_State* L) const
{
    // A composite without named nodes exposes its data's proxy like a plain shader.
    if (fNodes.empty())
    {
        Super::PushProxy(L);
        return;
    }
    // Created on first push and cached in the mutable fProxy; later calls push the same userdata.
    if (!fProxy)
    {
        fProxy = LuaUserdataProxy::New(L, const_cast<ShaderComposite*>(this));
        fProxy->SetAdapter(&ShaderCompositeAdapter::Constant());
    }
    fProxy->Push(L);
}

void ShaderComposite::DetachProxy()
{
    Super::DetachProxy();
    // Forgetting the cached pointer makes the next PushProxy create a new proxy.
    fProxy = nullptr;
}

bool ShaderComposite::HasInputs() const
{
    return fInput0 || fInput1;
}

bool ShaderComposite::IsOwnNode(const Shader* shader) const
{
    return shader == this && !fNodes.empty();
}

bool ShaderComposite::SetInput(uint32_t channel, const SharedPtr<Shader>& shader)
{
    // Before MarkAsGraph the channel picks the input directly: 0 sets input 0, any other value
    // sets input 1.
    if (!fGraph)
    {
        (channel == 0 ? fInput0 : fInput1) = shader;
        return true;
    }
    if (channel > 1)
    {
        return false;
    }
    // In a graph the inputs stay fixed; the shader becomes the target of the proxy node named for
    // the channel.
    ShaderProxy* proxy = dynamic_cast<ShaderProxy*>(FindNode(channel == 0 ? "paint1" : "paint2"));
    if (!proxy)
    {
        return false;
    }
    proxy->SetTarget(channel, shader);
    return true;
}

void ShaderComposite::AddNode(const char* name, Shader* shader)
{
    if (name)
    {
        // A repeated name replaces the earlier entry and a null name is ignored; the map holds raw
        // pointers, so clearing it deletes no node.
        fNodes[name] = shader;
    }
}

Shader* ShaderComposite::FindNode(const char* name) const
{
    auto found = name ? fNodes.find(name) : fNodes.end();
    return found != fNodes.end() ? found->second : nullptr;
}

} // namespace Kel
