/*
 * The platform for a host view with no application around it. It owns the device services and
 * keeps the application-level native properties in mutable fields that it reads back to Lua. It
 * saves images into a photo folder under the home directory: bitmaps are turned into upright,
 * straight-alpha RGBA and written as PNG or JPEG. It answers a few system-info keys itself and
 * passes the rest to the base.
 */
#include "platform/ios/IPhoneHostedPlatform.h"

#include "Core/Log.h"
#include "Display/Textures/PlatformBitmap.h"
#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/kit/KitDesktopSettings.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitImageWriter.h"

extern "C" {
#include "lua.h"
}

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace Kel {

IPhoneHostedPlatform::IPhoneHostedPlatform(IPhoneHostView* view, const char* bundlePath)
:   Super(view, bundlePath),
    fDevice(GetAllocator(), view, *this),
    fBadgeNumber(0),
    fSupportsShakeToEdit(true),
    fNetworkActivityIndicatorVisible(false)
{
}

IPhoneHostedPlatform::~IPhoneHostedPlatform() = default;

MPlatformDevice& IPhoneHostedPlatform::GetDevice() const
{
    return fDevice;
}

std::string IPhoneHostedPlatform::GetPhotoLibraryFolder() const
{
    // The photo folder is the home directory plus "/Media/DCIM".
    return KitFileManager::HomeDirectory(GetBundle()) + "/Media/DCIM";
}

namespace {

// The bitmap's pixels as straight-alpha RGBA rows turned upright; false for
// a bitmap without pixels or of a format without colours.
bool UprightRGBA(PlatformBitmap& bitmap, Kel_Allocator* allocator, std::vector<uint8_t>& out, uint32_t& width,
                 uint32_t& height)
{
    const PlatformBitmap::Format format = bitmap.GetFormat();
    int a = -1, r = -1, g = -1, b = -1;
    // A mask format has one grey byte per pixel. Other formats must have red, green and blue
    // indices; alpha is optional and stays -1 when absent.
    const bool grey = PlatformBitmap::kMask == format;
    if (!grey && (!PlatformBitmap::GetChannelIndices(format, &a, &r, &g, &b) || r < 0 || g < 0 || b < 0))
    {
        return false;
    }
    const uint32_t w = bitmap.Width();
    const uint32_t h = bitmap.Height();
    const uint32_t bpp = PlatformBitmap::BytesPerPixel(format);
    // Locked before GetBits; every return after this point unlocks.
    bitmap.Lock();
    const uint8_t* bits = bitmap.GetBits(allocator);
    if (!bits || 0 == w || 0 == h)
    {
        bitmap.Unlock();
        return false;
    }
    // Only formats with an alpha channel count; kImageRGBA is always treated as premultiplied.
    const bool premultiplied = a >= 0
        && (bitmap.IsProperty(PlatformBitmap::kIsPremultiplied) || PlatformBitmap::kImageRGBA == format);

    // Quarter turns that make the pixels upright.
    const int rotation = bitmap.GetUprightRotation();
    // A quarter turn swaps the sides: a 640x480 bitmap turned 90 gives an image 480 wide and 640
    // high.
    const bool swap = 90 == rotation || -90 == rotation;
    width = swap ? h : w;
    height = swap ? w : h;
    out.assign((size_t)width * height * 4, 0);
    for (uint32_t y = 0; y < h; ++y)
    {
        // Rows are read as packed, w * bpp bytes apiece, with no padding.
        const uint8_t* row = bits + (size_t)y * w * bpp;
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t* px = row + (size_t)x * bpp;
            uint8_t rgba[4];
            if (grey)
            {
                rgba[0] = rgba[1] = rgba[2] = px[0];
                rgba[3] = 255;
            }
            else
            {
                rgba[0] = px[r];
                rgba[1] = px[g];
                rgba[2] = px[b];
                rgba[3] = a >= 0 ? px[a] : 255;
                // Undoes premultiplying with rounding. Alpha 128 with stored red 64 gives (16320 +
                // 64) / 128 = 128. A stored value above alpha is clamped: red 200 with alpha 100
                // gives 510, which becomes 255. Alpha 0 and 255 keep the stored colours.
                if (premultiplied && rgba[3] > 0 && rgba[3] < 255)
                {
                    for (int c = 0; c < 3; ++c)
                    {
                        const unsigned v = (rgba[c] * 255u + rgba[3] / 2) / rgba[3];
                        rgba[c] = (uint8_t)(v > 255 ? 255 : v);
                    }
                }
            }
            uint32_t ox = x, oy = y;
            // For 90, pixel (x, y) goes to column h-1-y, row x. In a 4x2 bitmap, (0, 0) lands at
            // (1, 0) of the 2-wide result.
            if (90 == rotation) { ox = h - 1 - y; oy = x; }
            else if (-90 == rotation) { ox = y; oy = w - 1 - x; }
            else if (180 == rotation || -180 == rotation) { ox = w - 1 - x; oy = h - 1 - y; }
            memcpy(&out[((size_t)oy * width + ox) * 4], rgba, 4);
        }
    }
    // The bits are freed before the unlock.
    bitmap.FreeBits();
    bitmap.Unlock();
    return true;
}

// The suffix ".png" in any case; every other name is written as JPEG.
bool EndsWithPng(const char* path)
{
    const size_t n = strlen(path);
    // "shot.PNG" matches; "png" alone, being shorter than four characters with a dot, does not.
    return n >= 4 && '.' == path[n - 4] && 'p' == tolower((unsigned char)path[n - 3])
        && 'n' == tolower((unsigned char)path[n - 2]) && 'g' == tolower((unsigned char)path[n - 1]);
}

// A file name in the folder that is not taken yet: IMG_0001.png and on.
std::string NextPhotoName(const std::string& folder, const char* extension)
{
    // Takes the first free number from 1 upward: with IMG_0001 and IMG_0002 present, the answer is
    // IMG_0003. Past 9999 the number simply grows wider.
    for (int i = 1;; ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "/IMG_%04d.%s", i, extension);
        if (!KitFileManager::FileExistsAtPath((folder + name).c_str()))
        {
            return folder + name;
        }
    }
}

} // anonymous namespace

