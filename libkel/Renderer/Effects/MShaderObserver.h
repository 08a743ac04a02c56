// Kel::MShaderObserver: what an effect tells the paint that draws with it.
// The paint implements it and hands itself to its effect (Shader::SetPaint),
// so that effects stand below the paints and display objects that use them
// and reach them only through these four calls.
//
// The paint turns a change into its own dirty bits and its display object's,
// and hands what the effect releases to its object's scene, which deletes it
// after the frames that may still draw from it.
#ifndef KEL_RENDERER_EFFECTS_MSHADEROBSERVER_H
#define KEL_RENDERER_EFFECTS_MSHADEROBSERVER_H

#include <cstdint>

namespace Kel {

class CPUResource;
class LuaUserdataProxy;

class MShaderObserver
{
public:
    // What changed: the effect's per-vertex parameters (written into the
    // vertices again) or its uniforms (bound again). The values are the
    // paint's dirty bits for them.
    enum Change : uint8_t
    {
        kVertexDataChanged = 0x4,
        kUniformDataChanged = 0x8,
    };

    virtual void ShaderDidChange(uint8_t changes) = 0;
    // The object is drawn again, rebuilding nothing.
    virtual void ShaderNeedsDisplay() = 0;
    // The renderer may still draw from the resource in this frame: it is
    // deleted after that frame, or at once when the paint draws nowhere.
    virtual void QueueRelease(CPUResource* resource) = 0;
    // Lua may still hold the proxy: it is detached now and Lua's reference
    // dropped later.
    virtual void QueueReleaseProxy(LuaUserdataProxy* proxy) = 0;

protected:
    ~MShaderObserver() = default;
};

} // namespace Kel

#endif // KEL_RENDERER_EFFECTS_MSHADEROBSERVER_H
