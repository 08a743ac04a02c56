// Stroke of a polyline, open or closed, as one triangle strip of (inner,
// outer) point pairs with mitred joins. Also strokes the outlines of
// polygons, distorted rectangles and meshes: a closed loop puts its inner
// width inside the loop, whichever way its points run.
#ifndef KEL_DISPLAY_TESSELATOR_LINE_H
#define KEL_DISPLAY_TESSELATOR_LINE_H

#include "Display/Paths/Tesselator.h"

namespace Kel
{

class TesselatorLine : public Tesselator
{
public:
    enum Mode : uint8_t
    {
        kLineMode = 0,
        kLoopMode = 1,
    };

    // points belongs to the caller and must outlive the tesselator.
    TesselatorLine(const ArrayPoint& points, Mode mode);

    void GenerateStroke(ArrayPoint& vertices) override;
    void GenerateStrokeTexture(ArrayPoint& texCoords, int numVertices) override;
    // The line's owner keeps its own bounds.
    void GetSelfBounds(Rect& rect) override;
    // 2n + 2 for n points whatever the joins produce.
    uint32_t StrokeVertexCount() const override;
    Type GetType() const override;

    Mode GetMode() const { return fMode; }

private:
    void AppendLine(ArrayPoint& vertices) const;
    void AppendLoop(ArrayPoint& vertices) const;

    const ArrayPoint* fPoints;
    Mode fMode;
};

} // namespace Kel

#endif
