/*
 * Implements the root group of a display tree. The constructor points the screen-bounds and
 * paint-service pointers at the host's objects when there is a host, and at the stage's own
 * members when there is none; self bounds follow the same split. Focus is kept in two ways: fFocus
 * holds the single focus object, and fFocusList holds objects that each carry a touch id set
 * through SetFocusId. GetFocus prunes entries whose id was cleared elsewhere, and
 * ClearFocusReferences drops an object that is leaving the tree from both.
 */
#include "Display/Objects/StageObject.h"

#include "Display/Objects/LuaStageObjectProxyVTable.h"
#include "Display/Objects/MStageHost.h"

namespace Kel
{

StageObject::StageObject(Kel_Allocator* allocator, Scene* scene, const Display* display, MStageHost* host)
:   GroupObject(allocator, nullptr),
    fScene(scene),
    fDisplay(display),
    fHost(host),
    fStageBelow(nullptr),
    fFocus(nullptr),
    fFocusList(allocator),
    fCullOverride(nullptr),
    fScreenContentBounds(),
    fPaintServices(),
    fScreenBounds(host ? &host->GetScreenContentBounds() : &fScreenContentBounds),
    fServices(host ? &host->GetPaintServices() : &fPaintServices),
    fContentWidth(0),
    fContentHeight(0),
    fInvalid(true)
{
    SetStageLink(this);
    SetProperty(kIsRenderedOffScreen, true);
    SetClassName("StageObject");
}

bool StageObject::IsOnscreen() const
{
    return fHost && fHost->IsShown(*this);
}

StageObject::~StageObject()
{
    DeleteChildren();
    delete fStageBelow;
    for (int32_t i = 0, n = fFocusList.Length(); i < n; ++i)
    {
        fFocusList[i]->SetFocusId(nullptr);
    }
    fFocusList.Empty();
    fFocus = nullptr;
}

// With a host, the bounds follow the display's current content size: a 320x480 content gives
// Rect(0, 0, 320, 480). Without one, they use the size last given to SetContentSize, which is 0 by
// 0 until set.
void StageObject::GetSelfBounds(Rect& rect) const
{
    if (fHost)
    {
        rect = Rect(0, 0, (Real)fHost->GetContentWidth(), (Real)fHost->GetContentHeight());
        return;
    }
    rect = Rect(0, 0, fContentWidth, fContentHeight);
}

bool StageObject::ShouldOffsetWithAnchor() const
{
    return IsProperty(kIsV1Compatibility) || GroupObject::ShouldOffsetWithAnchor();
}

void StageObject::SetV1Compatibility(bool on)
{
    GroupObject::SetV1Compatibility(on);
    if (on)
    {
        SetAnchorX(0);
        SetAnchorY(0);
    }
}

void StageObject::SetStageBelow(StageObject* stage)
{
    // The stage below keeps its own link, so a stack deeper than two
    // stays whole.
    fStageBelow = stage;
}

void StageObject::SetContentSize(Real width, Real height)
{
    fContentWidth = width;
    fContentHeight = height;
    Invalidate(kStageBoundsFlag);
}

void StageObject::RemoveFocusEntry(int32_t index)
{
    fFocusList[index]->SetFocusId(nullptr);
    fFocusList.Remove(index, 1);
}

// The list is scanned once and the first matching entry decides. (A, t1) with A absent appends A
// with id t1; a later (A, t2) moves A to t2; (A, null) removes A; (null, t2) removes whoever holds
// t2. When nothing matches and either argument is null, nothing changes.
void StageObject::SetFocus(DisplayObject* object, void* touchId)
{
    for (int32_t i = 0, n = fFocusList.Length(); i < n; ++i)
    {
        DisplayObject* entry = fFocusList[i];
        if (object && entry == object)
        {
            if (touchId)
            {
                object->SetFocusId(touchId);
            }
            else
            {
                RemoveFocusEntry(i);
            }
            return;
        }
        // An entry is matched by its id only when no object is given, so (A, t2) never takes t2
        // from another object.
        if (!object && touchId && entry->GetFocusId() == touchId)
        {
            RemoveFocusEntry(i);
            return;
        }
    }
    if (object && touchId)
    {
        fFocusList.Append(object);
        object->SetFocusId(touchId);
    }
}

// A null id returns null without pruning. The loop drops entries whose focus id was cleared, and
// it advances i only when nothing was removed. When several entries share the id, the last one
// wins.
DisplayObject* StageObject::GetFocus(void* touchId)
{
    if (!touchId)
    {
        return nullptr;
    }
    DisplayObject* found = nullptr;
    for (int32_t i = 0; i < fFocusList.Length();)
    {
        DisplayObject* entry = fFocusList[i];
        if (!entry->GetFocusId())
        {
            fFocusList.Remove(i, 1);
            continue;
        }
        if (entry->GetFocusId() == touchId)
        {
            found = entry;
        }
        ++i;
    }
    return found;
}

void StageObject::ClearFocusReferences(DisplayObject* object)
{
    if (fFocus == object)
    {
        fFocus = nullptr;
    }
    // Walks backward so that removing an entry does not shift the entries not yet visited.
    for (int32_t i = fFocusList.Length() - 1; i >= 0; --i)
    {
        if (fFocusList[i] == object)
        {
            RemoveFocusEntry(i);
        }
    }
}

const LuaProxyVTable& StageObject::ProxyVTable() const
{
    return LuaStageObjectProxyVTable::Constant();
}

} // namespace Kel
