// A node of the display tree: the link to its parent group, its transform and
// cached world matrix, cached content-space bounds, anchor, alpha, two bit
// words (what must be rebuilt, and flags) and its Lua face.
//
// The scene drives the tree once per rendered frame through the groups:
// UpdateTransform (world matrices, cumulative alpha, culling), Prepare, Draw.
// Setters only set dirty bits; nothing is recomputed between frames, and the
// walks that mark bounds dirty up the tree stop at the first ancestor that is
// already marked.
//
// The Lua face is the object's proxy table (LuaProxy): property reads and
// writes go through the object's property table (ProxyVTable), and events
// aimed at the object reach its listeners through it. Objects made by C++
// code alone may instead be given a plain table (AttachProxy).
#ifndef KEL_DISPLAY_DISPLAY_OBJECT_H
#define KEL_DISPLAY_DISPLAY_OBJECT_H

#include "Display/Objects/Transform.h"
#include "Lua/MLuaProxyable.h"
#include "Core/Matrix.h"
#include "Core/ObjectPool.h"
#include "Core/Point.h"
#include "Core/Rect.h"
#include "Core/Real.h"

#include <cstdint>

struct Kel_Allocator;
struct lua_State;

namespace Kel
{

class BitmapMask;
class Display;
class Geometry;
class GroupObject;
class LuaProxy;
class LuaProxyVTable;
class MDisplayObjectExtensions;
class MEvent;
class Paint;
class Renderer;
class StageObject;
class Uniform;

class DisplayObject : public MLuaProxyable
{
public:
    KEL_POOLED_OBJECT

    enum PropertyMask : uint16_t
    {
        kIsVisible = 0x1,
        kIsHitTestable = 0x2,
        kIsHitTestResult = 0x4,     // held by a live HitTestResult
        kIsBeingHitTested = 0x8,
        kIsHitTestMasked = 0x10,
        kIsOffScreen = 0x20,        // culled by the last culling pass
        kIsPhysicsUpdating = 0x40,
        kIsV1Compatibility = 0x80,
        kIsReferencePoint = 0x100,
        kIsAnchorChildren = 0x200,
        kIsRenderedOffScreen = 0x400, // root of its own hierarchy
        kIsLibraryReserved = 0x800,
        kIsCullingDisabled = 0x1000,
        kIsHitTestingDisabled = 0x2000,
        kIsMaskHiddenReported = 0x4000, // logged once as hidden by too many masks

        kDefaultProperties = kIsVisible | kIsHitTestMasked
    };

    enum DirtyMask : uint16_t
    {
        kGeometryFlag = 0x1,
        kPaintFlag = 0x2,
        kColorFlag = 0x4,
        kTransformFlag = 0x8,
        kProgramFlag = 0x10,
        kMiscFlag = 0x20,
        kMaskFlag = 0x40,
        kStageBoundsFlag = 0x80,
        kContainerFlag = 0x100,

        kDefaultDirty = 0x1f,
        kRenderDirtyMask = 0x17f  // must be clear before an object draws
    };

    enum ListenerMask : uint8_t
    {
        kTouchListener = 0x1,
        kTapListener = 0x2,
        kSpriteListener = 0x4,
        kMouseListener = 0x8,
        kFinalizeListener = 0x10,
    };

    enum GeometricProperty
    {
        kOriginX = 0,
        kOriginY,
        kScaleX,
        kScaleY,
        kRotation,
        kWidth,
        kHeight,
        kStageWidth,
        kStageHeight,
        kNumGeometricProperties
    };

    DisplayObject();
    // Makes the object's proxy from the table on top of the stack (popped).
    explicit DisplayObject(lua_State* L);
    virtual ~DisplayObject();

    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    static uint8_t ListenerMaskForName(const char* name);

    // Per-frame protocol -------------------------------------------------

    // True when the world matrix was rebuilt.
    virtual bool UpdateTransform(const Matrix& parentMatrix);
    virtual void Prepare(const Display* display);
    virtual void Draw(Renderer& renderer);
    virtual void Translate(Real dx, Real dy);
    virtual void Scale(Real sx, Real sy, bool isAbsolute);
    virtual void Rotate(Real degrees);

    // Bounds in the object's own coordinates; empty by default.
    virtual void GetSelfBounds(Rect& rect) const;
    // The rectangle the anchor fractions refer to.
    virtual void GetAnchorBounds(Rect& rect) const { GetSelfBounds(rect); }
    virtual bool GetFrameOffset(Real& dx, Real& dy, bool force) const;
    virtual bool GetAnchorFrameOffset(Real& dx, Real& dy) const { return GetFrameOffset(dx, dy, false); }

