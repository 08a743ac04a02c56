// Kel::ShaderComposite: every effect the shader factory builds. Without
// inputs it is a plain shader. As the output node of an effect graph it
// holds up to two input shaders (composites again, or paint inputs behind
// proxies), which own the graph's inner nodes, and a map naming every node.
//
// Drawing a graph is multi-pass: Prepare sets up the passes depth first,
// every inner node getting a volatile texture the size of the paint's
// texture; Draw renders the passes in post-order (input 0's subtree, input
// 1's, then the node) over a quad into those textures, and the output
// kernel then draws the object with its inputs' textures as fill textures
// 0 and 1.
#ifndef KEL_RENDERER_SHADERCOMPOSITE_H
#define KEL_RENDERER_SHADERCOMPOSITE_H

#include "Renderer/Effects/Shader.h"

#include <map>
#include <string>

namespace Kel {

class LuaUserdataProxy;

class ShaderComposite : public Shader
{
public:
    typedef Shader Super;
    typedef std::map<std::string, Shader*> NodeMap;

public:
    ShaderComposite(Kel_Allocator* allocator, const SharedPtr<ShaderResource>& resource, ShaderData* data);
    ~ShaderComposite() override;

public:
    void MarkAsGraph() override { fGraph = true; }
    Shader* Clone(Kel_Allocator* allocator) const override;
    void Prepare(RenderData& data, int width, int height, ShaderResource::ProgramMod mod) override;
    void Log(const char* prefix, bool last) const override;
    using Shader::Log;
    void PrepareTexturePass(const TextureInfo& info, RenderData& data) override;
    Texture* GetTexture() const override { return Super::GetTexture(); }
    void RenderToTexture(Renderer& renderer, Geometry& geometry) const override;
    void PushProxy(lua_State* L) const override;
    void DetachProxy() override;
    bool HasInputs() const override;
    bool IsOwnNode(const Shader* shader) const override;
    void ArmPasses() const override;

public:
    // Plain composite: channel 0 sets input 0, any other input 1. Graph:
    // channel 0 retargets the node "paint1", channel 1 "paint2", so the
    // given shader is read where the paint's texture was; false when there
    // is nothing to retarget.
    bool SetInput(uint32_t channel, const SharedPtr<Shader>& shader);
    const SharedPtr<Shader>& GetInput(uint32_t channel) const { return channel == 0 ? fInput0 : fInput1; }

    void AddNode(const char* name, Shader* shader);
    Shader* FindNode(const char* name) const;
    const NodeMap& GetNodes() const { return fNodes; }
    bool IsGraph() const { return fGraph; }

    const Geometry* GetQuad() const { return fQuad; }

protected:
    // The graph's passes first, then the object.
    void InsertDraw(Renderer& renderer, const RenderData& data) const override;

private:
    void BuildQuad(const TextureInfo& info);

private:
    mutable LuaUserdataProxy* fProxy;
    NodeMap fNodes;
    SharedPtr<Shader> fInput0;
    SharedPtr<Shader> fInput1;
    Geometry* fQuad;
    bool fGraph;
    // The paint's own textures as last seen by Prepare: the render data
    // then holds the inputs' pass textures in their place.
    Texture* fSourceTexture0;
    Texture* fSourceTexture1;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERCOMPOSITE_H
