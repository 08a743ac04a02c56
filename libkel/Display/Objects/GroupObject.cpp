#include "Core/Log.h"
#include "Core/Prefetch.h"
#include "Core/WorkerPool.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Paths/ShapeObject.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "Display/Objects/LuaGroupObjectProxyVTable.h"
#include "Display/Paints/BitmapMask.h"
#include "Display/Paints/BitmapPaint.h"
#include "Renderer/Renderer.h"

#include "Display/Objects/HitTestResult.h"
#include "Display/Objects/StageObject.h"

namespace Kel
{

GroupObject::GroupObject(Kel_Allocator* allocator, StageObject* stage)
:   DisplayObject(),
    fStage(stage),
    fChildren(allocator),
    fHoles(0),
    fSlotsValid(true)
{
    SetIsGroup(true);
    SetClassName("GroupObject");
}

GroupObject::~GroupObject()
{
    // Children go first, while their parent link and stage are still valid
    // for their own destructors (focus references).
    Compact();
    fChildren.Empty();
    SetIsGroup(false);
}

namespace {

// Children sit apart in memory, and what they point to further apart: a
// scene of many walks more memory than the caches hold. Asking for a
// child's memory some children before the walk reaches it lets those loads
// overlap the work on the children between: its own lines first, then
// what it points to, stage by stage.
inline void PrefetchChild(const PtrArray<DisplayObject>& children, int32_t i, int32_t n)
{
    if (i + 12 < n)
    {
        // A shape's size: most children of a group with many are shapes.
        PrefetchBytes(children[i + 12], sizeof(ShapeObject));
    }
    if (i + 8 < n)
    {
        children[i + 8]->PrefetchParts(0);
    }
    if (i + 4 < n)
    {
        children[i + 4]->PrefetchParts(1);
    }
    if (i + 2 < n)
    {
        children[i + 2]->PrefetchParts(2);
    }
}

// From this many children on, a group's transform and preparation walks
// run on the worker threads: at that size a walk is mostly waiting for
// memory, and each thread waits for its own share at the same time. Below
// it the threads cost more than they save: the game's thread then finds
// the objects in the workers' caches rather than its own, and the driver's
// rasterizer threads share the cores (measured on 8 cores: 10,000 and
// 25,000 moving squares or images are as fast or faster on one thread,
// 50,000 about a tenth faster on four).
int32_t sConcurrentChildren = 32768;
constexpr int32_t kTaskChildren = 1024;
constexpr int32_t kMaxTasks = 64;
constexpr int32_t kMaxSkips = 16;

// One share of a concurrent walk. Children that would write more than
// themselves are skipped and left to the calling thread, and past
// kMaxSkips of them the share stops: the rest of it is left too.
struct WalkShare
{
    DisplayObject::SharedMarks marks;
    int32_t skips[kMaxSkips];
    int32_t skipCount;
    int32_t stopAt;
    int32_t end;
};

std::atomic<uint64_t> sConcurrentWalks{ 0 };

bool WalksConcurrently(int32_t children)
{
    return children >= sConcurrentChildren && WorkerPool::Shared().GetThreadCount() > 1;
}

// step(child) for every child, spread over the worker threads: alone(child)
// says which children a worker may take; the others get their step here
// afterwards, as do the marks the workers collected. Never inlined: the
// shares stay off the stack of the walks of ordinary groups, which nest as
// deep as the game's groups do.
template <typename Step, typename Alone>
[[gnu::noinline]] void WalkChildrenConcurrently(const PtrArray<DisplayObject>& children, const Step& step,
                                                const Alone& alone)
{
    const int32_t n = children.Length();
    WalkShare shares[kMaxTasks];
    const int32_t count = std::min(kMaxTasks, (n + kTaskChildren - 1) / kTaskChildren);
    const int32_t size = (n + count - 1) / count;
    sConcurrentWalks.fetch_add(1, std::memory_order_relaxed);
    DisplayObject::CollectingMarks collecting;
    auto walkShare = [&](int task) {
        WalkShare& share = shares[task];
        const int32_t begin = task * size;
        share.marks = DisplayObject::SharedMarks();
        share.skipCount = 0;
        share.end = std::min(n, begin + size);
        share.stopAt = share.end;
        DisplayObject::MarksScope scope(share.marks);
        for (int32_t i = begin; i < share.end; ++i)
        {
            PrefetchChild(children, i, share.end);
            DisplayObject* child = children[i];
            if (!alone(child))
            {
                if (kMaxSkips == share.skipCount)
                {
                    share.stopAt = i;
                    break;
                }
                share.skips[share.skipCount++] = i;
                continue;
            }
            step(child);
        }
    };
    // By reference: a frame allocates nothing for the call.
    WorkerPool::Shared().Run(count, std::ref(walkShare));
    collecting.End();
    for (int32_t task = 0; task < count; ++task)
    {
        const WalkShare& share = shares[task];
        share.marks.Apply();
        for (int32_t k = 0; k < share.skipCount; ++k)
        {
            step(children[share.skips[k]]);
        }
        for (int32_t i = share.stopAt; i < share.end; ++i)
        {
            PrefetchChild(children, i, share.end);
            step(children[i]);
        }
    }
}

// step(child) for every child, in order on this thread, or spread over the
// worker threads when WalksConcurrently (see WalkChildrenConcurrently).
// Steps of different children must not depend on each other's order.
template <typename Step, typename Alone>
void WalkChildren(const PtrArray<DisplayObject>& children, const Step& step, const Alone& alone)
{
    const int32_t n = children.Length();
    if (WalksConcurrently(n))
    {
        WalkChildrenConcurrently(children, step, alone);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        PrefetchChild(children, i, n);
        step(children[i]);
    }
}

} // anonymous namespace

uint64_t GroupObject::GetConcurrentWalkCount()
{
    return sConcurrentWalks.load(std::memory_order_relaxed);
}

int32_t GroupObject::GetConcurrentWalkChildren()
{
    return sConcurrentChildren;
}

void GroupObject::SetConcurrentWalkChildren(int32_t children)
{
    sConcurrentChildren = children;
}

bool GroupObject::UpdateTransform(const Matrix& parentMatrix)
{
    Compact();
    bool changed = DisplayObject::UpdateTransform(parentMatrix);
    if (!ShouldPrepare())
    {
        return changed;
    }
    GroupObject* parent = GetParent();
    if (!IsRoot() && parent)
    {
        fStage = parent->fStage;
    }
    else if (IsRoot() || !parent)
    {
        // A root keeps its own stage link (a stage points to itself).
    }
    const Rect screen = GetScreenBounds();
    const Matrix& world = GetWorldMatrix();
    const uint8_t alpha = GetAlphaCumulative();
    auto update = [&](DisplayObject* child) {
        child->UpdateAlphaCumulative(alpha);
        if (changed)
        {
            child->Invalidate(kGeometryFlag | kTransformFlag);
        }
        child->UpdateTransform(world);
        if (child->ShouldPrepare() && !child->IsProperty(kIsCullingDisabled) && child->CanCull())
        {
            child->BuildStageBounds();
            child->CullOffscreen(screen);
        }
    };
    WalkChildren(fChildren, update, [](const DisplayObject* child) { return child->PreparesAlone(); });
    return changed;
}

void GroupObject::Prepare(const Display* display)
{
    Compact();
    DisplayObject::Prepare(display);
    if (!ShouldPrepare())
    {
        return;
    }
    const uint16_t inherited = GetDirtyBits() & (kGeometryFlag | kColorFlag);
    Rect screen;
    bool haveScreen = false;
    if (WalksConcurrently(fChildren.Length()))
    {
        // Workers only read it.
        screen = GetScreenBounds();
        haveScreen = true;
    }
    auto prepare = [&](DisplayObject* child) {
        if (child->IsProperty(kIsOffScreen) && !child->IsVisible())
        {
            // Invisible objects sit out culling, so a stale culled bit would
            // keep a hit-testable one out of hit tests once it is back on
            // screen: refresh it here.
            if (!haveScreen)
            {
                screen = GetScreenBounds();
                haveScreen = true;
            }
            child->RefreshCulling(screen);
        }
        if (child->IsProperty(kIsOffScreen))
        {
            return;
        }
        if (inherited)
        {
            child->Invalidate(inherited);
        }
        child->Prepare(display);
    };
    // A colour passed down is written to paints, which objects may share.
    const bool colorPassed = 0 != (inherited & kColorFlag);
    WalkChildren(fChildren, prepare,
                 [colorPassed](const DisplayObject* child) { return !colorPassed && child->PreparesAlone(); });
    KeepDirtyBits(uint16_t(kStageBoundsFlag | 0xfe00));
}

namespace
{

// Once for each object, not in every frame it is drawn.
void ReportMaskHidden(DisplayObject& object)
{
    if (!object.IsProperty(DisplayObject::kIsMaskHiddenReported))
    {
        object.SetProperty(DisplayObject::kIsMaskHiddenReported, true);
        Kel_Log("WARNING: More than %d nested masks; objects under them are not drawn\n",
                (int)Renderer::kMaxVersionedMaskCount);
    }
}

} // namespace

void GroupObject::Draw(Renderer& renderer)
{
    if (!ShouldDraw())
    {
        return;
    }
    // A group's mask applies to everything its children draw.
    BitmapMask* mask = GetMask();
    Texture* maskTexture = mask && mask->GetPaint() ? mask->GetPaint()->GetTexture() : nullptr;
    if (maskTexture)
    {
        renderer.PushMask(maskTexture, GetMaskUniform());
    }
    Compact();
    for (int32_t i = 0, n = fChildren.Length(); i < n; ++i)
    {
        PrefetchChild(fChildren, i, n);
        DisplayObject* child = fChildren[i];
        if (child->IsProperty(kIsOffScreen))
        {
            continue;
        }
        // The draws the child drops for being under too many masks are its
        // own: the groups inside it count theirs against their children and
        // set the count back.
        const uint32_t hidden = renderer.GetMaskHiddenDrawCount();
        child->WillDraw(renderer);
        child->Draw(renderer);
        child->DidDraw(renderer);
        if (renderer.GetMaskHiddenDrawCount() != hidden)
        {
            ReportMaskHidden(*child);
            renderer.SetMaskHiddenDrawCount(hidden);
        }
    }
    if (maskTexture)
    {
        renderer.PopMask();
    }
}

void GroupObject::GetSelfBounds(Rect& rect) const
{
    Compact();
    rect.SetEmpty();
    for (int32_t i = 0, n = fChildren.Length(); i < n; ++i)
    {
        const DisplayObject* child = fChildren[i];
        Rect r;
        child->GetSelfBounds(r);
        if (r.IsEmpty())
        {
            continue;
        }
        Real dx = 0;
        Real dy = 0;
        if (child->GetFrameOffset(dx, dy, false))
        {
            r.Translate(dx, dy);
        }
        child->GetMatrix().ApplyToRect(r);
        rect.Union(r);
    }
}

void GroupObject::DidInsert(bool fromOtherParent)
{
    if (fromOtherParent)
    {
        Invalidate(kStageBoundsFlag);
    }
    else
    {
        InvalidateDisplay();
    }
}

void GroupObject::DidRemove()
{
    Invalidate(kStageBoundsFlag);
}

void GroupObject::Insert(int32_t index, DisplayObject* child, bool resetTransform)
{
    if (!child || static_cast<DisplayObject*>(child->GetStage()) == child)
    {
        return;
    }
    Compact();
    GroupObject* oldParent = child->IsRoot() ? nullptr : child->GetParent();
    int32_t length = fChildren.Length();
    int32_t target = (index < 0 || index > length) ? length : index;

    // Room for one more, growing geometrically: a group of a million
    // children is built at a flat cost per child.
    if (length == fChildren.Capacity() && !fChildren.Reserve(length < 64 ? length + 1 : 2 * length))
    {
        return;
    }

    if (oldParent == this)
    {
        int32_t current = Find(child);
        if (current == target || (target == length && current == length - 1))
        {
            return;
        }
        fChildren.Remove(current, 1, false);
        if (current < target)
        {
            --target;
        }
        if (target < 0 || target > fChildren.Length())
        {
            target = fChildren.Length();
        }
        fChildren.Insert(target, child);
        fSlotsValid = false;
    }
    else
    {
        if (resetTransform)
        {
            child->ResetTransform();
        }
        if (oldParent)
        {
            oldParent->ReleaseChild(child);
        }
        child->SetParent(this);
        target = target > fChildren.Length() ? fChildren.Length() : target;
        if (target < fChildren.Length())
        {
            fSlotsValid = false;
        }
        fChildren.Insert(target, child);
        child->SetParentSlot(target);
    }
    DidInsert(oldParent != this);
}

DisplayObject* GroupObject::Release(int32_t index)
{
    Compact();
    if (index < 0 || index >= fChildren.Length())
    {
        return nullptr;
    }
    DisplayObject* child = fChildren[index];
    ReleaseChild(child);
    return child;
}

bool GroupObject::ReleaseChild(DisplayObject* child)
{
    if (!child || child->GetParent() != this)
    {
        return false;
    }
    int32_t slot = child->GetParentSlot();
    if (slot < 0 || slot >= fChildren.Length() || fChildren[slot] != child)
    {
        Compact();
        slot = Find(child);
        if (slot < 0)
        {
            return false;
        }
    }
    if (slot == fChildren.Length() - 1)
    {
        fChildren.Remove(slot, 1, false);
    }
    else
    {
        fChildren[slot] = nullptr;
        ++fHoles;
    }
    child->SetParentSlot(-1);
    child->SetParent(nullptr);
    DidRemove();
    return true;
}

void GroupObject::Remove(int32_t index)
{
    Compact();
    if (index < 0 || index >= fChildren.Length())
    {
        return;
    }
    fChildren.Remove(index, 1, true);
    fSlotsValid = fSlotsValid && index == fChildren.Length();
    DidRemove();
}

int32_t GroupObject::Find(const DisplayObject* child) const
{
    Compact();
    if (!child)
    {
        return -1;
    }
    if (child->GetParent() == this)
    {
        if (!fSlotsValid)
        {
            Renumber();
        }
        int32_t slot = child->GetParentSlot();
        if (slot >= 0 && slot < fChildren.Length() && fChildren[slot] == child)
        {
            return slot;
        }
    }
    for (int32_t i = 0, n = fChildren.Length(); i < n; ++i)
    {
        if (fChildren[i] == child)
        {
            return i;
        }
    }
    return -1;
}

void GroupObject::CloseHoles() const
{
    int32_t n = fChildren.Length();
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        DisplayObject* child = fChildren[i];
        if (child)
        {
            fChildren[kept] = child;
            child->SetParentSlot(kept);
            ++kept;
        }
    }
    fChildren.Remove(kept, n - kept, false);
    fHoles = 0;
    fSlotsValid = true;
}

