// What a stage asks of the scene and display it belongs to. The scene
// implements it and hands itself to every stage it makes, so that the
// object tree stands below the scene and reaches it only through these
// calls. A stage without a host (a tree of its own, in tests and
// benchmarks) keeps its own content size, screen-content rectangle and
// paint services.
//
// Culling and drawing read the screen-content rectangle and the paint
// services of every object each frame: a stage keeps references to them,
// taken when it is made, so both stay in place for the host's life. The
// rest is asked for when needed.
#ifndef KEL_DISPLAY_OBJECTS_M_STAGE_HOST_H
#define KEL_DISPLAY_OBJECTS_M_STAGE_HOST_H

namespace Kel {

class CPUResource;
class DisplayDefaults;
class StageObject;
struct PaintServices;
struct Rect;

class MStageHost
{
public:
    // The renderer may still draw from the resource in this frame: the host
    // owns it from now on and deletes it a few frames later.
    virtual void QueueRelease(CPUResource* resource) = 0;

    // Whether the stage is the one shown on screen.
    virtual bool IsShown(const StageObject& stage) const = 0;
    // Where removed objects wait for collection, and where those that a
    // hit dispatch in progress still holds wait for it to end.
    virtual StageObject* GetOrphanage() const = 0;
    virtual StageObject* GetHitTestOrphanage() const = 0;

    // The display's content size, which follows every change of content
    // scaling.
    virtual int GetContentWidth() const = 0;
    virtual int GetContentHeight() const = 0;
    // In place for the host's life (see above).
    virtual const Rect& GetScreenContentBounds() const = 0;
    virtual const PaintServices& GetPaintServices() const = 0;

    virtual const DisplayDefaults& GetDefaults() const = 0;

protected:
    ~MStageHost() = default;
};

} // namespace Kel

#endif