    // Exact test of a content point against the object; the stage bounds
    // have already been checked.
    virtual bool HitTest(Real contentX, Real contentY);
    virtual void AdjustTransform(Matrix& worldMatrix);
    virtual void WillMoveOffscreen() {}
    virtual void DidMoveOnscreen() {}
    virtual bool CanCull() const { return true; }
    virtual bool CanHitTest() const { return true; }
    // The geometry that carries a custom vertex format: shapes answer their
    // fill or stroke, lines their stroke; other objects have none.
    virtual Geometry* GetFillOrStrokeGeometry(bool fill) const;
    // The geometry one of the object's paints is drawn with, whose vertex
    // format an effect given to that paint must read: shapes answer their
    // fill geometry for their fill; every object otherwise answers
    // GetFillOrStrokeGeometry(false).
    virtual Geometry* GetPaintGeometry(const Paint& paint) const;
    virtual void Finalize(lua_State* L);
    virtual void WillDraw(Renderer&) {}
    virtual void DidDraw(Renderer&) {}
    // Asks the caches for the memory Prepare and Draw read outside the
    // object, a few objects before a group's walk reaches it: stage 0 what
    // the object points to, stage 1 what that points to, and so on, each
    // reading only what an earlier stage asked for. A hint: it changes
    // nothing.
    virtual void PrefetchParts(int stage) const { (void)stage; }
    // Whether UpdateTransform, culling and Prepare, as the object's dirty
    // bits stand now, write only the object and what it alone owns (the
    // marks they leave on its stage and ancestors aside: see SharedMarks).
    // A group with many children then walks those on the worker threads. A
    // class that overrides one of those steps answers for its own version.
    virtual bool PreparesAlone() const { return false; }
    virtual void SetSelfBounds(Real width, Real height);
    virtual bool ShouldOffsetWithAnchor() const;
    virtual void SetV1Compatibility(bool on);

    // Told after SetMask; drawing objects put the mask's texture and
    // uniform into their render data.
    virtual void DidChangeMask(BitmapMask* mask, Uniform* uniform) {}

    virtual GroupObject* AsGroupObject() { return nullptr; }
    virtual const GroupObject* AsGroupObject() const { return nullptr; }

    // Dirty bits -----------------------------------------------------------

    void Invalidate(uint16_t bits);
    // Asks for a render without touching the object's bits.
    void InvalidateDisplay();

    // The marks that objects prepared on worker threads owe their stage (a
    // render) and their ancestors (stage bounds to redo). While a group
    // walks children concurrently, Invalidate and InvalidateDisplay record
    // them in the calling thread's SharedMarks instead of writing objects
    // other threads also reach; the group applies them after the walk.
    struct SharedMarks
    {
        DisplayObject* boundsFrom = nullptr; // a child whose ancestors lose their bounds
        StageObject* stage = nullptr;        // a stage to render again
        void Apply() const;
    };
    // Marks go to SharedMarks on every thread from construction to End (or
    // destruction). Only the thread that walks the tree, around a worker
    // pool's call.
    class CollectingMarks
    {
    public:
        CollectingMarks();
        ~CollectingMarks() { End(); }
        void End();
    };
    // This thread's marks go to marks while it lives.
    class MarksScope
    {
    public:
        explicit MarksScope(SharedMarks& marks);
        ~MarksScope();
    };
    // Three values a plugin sends to the object; plain objects ignore them,
    // plugin objects hand them to their message callback.
    virtual void SendMessage(uintptr_t, uintptr_t, uintptr_t) {}
    uint16_t GetDirtyBits() const { return fDirty; }
    bool IsDirty(uint16_t bits) const { return 0 != (fDirty & bits); }

    // Property bits --------------------------------------------------------

    // Sets or clears the given bits; nothing else.
    void SetProperty(uint16_t bits, bool on)
    {
        fProperties = on ? uint16_t(fProperties | bits) : uint16_t(fProperties & ~bits);
    }

    // True when every given bit is set.
    bool IsProperty(uint16_t bits) const { return bits == (fProperties & bits); }
    uint16_t GetProperties() const { return fProperties; }
    bool IsRoot() const { return IsProperty(kIsRenderedOffScreen); }

