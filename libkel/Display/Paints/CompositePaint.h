// Kel::CompositePaint: two paints joined so that a composite effect reads
// both textures at once (kind 4). The first paint's texture is the
// composite's texture and its coordinates are the first paint's.
#ifndef KEL_DISPLAY_PAINTS_COMPOSITEPAINT_H
#define KEL_DISPLAY_PAINTS_COMPOSITEPAINT_H

#include "Display/Paints/Paint.h"

namespace Kel {

class CompositePaint : public Paint
{
public:
    typedef Paint Super;

public:
    // Takes ownership of both paints.
    CompositePaint(Paint* paint1, Paint* paint2);
    ~CompositePaint() override;

public:
    void UpdatePaint(RenderData& data) override;
    Texture* GetTexture() const override;
    Paint* AsPaint(Kind kind) override;
    void UpdateTextureCoords(Array<Point>& texCoords) const override;

    Paint* GetPaint1() const { return fPaint1; }
    Paint* GetPaint2() const { return fPaint2; }

private:
    Paint* fPaint1;
    Paint* fPaint2;
};

} // namespace Kel

#endif // KEL_DISPLAY_PAINTS_COMPOSITEPAINT_H
