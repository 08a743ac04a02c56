// How the fill or the stroke of a display object is coloured: a colour, a
// blend mode and equation, an optional effect and a shared texture. This
// class is the plain colour paint; textured kinds derive from it.
//
// The path that takes a paint makes the drawing object its observer; the
// paint turns its own changes into the observer's dirty bits and, when the
// object prepares itself, writes its state into the object's render data and
// colours the object's vertices.
//
// A paint owns its effect and is the effect's observer (MShaderObserver):
// parameter changes raise its dirty bits, and what the effect releases goes
// to its object's scene. What belongs to the display (the renderer texture
// of a resource, the default effects, the fallbacks of a tree drawn without
// an effect system) the paint reaches through its display's services
// (Paint::Services).
#ifndef KEL_DISPLAY_PAINTS_PAINT_H
#define KEL_DISPLAY_PAINTS_PAINT_H

#include "Display/Paints/PaintServices.h"
#include "Core/Array.h"
#include "Core/ObjectPool.h"
#include "Core/Point.h"
#include "Core/Real.h"
#include "Renderer/BlendMode.h"
#include "Renderer/Effects/MShaderObserver.h"
#include "Renderer/RGBA.h"
#include "Core/SharedPtr.h"

#include <cstdint>

struct lua_State;

namespace Kel
{

class CPUResource;
class Display;
class DisplayObject;
class LuaUserdataProxy;
class MLuaUserdataAdapter;
class PlatformBitmap;
class Renderer;
class Shader;
class Texture;
class TextureResource;
class Transform;
struct RenderData;

class Paint : public MShaderObserver
{
public:
    KEL_POOLED_OBJECT

    enum Kind : uint8_t
    {
        kColor = 0,
        kBitmap,
        kImageSheet,
        kGradient,
        kComposite,
        kCamera,
    };

    enum DirtyFlags : uint8_t
    {
        kBlendFlag = 0x2,
        kEffectVertexFlag = 0x4,
        kEffectUniformFlag = 0x8,
        kTextureTransformFlag = 0x10,
    };

    // The display's table (Display::GetPaintServices).
    using Services = PaintServices;

    // The services of the display the object is drawn on, through its
    // stage; an empty table for an object on no stage.
    static const Services& ServicesFor(const DisplayObject* object);

    static Paint* NewColor(const SharedPtr<TextureResource>& texture, Color color);
    static Paint* NewColorBytes(const SharedPtr<TextureResource>& texture, uint8_t r, uint8_t g,
                                uint8_t b, uint8_t a);

    Paint();
    explicit Paint(const SharedPtr<TextureResource>& texture);
    Paint(const SharedPtr<TextureResource>& texture, Color color);
    virtual ~Paint();

    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;

    virtual void UpdatePaint(RenderData& data);
    virtual Texture* GetTexture() const;
    // Told when the path moves its vertices.
    virtual void Translate(Real dx, Real dy);
    // This paint when it answers to the kind, else null.
    virtual Paint* AsPaint(Kind kind);
    const Paint* AsPaint(Kind kind) const { return const_cast<Paint*>(this)->AsPaint(kind); }
    // Writes the paint's texture transform; untouched by a colour paint.
    virtual void GetTransform(Transform& transform) const;
    // Last chance to remap the texture coordinates a path generated.
    virtual void UpdateTextureCoords(Array<Point>& texCoords) const;
    virtual const MLuaUserdataAdapter* GetObjectAdapter() const;
    virtual PlatformBitmap* GetBitmap() const;

    // The Lua adapter of colour paints, installed by the graphics library.
    static void SetColorAdapter(const MLuaUserdataAdapter* adapter);

    Color GetColor() const { return fColor; }
    void SetColor(Color color);
    // True when either is null or their colours differ.
    static bool ColorsDiffer(const Paint* a, const Paint* b);
    // The dirty bits an object raises when its stroke changes from old to
    // paint: program and paint always, colour when the colours differ, and
    // geometry when a stroke appears.
    static uint16_t StrokeChangeBits(const Paint* old, const Paint* paint);

    const BlendMode& GetBlendMode() const { return fBlendMode; }
    void SetBlendMode(const BlendMode& mode);
    void SetBlend(RenderTypes::BlendType type);
    RenderTypes::BlendType GetBlend() const;
    uint8_t GetBlendEquation() const { return fBlendEquation; }
    void SetBlendEquation(uint8_t equation);
    bool IsPremultiplied() const { return fPremultiplied; }

    // ORs the paint bits in and raises the observer's matching bits.
    void Invalidate(uint8_t bits);
    uint8_t GetDirtyBits() const { return fDirty; }
    bool IsDirty(uint8_t bits) const { return 0 != (fDirty & bits); }
    void ClearDirtyBits(uint8_t bits) { fDirty &= uint8_t(~bits); }

    // The paint owns its effect; the old one is deleted.
    void SetEffect(Shader* effect);
    Shader* GetEffect() const { return fEffect; }
    // The paint's own effect, else the display's default one for its kind;
    // null without a display or an effect system.
    Shader* GetShader(const Display* display) const;

    Kind GetKind() const { return Kind(fKind); }
    bool IsTextured() const { return fKind >= kBitmap && fKind <= kCamera; }

    // Colours the used vertices of the data's geometry with this paint's
    // colour times alpha (premultiplied), scaling per-vertex colours.
    void UpdateColor(RenderData& data, uint8_t alpha);

    DisplayObject* GetObserver() const { return fObserver; }
    void SetObserver(DisplayObject* observer) { fObserver = observer; }

    const SharedPtr<TextureResource>& GetTextureResource() const { return fResource; }

    void PushProxy(lua_State* L);
    // Lua let go of the proxy.
    void DetachProxy() { fProxy = nullptr; }
    LuaUserdataProxy* GetProxy() const { return fProxy; }

    // Detaches a dying engine object's proxy and queues it on the
    // observer's scene, which drops Lua's reference; without a scene the
    // proxy is only detached. Lua code still holding it sees an inert value.
    static void ReleaseProxy(DisplayObject* observer, LuaUserdataProxy* proxy);

    // The effect's preparation for the object's render data, or, without
    // an effect, the fallback program of the object's display.
    static void PrepareShader(const DisplayObject& object, Shader* shader, RenderData& data, int width,
                              int height, bool usesTextureQ);
    // Whether the effect draws from passes over the paint's textures (a
    // graph): UpdatePaint writes the paint's own textures over the passes,
    // so the effect is prepared again after it.
    static bool DrawsFromPasses(const Shader* shader);
    // The effect's draw, or the data straight into the renderer.
    static void DrawShader(Shader* shader, Renderer& renderer, const RenderData& data);

    // MShaderObserver: the effect's changes and releases.
    void ShaderDidChange(uint8_t changes) override;
    void ShaderNeedsDisplay() override;
    void QueueRelease(CPUResource* resource) override;
    void QueueReleaseProxy(LuaUserdataProxy* proxy) override;

protected:
    void SetKind(Kind kind) { fKind = kind; }

private:
    Color fColor;
    BlendMode fBlendMode;
    uint8_t fBlendEquation;
    bool fPremultiplied;
    uint8_t fKind;
    uint8_t fDirty;
    Shader* fEffect;
    LuaUserdataProxy* fProxy;
    DisplayObject* fObserver;
    SharedPtr<TextureResource> fResource;
    // The effect samples the paint's textures: a paint of one image hands
    // it that image in both fill textures, so that a composite kernel never
    // reads what another draw left bound in the second texture unit.
    bool fEffectReadsTextures;
};

} // namespace Kel

#endif
