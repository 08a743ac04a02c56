/*
 * The base paint: a colour (white by default) over an optional texture resource, with a blend mode
 * and equation, an effect shader it owns, and a Lua proxy made on demand. Changes are kept as
 * dirty bits in fDirty and passed to the observing display object through ObserverBitsFor.
 * UpdatePaint and UpdateColor copy the dirty state into render data and clear the bits.
 * Stage-specific hooks, such as texture lookup and the fallback texture and program, come from the
 * observer's stage through ServicesFor. The effect reports back through ShaderDidChange,
 * ShaderNeedsDisplay and the release queues, which go to the observer's scene when there is one.
 */
#include "Display/Paints/Paint.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/Scene.h"
#include "Display/Textures/TextureResource.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderPaintServices.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"
#include "Renderer/Renderer.h"

namespace Kel
{

// An effect's changes are the paint's own dirty bits for them.
static_assert(int(MShaderObserver::kVertexDataChanged) == int(Paint::kEffectVertexFlag), "vertex data bit");
static_assert(int(MShaderObserver::kUniformDataChanged) == int(Paint::kEffectUniformFlag), "uniform data bit");

namespace
{

// What an object on no stage gets: nothing, so that the paint does without.
const Paint::Services kNoServices = {};
// Null until SetColorAdapter runs. It is returned for plain paints and for any subclass that does
// not override GetObjectAdapter.
const MLuaUserdataAdapter* sColorAdapter = nullptr;

// Observer bits raised by a paint bit; a combination raises none.
uint16_t ObserverBitsFor(uint8_t paintBits)
{
    switch (paintBits)
    {
        case Paint::kBlendFlag: return DisplayObject::kPaintFlag;
        case Paint::kEffectVertexFlag: return DisplayObject::kColorFlag;
        case Paint::kEffectUniformFlag: return DisplayObject::kPaintFlag;
        // A texture transform change reaches the object as a geometry change, so that it
        // regenerates its texture coordinates.
        case Paint::kTextureTransformFlag: return DisplayObject::kGeometryFlag;
        default: return 0;
    }
}

// Null for no object, an object on no stage, or a stage without a scene. Callers then delete at
// once or only detach.
Scene* SceneOf(const DisplayObject* object)
{
    StageObject* stage = object ? object->GetStage() : nullptr;
    return stage ? stage->GetScene() : nullptr;
}

} // namespace

// The hooks in the returned services may be null, so each use here checks them or accepts a null
// value.
const Paint::Services& Paint::ServicesFor(const DisplayObject* object)
{
    const StageObject* stage = object ? object->GetStage() : nullptr;
    return stage ? stage->GetPaintServices() : kNoServices;
}

void Paint::SetColorAdapter(const MLuaUserdataAdapter* adapter)
{
    sColorAdapter = adapter;
}

Paint* Paint::NewColor(const SharedPtr<TextureResource>& texture, Color color)
{
    return new Paint(texture, color);
}

Paint* Paint::NewColorBytes(const SharedPtr<TextureResource>& texture, uint8_t r, uint8_t g,
                            uint8_t b, uint8_t a)
{
    RGBA c = { r, g, b, a };
    return NewColor(texture, c.Pack());
}

Paint::Paint()
:   Paint(SharedPtr<TextureResource>(), ColorWhite())
{
}

Paint::Paint(const SharedPtr<TextureResource>& texture)
:   Paint(texture, ColorWhite())
{
}

// fDirty starts with kBlendFlag, so the first UpdatePaint copies the blend mode and equation.
// fObserver starts null, so invalidations before attachment only set bits.
Paint::Paint(const SharedPtr<TextureResource>& texture, Color color)
:   fColor(color),
    fBlendMode(),
    fBlendEquation(RenderTypes::kAddEquation),
    fPremultiplied(true),
    fKind(kColor),
    fDirty(kBlendFlag),
    fEffect(nullptr),
    fProxy(nullptr),
    fObserver(nullptr),
    fResource(texture),
    fEffectReadsTextures(false)
{
}

Paint::~Paint()
{
    // The effect hands what it releases to this paint (QueueRelease), while
    // the observer is still known.
    delete fEffect;
    fEffect = nullptr;
    if (fProxy)
    {
        // Without an observer there is no scene to hand the proxy to: it is
        // only detached, and Lua's value goes inert.
        ReleaseProxy(fObserver, fProxy);
        fProxy = nullptr;
    }
}

// The proxy is always detached first, whether or not a scene is found. The queue only defers
// dropping Lua's reference.
void Paint::ReleaseProxy(DisplayObject* observer, LuaUserdataProxy* proxy)
{
    if (!proxy)
    {
        return;
    }
    proxy->Detach();
    if (Scene* scene = SceneOf(observer))
    {
        // The scene drops Lua's reference at its next collection, so that
        // Lua may collect the userdata.
        scene->QueueReleaseProxy(proxy);
    }
}

// ---------------------------------------------------------------------------
// Virtual operations

void Paint::UpdatePaint(RenderData& data)
{
    // The blend state is copied only when it changed, so the render data keeps the last copy
    // between updates. SetBlend, SetBlendMode and SetBlendEquation raise the bit.
    if (IsDirty(kBlendFlag))
    {
        data.fBlendMode = fBlendMode;
        data.fBlendEquation = RenderTypes::BlendEquation(fBlendEquation);
        ClearDirtyBits(kBlendFlag);
    }
    // Fetched on every update, because GetTexture depends on the observer's stage services, which
    // have no dirty bit of their own.
    data.fFillTexture0 = GetTexture();
    // A paint of two pictures (CompositePaint) writes its second after this;
    // one of one picture (a colour paint's is its white texel) gives its
    // effect that picture twice, never another object's leftover.
    data.fFillTexture1 = fEffectReadsTextures ? data.fFillTexture0 : nullptr;
    if (IsDirty(kEffectUniformFlag))
    {
        Uniform* uniforms[4] = { nullptr, nullptr, nullptr, nullptr };
        // With no effect, or when its uniforms cannot be fetched, all four slots are cleared
        // again. A partly filled array never reaches the render data, and a removed effect's
        // uniforms leave it.
        if (!(fEffect && ShaderPaintServices::UserUniforms(*fEffect, uniforms)))
        {
            uniforms[0] = uniforms[1] = uniforms[2] = uniforms[3] = nullptr;
        }
        data.fUserUniform0 = uniforms[0];
        data.fUserUniform1 = uniforms[1];
        data.fUserUniform2 = uniforms[2];
        data.fUserUniform3 = uniforms[3];
        ClearDirtyBits(kEffectUniformFlag);
    }
}

Texture* Paint::GetTexture() const
{
    // With a resource, the stage's textureOf hook may choose the texture; otherwise the resource's
    // own is used. Without a resource, the stage's fallback texture is returned, which is null off
    // stage.
    const Services& services = ServicesFor(fObserver);
    if (const TextureResource* resource = fResource.Get())
    {
        return services.textureOf ? services.textureOf(*resource) : resource->GetTexture();
    }
    return services.fallbackTexture;
}

void Paint::Translate(Real, Real)
{
}

Paint* Paint::AsPaint(Kind kind)
{
    return kColor == kind ? this : nullptr;
}

// Leaves the caller's transform untouched. BitmapPaint copies its texture transform in and
// CameraPaint adds a turn.
void Paint::GetTransform(Transform&) const
{
}

void Paint::UpdateTextureCoords(Array<Point>&) const
{
}

const MLuaUserdataAdapter* Paint::GetObjectAdapter() const
{
    return sColorAdapter;
}

PlatformBitmap* Paint::GetBitmap() const
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// Colour and blending

void Paint::SetColor(Color color)
{
    // Equal colours are ignored, so repeated writes do not invalidate the object's colour.
    if (color != fColor)
    {
        fColor = color;
        if (fObserver)
        {
            fObserver->Invalidate(DisplayObject::kColorFlag);
        }
    }
}

uint16_t Paint::StrokeChangeBits(const Paint* old, const Paint* paint)
{
    // One of two fixed bit sets is chosen, depending on whether the colours differ. A stroke paint
    // appearing where there was none also invalidates the geometry.
    uint16_t bits = ColorsDiffer(old, paint) ? 22 : 18;
    if (paint && !old)
    {
        bits |= DisplayObject::kGeometryFlag;
    }
    return bits;
}

bool Paint::ColorsDiffer(const Paint* a, const Paint* b)
{
    // A null on either side counts as a difference, so two nulls also differ.
    return !a || !b || a->fColor != b->fColor;
}

void Paint::SetBlendMode(const BlendMode& mode)
{
    if (!(mode == fBlendMode))
    {
        Invalidate(kBlendFlag);
        fBlendMode = mode;
    }
}

void Paint::SetBlend(RenderTypes::BlendType type)
{
    // Compared through the blend type derived from the current mode. The new mode is built for the
    // paint's premultiplied state.
    if (GetBlend() != type)
    {
        Invalidate(kBlendFlag);
        fBlendMode = BlendMode(type, fPremultiplied);
    }
}

RenderTypes::BlendType Paint::GetBlend() const
{
    return RenderTypes::BlendTypeForBlendMode(fBlendMode, fPremultiplied);
}

void Paint::SetBlendEquation(uint8_t equation)
{
    if (equation != fBlendEquation)
    {
        Invalidate(kBlendFlag);
        fBlendEquation = equation;
    }
}

void Paint::Invalidate(uint8_t bits)
{
    // Bits accumulate until UpdatePaint or UpdateColor clears them. The observer is told on every
    // call, even when the bits were already set.
    fDirty |= bits;
    if (fObserver)
    {
        fObserver->Invalidate(ObserverBitsFor(bits));
    }
}

// ---------------------------------------------------------------------------
// Effects

void Paint::SetEffect(Shader* effect)
{
    // Setting the current effect again returns early. Without this check, the effect would be
    // deleted below and then stored.
    if (effect == fEffect)
    {
        return;
    }
    if (effect)
    {
        // A negative storage raises no bit. 0 marks vertex data and above 0 marks uniforms.
        const int storage = ShaderPaintServices::ParameterStorage(*effect);
        if (storage >= 0)
        {
            Invalidate(storage > 0 ? kEffectUniformFlag : kEffectVertexFlag);
        }
    }
    if (fEffect && ShaderPaintServices::ParameterStorage(*fEffect) > 0)
    {
        // The old effect's uniforms must leave the render data.
        Invalidate(kEffectUniformFlag);
    }
    if (fObserver)
    {
        // Any change of effect, including to or from none, changes the object's program and paint.
        fObserver->Invalidate(DisplayObject::kProgramFlag | DisplayObject::kPaintFlag);
    }
    // The old effect is deleted after the checks above have read it, while this paint still knows
    // its observer for QueueRelease.
    delete fEffect;
    fEffect = effect;
    if (effect)
    {
        effect->SetPaint(this);
    }
    // Recomputed on each change, so UpdatePaint repeats the first texture only while the current
    // effect reads paint textures.
    fEffectReadsTextures = effect && ShaderPaintServices::ReadsPaintTextures(*effect);
}

Shader* Paint::GetShader(const Display* display) const
{
    // The paint's own effect comes first. Otherwise the display's defaultShader hook chooses one,
    // and the result is null with no display or no hook.
    if (fEffect)
    {
        return fEffect;
    }
    if (!display)
    {
        return nullptr;
    }
    const Services& services = display->GetPaintServices();
    return services.defaultShader ? services.defaultShader(*display, *this) : nullptr;
}

void Paint::PrepareShader(const DisplayObject& object, Shader* shader, RenderData& data, int width,
                          int height, bool usesTextureQ)
{
    if (shader)
    {
        ShaderPaintServices::Prepare(*shader, data, width, height, usesTextureQ);
    }
    else
    {
        // Without a shader, the render data gets the stage's fallback program, which is null for
        // an object on no stage.
        data.fProgram = ServicesFor(&object).fallbackProgram;
    }
}

bool Paint::DrawsFromPasses(const Shader* shader)
{
    return shader && shader->HasInputs();
}

void Paint::DrawShader(Shader* shader, Renderer& renderer, const RenderData& data)
{
    if (shader)
    {
        shader->Draw(renderer, data);
    }
    else
    {
        // Without a shader, the data is inserted as it is.
        renderer.Insert(&data);
    }
}

// ---------------------------------------------------------------------------
// The effect's observer

void Paint::ShaderDidChange(uint8_t changes)
{
    // The effect's change bits equal the paint's flags (see the static_asserts), so they are
    // raised unchanged.
    Invalidate(changes);
}

void Paint::ShaderNeedsDisplay()
{
    if (fObserver)
    {
        fObserver->InvalidateDisplay();
    }
}

void Paint::QueueRelease(CPUResource* resource)
{
    // With a scene, the resource is released when the queue is processed. Without one, it is
    // deleted at once.
    if (Scene* scene = SceneOf(fObserver))
    {
        scene->QueueRelease(resource);
    }
    else
    {
        delete resource;
    }
}

void Paint::QueueReleaseProxy(LuaUserdataProxy* proxy)
{
    ReleaseProxy(fObserver, proxy);
}

// ---------------------------------------------------------------------------
// Vertex colours

void Paint::UpdateColor(RenderData& data, uint8_t alpha)
{
    // The colour is the vertices' tint for every kind and every effect: a
    // kernel that samples a colour paint's texture reads its white texel,
    // and its result is scaled by the tint as an image's is.
    RGBA c = RGBA::Unpack(fColor);
    // Alpha is first scaled by the object's alpha, then premultiplied, so premultiplication uses
    // the combined alpha.
    c.ModulateAlpha(alpha);
    if (fPremultiplied)
    {
        c.PremultiplyAlpha();
    }
    const Color packed = c.Pack();

    float user[4] = { 0, 0, 0, 0 };
    // User data is copied only when the effect marked it changed. Otherwise the vertices keep
    // their previous user values.
    const bool writeUser = fEffect && IsDirty(kEffectVertexFlag);
    if (writeUser)
    {
        ShaderPaintServices::CopyVertexData(*fEffect, user);
    }

    Geometry* geometry = data.fGeometry;
    if (geometry && geometry->GetVertexData())
    {
        Geometry::Vertex* v = geometry->GetVertexData();
        uint32_t used = geometry->GetVerticesUsed();
        // Writes never go past the allocated vertices, even when the used count is larger.
        if (used > geometry->GetVerticesAllocated())
        {
            used = geometry->GetVerticesAllocated();
        }
        const Array<Color>* perVertex = geometry->GetPerVertexColors();
        const Color* colors = geometry->GetPerVertexColorData();
        uint32_t colorCount = perVertex ? (uint32_t)perVertex->Length() : 0;
        // With a white final colour, per-vertex colours pass unchanged and avoid the loss from the
        // shift below.
        const bool scale = packed != ColorWhite();
        for (uint32_t i = 0; i < used; ++i)
        {
            RGBA out = c;
            if (colors)
            {
                // A colour array shorter than the geometry counts as white
                // past its end.
                out = RGBA::Unpack(i < colorCount ? colors[i] : ColorWhite());
                if (scale)
                {
                    // Each channel is multiplied and shifted right by 8, which divides by 256. So
                    // 255 x 255 gives 254, not 255.
                    out.r = uint8_t(((unsigned)out.r * c.r) >> 8);
                    out.g = uint8_t(((unsigned)out.g * c.g) >> 8);
                    out.b = uint8_t(((unsigned)out.b * c.b) >> 8);
                    out.a = uint8_t(((unsigned)out.a * c.a) >> 8);
                }
            }
            v[i].rs = out.r;
            v[i].gs = out.g;
            v[i].bs = out.b;
            v[i].as = out.a;
            if (writeUser)
            {
                v[i].ux = user[0];
                v[i].uy = user[1];
                v[i].uz = user[2];
                v[i].uw = user[3];
            }
        }
    }
    // Cleared even when there is no geometry or effect, so a later call copies user data only
    // after a new change.
    ClearDirtyBits(kEffectVertexFlag);
}

// ---------------------------------------------------------------------------
// Lua

void Paint::PushProxy(lua_State* L)
{
    // One proxy per paint, made on the first push and reused. Its adapter comes from the dynamic
    // type through GetObjectAdapter.
    if (!fProxy)
    {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(GetObjectAdapter());
    }
    fProxy->Push(L);
}

} // namespace Kel
