// The path of rectangles and of everything built on them (images,
// snapshots, sprites, text). Its geometry writer gives a rectangle whose
// corners were pulled apart projective texture coordinates, so that the
// texture is not sheared along the quad's diagonal.
#ifndef KEL_DISPLAY_RECT_PATH_H
#define KEL_DISPLAY_RECT_PATH_H

#include "Display/Paths/MPathGeometryWriter.h"
#include "Display/Paths/ShapePath.h"

namespace Kel
{

class TesselatorRect;

class RectPath : public ShapePath, private MPathGeometryWriter
{
public:
    static RectPath* NewRect(Kel_Allocator* allocator, Real width, Real height);

    // Takes the tesselator.
    RectPath(Kel_Allocator* allocator, TesselatorRect* tesselator);

    TesselatorRect* GetRectTesselator() const;

    bool UpdatesAlone() const override;

    // As DisplayPath::UpdateGeometry without indices, except that fill
    // texture coordinates carry the tesselator's q when corners are offset.
    virtual void UpdateGeometry(Geometry& geometry, const VertexCache& cache, const Matrix& world,
                                uint32_t flags);

private:
    void Write(Geometry& geometry, const VertexCache& cache, const Matrix& world,
               uint32_t flags) override;
};

} // namespace Kel

#endif
