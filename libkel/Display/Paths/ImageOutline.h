// Outline of the opaque area of an image: a boundary walk over pixel corners
// followed by a distance-based thinning of the corner list.
#ifndef KEL_DISPLAY_IMAGE_OUTLINE_H
#define KEL_DISPLAY_IMAGE_OUTLINE_H

#include "Core/Point.h"

#include <cstdint>
#include <vector>

namespace Kel
{

// Traces the outer boundary of the first opaque blob (in row order) of a
// frame of 4-byte pixels. A pixel counts as opaque when the byte at
// channelByte is not 0. The frame starts at pixel (x0, y0) of a buffer whose
// rows are rowLength pixels long. The corners come back in pixel units,
// (0, 0) being the frame's top-left corner, thinned with the tolerance and
// running opposite to the walk. Empty when no pixel is opaque.
std::vector<Point> TraceImageOutline(const uint8_t* pixels, int x0, int y0, int w, int h,
                                     int rowLength, int channelByte, float tolerance);

// Drops the points that lie no farther than tolerance from the chord of
// their stretch, splitting each stretch at its farthest point.
std::vector<Point> SimplifyOutline(const std::vector<Point>& points, float tolerance);

} // namespace Kel

#endif
