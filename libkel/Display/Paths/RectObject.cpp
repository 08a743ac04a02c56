/*
 * Builds rectangle shape objects over a RectPath and answers their anchor bounds and texture-q use
 * from the path's rectangle tesselator.
 */
#include "Display/Paths/RectObject.h"

#include "Display/Paths/RectPath.h"
#include "Display/Paths/TesselatorRect.h"

namespace Kel
{

RectObject* RectObject::NewRect(Kel_Allocator* allocator, Real width, Real height)
{
    return new RectObject(RectPath::NewRect(allocator, width, height));
}

RectObject::RectObject(RectPath* path)
:   ShapeObject(path)
{
}

RectPath& RectObject::GetPath() const
{
    // The cast holds because the only constructor takes a RectPath.
    return static_cast<RectPath&>(ShapeObject::GetPath());
}

void RectObject::GetAnchorBounds(Rect& rect) const
{
    GetPath().GetRectTesselator()->GetAnchorBounds(rect);
}

bool RectObject::UsesTextureQ() const
{
    return GetPath().GetRectTesselator()->HasOffsets();
}

} // namespace Kel
