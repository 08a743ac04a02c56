/*
 * Holds process-wide host values that setters change and getters read back, unlocked: texture size
 * 4096, screen size 0x0 and resource path "." until set.
 */
#include "platform/ios/HostStandIn.h"

#include <string>

namespace Kel {

namespace {

uint32_t sMaxTextureSize = 4096;
int32_t sScreenWidth = 0;
int32_t sScreenHeight = 0;

std::string& ResourcePath()
{
    // The string is never destroyed, so it outlives static destructors; a returned path lasts
    // until the next SetResourcePath.
    static std::string* path = new std::string(".");
    return *path;
}

} // anonymous namespace

uint32_t HostStandIn::GetMaxTextureSize()
{
    return sMaxTextureSize;
}

void HostStandIn::SetMaxTextureSize(uint32_t size)
{
    sMaxTextureSize = size;
}

void HostStandIn::GetMainScreenPixelSize(int32_t& width, int32_t& height)
{
    width = sScreenWidth;
    height = sScreenHeight;
}

void HostStandIn::SetMainScreenPixelSize(int32_t width, int32_t height)
{
    sScreenWidth = width;
    sScreenHeight = height;
}

const char* HostStandIn::GetResourcePath()
{
    return ResourcePath().c_str();
}

void HostStandIn::SetResourcePath(const char* path)
{
    ResourcePath() = path ? path : ".";
}

} // namespace Kel