bool IPhoneHostedPlatform::SaveImageToPhotoLibrary(const char* filePath) const
{
    // The photo library is a folder of the game's home; an image file that
    // decodes is copied into it.
    if (!filePath || !KitImage::CreateWithContentsOfFile(filePath))
    {
        // A null path or a file that does not decode is skipped, and the answer is still true.
        return true;
    }
    const std::string folder = GetPhotoLibraryFolder();
    std::string error;
    if (!KitFileManager::CreateDirectoryAtPath(folder.c_str(), true, error))
    {
        Kel_Log("ERROR: cannot make the photo library folder %s (%s)\n", folder.c_str(), error.c_str());
        return true;
    }
    const char* dot = strrchr(filePath, '.');
    // The extension counts only if no slash follows the last dot: "dir.v2/photo" gets "png", while
    // "a/b.JPG" keeps "JPG" as written.
    const std::string extension = dot && !strchr(dot, '/') ? dot + 1 : "png";
    std::ifstream in(filePath, std::ios::binary);
    std::ofstream out(NextPhotoName(folder, extension.c_str()), std::ios::binary);
    // The bytes are copied unchanged.
    out << in.rdbuf();
    return true;
}

bool IPhoneHostedPlatform::SaveBitmap(PlatformBitmap* bitmap, const char* filePath, float jpegQuality) const
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    if (!bitmap || !UprightRGBA(*bitmap, GetAllocator(), rgba, width, height))
    {
        Kel_Log("ERROR: the image has no pixels to save\n");
        return false;
    }

    std::string path;
    // Without a path the image goes to the photo folder as PNG. With a path the suffix decides:
    // "out.jpeg" is written as JPEG at jpegQuality.
    const bool png = !filePath || EndsWithPng(filePath);
    if (filePath)
    {
        path = filePath;
    }
    else
    {
        const std::string folder = GetPhotoLibraryFolder();
        std::string error;
        if (!KitFileManager::CreateDirectoryAtPath(folder.c_str(), true, error))
        {
            Kel_Log("ERROR: cannot make the photo library folder %s (%s)\n", folder.c_str(), error.c_str());
            return false;
        }
        path = NextPhotoName(folder, "png");
    }

    std::string error;
    const bool written = png ? KitImageWriter::WritePNG(path.c_str(), width, height, rgba.data(), error)
                             : KitImageWriter::WriteJPEG(path.c_str(), width, height, rgba.data(), jpegQuality, error);
    if (!written)
    {
        // Failure is reported rather than answered as success: the caller
        // tells the game whether its file exists.
        Kel_Log("ERROR: cannot save the image to %s (%s)\n", path.c_str(), error.c_str());
    }
    return written;
}

