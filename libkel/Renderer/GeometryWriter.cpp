/*
 * Supplies the default component writer, which copies whole records unchanged.
 */
#include "Renderer/GeometryWriter.h"

#include <cstring>

namespace Kel {

namespace {

const uint32_t kVertexSize = 44;

void CopyWholeRecords(void* destination, const void* source, const GeometryWriter::Layout* layout,
                      uint32_t firstIndex, uint32_t count)
{
    (void)firstIndex; // the source already points at the first record
    // With no layout, or a zero destination stride, a record is taken as one 44-byte vertex; 10
    // records then copy 440 bytes.
    uint32_t stride =
        (layout && layout->destinationStride > 0) ? layout->destinationStride : kVertexSize;
    memcpy(destination, source, (size_t)count * stride);
}

} // anonymous namespace

const GeometryWriter& GeometryWriter::CopyGeometryWriter()
{
    static const GeometryWriter sWriter = {nullptr, &CopyWholeRecords, kAllComponents, 0, 0, 0, 0};
    return sWriter;
}

} // namespace Kel
