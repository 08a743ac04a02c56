// Base of the tesselators of closed shapes: adds the fill, its texture
// coordinates and the texture scale that a bitmap paint may ask for.
#ifndef KEL_DISPLAY_TESSELATOR_SHAPE_H
#define KEL_DISPLAY_TESSELATOR_SHAPE_H

#include "Display/Paths/Tesselator.h"

namespace Kel
{

class Transform;

class TesselatorShape : public Tesselator
{
public:
    TesselatorShape();

    void GenerateStrokeTexture(ArrayPoint& texCoords, int numVertices) override;

    virtual void GenerateFill(ArrayPoint& vertices) = 0;
    // One texture coordinate per fill vertex; t is the paint's texture
    // transform.
    virtual void GenerateFillTexture(ArrayPoint& texCoords, const Transform& t) = 0;
    virtual void GenerateFillIndices(ArrayIndex& indices);
    virtual Geometry::Mode GetFillPrimitive() const;
    virtual uint32_t FillVertexCount() const = 0;
    // True when the shape took the size.
    virtual bool SetSize(Real width, Real height);

    // The fill bitmap's texture scale factors, copied in by the path before it
    // asks for fill texture coordinates.
    void SetTextureScale(Real x, Real y);
    Real GetTextureScaleX() const { return fTextureScaleX; }
    Real GetTextureScaleY() const { return fTextureScaleY; }

protected:
    bool HasTextureScale() const;
    // Multiplies the points by the texture scale, a near-zero component
    // counting as 1.
    void ApplyTextureScale(Point* points, int32_t count) const;

private:
    Real fTextureScaleX;
    Real fTextureScaleY;
};

} // namespace Kel

#endif
