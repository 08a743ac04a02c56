#ifndef KEL_RENDERER_GEOMETRYWRITER_H
#define KEL_RENDERER_GEOMETRYWRITER_H

// A vertex component writer: while the renderer copies vertices into its
// batch it hands each range to the writers whose components it needs, so a
// plugin can replace single components (say, positions from its own
// simulation) without copying whole vertices itself. A plain record that
// the renderer copies.

#include <cstdint>

namespace Kel {

struct GeometryWriter
{
    // What a writer is told about the range it writes.
    struct Layout
    {
        uint32_t componentCount;
        uint32_t sourceStride; // 0 when the writer reads from its context
        uint32_t destinationStride;
        uint32_t isFloat;
    };

    typedef void (*WriterFunc)(void* destination, const void* source, const Layout* layout,
                               uint32_t firstIndex, uint32_t count);

    // One bit per vertex component.
    enum
    {
        kX = 1 << 0,
        kY = 1 << 1,
        kZ = 1 << 2,
        kU = 1 << 3,
        kV = 1 << 4,
        kQ = 1 << 5,
        kR = 1 << 6,
        kG = 1 << 7,
        kB = 1 << 8,
        kA = 1 << 9,
        kUx = 1 << 10,
        kUy = 1 << 11,
        kUz = 1 << 12,
        kUw = 1 << 13,
        kExtension = 1 << 14, // the slots of a custom vertex format

        kVertexComponents = 0x3FFF,
        kAllComponents = 0x7FFF,
    };

    // Flags bit 15: the writer stays for all later draws.
    enum
    {
        kForAllDraws = 0x8000
    };

    // The writer used when no other is given: copies count whole records of
    // layout->destinationStride bytes (44 for vertices; a custom format's
    // extension slots come as one record of all their bytes).
    static const GeometryWriter& CopyGeometryWriter();

    void* context; // read from here instead of the source vertex when set
    WriterFunc writer;
    uint16_t mask;
    uint16_t flags;
    uint16_t offset; // byte offset of the first component inside the vertex
    uint8_t components;
    uint8_t isFloat;
};

} // namespace Kel

#endif // KEL_RENDERER_GEOMETRYWRITER_H
