// Kel::CameraPaint: draws the live camera picture through the texture
// factory's video texture (kind 5). Camera frames arrive turned a quarter,
// so the paint turns its texture by 90 degrees.
#ifndef KEL_DISPLAY_PAINTS_CAMERAPAINT_H
#define KEL_DISPLAY_PAINTS_CAMERAPAINT_H

#include "Display/Paints/Paint.h"

namespace Kel {

class CameraPaint : public Paint
{
public:
    typedef Paint Super;

public:
    explicit CameraPaint(const SharedPtr<TextureResource>& video);
    ~CameraPaint() override;

public:
    Paint* AsPaint(Kind kind) override;
    void GetTransform(Transform& transform) const override;
};

} // namespace Kel

#endif // KEL_DISPLAY_PAINTS_CAMERAPAINT_H