    bool ShouldPrepare() const
    {
        return IsProperty(kIsHitTestable) || (IsProperty(kIsVisible) && fAlpha > 0);
    }
    bool ShouldDraw() const
    {
        return IsProperty(kIsBeingHitTested)
            || (0 == (fDirty & kRenderDirtyMask) && IsProperty(kIsVisible) && fAlpha > 0);
    }
    // Whether the object takes part in hit tests at all.
    bool ShouldHitTest() const;

    void SetVisible(bool on);
    bool IsVisible() const { return IsProperty(kIsVisible); }
    void SetHitTestMasked(bool on);
    void SetPhysicsUpdating(bool on) { SetProperty(kIsPhysicsUpdating, on); }
    void SetAnchorChildren(bool on);

    void SetAlpha(uint8_t alpha);
    uint8_t GetAlpha() const { return fAlpha; }
    void UpdateAlphaCumulative(uint8_t parentCumulativeAlpha);
    uint8_t GetAlphaCumulative() const { return fCumulativeAlpha; }

    uint8_t GetListenerBits() const { return fListenerBits; }
    void SetListenerBits(uint8_t bits, bool on)
    {
        fListenerBits = on ? uint8_t(fListenerBits | bits) : uint8_t(fListenerBits & ~bits);
    }

    // Tree -----------------------------------------------------------------

    GroupObject* GetParent() const { return fParent; }
    // Where the parent last put this object in its child list (kept by the
    // parent, which checks it before trusting it).
    int32_t GetParentSlot() const { return fParentSlot; }
    void SetParentSlot(int32_t slot) { fParentSlot = slot; }
    // Used by the group operations only.
    void SetParent(GroupObject* parent);
    StageObject* GetStage() const;

    const char* GetClassName() const { return fClassName; }
    // name must outlive the object (a literal).
    void SetClassName(const char* name) { fClassName = name; }

    void* GetFocusId() const { return fFocusId; }
    void SetFocusId(void* id) { fFocusId = id; }

    // Transform and bounds -----------------------------------------------------

    const Transform& GetTransform() const { return fTransform; }
    void ResetTransform();
    void SetTransform(const Transform& transform);
    const Matrix& GetWorldMatrix() const { return fWorldMatrix; }
    // The local matrix with the anchor and frame offsets applied.
    const Matrix& GetMatrix() const;
    const Rect& GetStageBounds();
    void BuildStageBounds();

    Point LocalToContent(const Point& p) const;
    Point ContentToLocal(const Point& p) const;

    Real GetGeometricProperty(int index);
    void SetGeometricProperty(int index, Real value);
    // The kind (GeometricProperty) that a Lua key names, kNumGeometricProperties
    // for none: "xOrigin", "yOrigin", "xScale", "yScale", "rotation", "width",
    // "height", "stageWidth", "stageHeight".
    static int GeometricPropertyForKey(const char* key);
    // Those keys in kind order, as written ("xOrigin#" ...: a '#' marks a key
    // left out of property dumps); answers their count.
    static int GetGeometricPropertyKeys(const char* const** keys);

    void SetAnchorX(Real value);
    void SetAnchorY(Real value);
    Real GetAnchorX() const { return fAnchorOffsetX + Real(0.5); }
    Real GetAnchorY() const { return fAnchorOffsetY + Real(0.5); }
    void SetReferencePoint(int index);
    void ResetReferencePoint();
    bool IsAnchorCentred() const;
    Point GetAnchorOffset() const;

    // Culling: compares the stage bounds with the screen rectangle and sets
    // or clears the culled bit. Only visible, non-transparent objects take
    // part; RefreshCulling applies the same test to any object.
    void CullOffscreen(const Rect& screen);
    void RefreshCulling(const Rect& screen);

    // Mask -----------------------------------------------------------------

    // Takes ownership of the mask (null removes it); the old one is deleted.
    void SetMask(Kel_Allocator* allocator, BitmapMask* mask);
    BitmapMask* GetMask() const { return fMask; }
    // The 3x3 matrix uniform that maps content coordinates to the mask's
    // texture coordinates; made with the first mask.
    Uniform* GetMaskUniform() const { return fMaskUniform; }
    // maskX, maskY, maskScaleX, maskScaleY, maskRotation
    // (Transform::Property); 0 without a mask.
    void SetMaskGeometricProperty(int index, Real value);
    Real GetMaskGeometricProperty(int index) const;
    // Writes the mask matrix for an object whose world matrix is given.
    static void UpdateMaskUniform(Uniform& uniform, const Matrix& worldMatrix, BitmapMask& mask);
    // Whether the mask covers the content point; true without a mask.
    bool HitTestMask(Real contentX, Real contentY);

