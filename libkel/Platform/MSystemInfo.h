// What the system library asks of the floors above it: the renderer's
// limits and the texture memory for system.getInfo, the launch orientation,
// and the switches of the physics world's collision reports. The engine
// floor answers (MEngine::GetSystemInfo).
#ifndef KEL_PLATFORM_MSYSTEMINFO_H
#define KEL_PLATFORM_MSYSTEMINFO_H

#include "Core/DeviceOrientation.h"

#include <cstdint>

namespace Kel {

class MSystemInfo
{
public:
    struct VertexAttributes
    {
        int32_t maxCount;   // attributes available to effects
        bool hasInstancing;
        bool hasDivisors;
        bool hasInstanceId;
    };

    // Before the display has a renderer every limit reads 0 and every
    // feature false.
    virtual int32_t GetTextureMemoryUsed() const = 0;
    virtual int32_t GetMaxTextureSize() const = 0;
    virtual int32_t GetMaxUniformVectorsCount() const = 0;
    virtual int32_t GetMaxVertexTextureUnits() const = 0;
    virtual bool SupportsHighPrecisionFragmentShaders() const = 0;
    virtual bool SupportsScaledCaptures() const = 0;
    virtual VertexAttributes GetVertexAttributes() const = 0;
    // "GL_VENDOR" and its kin; null when unknown.
    virtual const char* GetGlString(const char* name) const = 0;

    virtual DeviceOrientation::Type GetLaunchOrientation() const = 0;

    // Turns the physics world's reports of one kind of collision on or off
    // (MPlatformDevice's collision event types); false for other types.
    virtual bool SetCollisionReports(int eventType, bool on) = 0;

protected:
    ~MSystemInfo() = default;
};

} // namespace Kel

#endif
