/*
 * Supplies the optional size queries by falling back on the pure ones: scaled sizes are Width and
 * Height, device sizes go through the adaptive ones, which also answer Width and Height, and the
 * orientation is portrait.
 */
#include "Platform/PlatformSurface.h"

#include "Core/DeviceOrientation.h"

namespace Kel
{

PlatformSurface::PlatformSurface()
{
}

PlatformSurface::~PlatformSurface()
{
}

int PlatformSurface::ScaledWidth() const
{
    return Width();
}

int PlatformSurface::ScaledHeight() const
{
    return Height();
}

int PlatformSurface::DeviceWidth() const
{
    return AdaptiveWidth();
}

int PlatformSurface::DeviceHeight() const
{
    return AdaptiveHeight();
}

int PlatformSurface::GetOrientation() const
{
    return DeviceOrientation::kPortrait;
}

int PlatformSurface::AdaptiveWidth() const
{
    return Width();
}

int PlatformSurface::AdaptiveHeight() const
{
    return Height();
}

int PlatformSurface::ReservedA() const
{
    return 0;
}

void PlatformSurface::ReservedB(void*)
{
}

} // namespace Kel
