// The path of a line object: a growing polyline stroked as an open line.
// It owns its stroke paint and its stroke geometry.
#ifndef KEL_DISPLAY_OPEN_PATH_H
#define KEL_DISPLAY_OPEN_PATH_H

#include "Display/Paths/DisplayPath.h"
#include "Renderer/RGBA.h"

namespace Kel
{

class Paint;
class VertexCache;

class OpenPath : public DisplayPath
{
public:
    enum DirtyFlags : uint8_t
    {
        kStrokePositions = 0x1,
        kStrokeTexCoords = 0x2,
        kStrokeTesselate = 0x4,
        kStrokeTexture = 0x8,
    };

    explicit OpenPath(Kel_Allocator* allocator);
    ~OpenPath() override;

    void Update(RenderData& strokeData, const Matrix& world) override;
    void UpdateResources(Renderer& renderer) override;
    void Translate(Real dx, Real dy) override;
    // The points' bounds grown by the stroke width + 1 on every side.
    void GetSelfBounds(Rect& rect) const override;

    Paint* GetStroke() const { return fStroke; }
    void SetStroke(Paint* paint);

    Real GetStrokeWidth() const { return fWidth; }
    // Negative and NaN widths count as 0.
    void SetStrokeWidth(Real width);

    // A negative index appends.
    void Append(int32_t index, const Point& point);
    const ArrayPoint& GetPoints() const { return fPoints; }

    bool IsStrokeVisible() const;
    uint32_t GetStrokeVertexCount() const;
    bool SetStrokeVertexColor(uint32_t index, Color color);

    Geometry* GetStrokeGeometry() const { return fGeometry; }
    VertexCache& GetStrokeCache() { return *fCache; }
    uint8_t GetDirtyBits() const { return fDirty; }
    void Invalidate(uint8_t bits) { fDirty |= bits; }

private:
    void UpdateStroke();

    Paint* fStroke;
    Geometry* fGeometry;
    VertexCache* fCache;
    ArrayPoint fPoints;
    Rect fBounds;
    Real fWidth;
    uint8_t fDirty;
};

} // namespace Kel

#endif
