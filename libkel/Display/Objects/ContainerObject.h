// A group that clips its children to a width x height rectangle centred on
// its origin (or following its anchor when the anchor does not move the
// children). The clip is a mask: an 8 x 8 single-channel texture whose
// centre 4 x 4 texels are opaque and whose two-texel border is transparent,
// sampled nearest, with a matrix that maps the container's rectangle onto
// that opaque centre. Hit tests are clipped to the container's stage
// bounds, and a container off screen is culled as a whole.
//
// The mask texture and matrix uniform are made by Initialize; without them
// a container draws as a plain group. When the container dies they go to
// the scene's release queue, since the frame being drawn may still use them.
#ifndef KEL_DISPLAY_CONTAINER_OBJECT_H
#define KEL_DISPLAY_CONTAINER_OBJECT_H

#include "Display/Objects/GroupObject.h"

namespace Kel
{

class TextureBitmap;
class Uniform;

class ContainerObject : public GroupObject
{
public:
    ContainerObject(Kel_Allocator* allocator, StageObject* stage, Real width, Real height);
    ~ContainerObject() override;

    // Makes the clip mask once.
    void Initialize(const Display& display);

    bool UpdateTransform(const Matrix& parentMatrix) override;
    void Draw(Renderer& renderer) override;
    void GetSelfBounds(Rect& rect) const override;
    void GetAnchorBounds(Rect& rect) const override;
    bool HitTest(Real x, Real y) override;
    bool CanCull() const override { return true; }
    void SetSelfBounds(Real width, Real height) override;

    Real GetWidth() const { return fWidth; }
    Real GetHeight() const { return fHeight; }
    bool HasClipMask() const { return nullptr != fMaskTexture; }
    // The matrix that maps content coordinates to the mask's texture
    // coordinates (the clip rectangle onto [0.25, 0.75]^2).
    const Matrix& GetClipMatrix() const { return fClipMatrix; }

    // Side of the mask texture and of its transparent border, in texels.
    enum { kMaskSide = 8, kMaskBorder = 2 };

private:
    void UpdateClipMatrix();

    Kel_Allocator* fAllocator;
    TextureBitmap* fMaskTexture;
    Uniform* fClipUniform;
    Matrix fClipMatrix;
    Real fWidth;
    Real fHeight;
};

} // namespace Kel

#endif
