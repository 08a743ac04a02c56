/*
 * Renders display objects into an off-screen texture through a frame buffer. Objects added by draw
 * wait in the children group. At the factory's update, Render draws them over the current pixels,
 * or first moves them into the cache group and redraws the whole cache when the cache flag is set.
 * Invalidate ORs in the cache and clear flags and queues the canvas for an update, and Render
 * resets both flags afterwards. RenderGroup swaps in the canvas frame buffer, frustum and viewport
 * for its draw and then restores the renderer's previous frame buffer.
 */
#include "Display/Textures/TextureResourceCanvas.h"

#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Textures/MTextureHost.h"
#include "Display/Objects/StageObject.h"
#include "Display/Textures/TextureFactory.h"
#include "Core/HandleScope.h"
#include "Core/Rect.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/MatrixHelpers.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/Renderer.h"
#include "Renderer/TextureVolatile.h"

namespace Kel {

namespace {

// This stays null until the graphics library sets it, and every canvas returns it from
// GetObjectAdapter.
const MLuaUserdataAdapter* sAdapter = nullptr;

// Each canvas group belongs to the host's off-screen stage, is marked as rendered off screen, and
// is kept out of hit testing.
GroupObject* NewCanvasGroup(TextureFactory& factory)
{
    GroupObject* group = new GroupObject(factory.GetAllocator(), factory.GetHost().GetOffscreenStage());
    group->SetProperty(DisplayObject::kIsRenderedOffScreen, true);
    group->SetProperty(DisplayObject::kIsHitTestable, false);
    return group;
}

} // namespace

void TextureResourceCanvas::SetAdapter(const MLuaUserdataAdapter* adapter)
{
    sAdapter = adapter;
}

TextureResourceCanvas* TextureResourceCanvas::Create(TextureFactory& factory, Real width,
                                                     Real height, int pixelWidth, int pixelHeight,
                                                     Texture::Format format)
{
    // A side of zero or less gives no canvas. For example, a pixelHeight of 0 returns null before
    // any texture is made.
    if (pixelWidth < 1 || pixelHeight < 1)
    {
        return nullptr;
    }
    // Both canvas kinds draw colour through a frame buffer, which needs a
    // four-byte target even for a mask.
    (void)format;
    const DisplayDefaults& defaults = factory.GetDefaults();
    // The filter comes from the display default for magnification, and the wrap comes from the
    // default for x only; that wrap is then used on both axes.
    const Texture::Filter filter =
        RenderTypes::Convert(RenderTypes::TextureFilter(defaults.magTextureFilter));
    const Texture::Wrap wrap = RenderTypes::Convert(RenderTypes::TextureWrap(defaults.textureWrapX));
    Texture* texture = new TextureVolatile(factory.GetAllocator(), uint32_t(pixelWidth),
                                           uint32_t(pixelHeight), Texture::kRGBA, filter, wrap, wrap);
    return new TextureResourceCanvas(factory, texture, width, height, pixelWidth, pixelHeight);
}

// fClearFlag starts out true, so the first update clears the texture before anything is drawn into
// it.
TextureResourceCanvas::TextureResourceCanvas(TextureFactory& factory, Texture* texture, Real width,
                                             Real height, int pixelWidth, int pixelHeight)
:   Super(factory, texture, nullptr, kTextureCanvas),
    fCacheFlag(false),
    fClearFlag(true),
    fClearColor(ColorZero()),
    fCache(NewCanvasGroup(factory)),
    fChildren(NewCanvasGroup(factory)),
    fFrameBuffer(new FrameBufferObject(factory.GetAllocator(), texture)),
    fPixelWidth(pixelWidth),
    fPixelHeight(pixelHeight),
    fWidth(width),
    fHeight(height),
    fAnchorX(0),
    fAnchorY(0)
{
}

TextureResourceCanvas::~TextureResourceCanvas()
{
    // The frame buffer goes before the texture, which the base destructor
    // queues: both wait on the scene until the renderer is done with them.
    GetFactory().GetHost().QueueRelease(fFrameBuffer);
    fFrameBuffer = nullptr;
    // Both groups were created by this canvas with new, so they are deleted here.
    delete fCache;
    delete fChildren;
}

const MLuaUserdataAdapter* TextureResourceCanvas::GetObjectAdapter() const
{
    return sAdapter;
}

void TextureResourceCanvas::Invalidate(bool cache, bool clear)
{
    // The flags only accumulate. For example, invalidate("cache") followed by a plain invalidate()
    // before the frame still redraws the cache and clears.
    fCacheFlag = fCacheFlag || cache;
    fClearFlag = fClearFlag || clear;
    GetFactory().QueueUpdate(GetName());
    GetFactory().GetHost().Invalidate();
}

void TextureResourceCanvas::MoveToCache()
{
    // Each pass removes the first child and appends it at the end of the cache, so draw order is
    // kept.
    while (fChildren->NumChildren() > 0)
    {
        fCache->Insert(-1, fChildren->Release(0), false);
    }
}

void TextureResourceCanvas::Render(Renderer& renderer)
{
    // With the cache flag set, new objects join the cache first, so a single draw covers
    // everything ever added.
    if (fCacheFlag)
    {
        MoveToCache();
        RenderGroup(renderer, *fCache, fClearFlag);
    }
    else
    {
        RenderGroup(renderer, *fChildren, fClearFlag);
        MoveToCache();
    }
    // Both flags go back to false, so later updates draw over the existing pixels unless they are
    // invalidated again.
    fCacheFlag = false;
    fClearFlag = false;
}

void TextureResourceCanvas::RenderGroup(Renderer& renderer, GroupObject& group, bool clear)
{
    Rect r;
    // The rect is width by height around (-anchorX*width, -anchorY*height). For example, with
    // width 100, height 50 and anchorX 0.5, x runs from -100 to 0 and y runs from -25 to 25.
    r.SetFromCenter(-fAnchorX * fWidth, -fAnchorY * fHeight, fWidth, fHeight);

    StageObject* stage = group.GetStageLink();
    if (stage)
    {
        // Culling during Prepare uses the canvas rect instead of the stage's bounds, and the
        // override is removed straight after.
        stage->SetCullBoundsOverride(&r);
    }
    const Matrix identity;
    // The group is transformed from the identity, so object positions are read directly in the
    // rect's coordinates.
    group.UpdateTransform(identity);
    group.Prepare(&GetFactory().GetDisplay());
    if (stage)
    {
        stage->SetCullBoundsOverride(nullptr);
    }

    // The current frame buffer is saved so it can be restored after drawing.
    FrameBufferObject* old = renderer.GetFrameBufferObject();
    float view[16];
    float projection[16];
    CreateViewMatrix(0, 0, 0.5f, 0, 0, 0, 0, 1, 0, view);
    CreateOrthoMatrix(r.xMin, r.xMax, r.yMin, r.yMax, 0, 1, projection);

    renderer.SetFrameBufferObject(fFrameBuffer);
    renderer.PushMaskCount();
    renderer.SetFrustum(view, projection);
    // The viewport covers the texture's pixel size, so the content rect is stretched to fill the
    // whole texture.
    renderer.SetViewport(0, 0, fPixelWidth, fPixelHeight);
    if (clear)
    {
        const RGBA c = RGBA::Unpack(fClearColor);
        const float k = 1.0f / 255.0f;
        // The colour components are bytes scaled to the range 0 to 1. For example, 255 gives 1.0
        // and 51 gives 0.2.
        renderer.Clear(c.r * k, c.g * k, c.b * k, c.a * k);
    }
    renderer.BeginDrawing();
    group.WillDraw(renderer);
    group.Draw(renderer);
    group.DidDraw(renderer);
    renderer.PopMaskCount();
    renderer.SetFrameBufferObject(old);
}

void TextureResourceCanvas::ReleaseLuaReferences(lua_State* L)
{
    // The finalize listeners run Lua, which may remove objects of this
    // canvas and collect garbage: while the scope is open, the collection
    // of removed objects waits, so none is deleted under the walk.
    HandleScope keepObjects;
    // Both groups are finalized while the slot is open.
    keepObjects.OpenSlot();
    fCache->FinalizeChildren(L);
    fChildren->FinalizeChildren(L);
}

} // namespace Kel
