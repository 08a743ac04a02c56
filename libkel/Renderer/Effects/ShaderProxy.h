// Kel::ShaderProxy: a graph node that stands for another shader. The paint
// inputs of a graph sit behind proxies so that the graph's output node can
// later retarget them: a graph used as a node of another graph then reads
// the other graph's pass where it would read the paint's texture.
#ifndef KEL_RENDERER_SHADERPROXY_H
#define KEL_RENDERER_SHADERPROXY_H

#include "Renderer/Effects/Shader.h"

namespace Kel {

class ShaderProxy : public Shader
{
public:
    typedef Shader Super;

public:
    ShaderProxy();

public:
    void Log(const char* prefix, bool last) const override;
    void PrepareTexturePass(const TextureInfo& info, RenderData& data) override;
    Texture* GetTexture() const override;
    void RenderToTexture(Renderer& renderer, Geometry& geometry) const override;
    void EnsureTexture(const TextureInfo& info) override;
    bool HasInputs() const override;
    void ArmPasses() const override;

public:
    void SetTarget(const SharedPtr<Shader>& target) { fTarget = target; }
    // The input channel is not used; the composite's input setter passes it.
    void SetTarget(uint32_t channel, const SharedPtr<Shader>& target);
    const SharedPtr<Shader>& GetTarget() const { return fTarget; }

private:
    SharedPtr<Shader> fTarget;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERPROXY_H
