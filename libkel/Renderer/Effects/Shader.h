// Kel::Shader: the effect instance a paint draws with. It owns the
// instance's parameters (Kel::ShaderData) and shares the effect's definition
// (Kel::ShaderResource) with every other instance of the effect.
//
// Display objects call Prepare (picks the program for the object's vertex
// format, lets a plugin data type adjust the render data) and Draw (hands
// the render data to the renderer, inside the plugin's draw hooks) once per
// frame.
//
// Multi-pass effects: every node of an effect graph answers the off-screen
// pass operations (PrepareTexturePass, EnsureTexture, RenderToTexture,
// GetTexture) declared here; a node renders its kernel over a quad into its
// own volatile texture, which the next node samples.
//
// A shader inside a graph has no paint of its own: its root (the graph's
// output node) leads to the paint. The paint is the shader's observer
// (Kel::MShaderObserver): it hears the parameter changes and takes the
// resources to release.
#ifndef KEL_RENDERER_SHADER_H
#define KEL_RENDERER_SHADER_H

#include "Core/SharedPtr.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/ShaderTypes.h"

#include <cstdint>

struct Kel_Allocator;
struct lua_State;

namespace Kel {

class FrameBufferObject;
class Geometry;
class MShaderObserver;
class Renderer;
class ShaderData;
class Texture;
class TextureVolatile;
struct GeometryWriter;
struct RenderData;

class Shader
{
public:
    struct TextureInfo
    {
        uint32_t width;
        uint32_t height;
        uint32_t format; // Kel::Texture::Format
        uint32_t filter; // Kel::Texture::Filter
        uint32_t wrap;   // Kel::Texture::Wrap, both directions
    };

public:
    Shader(Kel_Allocator* allocator, const SharedPtr<ShaderResource>& resource, ShaderData* data);
    // A graph node without a definition of its own (inputs, proxies).
    Shader();
    virtual ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

public:
    virtual void MarkAsGraph() {}
    virtual Shader* Clone(Kel_Allocator* allocator) const;
    virtual void Prepare(RenderData& data, int width, int height, ShaderResource::ProgramMod mod);
    virtual void Draw(Renderer& renderer, const RenderData& data, const GeometryWriter* writers = nullptr,
                      uint32_t writerCount = 0) const;
    virtual void Log(const char* prefix, bool last) const;
    virtual void Log() const { Log("", false); }
    virtual void SetUserUniforms(RenderData& data) const;
    virtual void PrepareTexturePass(const TextureInfo& info, RenderData& data);
    virtual Texture* GetTexture() const;
    virtual void RenderToTexture(Renderer& renderer, Geometry& geometry) const;
    virtual void EnsureTexture(const TextureInfo& info);
    virtual void PushProxy(lua_State* L) const;
    virtual void DetachProxy();
    virtual bool UsesUniforms() const;
    virtual bool HasInputs() const { return false; }
    virtual bool IsOwnNode(const Shader* shader) const { return shader == this; }
    // Marks every prepared pass of the subtree to run again at the next
    // draw: pass targets are redrawn every frame, not only when the object
    // prepares its program.
    virtual void ArmPasses() const { fPassPending = nullptr != fPassRenderData; }

public:
    // Whether the effect's custom vertex format fits the geometry's.
    bool IsCompatible(const Geometry& geometry) const;

    const SharedPtr<ShaderResource>& GetResource() const { return fResource; }
    Kel_Allocator* GetAllocator() const { return fAllocator; }
    ShaderData* GetData() const { return fData; }
    ShaderCategory GetCategory() const { return fCategory; }

    // Set by the paint when the shader becomes its effect.
    void SetPaint(MShaderObserver* paint) { fPaint = paint; }
    // The paint along the root chain: this shader's, else its root's...
    MShaderObserver* GetPaint() const;

    void SetRoot(Shader* root) { fRoot = root; }
    Shader* GetRoot() const { return fRoot; }

    // Parameter changes reach the paint (its dirty bits) and its object:
    // the bits of MShaderObserver::Change.
    void InvalidatePaint(uint8_t changes) const;
    void InvalidateDisplay() const;

    bool IsPassPending() const { return fPassPending; }
    const RenderData* GetPassRenderData() const { return fPassRenderData; }

protected:
    // What Draw does between the plugin data type's draw hooks (unless the
    // data type asks to skip it): tally the time dependency and insert.
    virtual void InsertDraw(Renderer& renderer, const RenderData& data) const;

protected:
    SharedPtr<ShaderResource> fResource;
    Kel_Allocator* fAllocator;
    ShaderData* fData;
    ShaderCategory fCategory;
    MShaderObserver* fPaint;
    FrameBufferObject* fFrameBuffer;
    TextureVolatile* fTexture;
    Shader* fRoot;
    RenderData* fPassRenderData;
    mutable bool fPassPending;
    mutable bool fInDraw;
};


} // namespace Kel

#endif // KEL_RENDERER_SHADER_H