    // Lua face -----------------------------------------------------------

    // Makes the proxy (once) with the class's property table and records
    // where the calling Lua code stands as the creation location.
    void InitProxy(lua_State* L) override;
    LuaProxy* GetProxy() const override { return fProxy; }
    // The property table shared by the objects of this class.
    virtual const LuaProxyVTable& ProxyVTable() const;
    // Hooks the display library calls after inserting a new object and
    // after the group method remove took the object out.
    virtual void AddedToParent(lua_State* L, GroupObject* parent);
    virtual void RemovedFromParent(lua_State* L, GroupObject* parent);

    // Extensions (the physics body) ---------------------------------------

    // Takes ownership of extensions, unless the object has some already
    // (then they are deleted), and lets the proxy consult them after the
    // object's own property table on reads and before it on writes. Answers
    // whether the object has extensions now.
    bool InitializeExtensions(MDisplayObjectExtensions* extensions);
    // Deletes the extensions (a body lets go of the object) and unlinks them
    // from the proxy; nothing without any.
    void RemoveExtensions();
    MDisplayObjectExtensions* GetExtensions() const { return fExtensions; }

    // Pushes the proxy table (nil without one).
    void PushProxy(lua_State* L) const;
    bool HasProxy() const;
    // Where Lua created the object: the chunk name (kept for the process,
    // see Lua::CallerPlace) and the line; null and 0 when Lua knew no line.
    const char* GetCreationChunk() const { return fCreationChunk; }
    int GetCreationLine() const { return fCreationLine; }
    // Where Lua last changed the object through its property table: the
    // chunk name (a text the caller keeps alive for the process, so that
    // per-frame writes copy nothing) and the line; null and 0 until then.
    void SetLastChange(const char* chunkName, int line)
    {
        fLastChangeChunk = chunkName;
        fLastChangeLine = line;
    }
    const char* GetLastChangeChunk() const { return fLastChangeChunk; }
    int GetLastChangeLine() const { return fLastChangeLine; }

    // Pushes the event, sets its `target` to the proxy and calls the proxy's
    // dispatchEvent with resultCount results; answers the call's status (0
    // and nothing pushed without a proxy).
    int CallDispatchEvent(lua_State* L, const MEvent& event, int resultCount) const;
    // Answers whether a listener returned a true value; a listener error
    // counts as handled.
    bool DispatchEvent(lua_State* L, const MEvent& event) const;
    // Drops the proxy reference; events no longer reach Lua.
    void DetachProxy() override;
    // Makes the table on the top of L's stack the object's Lua face (popped),
    // for objects whose constructor cannot take it.
    void AttachProxy(lua_State* L);

protected:
    // Groups say so in their constructor, so that GetStage, asked by every
    // Invalidate, needs no virtual call, and take it back at the end of
    // their destructor, where AsGroupObject stops answering the group too.
    void SetIsGroup(bool on) { fIsGroup = on; }
    void KeepDirtyBits(uint16_t mask) { fDirty &= mask; }
    void ClearDirtyBits(uint16_t bits) { fDirty &= uint16_t(~bits); }
    // Drops the cached local matrix (its inputs, such as the anchor bounds,
    // changed).
    void InvalidateTransformCache() const { fTransform.Invalidate(); }
    // Marks the stage bounds of the ancestors dirty, stopping at the stage,
    // at an ancestor already marked, or after a root.
    void InvalidateAncestorBounds();
    void InvalidateAncestorBounds(StageObject* stage);

private:
    void SetAnchorOffset(Real& offset, Real value);
    void PropagateWorldInvalidation();

    GroupObject* fParent;
    int32_t fParentSlot = -1;
    BitmapMask* fMask;
    Uniform* fMaskUniform;
    Matrix fWorldMatrix;
    mutable Transform fTransform;
    mutable Rect fStageBounds;
    LuaProxy* fProxy;
    MDisplayObjectExtensions* fExtensions;
    const char* fCreationChunk;
    const char* fLastChangeChunk;
    lua_State* fL;
    int fProxyRef;
    void* fFocusId;
    const char* fClassName;
    Real fAnchorOffsetX;
    Real fAnchorOffsetY;
    mutable uint16_t fDirty;
    uint16_t fProperties;
    uint8_t fAlpha;
    uint8_t fCumulativeAlpha;
    uint8_t fListenerBits;
    bool fIsGroup;
    int fLastChangeLine;
    int fCreationLine;
};

} // namespace Kel

#endif
