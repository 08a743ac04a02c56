// The point caches of one path geometry (fill or stroke): tesselated
// positions and texture coordinates in local coordinates, per-vertex colours
// that the geometry links to, and extra per-vertex arrays found by key.
//
// Keys are static objects whose addresses serve as identities, so that the
// modules that add arrays need not agree on names.
#ifndef KEL_DISPLAY_VERTEX_CACHE_H
#define KEL_DISPLAY_VERTEX_CACHE_H

#include "Core/Array.h"
#include "Core/ObjectPool.h"
#include "Display/Paths/Tesselator.h"
#include "Renderer/RGBA.h"

#include <cstdint>

namespace Kel
{

class VertexCache
{
public:
    KEL_POOLED_OBJECT

    // The z value of every contour point of a polygon or mesh.
    static const char ZValuesKey[];
    // Filled by the polygon tesselator: the contour index of each triangle
    // point.
    static const char PolygonIndexMapKey[];

    explicit VertexCache(Kel_Allocator* allocator);
    ~VertexCache();

    VertexCache(const VertexCache&) = delete;
    VertexCache& operator=(const VertexCache&) = delete;

    ArrayPoint& Vertices() { return fVertices; }
    const ArrayPoint& Vertices() const { return fVertices; }
    ArrayPoint& TexCoords() { return fTexCoords; }
    const ArrayPoint& TexCoords() const { return fTexCoords; }
    Array<Color>& Colors() { return fColors; }
    const Array<Color>& Colors() const { return fColors; }
    ArrayIndex& Indices() { return fIndices; }
    const ArrayIndex& Indices() const { return fIndices; }

    // Null for a null key, or when absent and not asked to create (or when
    // the heap refuses).
    Array<float>* FindOrCreateFloatArray(const void* key, bool create);
    ArrayIndex* FindOrCreateIndexArray(const void* key, bool create);
    Array<float>* FindFloatArray(const void* key) const;
    ArrayIndex* FindIndexArray(const void* key) const;

private:
    struct FloatNode
    {
        FloatNode* next;
        Array<float> array;
        const void* key;
    };

    struct IndexNode
    {
        IndexNode* next;
        ArrayIndex array;
        const void* key;
    };

    Kel_Allocator* fAllocator;
    ArrayPoint fVertices;
    ArrayPoint fTexCoords;
    Array<Color> fColors;
    ArrayIndex fIndices;
    FloatNode* fFloatArrays;
    IndexNode* fIndexArrays;
};

} // namespace Kel

#endif
