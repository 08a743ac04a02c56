// Replaces a shape path's generic geometry write (positions, texture
// coordinates) for both of its geometries; rectangle paths use it to write
// projective texture coordinates.
#ifndef KEL_DISPLAY_MPATH_GEOMETRY_WRITER_H
#define KEL_DISPLAY_MPATH_GEOMETRY_WRITER_H

#include <cstdint>

namespace Kel
{

class Geometry;
class Matrix;
class VertexCache;

class MPathGeometryWriter
{
public:
    // flags as DisplayPath::UpdateGeometry, without indices.
    virtual void Write(Geometry& geometry, const VertexCache& cache, const Matrix& matrix,
                       uint32_t flags) = 0;

protected:
    ~MPathGeometryWriter() = default;
};

} // namespace Kel

#endif
