// The root group of a display tree: links the tree to its scene and display,
// keeps the touch focus (single and per-touch) and the rectangle that culling
// compares against. What it asks of them goes through its host (MStageHost),
// which the scene is for every stage it makes.
#ifndef KEL_DISPLAY_STAGE_OBJECT_H
#define KEL_DISPLAY_STAGE_OBJECT_H

#include "Core/Array.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Paints/PaintServices.h"

namespace Kel
{

class MStageHost;
class Scene;

class StageObject : public GroupObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    // Scene, display and host are all null for a tree of its own.
    StageObject(Kel_Allocator* allocator, Scene* scene, const Display* display, MStageHost* host = nullptr);
    ~StageObject() override;

    void GetSelfBounds(Rect& rect) const override;
    bool ShouldOffsetWithAnchor() const override;
    void SetV1Compatibility(bool on) override;

    // Asks the scene to render the next frame. The scene reads and clears
    // the request through TakeInvalid.
    using DisplayObject::Invalidate;
    void Invalidate() { fInvalid = true; }
    bool IsInvalid() const { return fInvalid; }
    bool TakeInvalid()
    {
        bool was = fInvalid;
        fInvalid = false;
        return was;
    }

    Scene* GetScene() const { return fScene; }
    // Whether this stage is the one its scene shows.
    bool IsOnscreen() const;
    const Display* GetDisplay() const { return fDisplay; }
    MStageHost* GetHost() const { return fHost; }

    StageObject* GetStageBelow() const { return fStageBelow; }
    void SetStageBelow(StageObject* stage);

    // Content size and screen-content rectangle: the display's, read when
    // asked so that they follow every change of content scaling. A stage
    // without a display (tests of the tree alone) keeps its own.
    void SetContentSize(Real width, Real height);
    void SetScreenContentBounds(const Rect& bounds) { fScreenContentBounds = bounds; }
    void SetCullBoundsOverride(const Rect* bounds) { fCullOverride = bounds; }
    // The paint services of the stage's display; a stage without a display
    // keeps its own (empty until set).
    const PaintServices& GetPaintServices() const { return *fServices; }
    void SetPaintServices(const PaintServices& services) { fPaintServices = services; }
    const Rect& GetCullBounds() const { return fCullOverride ? *fCullOverride : *fScreenBounds; }

    DisplayObject* GetFocus() const { return fFocus; }
    void SetFocus(DisplayObject* object) { fFocus = object; }
    // (object, id) sets or moves its focus, (object, null) clears it,
    // (null, id) clears whoever holds that touch.
    void SetFocus(DisplayObject* object, void* touchId);
    DisplayObject* GetFocus(void* touchId);
    // Drops every focus reference to object (it is leaving the tree).
    void ClearFocusReferences(DisplayObject* object);

private:
    void RemoveFocusEntry(int32_t index);

    Scene* fScene;
    const Display* fDisplay;
    MStageHost* fHost;
    StageObject* fStageBelow;
    DisplayObject* fFocus;
    Array<DisplayObject*> fFocusList;
    const Rect* fCullOverride;
    Rect fScreenContentBounds;
    PaintServices fPaintServices;
    // The host's, else the two above.
    const Rect* fScreenBounds;
    const PaintServices* fServices;
    Real fContentWidth;
    Real fContentHeight;
    bool fInvalid;
};

} // namespace Kel

#endif