void GroupObject::Renumber() const
{
    for (int32_t i = 0, n = fChildren.Length(); i < n; ++i)
    {
        fChildren[i]->SetParentSlot(i);
    }
    fSlotsValid = true;
}

void GroupObject::FinalizeChildren(lua_State* L)
{
    Compact();
    for (int32_t i = fChildren.Length() - 1; i >= 0; --i)
    {
        // Finalize listeners run Lua, which may take children out.
        DisplayObject* child = i < fChildren.Length() ? fChildren[i] : nullptr;
        if (!child)
        {
            continue;
        }
        if (GroupObject* group = child->AsGroupObject())
        {
            group->FinalizeChildren(L);
        }
        child->Finalize(L);
    }
}

void GroupObject::FinalizeObject(lua_State* L, StageObject* stage, DisplayObject* object)
{
    if (GroupObject* group = object->AsGroupObject())
    {
        group->Compact();
        for (int32_t i = group->fChildren.Length() - 1; i >= 0; --i)
        {
            // Finalize listeners run Lua, which may take children out.
            if (DisplayObject* child = i < group->fChildren.Length() ? group->fChildren[i] : nullptr)
            {
                FinalizeObject(L, stage, child);
            }
        }
    }
    if (stage)
    {
        stage->ClearFocusReferences(object);
    }
    object->Finalize(L);
}

