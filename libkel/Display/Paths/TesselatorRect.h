// A rectangle whose four corners may each be pulled by an offset (a
// distorted quad). Fill texture coordinates of a distorted quad carry a
// projective q per vertex so that the texture is not sheared along the
// diagonal.
#ifndef KEL_DISPLAY_TESSELATOR_RECT_H
#define KEL_DISPLAY_TESSELATOR_RECT_H

#include "Display/Paths/TesselatorRectBase.h"

namespace Kel
{

class TesselatorRect : public TesselatorRectBase
{
public:
    // Corner offsets in the order the setters index them.
    enum RectOffset
    {
        kX1 = 0, kY1,   // top-left
        kX2, kY2,       // bottom-left
        kX3, kY3,       // bottom-right
        kX4, kY4,       // top-right

        kNumOffsets
    };

    TesselatorRect(Real width, Real height);

    // Fill order top-left, bottom-left, top-right, bottom-right (a strip).
    void GenerateFill(ArrayPoint& vertices) override;
    void GenerateFillTexture(ArrayPoint& texCoords, const Transform& t) override;
    uint32_t FillVertexCount() const override;

    void GenerateStroke(ArrayPoint& vertices) override;
    uint32_t StrokeVertexCount() const override;

    // The plain rectangle grown to contain every moved corner.
    void GetSelfBounds(Rect& rect) override;
    Type GetType() const override;

    // The plain half-extent rectangle, offsets ignored.
    virtual void GetAnchorBounds(Rect& rect) const;

    // Out-of-range indices are ignored.
    void SetOffset(int index, Real value);
    Real GetOffset(int index) const;
    uint8_t GetOffsetMask() const { return fOffsetMask; }
    bool HasOffsets() const { return 0 != fOffsetMask; }

    // Projective texture coordinate of fill vertex i (fill order), valid
    // after GenerateFillTexture with offsets set.
    Real GetQ(int i) const { return fQ[i]; }

private:
    void GetCorners(Point corners[4]) const;
    void UpdateQ(const Point corners[4]);

    Real fQ[4];
    Real fOffsets[kNumOffsets];
    uint8_t fOffsetMask;
};

} // namespace Kel

#endif
