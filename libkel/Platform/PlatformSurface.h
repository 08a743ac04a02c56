// The surface the display renders into, made by the platform over its host
// view (or off screen). The display reads its sizes and orientation to set up
// content scaling and flushes it after each rendered frame.
//
// Sizes come in three frames: the current one (Width, Height: pixels;
// ScaledWidth, ScaledHeight: points) and the device's upright one
// (AdaptiveWidth, AdaptiveHeight: pixels; DeviceWidth, DeviceHeight: points).
// A surface that is always upright with one pixel per point only implements
// the four pure operations.
#ifndef KEL_PLATFORM_PLATFORM_SURFACE_H
#define KEL_PLATFORM_PLATFORM_SURFACE_H

namespace Kel
{

class PlatformSurface
{
public:
    PlatformSurface();
    virtual ~PlatformSurface();

    PlatformSurface(const PlatformSurface&) = delete;
    PlatformSurface& operator=(const PlatformSurface&) = delete;

    // Makes this surface the target of the following GL drawing.
    virtual void SetCurrent() = 0;
    // Presents what was drawn; once per rendered frame.
    virtual void Flush() = 0;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int ScaledWidth() const;
    virtual int ScaledHeight() const;
    virtual int DeviceWidth() const;
    virtual int DeviceHeight() const;
    // A DeviceOrientation value; upright (1) by default.
    virtual int GetOrientation() const;
    virtual int AdaptiveWidth() const;
    virtual int AdaptiveHeight() const;

    virtual int ReservedA() const;
    virtual void ReservedB(void* argument);
};

} // namespace Kel

#endif