bool IPhoneHostedPlatform::AddBitmapToPhotoLibrary(PlatformBitmap* bitmap) const
{
    // With a null path the image is PNG, so the quality is never used.
    return SaveBitmap(bitmap, nullptr, 1.0f);
}

int IPhoneHostedPlatform::GetTopStatusBarContentHeightInPixels() const
{
    // A desktop window has no status bar over its content.
    return 0;
}

float IPhoneHostedPlatform::GetStandardFontSize() const
{
    // 17 points times the scale: at scale 2 this gives 34 pixels.
    return 17.0f * GetContentScaleFactor(); // the label font's size
}

void IPhoneHostedPlatform::SetNativeProperty(lua_State* L, const char* key, int valueIndex) const
{
    // The values are only stored here and read back by GetNativeProperty. Unknown keys are
    // ignored, and a non-number badge value reads as 0.
    if (!L || !key)
    {
        return;
    }
    if (0 == strcmp(key, "applicationIconBadgeNumber"))
    {
        fBadgeNumber = (int)lua_tointeger(L, valueIndex);
    }
    else if (0 == strcmp(key, "applicationSupportsShakeToEdit"))
    {
        fSupportsShakeToEdit = lua_toboolean(L, valueIndex);
    }
    else if (0 == strcmp(key, "networkActivityIndicatorVisible"))
    {
        fNetworkActivityIndicatorVisible = lua_toboolean(L, valueIndex);
    }
}

// Returns the number of values pushed: 1 for a known key, 0 for an unknown key or null arguments.
int IPhoneHostedPlatform::GetNativeProperty(lua_State* L, const char* key) const
{
    if (!L || !key)
    {
        return 0;
    }
    if (0 == strcmp(key, "applicationIconBadgeNumber"))
    {
        lua_pushinteger(L, fBadgeNumber);
    }
    else if (0 == strcmp(key, "applicationSupportsShakeToEdit"))
    {
        lua_pushboolean(L, fSupportsShakeToEdit);
    }
    else if (0 == strcmp(key, "networkActivityIndicatorVisible"))
    {
        lua_pushboolean(L, fNetworkActivityIndicatorVisible);
    }
    else
    {
        return 0;
    }
    return 1;
}

int IPhoneHostedPlatform::PushSystemInfo(lua_State* L, const char* key) const
{
    if (!L)
    {
        return 0;
    }
    // A null key still answers with one value, nil.
    if (!key)
    {
        lua_pushnil(L);
        return 1;
    }
    if (0 == strcmp(key, "appName"))
    {
        lua_pushstring(L, GetBundle().InfoString("CFBundleDisplayName").c_str());
    }
    else if (0 == strcmp(key, "appVersionString"))
    {
        lua_pushstring(L, GetBundle().InfoString("CFBundleVersion").c_str());
    }
    else if (0 == strcmp(key, "darkMode"))
    {
        // With no view, dark mode reads as false.
        lua_pushboolean(L, GetView() && GetView()->IsDarkMode());
    }
    else if (0 == strcmp(key, "reduceMotion"))
    {
        lua_pushboolean(L, KitDesktopSettings::ReducesMotion());
    }
    else if (0 == strcmp(key, "reduceTransparency") || 0 == strcmp(key, "differentiateWithoutColor"))
    {
        lua_pushboolean(L, 0); // the desktop has no such settings
    }
    else
    {
        return Super::PushSystemInfo(L, key);
    }
    return 1;
}

} // namespace Kel
