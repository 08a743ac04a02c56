// A shape object over a rectangle path; the base of images, snapshots,
// sprites and text.
#ifndef KEL_DISPLAY_RECT_OBJECT_H
#define KEL_DISPLAY_RECT_OBJECT_H

#include "Display/Paths/ShapeObject.h"

struct Kel_Allocator;

namespace Kel
{

class RectPath;

class RectObject : public ShapeObject
{
public:
    static RectObject* NewRect(Kel_Allocator* allocator, Real width, Real height);

    // Takes the path.
    explicit RectObject(RectPath* path);

    // The plain half extents; corner offsets do not move the anchor.
    void GetAnchorBounds(Rect& rect) const override;
    // True exactly when a corner is offset.
    bool UsesTextureQ() const override;

    RectPath& GetPath() const;
};

} // namespace Kel

#endif
