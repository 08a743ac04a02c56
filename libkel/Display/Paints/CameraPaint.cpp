/*
 * A paint over the camera's video texture. It answers only to kCamera, and it adds a 90-degree
 * turn to the caller's texture transform.
 */
#include "Display/Paints/CameraPaint.h"

#include "Display/Objects/Transform.h"

namespace Kel {

CameraPaint::CameraPaint(const SharedPtr<TextureResource>& video) : Super(video)
{
    SetKind(kCamera);
    // Sets the texture-transform bit so that the turn is picked up on first use.
    Invalidate(kTextureTransformFlag);
}

CameraPaint::~CameraPaint() {}

Paint* CameraPaint::AsPaint(Kind kind)
{
    return kCamera == kind ? this : nullptr;
}

void CameraPaint::GetTransform(Transform& transform) const
{
    // Rotates the transform it is given rather than replacing it, so any rotation the caller
    // already set is kept.
    transform.Rotate(90);
}

} // namespace Kel
