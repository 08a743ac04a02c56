/*
 * Implements a group that clips its children to a width by height rectangle through a small mask
 * texture. Initialize builds the texture and a 3x3 matrix uniform. UpdateTransform rebuilds the
 * clip matrix whenever the world matrix or the container bit changes, and Draw brackets the
 * group's drawing with a push and pop of that mask. Without Initialize the container draws as a
 * plain group, and one with a zero side draws nothing.
 */
#include "Display/Objects/ContainerObject.h"

#include "Display/Objects/MStageHost.h"
#include "Display/Objects/StageObject.h"
#include "Renderer/Renderer.h"
#include "Renderer/TextureBitmap.h"
#include "Renderer/Uniform.h"

#include <cmath>
#include <cstring>

namespace Kel
{

namespace
{

constexpr Real kEpsilon = Real(1.1920929e-7);

} // namespace

// Non-positive sizes, and NaN, become 0; Draw then skips the container and UpdateClipMatrix leaves
// the matrix alone.
ContainerObject::ContainerObject(Kel_Allocator* allocator, StageObject* stage, Real width, Real height)
:   GroupObject(allocator, stage),
    fAllocator(allocator),
    fMaskTexture(nullptr),
    fClipUniform(nullptr),
    fClipMatrix(),
    fWidth(width > 0 ? width : 0),
    fHeight(height > 0 ? height : 0)
{
    SetClassName("ContainerObject");
    SetProperty(kIsAnchorChildren, true);
    Invalidate(kContainerFlag);
}

ContainerObject::~ContainerObject()
{
    StageObject* stage = GetStage();
    MStageHost* host = stage ? stage->GetHost() : nullptr;
    if (host)
    {
        // Either pointer may be null here when Initialize never ran.
        host->QueueRelease(fMaskTexture);
        host->QueueRelease(fClipUniform);
    }
    else
    {
        delete fMaskTexture;
        delete fClipUniform;
    }
}

void ContainerObject::Initialize(const Display&)
{
    if (fMaskTexture)
    {
        return;
    }
    fMaskTexture = new TextureBitmap(fAllocator, kMaskSide, kMaskSide, Texture::kLuminance, Texture::kNearest);
    uint8_t* texels = fMaskTexture->WriteAccess();
    for (int y = 0; y < kMaskSide; ++y)
    {
        for (int x = 0; x < kMaskSide; ++x)
        {
            // Example: with side 8 and border 2, texels 2 to 5 on both axes are 0xff, a 4 x 4
            // block, and the rest are 0.
            const bool inside = x >= kMaskBorder && x < kMaskSide - kMaskBorder
                && y >= kMaskBorder && y < kMaskSide - kMaskBorder;
            texels[y * kMaskSide + x] = inside ? 0xff : 0;
        }
    }
    fClipUniform = new Uniform(fAllocator, Uniform::kMat3);
    // UpdateClipMatrix writes into the uniform only once it exists, so the container bit makes the
    // next UpdateTransform fill the new uniform.
    Invalidate(kContainerFlag);
}

bool ContainerObject::UpdateTransform(const Matrix& parentMatrix)
{
    const bool changed = GroupObject::UpdateTransform(parentMatrix);
    if (changed || IsDirty(kContainerFlag))
    {
        UpdateClipMatrix();
    }
    return changed;
}

void ContainerObject::UpdateClipMatrix()
{
    if (fWidth <= 0 || fHeight <= 0)
    {
        return;
    }
    Matrix maskLocal(1, 0, 0, 0, 1, 0);
    // When the anchor is off centre but does not offset the children, the clip rectangle shifts by
    // the anchor offset, matching GetSelfBounds.
    if (!ShouldOffsetWithAnchor() && !IsAnchorCentred())
    {
        const Point offset = GetAnchorOffset();
        maskLocal.Translate(offset.x, offset.y);
    }
    Matrix m = GetWorldMatrix();
    if (m.IsIdentity())
    {
        m = Matrix(1, 0, 0, 0, 1, 0);
    }
    m.Concat(maskLocal);
    m.Invert(fClipMatrix);
    if (fClipMatrix.IsIdentity())
    {
        fClipMatrix = Matrix(1, 0, 0, 0, 1, 0);
    }
    // Example for a 100 x 50 rectangle: local x -50 becomes 0, stays 0 after the 1/100 and 0.5
    // scales, then 0.25; x 50 becomes 100, 1, 0.5, then 0.75.
    fClipMatrix.Translate(fWidth * Real(0.5), fHeight * Real(0.5));
    fClipMatrix.Scale(1 / fWidth, 1 / fHeight);
    // The rectangle maps onto the opaque centre of the mask texture.
    fClipMatrix.Scale(Real(0.5), Real(0.5));
    fClipMatrix.Translate(Real(0.25), Real(0.25));

    if (fClipUniform)
    {
        fClipMatrix.ToGLMatrix3x3(fClipUniform->GetData());
        fClipUniform->Invalidate();
    }
}

void ContainerObject::Draw(Renderer& renderer)
{
    if (!ShouldDraw() || fWidth <= 0 || fHeight <= 0)
    {
        return;
    }
    if (!fMaskTexture)
    {
        GroupObject::Draw(renderer);
        return;
    }
    renderer.PushMask(fMaskTexture, fClipUniform);
    GroupObject::Draw(renderer);
    renderer.PopMask();
}

void ContainerObject::GetAnchorBounds(Rect& rect) const
{
    rect = Rect(-fWidth * Real(0.5), -fHeight * Real(0.5), fWidth * Real(0.5), fHeight * Real(0.5));
}

void ContainerObject::GetSelfBounds(Rect& rect) const
{
    GetAnchorBounds(rect);
    if (!ShouldOffsetWithAnchor() && !IsAnchorCentred())
    {
        // The clip rectangle follows the anchor when the children stay put.
        rect.Translate(-fWidth * (GetAnchorX() - Real(0.5)), -fHeight * (GetAnchorY() - Real(0.5)));
    }
}

bool ContainerObject::HitTest(Real x, Real y)
{
    BuildStageBounds();
    return GetStageBounds().HitTest(x, y);
}

void ContainerObject::SetSelfBounds(Real width, Real height)
{
    if (std::fabs(width - fWidth) < kEpsilon && std::fabs(height - fHeight) < kEpsilon)
    {
        return;
    }
    // A negative side means "keep this one".
    if (width >= 0)
    {
        fWidth = width;
    }
    if (height >= 0)
    {
        fHeight = height;
    }
    // Both bits go stale so the next UpdateTransform rebuilds the clip matrix for the new size.
    Invalidate(kTransformFlag | kContainerFlag);
    InvalidateTransformCache();
}

} // namespace Kel
