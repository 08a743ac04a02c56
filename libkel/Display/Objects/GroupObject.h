// An inner node of the display tree: owns its children, drawn first to last
// (index 0 at the bottom), and carries the per-frame walk down the tree.
#ifndef KEL_DISPLAY_GROUP_OBJECT_H
#define KEL_DISPLAY_GROUP_OBJECT_H

#include "Core/PtrArray.h"
#include "Display/Objects/DisplayObject.h"

struct Kel_Allocator;

namespace Kel
{

class HitTestResult;

class GroupObject : public DisplayObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    GroupObject(Kel_Allocator* allocator, StageObject* stage);
    ~GroupObject() override;

    bool UpdateTransform(const Matrix& parentMatrix) override;
    void Prepare(const Display* display) override;
    void Draw(Renderer& renderer) override;
    void GetSelfBounds(Rect& rect) const override;
    bool HitTest(Real, Real) override { return true; }
    bool CanCull() const override { return false; }
    bool ShouldOffsetWithAnchor() const override { return IsProperty(kIsAnchorChildren); }
    GroupObject* AsGroupObject() override { return this; }
    const GroupObject* AsGroupObject() const override { return this; }

    virtual void DidInsert(bool fromOtherParent);
    virtual void DidRemove();

    // Puts child at index (appended when the index is negative or past the
    // end). A child of this group moves within it; one from elsewhere is
    // taken out of its old group first. Null children and stages are refused.
    void Insert(int32_t index, DisplayObject* child, bool resetTransform);
    // Takes the child out without deleting it; null past the end.
    DisplayObject* Release(int32_t index);
    // Takes this group's child out without deleting it, at a flat cost
    // whatever its place; false when it is not a child of this group.
    bool ReleaseChild(DisplayObject* child);
    // Deletes the child at a valid index.
    void Remove(int32_t index);
    int32_t Find(const DisplayObject* child) const;
    int32_t NumChildren() const { Compact(); return fChildren.Length(); }
    DisplayObject* ChildAt(int32_t index) const { Compact(); return fChildren[index]; }

    // Every descendant, deepest first, children from last to first.
    void FinalizeChildren(lua_State* L);

    // How many walks of a group's children have run on the worker threads
    // since the program started.
    static uint64_t GetConcurrentWalkCount();
    // How many children a group needs for that (32,768); set on the thread
    // that walks the tree, between frames.
    static int32_t GetConcurrentWalkChildren();
    static void SetConcurrentWalkChildren(int32_t children);

    // Finalizes and deletes every child of the orphanage, last first.
    static void CollectOrphans(lua_State* L, StageObject* currentStage, GroupObject& orphanage);

    // The object's side of hit testing: adds a node for every child hit at
    // the content point, so that each child list runs topmost first. Groups
    // are kept only when a descendant was hit.
    void HitTestChildren(Real x, Real y, HitTestResult& node, const Display* display);

    StageObject* GetStageLink() const { return fStage; }
    void SetStageLink(StageObject* stage) { fStage = stage; }

    // The culling rectangle of the group's stage; empty without a stage.
    Rect GetScreenBounds() const;

protected:
    // Deletes every child now, while the subclass is still whole (a stage's
    // children clear their focus entries on the way out).
    void DeleteChildren() { Compact(); fChildren.Empty(); }

private:
    static void FinalizeObject(lua_State* L, StageObject* stage, DisplayObject* object);

    // Children taken out by ReleaseChild leave a null place behind, so that
    // taking out many costs no moving of the rest each time; the list closes
    // up before anything reads it by index or walks it.
    void Compact() const
    {
        if (fHoles > 0)
        {
            CloseHoles();
        }
    }
    void CloseHoles() const;
    // Every child's slot is its index again.
    void Renumber() const;

    StageObject* fStage;
    mutable PtrArray<DisplayObject> fChildren;
    mutable int32_t fHoles;
    // Whether every child's parent slot is its index in fChildren.
    mutable bool fSlotsValid;
};

} // namespace Kel

#endif