void GroupObject::CollectOrphans(lua_State* L, StageObject* currentStage, GroupObject& orphanage)
{
    // Finalize listeners run Lua, which may collect again (a garbage
    // collection, a frame step); the outer collection finishes the job.
    static const GroupObject* sCollecting = nullptr;
    if (sCollecting == &orphanage)
    {
        return;
    }
    const GroupObject* outer = sCollecting;
    sCollecting = &orphanage;
    for (int32_t i = orphanage.NumChildren() - 1; i >= 0; --i)
    {
        // A finalize listener may have moved or re-inserted the object (or
        // others), so look it up again before deleting it.
        orphanage.Compact();
        if (i >= orphanage.fChildren.Length())
        {
            i = orphanage.fChildren.Length();
            continue;
        }
        DisplayObject* child = orphanage.fChildren[i];
        FinalizeObject(L, currentStage, child);
        int32_t at = orphanage.Find(child);
        if (at >= 0)
        {
            orphanage.Remove(at);
        }
    }
    sCollecting = outer;
}

void GroupObject::HitTestChildren(Real x, Real y, HitTestResult& node, const Display* display)
{
    Compact();
    Rect screen;
    bool haveScreen = false;
    for (int32_t i = 0, n = fChildren.Length(); i < n; ++i)
    {
        DisplayObject* child = fChildren[i];
        if (!child->ShouldHitTest())
        {
            continue;
        }
        if (GroupObject* group = child->AsGroupObject())
        {
            if (!group->HitTest(x, y))
            {
                continue;
            }
            if (group->GetMask() && group->IsProperty(kIsHitTestMasked))
            {
                group->BuildStageBounds();
                if (!group->GetStageBounds().HitTest(x, y) || !group->HitTestMask(x, y))
                {
                    continue;
                }
            }
            HitTestResult* groupNode = new HitTestResult(group, &node);
            group->HitTestChildren(x, y, *groupNode, display);
            if (groupNode->GetChildCount() > 0)
            {
                node.Prepend(groupNode);
            }
            else
            {
                delete groupNode;
            }
            continue;
        }
        if (child->IsProperty(kIsOffScreen))
        {
            // The culled bit of an invisible object is not refreshed by the
            // culling pass; look again before skipping it.
            if (!haveScreen)
            {
                screen = GetScreenBounds();
                haveScreen = true;
            }
            child->RefreshCulling(screen);
            if (child->IsProperty(kIsOffScreen))
            {
                continue;
            }
        }
        if (!child->GetStageBounds().HitTest(x, y))
        {
            continue;
        }
        child->Prepare(display);
        bool wasBeingHitTested = child->IsProperty(kIsBeingHitTested);
        child->SetProperty(kIsBeingHitTested, true);
        bool hit = child->HitTest(x, y);
        child->SetProperty(kIsBeingHitTested, wasBeingHitTested);
        if (hit && child->GetMask() && child->IsProperty(kIsHitTestMasked))
        {
            hit = child->HitTestMask(x, y);
        }
        if (hit)
        {
            node.Prepend(new HitTestResult(child, &node));
        }
    }
}

Rect GroupObject::GetScreenBounds() const
{
    StageObject* stage = GetStage();
    return stage ? stage->GetCullBounds() : Rect();
}

const LuaProxyVTable& GroupObject::ProxyVTable() const
{
    return LuaGroupObjectProxyVTable::Constant();
}

} // namespace Kel
