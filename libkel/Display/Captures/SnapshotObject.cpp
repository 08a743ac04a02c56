/*
 * Makes a rectangle whose bitmap fill is an offscreen texture it renders into itself. SetDirty
 * records which group needs rendering and invalidates the paint. On the next frame,
 * UpdateTransform updates the flagged groups against an identity matrix, culled to the snapshot's
 * own bounds, and Prepare prepares them. Draw then renders the main group into the texture after a
 * clear and the canvas group over it without one, moves the canvas children out, and resets the
 * flags. Initialize must succeed before any of this reaches the texture; until then
 * RenderToTexture returns at once and the texture getters answer defaults.
 */
#include "Display/Captures/SnapshotObject.h"

#include "Display/Captures/LuaSnapshotObjectProxyVTable.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Scene/GPUStream.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Paths/RectPath.h"
#include "Display/Scene/Scene.h"
#include "Display/Objects/StageObject.h"
#include "Display/Textures/TextureFactory.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/MatrixHelpers.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/Renderer.h"
#include "Runtime/Runtime.h"

#include <cstring>

namespace Kel
{

SnapshotObject::RenderFlag SnapshotObject::InvalidateFlagForString(const char* text)
{
    // Only the exact string "canvas" selects the canvas pass; null or any other text selects the
    // main pass.
    return text && 0 == std::strcmp(text, "canvas") ? kRenderCanvas : kRenderMain;
}

SnapshotObject::CanvasMode SnapshotObject::CanvasModeForString(const char* text)
{
    // Only "discard" selects discard mode; null or any other text falls back to append.
    return text && 0 == std::strcmp(text, "discard") ? kDiscardMode : kAppendMode;
}

const char* SnapshotObject::StringForCanvasMode(int mode)
{
    // Any mode value other than kDiscardMode reads back as "append".
    return kDiscardMode == mode ? "discard" : "append";
}

namespace
{

GroupObject* NewRootGroup(Kel_Allocator* allocator, Display& display)
{
    // Both groups live on the scene's offscreen stage and are flagged as rendered offscreen, so
    // they are drawn only through the snapshot's texture passes.
    GroupObject* group = new GroupObject(allocator, display.GetScene().GetOffscreenStage());
    group->SetProperty(DisplayObject::kIsRenderedOffScreen, true);
    return group;
}

} // namespace

// The flags start at kRenderMain, so the first draw renders the main group even before any
// invalidate. The frame buffer is only made later, by Initialize.
SnapshotObject::SnapshotObject(Kel_Allocator* allocator, Display& display, Real width, Real height)
:   Super(RectPath::NewRect(allocator, width, height)),
    fDisplay(display),
    fGroup(NewRootGroup(allocator, display)),
    fCanvas(NewRootGroup(allocator, display)),
    fFrameBufferObject(nullptr),
    fClearColor(0),
    fOrphanage(display.GetOrphanage()),
    fRenderFlags(kRenderMain),
    fCanvasMode(kAppendMode)
{
    SetClassName("SnapshotObject");
}

SnapshotObject::~SnapshotObject()
{
    if (fFrameBufferObject)
    {
        // A recorded frame may still target it; the scene deletes it later.
        // Off the stage, it goes to the display's scene all the same, so
        // that it is neither leaked nor deleted under the renderer.
        StageObject* stage = GetStage();
        Scene& scene = stage && stage->GetScene() ? *stage->GetScene() : fDisplay.GetScene();
        scene.QueueRelease(fFrameBufferObject);
        fFrameBufferObject = nullptr;
    }
    delete fCanvas;
    delete fGroup;
}

void SnapshotObject::Initialize(lua_State* L, Display& display, Real width, Real height)
{
    if (L)
    {
        // Both groups are reachable from Lua (snapshot.group, .canvas).
        fGroup->InitProxy(L);
        fCanvas->InitProxy(L);
    }
    // The content rectangle is converted to pixels in place, so w and h become the texture's pixel
    // size.
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = int32_t(width);
    int32_t h = int32_t(height);
    display.GetStream().ContentToPixels(x, y, w, h);
    // A snapshot smaller than one pixel in either direction still gets a 1-pixel texture rather
    // than an empty one.
    if (w < 1)
    {
        w = 1;
    }
    if (h < 1)
    {
        h = 1;
    }
    const DisplayDefaults& defaults = display.GetDefaults();
    // Filter and wrap come from the display defaults; the X wrap default is the single wrap passed
    // for the texture.
    const Texture::Filter filter =
        RenderTypes::Convert(RenderTypes::TextureFilter(defaults.magTextureFilter));
    const Texture::Wrap wrap = RenderTypes::Convert(RenderTypes::TextureWrap(defaults.textureWrapX));
    SharedPtr<TextureResource> resource = display.GetTextureFactory().CreateVolatile(
        uint32_t(w), uint32_t(h), Texture::kRGBA, filter, wrap, false);
    // On failure the snapshot keeps no fill and no frame buffer, so later render passes do
    // nothing.
    if (resource.IsNull() || !resource->GetTexture())
    {
        return;
    }
    Texture* texture = resource->GetTexture();
    texture->SetPixelSized(true);
    SetFill(new BitmapPaint(resource));
    GetPath().SetOwnership(ClosedPath::kRefusesFills, true);
    // The frame buffer is made only once, around the texture created here.
    if (!fFrameBufferObject)
    {
        fFrameBufferObject = new FrameBufferObject(display.GetRuntime().GetAllocator(), texture);
    }
}

Texture* SnapshotObject::GetFillTexture() const
{
    const Paint* fill = GetFill();
    return fill ? fill->GetTexture() : nullptr;
}

// Flags accumulate across calls until Draw clears them, so a main and a canvas invalidate in the
// same frame are both served.
void SnapshotObject::SetDirty(RenderFlag flag)
{
    Invalidate(kPaintFlag);
    fRenderFlags |= flag;
}

Texture::Filter SnapshotObject::GetTextureFilter() const
{
    // Without a fill texture, the getters answer linear filtering and clamp-to-edge wrapping.
    Texture* texture = GetFillTexture();
    return texture ? texture->GetFilter() : Texture::kLinear;
}

Texture::Wrap SnapshotObject::GetTextureWrapX() const
{
    Texture* texture = GetFillTexture();
    return texture ? texture->GetWrapX() : Texture::kClampToEdgeWrap;
}

Texture::Wrap SnapshotObject::GetTextureWrapY() const
{
    Texture* texture = GetFillTexture();
    return texture ? texture->GetWrapY() : Texture::kClampToEdgeWrap;
}

void SnapshotObject::SetTextureFilter(Texture::Filter filter)
{
    // Without a fill texture the setter does nothing, and the display is not invalidated either.
    if (Texture* texture = GetFillTexture())
    {
        texture->SetFilter(filter);
        InvalidateDisplay();
    }
}

void SnapshotObject::SetTextureWrapX(Texture::Wrap wrap)
{
    if (Texture* texture = GetFillTexture())
    {
        texture->SetWrapX(wrap);
        InvalidateDisplay();
    }
}

void SnapshotObject::SetTextureWrapY(Texture::Wrap wrap)
{
    if (Texture* texture = GetFillTexture())
    {
        texture->SetWrapY(wrap);
        InvalidateDisplay();
    }
}

// Empties from into to, inserting each child at -1. With lastFirst the children are taken from the
// end, so A, B, C arrive as C, B, A; otherwise they arrive in their original order.
void SnapshotObject::MoveChildren(GroupObject& from, GroupObject& to, bool lastFirst)
{
    while (from.NumChildren() > 0)
    {
        DisplayObject* child = from.Release(lastFirst ? from.NumChildren() - 1 : 0);
        to.Insert(-1, child, false);
    }
}

bool SnapshotObject::UpdateTransform(const Matrix& parentMatrix)
{
    // With nothing to render, only the rectangle itself is updated.
    if (0 == fRenderFlags)
    {
        return Super::UpdateTransform(parentMatrix);
    }
    Rect bounds;
    GetSelfBounds(bounds);
    StageObject* offscreen = fDisplay.GetScene().GetOffscreenStage();
    // Offscreen culling is measured against the snapshot's own bounds for the length of the group
    // updates, then reset below.
    offscreen->SetCullBoundsOverride(&bounds);
    const Matrix identity;
    if (fRenderFlags & kRenderCanvas)
    {
        fCanvas->SetMask(nullptr, nullptr);
        fCanvas->SetAlpha(fGroup->GetAlpha());
        // When both passes are due in append mode, the canvas children join the main group now and
        // the canvas flag is dropped. They are then drawn once, in the cleared main pass.
        if ((fRenderFlags & kRenderMain) && kAppendMode == fCanvasMode)
        {
            MoveChildren(*fCanvas, *fGroup, false);
            fRenderFlags &= uint8_t(~kRenderCanvas);
        }
        else
        {
            // Otherwise the canvas takes the main group's transform, so its children line up with
            // the texture's existing content.
            fCanvas->SetTransform(fGroup->GetTransform());
            fCanvas->UpdateTransform(identity);
        }
    }
    if (fRenderFlags & kRenderMain)
    {
        // Identity places group children relative to the texture, not to the snapshot's parent.
        fGroup->UpdateTransform(identity);
    }
    offscreen->SetCullBoundsOverride(nullptr);
    return Super::UpdateTransform(parentMatrix);
}

void SnapshotObject::Prepare(const Display* display)
{
    // Only flagged, non-empty groups are prepared.
    if ((fRenderFlags & kRenderMain) && fGroup->NumChildren() > 0)
    {
        fGroup->Prepare(display);
    }
    if ((fRenderFlags & kRenderCanvas) && fCanvas->NumChildren() > 0)
    {
        fCanvas->Prepare(display);
    }
    Super::Prepare(display);
}

void SnapshotObject::RenderToTexture(Renderer& renderer, GroupObject& group, bool clear)
{
    Texture* texture = GetFillTexture();
    if (!fFrameBufferObject || !texture)
    {
        return;
    }
    Rect bounds;
    GetAnchorBounds(bounds);

    // The renderer's frame buffer, frustum and viewport are saved here and restored in reverse
    // order at the end, so the outer scene draw continues unchanged.
    FrameBufferObject* oldFBO = renderer.GetFrameBufferObject();
    float oldView[16];
    float oldProjection[16];
    renderer.GetFrustum(oldView, oldProjection);
    int vx, vy, vw, vh;
    renderer.GetViewport(vx, vy, vw, vh);

    float view[16];
    float projection[16];
    CreateViewMatrix(0, 0, 0.5f, 0, 0, 0, 0, 1, 0, view);
    // The orthographic projection spans the anchor bounds, so group coordinates inside the
    // snapshot's rectangle fill the texture.
    CreateOrthoMatrix(bounds.xMin, bounds.xMax, bounds.yMin, bounds.yMax, 0, 1, projection);

    renderer.SetFrameBufferObject(fFrameBufferObject);
    renderer.PushMaskCount();
    renderer.SetFrustum(view, projection);
    renderer.SetViewport(0, 0, int(texture->GetWidth()), int(texture->GetHeight()));
    if (clear)
    {
        const RGBA c = RGBA::Unpack(fClearColor);
        // This is 1/255, so a channel of 255 clears at 1.0 and one of 128 clears at about 0.502.
        const float k = 0.003921569f;
        renderer.Clear(c.r * k, c.g * k, c.b * k, c.a * k);
    }
    renderer.BeginDrawing();
    group.Draw(renderer);
    // The mask count pushed before the pass is popped before the outer state returns.
    renderer.PopMaskCount();

    renderer.SetViewport(vx, vy, vw, vh);
    renderer.SetFrustum(oldView, oldProjection);
    renderer.SetFrameBufferObject(oldFBO);
}

void SnapshotObject::Draw(Renderer& renderer)
{
    // The main pass clears to the clear colour; the canvas pass below paints over whatever the
    // texture holds.
    if (fRenderFlags & kRenderMain)
    {
        RenderToTexture(renderer, *fGroup, true);
    }
    if (fRenderFlags & kRenderCanvas)
    {
        if (fCanvas->NumChildren() > 0)
        {
            RenderToTexture(renderer, *fCanvas, false);
        }
        // In discard mode the drawn canvas children go to the orphanage in reverse order.
        // Otherwise they are appended to the main group, so any later main pass draws them again.
        if (kDiscardMode == fCanvasMode && fOrphanage)
        {
            MoveChildren(*fCanvas, *fOrphanage, true);
        }
        else
        {
            MoveChildren(*fCanvas, *fGroup, false);
        }
    }
    // Cleared flags send the next UpdateTransform straight to the plain rectangle path.
    fRenderFlags = 0;
    Super::Draw(renderer);
}

void SnapshotObject::Finalize(lua_State* L)
{
    // Each group's own proxy is finalized first, then the children of each group.
    Super::Finalize(L);
    fGroup->Finalize(L);
    fCanvas->Finalize(L);
    fGroup->FinalizeChildren(L);
    fCanvas->FinalizeChildren(L);
}

const LuaProxyVTable& SnapshotObject::ProxyVTable() const
{
    return LuaSnapshotObjectProxyVTable::Constant();
}

} // namespace Kel
