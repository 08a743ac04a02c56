/*
 * Implements the base display object: its local transform and anchor, the dirty bits that drive
 * per-frame work, bitmap masks, stage bounds, off-screen culling and its Lua face. Setters change
 * state and call Invalidate, which sets dirty bits, marks ancestors' stage bounds stale and asks
 * the stage to redraw. While marks are being collected, Invalidate only records those effects in
 * the thread's SharedMarks, for Apply to replay once. Each frame, UpdateTransform builds the world
 * matrix from the parent's, Prepare refreshes the mask uniform, and GetStageBounds or
 * BuildStageBounds map self bounds into stage space. The Lua table is either a LuaProxy made by
 * InitProxy or a registry reference taken by the lua_State constructor or AttachProxy; DetachProxy
 * drops whichever is held.
 */
#include "Display/Objects/DisplayObject.h"

#include "Display/Paints/BitmapMask.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Objects/MDisplayObjectExtensions.h"
#include "Display/Objects/MStageHost.h"
#include "Events/FinalizeEvent.h"
#include "Lua/Lua.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxy.h"
#include "Events/MEvent.h"
#include "Core/StringHash.h"
#include "Renderer/Texture.h"
#include "Renderer/Uniform.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Kel
{

namespace
{

constexpr Real kEpsilon = Real(1.1920929e-7);

// Tolerance test used to drop negligible moves, rotations and scales and to decide whether an
// anchor offset counts as centred.
bool IsZero(Real v) { return std::fabs(v) < kEpsilon; }

// In GeometricProperty order; "xOrigin" and "yOrigin" are older names of x
// and y, and the '#' keeps them and the stage sizes out of property dumps.
const char* const kGeometricKeys[DisplayObject::kNumGeometricProperties] = {
    "xOrigin#", "yOrigin#", "xScale", "yScale", "rotation", "width", "height", "stageWidth#", "stageHeight#",
};

} // namespace

DisplayObject::DisplayObject()
:   fParent(nullptr),
    fMask(nullptr),
    fMaskUniform(nullptr),
    fWorldMatrix(),
    fTransform(),
    fStageBounds(),
    fProxy(nullptr),
    fExtensions(nullptr),
    fCreationChunk(nullptr),
    fLastChangeChunk(nullptr),
    fL(nullptr),
    fProxyRef(LUA_NOREF),
    fFocusId(nullptr),
    fClassName("DisplayObject"),
    fAnchorOffsetX(0),
    fAnchorOffsetY(0),
    fDirty(kDefaultDirty),
    fProperties(kDefaultProperties),
    fAlpha(255),
    fCumulativeAlpha(255),
    fListenerBits(0),
    fIsGroup(false),
    fLastChangeLine(0),
    fCreationLine(0)
{
}

// The object's Lua value must be on top of L's stack; luaL_ref pops it into the registry, and that
// reference stands in for a LuaProxy.
DisplayObject::DisplayObject(lua_State* L)
:   DisplayObject()
{
    fL = L;
    fProxyRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

DisplayObject::~DisplayObject()
{
    // Only an object that still has a parent reaches a stage here to clear focus references to it.
    StageObject* stage = fParent ? fParent->GetStageLink() : nullptr;
    if (stage)
    {
        stage->ClearFocusReferences(this);
    }
    // The frame being drawn may still use the mask's uniform.
    StageObject* owner = GetStage();
    if (fMaskUniform)
    {
        if (owner && owner->GetHost())
        {
            owner->GetHost()->QueueRelease(fMaskUniform);
        }
        else
        {
            delete fMaskUniform;
        }
        fMaskUniform = nullptr;
    }
    delete fMask;
    fMask = nullptr;
    // RemoveExtensions runs while fProxy is still set, so the proxy stops pointing at the
    // extensions before they are deleted.
    RemoveExtensions();
    DetachProxy();
}

uint8_t DisplayObject::ListenerMaskForName(const char* name)
{
    // Matching is exact and case-sensitive: "tap" gives kTapListener, while "Tap", unknown names
    // and null give 0.
    if (!name)
    {
        return 0;
    }
    static const struct { const char* name; uint8_t bit; } kNames[] = {
        { "touch", kTouchListener },
        { "tap", kTapListener },
        { "sprite", kSpriteListener },
        { "mouse", kMouseListener },
        { "finalize", kFinalizeListener },
    };
    for (const auto& entry : kNames)
    {
        if (0 == std::strcmp(entry.name, name))
        {
            return entry.bit;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Per-frame protocol

bool DisplayObject::UpdateTransform(const Matrix& parentMatrix)
{
    // Objects rejected by ShouldPrepare, and objects whose transform bit is clear, keep their old
    // world matrix and report no change.
    if (!ShouldPrepare() || !IsDirty(kTransformFlag))
    {
        return false;
    }
    // World matrix is the parent's world matrix concatenated with the local matrix, after which
    // the AdjustTransform hook may edit it.
    fWorldMatrix = parentMatrix;
    fWorldMatrix.Concat(GetMatrix());
    AdjustTransform(fWorldMatrix);
    // A clear transform bit is what tells GetStageBounds that fWorldMatrix is current; geometry
    // and the mask uniform follow the new matrix and are marked stale.
    fDirty &= uint16_t(~kTransformFlag);
    Invalidate(kGeometryFlag | kMaskFlag);
    fDirty |= kStageBoundsFlag;
    // Returning true lets overrides, such as ContainerObject's, react to a new world matrix.
    return true;
}

void DisplayObject::Prepare(const Display*)
{
    // The uniform is rewritten only when a mask and its uniform both exist, but the bit is cleared
    // in every case.
    if (IsDirty(kMaskFlag) && fMask && fMaskUniform)
    {
        UpdateMaskUniform(*fMaskUniform, fWorldMatrix, *fMask);
    }
    fDirty &= uint16_t(~kMaskFlag);
}

// ---------------------------------------------------------------------------
// Mask

void DisplayObject::UpdateMaskUniform(Uniform& uniform, const Matrix& worldMatrix, BitmapMask& mask)
{
    // Content coordinates to the mask's texture coordinates: undo the
    // object's and the mask's transforms, then map the mask's centred
    // rectangle onto 0..1.
    Matrix m = worldMatrix;
    if (m.IsIdentity())
    {
        m = Matrix(1, 0, 0, 0, 1, 0);
    }
    m.Concat(mask.GetTransform().GetMatrix(nullptr, nullptr));
    Matrix inverse;
    m.Invert(inverse);
    if (inverse.IsIdentity())
    {
        inverse = Matrix(1, 0, 0, 0, 1, 0);
    }
    Real w, h;
    mask.GetSize(w, h);
    // Example for a 40 x 20 mask: its corner (-20, -10) becomes (0, 0) and stays there after the
    // scale; (20, 10) becomes (40, 20), then (1, 1).
    inverse.Translate(w * Real(0.5), h * Real(0.5));
    // A zero-sized mask skips the scale, which avoids dividing by zero.
    if (w > 0 && h > 0)
    {
        inverse.Scale(1 / w, 1 / h);
    }
    inverse.ToGLMatrix3x3(uniform.GetData());
    uniform.Invalidate();
}

void DisplayObject::SetMask(Kel_Allocator* allocator, BitmapMask* mask)
{
    // Takes ownership of mask and deletes the previous one; passing the current mask again changes
    // nothing.
    if (mask == fMask)
    {
        return;
    }
    delete fMask;
    fMask = mask;
    if (mask)
    {
        if (!fMaskUniform)
        {
            // One uniform is kept across mask swaps and made only for the first mask.
            fMaskUniform = new Uniform(allocator, Uniform::kMat3);
        }
        // DidChangeMask receives the new mask and its uniform, or two nulls when the mask is
        // removed.
        DidChangeMask(mask, fMaskUniform);
    }
    else
    {
        if (fMaskUniform)
        {
            StageObject* stage = GetStage();
            if (stage && stage->GetHost())
            {
                stage->GetHost()->QueueRelease(fMaskUniform);
            }
            else
            {
                delete fMaskUniform; // on no stage no frame can be using it
            }
            fMaskUniform = nullptr;
        }
        DidChangeMask(nullptr, nullptr);
    }
    // The mask bit makes the next Prepare fill the uniform; stage bounds change because
    // hit-test-masked bounds are cut to the mask.
    Invalidate(kMaskFlag | kStageBoundsFlag);
}

void DisplayObject::SetMaskGeometricProperty(int index, Real value)
{
    // Only a differing value is written, so repeating a value causes no invalidation; without a
    // mask nothing happens.
    if (fMask && fMask->GetTransform().GetProperty(index) != value)
    {
        fMask->GetTransform().SetProperty(index, value);
        Invalidate(kMaskFlag | kStageBoundsFlag);
    }
}

Real DisplayObject::GetMaskGeometricProperty(int index) const
{
    return fMask ? fMask->GetTransform().GetProperty(index) : 0;
}

bool DisplayObject::HitTestMask(Real contentX, Real contentY)
{
    if (!fMask)
    {
        // Without a mask, every point passes.
        return true;
    }
    // Content point into the mask's pixels: through the inverse of the
    // object's content matrix and the mask's own transform.
    Matrix m = fWorldMatrix;
    if (m.IsIdentity())
    {
        m = Matrix(1, 0, 0, 0, 1, 0);
    }
    m.Concat(fMask->GetTransform().GetMatrix(nullptr, nullptr));
    Matrix inverse;
    m.Invert(inverse);
    Point p(contentX, contentY);
    if (!inverse.IsIdentity())
    {
        inverse.ApplyToPoint(p);
    }
    const Texture* texture = fMask->GetPaint() ? fMask->GetPaint()->GetTexture() : nullptr;
    if (!texture)
    {
        // A mask without a paint texture rejects every point, as does a zero-sized one.
        return false;
    }
    // The mask image is stretched over the mask's size.
    Real w, h;
    fMask->GetSize(w, h);
    const Real tw = (Real)texture->GetWidth();
    const Real th = (Real)texture->GetHeight();
    if (w <= 0 || h <= 0)
    {
        return false;
    }
    // Example: a 100 x 50 mask over a 200 x 100 texture maps mask point (0, 0) to u = 50 * 200 /
    // 100 = 100 and v = 25 * 100 / 50 = 50.
    const Real u = (p.x + w * Real(0.5)) * tw / w;
    const Real v = (p.y + h * Real(0.5)) * th / h;
    // floor keeps points just outside the left or top edge at texel -1, where a plain cast would
    // truncate them to 0.
    return fMask->HitTest((int)std::floor(u), (int)std::floor(v));
}

void DisplayObject::Draw(Renderer&)
{
}

Geometry* DisplayObject::GetFillOrStrokeGeometry(bool) const
{
    return nullptr;
}

Geometry* DisplayObject::GetPaintGeometry(const Paint&) const
{
    // With no geometry of their own, base objects fall back to the fill geometry for any paint.
    return GetFillOrStrokeGeometry(false);
}

void DisplayObject::GetSelfBounds(Rect& rect) const
{
    rect.SetEmpty();
}

bool DisplayObject::GetFrameOffset(Real&, Real&, bool) const
{
    return false;
}

bool DisplayObject::HitTest(Real, Real)
{
    return false;
}

void DisplayObject::AdjustTransform(Matrix&)
{
}

void DisplayObject::Translate(Real dx, Real dy)
{
    // Moves below the tolerance on both axes are dropped without invalidating anything.
    if (IsZero(dx) && IsZero(dy))
    {
        return;
    }
    fTransform.Translate(dx, dy);
    // The mask bit refreshes the mask uniform for the new position; Invalidate discards it when
    // there is no mask.
    Invalidate(kGeometryFlag | kTransformFlag | kMaskFlag);
    // The physics step writes bodies into objects with the property set:
    // only other moves take the body along.
    if (fExtensions && !IsProperty(kIsPhysicsUpdating))
    {
        fExtensions->DidMove(*this, false);
    }
}

void DisplayObject::Rotate(Real degrees)
{
    if (IsZero(degrees))
    {
        return;
    }
    fTransform.Rotate(degrees);
    Invalidate(kGeometryFlag | kTransformFlag | kStageBoundsFlag);
    if (fExtensions && !IsProperty(kIsPhysicsUpdating))
    {
        fExtensions->DidMove(*this, true);
    }
}

void DisplayObject::Scale(Real sx, Real sy, bool isAbsolute)
{
    // Relative scales within tolerance of 1 are dropped; absolute scales always apply, since
    // setting 1 can undo a non-unit scale.
    if (!isAbsolute && IsZero(sx - 1) && IsZero(sy - 1))
    {
        return;
    }
    fTransform.Scale(sx, sy, isAbsolute);
    Invalidate(kGeometryFlag | kTransformFlag | kStageBoundsFlag);
}

void DisplayObject::Finalize(lua_State* L)
{
    // An object with no Lua table gets no event and has nothing to detach.
    if (!HasProxy())
    {
        return;
    }
    if (fListenerBits & kFinalizeListener)
    {
        FinalizeEvent event;
        // A status of 0 or more means one value, the answer or the error message, is on the stack;
        // -1 means nothing was pushed.
        if (CallDispatchEvent(L, event, 1) >= 0)
        {
            lua_pop(L, 1); // the answer or the error message
        }
    }
    if (LuaProxy* proxy = fProxy)
    {
        // Strips the table of its proxy and class, so that Lua code still
        // holding it holds a plain table, and drops the registry reference:
        // the table and its fields are then the collector's.
        proxy->Invalidate(L);
    }
    // The object holds no proxy, registry reference or lua_State afterwards.
    DetachProxy();
}

void DisplayObject::SetSelfBounds(Real width, Real height)
{
    // A size is reached by relative scaling: with a self-bounds width of 50, asking for 100 scales
    // x by 2. Non-positive sizes leave that axis alone, as do empty bounds or a zero current size.
    if (width > 0)
    {
        Rect r;
        GetSelfBounds(r);
        Real current = r.NotEmpty() ? r.xMax - r.xMin : 0;
        if (!IsZero(width) && r.NotEmpty() && !IsZero(current))
        {
            Scale(width / current, 1, false);
        }
    }
    if (height > 0)
    {
        Rect r;
        GetSelfBounds(r);
        Real current = r.NotEmpty() ? r.yMax - r.yMin : 0;
        if (!IsZero(height) && r.NotEmpty() && !IsZero(current))
        {
            Scale(1, height / current, false);
        }
    }
}

bool DisplayObject::ShouldOffsetWithAnchor() const
{
    // Anchors are stored as offsets from the centre, so anchor 0.5 on both axes gives false.
    return !IsZero(fAnchorOffsetX) || !IsZero(fAnchorOffsetY);
}

void DisplayObject::SetV1Compatibility(bool on)
{
    SetProperty(kIsV1Compatibility, on);
    fTransform.SetV1Compatibility(on);
}

// ---------------------------------------------------------------------------
// Dirty bits

void DisplayObject::InvalidateAncestorBounds()
{
    InvalidateAncestorBounds(GetStage());
}

void DisplayObject::InvalidateAncestorBounds(StageObject* stage)
{
    // Marks stage bounds stale up the parent chain. The walk stops at the stage, at a root, or at
    // the first ancestor already stale, which is taken to have its own chain marked. Without a
    // stage, or on a root, nothing is marked.
    if (!stage || IsRoot())
    {
        return;
    }
    for (GroupObject* a = fParent; a; a = a->GetParent())
    {
        // Both sides are cast to DisplayObject so the stage is matched by the same base address
        // whichever type it is reached through.
        if (static_cast<DisplayObject*>(a) == static_cast<DisplayObject*>(stage)
            || a->IsDirty(kStageBoundsFlag))
        {
            break;
        }
        a->fDirty |= kStageBoundsFlag;
        if (a->IsRoot())
        {
            break;
        }
    }
}

namespace {

// Set only by the walking thread, before and after a worker pool's call
// (whose handover orders it for the workers): the flag keeps the common
// path to one load of a plain global.
bool sCollectingMarks = false;
// Each thread has its own target, set by MarksScope.
thread_local DisplayObject::SharedMarks* tMarks = nullptr;

inline DisplayObject::SharedMarks* CollectedMarks()
{
    // Marks are collected only while a CollectingMarks is active and this thread has a MarksScope
    // open; otherwise Invalidate acts at once.
    return sCollectingMarks ? tMarks : nullptr;
}

} // anonymous namespace

DisplayObject::CollectingMarks::CollectingMarks()
{
    // Collection stays on until End is called.
    sCollectingMarks = true;
}

void DisplayObject::CollectingMarks::End()
{
    sCollectingMarks = false;
}

DisplayObject::MarksScope::MarksScope(SharedMarks& marks)
{
    // Directs this thread's marks into marks until the scope ends, when the thread's target
    // becomes null.
    tMarks = &marks;
}

DisplayObject::MarksScope::~MarksScope()
{
    tMarks = nullptr;
}

void DisplayObject::SharedMarks::Apply() const
{
    // Replays the deferred work of Invalidate just once: one ancestor walk and one redraw request.
    if (boundsFrom)
    {
        // Every object that marked shares its parent, so one walk up does.
        boundsFrom->InvalidateAncestorBounds(boundsFrom->GetStage());
    }
    if (stage)
    {
        stage->Invalidate();
    }
}

void DisplayObject::Invalidate(uint16_t bits)
{
    // The mask bit means nothing without a mask.
    if (!fMask)
    {
        bits &= uint16_t(~kMaskFlag);
    }
    fDirty |= bits;
    // Every move invalidates: the stage is found once for both uses.
    StageObject* stage = GetStage();
    // Example: Invalidate(kColorFlag) touches no bounds, while Invalidate(kTransformFlag) also
    // sets the stage bounds bit and marks ancestors.
    const bool bounds = 0 != (bits & (kGeometryFlag | kTransformFlag | kStageBoundsFlag));
    if (bounds)
    {
        fDirty |= kStageBoundsFlag;
    }
    if (bits & kGeometryFlag)
    {
        // Geometry changes also invalidate the transform, so GetMatrix rebuilds it with the
        // current anchor and frame offsets.
        fTransform.Invalidate();
    }
    if (SharedMarks* marks = CollectedMarks())
    {
        if (stage)
        {
            // The last object to change bounds becomes boundsFrom, and Apply walks up from it
            // alone. Objects on no stage record nothing.
            marks->boundsFrom = bounds ? this : marks->boundsFrom;
            marks->stage = stage;
        }
        // While marks are being collected, nothing is walked or redrawn here; Apply does that
        // later.
        return;
    }
    if (bounds)
    {
        InvalidateAncestorBounds(stage);
    }
    if (stage)
    {
        stage->Invalidate();
    }
}

void DisplayObject::InvalidateDisplay()
{
    // Requests a redraw without touching dirty bits or bounds; an object on no stage does nothing.
    if (StageObject* stage = GetStage())
    {
        if (SharedMarks* marks = CollectedMarks())
        {
            marks->stage = stage;
            return;
        }
        stage->Invalidate();
    }
}

bool DisplayObject::ShouldHitTest() const
{
    // An object holding a focus id is left out of hit testing.
    return ShouldPrepare() && !IsProperty(kIsHitTestingDisabled) && nullptr == fFocusId
        && CanHitTest();
}

void DisplayObject::SetVisible(bool on)
{
    // Setting the current value does nothing. A real change alters what counts toward ancestors'
    // stage bounds, so they are marked and a redraw is requested.
    if (on == IsProperty(kIsVisible))
    {
        return;
    }
    SetProperty(kIsVisible, on);
    fDirty |= kStageBoundsFlag;
    InvalidateAncestorBounds();
    InvalidateDisplay();
}

void DisplayObject::SetHitTestMasked(bool on)
{
    if (on == IsProperty(kIsHitTestMasked))
    {
        return;
    }
    SetProperty(kIsHitTestMasked, on);
    // Masked stage bounds are cut to the mask; without a mask they do not
    // depend on this flag. No render is needed either way.
    if (fMask)
    {
        fDirty |= kStageBoundsFlag;
        InvalidateAncestorBounds();
    }
}

void DisplayObject::SetAnchorChildren(bool on)
{
    SetProperty(kIsAnchorChildren, on);
    fTransform.Invalidate();
    Invalidate(kTransformFlag | kStageBoundsFlag);
}

void DisplayObject::SetAlpha(uint8_t alpha)
{
    if (alpha == fAlpha)
    {
        return;
    }
    // Bounds change only when alpha crosses zero: 0 to 128 or 128 to 0 marks them, while 128 to 64
    // only recolours.
    bool visibilityChanged = (0 == alpha) != (0 == fAlpha);
    fAlpha = alpha;
    if (visibilityChanged)
    {
        fDirty |= kStageBoundsFlag;
        InvalidateAncestorBounds();
    }
    fDirty |= kColorFlag;
    InvalidateDisplay();
}

void DisplayObject::UpdateAlphaCumulative(uint8_t parent)
{
    // The shift divides by 256. Example: alpha 200 under parent 128 gives 200 * 128 >> 8 = 100. An
    // opaque parent is passed through exactly, since 200 * 255 >> 8 would give 199.
    uint8_t value = (255 == parent) ? fAlpha : uint8_t((unsigned(fAlpha) * parent) >> 8);
    if (value != fCumulativeAlpha)
    {
        fDirty |= kColorFlag;
        InvalidateDisplay();
        fCumulativeAlpha = value;
    }
}

// ---------------------------------------------------------------------------
// Tree

void DisplayObject::SetParent(GroupObject* parent)
{
    // The parent and any group stage link are set before Invalidate, so the marks reach the new
    // ancestors and stage. A null parent leaves a group's own link as it was.
    fParent = parent;
    if (GroupObject* group = AsGroupObject())
    {
        if (parent)
        {
            group->SetStageLink(parent->GetStageLink());
        }
    }
    Invalidate(kGeometryFlag | kTransformFlag | kStageBoundsFlag);
}

StageObject* DisplayObject::GetStage() const
{
    // A group's own stage link wins; other objects, and groups without a link, use the parent's,
    // so a non-group with no parent has no stage.
    if (fIsGroup)
    {
        if (StageObject* own = static_cast<const GroupObject*>(this)->GetStageLink())
        {
            return own;
        }
    }
    return fParent ? fParent->GetStageLink() : nullptr;
}

// ---------------------------------------------------------------------------
// Transform and bounds

void DisplayObject::ResetTransform()
{
    fTransform.Reset();
}

void DisplayObject::SetTransform(const Transform& transform)
{
    fTransform = transform;
    // The copied transform's matrix is marked invalid so it is rebuilt with this object's anchor
    // and frame offsets.
    fTransform.Invalidate();
    Invalidate(kTransformFlag);
}

const Matrix& DisplayObject::GetMatrix() const
{
    // A valid matrix is returned as is. Otherwise it is rebuilt with the anchor offset only when
    // the anchor is off centre, and with the frame offset only when GetAnchorFrameOffset reports
    // one.
    if (fTransform.IsValid())
    {
        return fTransform.GetMatrix(nullptr, nullptr);
    }
    Point anchor;
    const Point* anchorArg = nullptr;
    if (ShouldOffsetWithAnchor())
    {
        anchor = GetAnchorOffset();
        anchorArg = &anchor;
    }
    Real dx = 0;
    Real dy = 0;
    Point frame;
    const Point* frameArg = nullptr;
    if (GetAnchorFrameOffset(dx, dy))
    {
        frame = Point(dx, dy);
        frameArg = &frame;
    }
    return fTransform.GetMatrix(anchorArg, frameArg);
}

void DisplayObject::PropagateWorldInvalidation()
{
    // Recurses to the topmost non-root ancestor first, then on the way back down marks each
    // object's transform stale when its parent's is, so staleness anywhere above reaches this
    // object.
    if (!fParent || IsRoot())
    {
        return;
    }
    fParent->PropagateWorldInvalidation();
    if (fParent->IsDirty(kTransformFlag))
    {
        Invalidate(kTransformFlag);
    }
}

const Rect& DisplayObject::GetStageBounds()
{
    // The cache is trusted only when this object's bounds bit is clear and no ancestor up to a
    // root has a stale transform.
    bool current = !IsDirty(kStageBoundsFlag);
    if (current && !IsRoot())
    {
        for (GroupObject* a = fParent; a; a = a->GetParent())
        {
            if (a->IsDirty(kTransformFlag))
            {
                current = false;
                break;
            }
            if (a->IsRoot())
            {
                break;
            }
        }
    }
    if (current)
    {
        return fStageBounds;
    }

    Rect r;
    GetSelfBounds(r);
    if (fMask && IsProperty(kIsHitTestMasked))
    {
        Rect maskBounds;
        fMask->GetSelfBounds(maskBounds);
        r.Intersect(maskBounds);
    }
    // After this pull, the transform bit is set whenever fWorldMatrix is out of date.
    PropagateWorldInvalidation();
    if (r.NotEmpty())
    {
        if (!IsDirty(kTransformFlag))
        {
            fWorldMatrix.ApplyToRect(r);
        }
        else
        {
            // The rect is carried up by hand: the frame offset, the local matrix, then each stale
            // ancestor's local matrix until the first ancestor with a current world matrix
            // finishes the mapping.
            Real dx = 0;
            Real dy = 0;
            if (GetFrameOffset(dx, dy, false))
            {
                r.Translate(dx, dy);
            }
            GetMatrix().ApplyToRect(r);
            if (!IsRoot())
            {
                for (GroupObject* a = fParent; a; a = a->GetParent())
                {
                    if (!a->IsDirty(kTransformFlag))
                    {
                        a->GetWorldMatrix().ApplyToRect(r);
                        break;
                    }
                    a->GetMatrix().ApplyToRect(r);
                    if (a->IsRoot())
                    {
                        break;
                    }
                }
            }
        }
    }
    // Empty bounds are cached too and clear the bit, so they are not recomputed until invalidated.
    fStageBounds = r;
    fDirty &= uint16_t(~kStageBoundsFlag);
    return fStageBounds;
}

void DisplayObject::BuildStageBounds()
{
    // Unlike GetStageBounds, ancestors are not consulted, and fWorldMatrix is applied only when
    // this object's transform bit is clear.
    if (!IsDirty(kStageBoundsFlag))
    {
        return;
    }
    Rect r;
    GetSelfBounds(r);
    if (fMask && IsProperty(kIsHitTestMasked))
    {
        Rect maskBounds;
        fMask->GetSelfBounds(maskBounds);
        r.Intersect(maskBounds);
    }
    if (r.NotEmpty() && !IsDirty(kTransformFlag))
    {
        fWorldMatrix.ApplyToRect(r);
    }
    fStageBounds = r;
    fDirty &= uint16_t(~kStageBoundsFlag);
}

Point DisplayObject::LocalToContent(const Point& p) const
{
    // Applies the frame offset, then each local matrix from this object up to and including the
    // first root.
    Point q = p;
    Real dx = 0;
    Real dy = 0;
    if (GetFrameOffset(dx, dy, false))
    {
        q.x += dx;
        q.y += dy;
    }
    for (const DisplayObject* o = this; o; o = o->fParent)
    {
        o->GetMatrix().ApplyToPoint(q);
        if (o->IsRoot())
        {
            break;
        }
    }
    return q;
}

Point DisplayObject::ContentToLocal(const Point& p) const
{
    // Gathers the same chain of local matrices as LocalToContent, inverts it, then subtracts the
    // frame offset, reversing LocalToContent's steps.
    Matrix m;
    for (const DisplayObject* o = this; o; o = o->fParent)
    {
        m.Prepend(o->GetMatrix());
        if (o->IsRoot())
        {
            break;
        }
    }
    Matrix inverse;
    m.Invert(inverse);
    Point q = p;
    inverse.ApplyToPoint(q);
    Real dx = 0;
    Real dy = 0;
    if (GetFrameOffset(dx, dy, false))
    {
        q.x -= dx;
        q.y -= dy;
    }
    return q;
}

Real DisplayObject::GetGeometricProperty(int index)
{
    // Width and height are the self-bounds size before any transform; the stage sizes may
    // recompute stage bounds first. Empty bounds and unknown indexes give 0.
    switch (index)
    {
        case kOriginX:
        case kOriginY:
        case kScaleX:
        case kScaleY:
        case kRotation:
            return fTransform.GetProperty(index);
        case kWidth:
        case kHeight:
        {
            Rect r;
            GetSelfBounds(r);
            if (r.IsEmpty())
            {
                return 0;
            }
            return kWidth == index ? r.xMax - r.xMin : r.yMax - r.yMin;
        }
        case kStageWidth:
        case kStageHeight:
        {
            const Rect& r = GetStageBounds();
            if (r.IsEmpty())
            {
                return 0;
            }
            return kStageWidth == index ? r.xMax - r.xMin : r.yMax - r.yMin;
        }
        default:
            return 0;
    }
}

void DisplayObject::SetGeometricProperty(int index, Real value)
{
    // Width and height go through SetSelfBounds with -1 for the other side, which leaves it alone;
    // stage sizes and unknown indexes are ignored.
    if (kWidth == index)
    {
        SetSelfBounds(value, -1);
        return;
    }
    if (kHeight == index)
    {
        SetSelfBounds(-1, value);
        return;
    }
    if (index < kOriginX || index > kRotation)
    {
        return;
    }
    Real current = fTransform.GetProperty(index);
    if (value == current)
    {
        return;
    }
    // Origin and rotation are applied as deltas through Translate and Rotate, so extensions hear
    // of the move: x going from 10 to 25 translates by 15. Scale is written directly.
    switch (index)
    {
        case kOriginX:
            Translate(value - current, 0);
            break;
        case kOriginY:
            Translate(0, value - current);
            break;
        case kScaleX:
        case kScaleY:
            fTransform.SetProperty(index, value);
            Invalidate(kGeometryFlag | kTransformFlag | kMaskFlag);
            break;
        default:
            Rotate(value - current);
            break;
    }
}

int DisplayObject::GeometricPropertyForKey(const char* key)
{
    // The hash is built once from kGeometricKeys; a key that is not found maps to
    // kNumGeometricProperties, one past the last index.
    static const StringHash sHash(nullptr, kGeometricKeys, kNumGeometricProperties, 0, 0, __FILE__, __LINE__);
    const int index = sHash.Lookup(key);
    return index < 0 ? int(kNumGeometricProperties) : index;
}

int DisplayObject::GetGeometricPropertyKeys(const char* const** keys)
{
    // Passing null for keys asks only for the count.
    if (keys)
    {
        *keys = kGeometricKeys;
    }
    return kNumGeometricProperties;
}

void DisplayObject::SetAnchorOffset(Real& offset, Real value)
{
    // Changes within tolerance are ignored; otherwise the transform is invalidated so GetMatrix
    // rebuilds it with the new offset.
    if (std::fabs(offset - value) < kEpsilon)
    {
        return;
    }
    offset = value;
    Invalidate(kTransformFlag | kStageBoundsFlag);
    fTransform.Invalidate();
}

void DisplayObject::SetAnchorX(Real value)
{
    // An anchor is stored as its offset from the centre: 0 becomes -0.5, 0.5 becomes 0, and 1
    // becomes 0.5, with no clamping.
    SetAnchorOffset(fAnchorOffsetX, value - Real(0.5));
}

void DisplayObject::SetAnchorY(Real value)
{
    SetAnchorOffset(fAnchorOffsetY, value - Real(0.5));
}

void DisplayObject::SetReferencePoint(int index)
{
    static const Real kOffsets[9][2] = {
        { 0, 0 },
        { -0.5f, -0.5f }, { 0, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0 },
        { 0.5f, 0.5f }, { 0, 0.5f }, { -0.5f, 0.5f }, { -0.5f, 0 },
    };
    // Index 0, or any index outside 1 to 8, centres the anchor. Indexes 1 to 8 run from the (-0.5,
    // -0.5) corner round the corners and edge centres.
    int i = (index >= 1 && index <= 8) ? index : 0;
    SetProperty(kIsReferencePoint, true);
    SetAnchorOffset(fAnchorOffsetX, kOffsets[i][0]);
    SetAnchorOffset(fAnchorOffsetY, kOffsets[i][1]);
}

void DisplayObject::ResetReferencePoint()
{
    SetAnchorOffset(fAnchorOffsetX, 0);
    SetAnchorOffset(fAnchorOffsetY, 0);
    SetProperty(kIsReferencePoint, false);
}

bool DisplayObject::IsAnchorCentred() const
{
    return IsZero(fAnchorOffsetX) && IsZero(fAnchorOffsetY);
}

Point DisplayObject::GetAnchorOffset() const
{
    // Returns the shift that brings the anchor point of the anchor bounds to the origin. Example:
    // bounds -50..50 with anchor x 0 give ax 0 and x = -(-50) = 50. Empty bounds give no shift.
    Rect r;
    GetAnchorBounds(r);
    if (r.IsEmpty())
    {
        return Point(0, 0);
    }
    Real ax = fAnchorOffsetX + Real(0.5);
    Real ay = fAnchorOffsetY + Real(0.5);
    return Point(-((1 - ax) * r.xMin + ax * r.xMax), -((1 - ay) * r.yMin + ay * r.yMax));
}

// ---------------------------------------------------------------------------
// Culling

void DisplayObject::CullOffscreen(const Rect& screen)
{
    // Hidden and fully transparent objects keep their current off-screen state.
    if (!IsProperty(kIsVisible) || 0 == fAlpha)
    {
        return;
    }
    RefreshCulling(screen);
}

void DisplayObject::RefreshCulling(const Rect& screen)
{
    bool culled = IsProperty(kIsOffScreen);
    // An empty screen rect brings a culled object back rather than culling it.
    if (screen.IsEmpty())
    {
        if (culled)
        {
            DidMoveOnscreen();
            SetProperty(kIsOffScreen, false);
        }
        return;
    }
    bool intersects = GetStageBounds().Intersects(screen);
    // The property changes only on a transition. It is set before WillMoveOffscreen and cleared
    // after DidMoveOnscreen, so both hooks run while the object is marked off screen.
    if (!culled && !intersects)
    {
        SetProperty(kIsOffScreen, true);
        WillMoveOffscreen();
    }
    else if (culled && intersects)
    {
        DidMoveOnscreen();
        SetProperty(kIsOffScreen, false);
    }
}

// ---------------------------------------------------------------------------
// Lua face

void DisplayObject::InitProxy(lua_State* L)
{
    // A proxy is made only when neither a proxy nor a registry reference exists, so an object made
    // from a Lua table keeps that table.
    if (!fProxy && LUA_NOREF == fProxyRef)
    {
        fProxy = new LuaProxy(L, *this, ProxyVTable(), "DisplayObject");
        fProxy->SetExtensions(fExtensions);
        fL = L;
    }
    // Where the calling script stands (luaL_where at level 1), without
    // making its text: formatting the line costs more than the rest of a
    // creation.
    int line = 0;
    if (const char* chunk = Lua::CallerPlace(L, 1, line))
    {
        // Only a positive line is recorded; otherwise any earlier creation place stays.
        if (line > 0)
        {
            fCreationChunk = chunk;
            fCreationLine = line;
        }
    }
}

const LuaProxyVTable& DisplayObject::ProxyVTable() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

void DisplayObject::AddedToParent(lua_State*, GroupObject*)
{
}

void DisplayObject::RemovedFromParent(lua_State*, GroupObject*)
{
}

void DisplayObject::PushProxy(lua_State* L) const
{
    // Always pushes exactly one value: the proxy's table, the referenced registry value, or nil
    // when neither exists.
    if (fProxy)
    {
        fProxy->PushTable(L);
        return;
    }
    if (LUA_NOREF == fProxyRef)
    {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fProxyRef);
}

bool DisplayObject::HasProxy() const
{
    // A reference without a lua_State counts as no proxy.
    return (fProxy || LUA_NOREF != fProxyRef) && nullptr != fL;
}

bool DisplayObject::InitializeExtensions(MDisplayObjectExtensions* extensions)
{
    // The first extensions stay: later ones are deleted unless they are the same object, and the
    // call still returns true. It returns false only when none were set and null was passed.
    if (fExtensions)
    {
        if (extensions != fExtensions)
        {
            delete extensions;
        }
        return true;
    }
    fExtensions = extensions;
    if (fProxy)
    {
        fProxy->SetExtensions(fExtensions);
    }
    return nullptr != fExtensions;
}

void DisplayObject::RemoveExtensions()
{
    if (!fExtensions)
    {
        return;
    }
    if (fProxy)
    {
        fProxy->SetExtensions(nullptr);
    }
    MDisplayObjectExtensions* extensions = fExtensions;
    // The pointer is cleared before the delete, so anything reached from the extensions'
    // destructor sees none.
    fExtensions = nullptr;
    delete extensions;
}

void DisplayObject::DetachProxy()
{
    if (fProxy)
    {
        // The proxy may outlive the object as an empty table: it forgets the
        // object, and its userdata's finalizer deletes it later.
        fProxy->SetObject(nullptr);
        fProxy->SetExtensions(nullptr);
        fProxy = nullptr;
    }
    else if (HasProxy())
    {
        // A registry reference is released only together with its lua_State; both are then
        // cleared, so a second call does nothing.
        luaL_unref(fL, LUA_REGISTRYINDEX, fProxyRef);
    }
    fProxyRef = LUA_NOREF;
    fL = nullptr;
}

void DisplayObject::AttachProxy(lua_State* L)
{
    // Drops any current proxy or reference, then pops the value on top of L's stack into the
    // registry, as the lua_State constructor does.
    DetachProxy();
    fL = L;
    fProxyRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

int DisplayObject::CallDispatchEvent(lua_State* L, const MEvent& event, int resultCount) const
{
    PushProxy(L);
    // Without a table, the stack is left as it was and -1 is returned.
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return -1;
    }
    lua_getfield(L, -1, "dispatchEvent");
    lua_insert(L, -2); // dispatchEvent, proxy
    event.Push(L);
    // lua_setfield takes this second push as event.target, leaving dispatchEvent, proxy and event
    // for a two-argument call.
    PushProxy(L);
    lua_setfield(L, -2, "target");
    return LuaContext::DoCall(L, 2, resultCount);
}

bool DisplayObject::DispatchEvent(lua_State* L, const MEvent& event) const
{
    int status = CallDispatchEvent(L, event, 1);
    if (status < 0)
    {
        return false;
    }
    // A failed call pops its error message and counts as handled; a missing table counts as not
    // handled, and otherwise the truth of the single result decides.
    if (0 != status)
    {
        lua_pop(L, 1);
        return true;
    }
    bool handled = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return handled;
}

} // namespace Kel
