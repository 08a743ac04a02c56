// Kel::ShaderInput: the leaf of an effect graph that stands for one of the
// paint's own textures ("paint1" is fill texture 0, "paint2" fill texture
// 1). It renders nothing; its texture is the paint's, picked while the
// graph's passes are prepared.
#ifndef KEL_RENDERER_SHADERINPUT_H
#define KEL_RENDERER_SHADERINPUT_H

#include "Renderer/Effects/Shader.h"

#include <string>

namespace Kel {

class ShaderInput : public Shader
{
public:
    typedef Shader Super;

public:
    ShaderInput(uint32_t channel, const char* inputSource);

public:
    Shader* Clone(Kel_Allocator* allocator) const override;
    void Prepare(RenderData& data, int width, int height, ShaderResource::ProgramMod mod) override;
    void Log(const char* prefix, bool last) const override;
    void PrepareTexturePass(const TextureInfo& info, RenderData& data) override;
    Texture* GetTexture() const override { return fPaintTexture; }
    void RenderToTexture(Renderer& renderer, Geometry& geometry) const override;
    void EnsureTexture(const TextureInfo& info) override;

public:
    uint32_t GetChannel() const { return fChannel; }
    const char* GetInputSource() const { return fInputSource.c_str(); }

private:
    uint32_t fChannel;
    std::string fInputSource;
    Texture* fPaintTexture;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERINPUT_H
