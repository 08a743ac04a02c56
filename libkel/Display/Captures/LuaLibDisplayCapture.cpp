// The display library's captures and services: display.capture,
// captureBounds, captureScreen (image objects over captured pixels),
// display.save (a file of an object's pixels), colorSample, the status
// bar, the draw mode, the safe-area insets and the renderer's statistics.
// The profiling entries are the profiler's own (Profiling.cpp).
//
// Captured images are rectangles of the texture's pixel size, scaled back
// to the captured content size, added at the end of the current stage.
// Files are written only inside the writable base folder that the game
// names: display.save refuses absolute names and names that climb out
// with "..".
#include "Display/Library/LuaLibDisplay.h"

#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Scene/GPUStream.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/RectPath.h"
#include "Display/Objects/StageObject.h"
#include "Display/Textures/TextureResource.h"
#include "Events/ColorSampleEvent.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxy.h"
#include "Runtime/LuaResource.h"
#include "PlatformInterface/MPlatform.h"
#include "Renderer/Renderer.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"
#include "Platform/LuaLibSystem.h"

#include <cstring>
#include <utility>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

enum { kStatusBarModeCount = 6 };

// The image object of a capture: a rectangle that Lua sees as an image.
class CaptureImageObject : public RectObject
{
public:
    CaptureImageObject(Kel_Allocator* allocator, Real width, Real height)
    :   RectObject(RectPath::NewRect(allocator, width, height))
    {
        SetClassName("ImageObject");
    }
};

const MPlatform& PlatformOf(const Display& display)
{
    return display.GetRuntime().GetPlatform();
}

bool IsV1(const Display& display)
{
    return display.GetDefaults().isV1Compatibility;
}

// The display object behind argument 1, or null (with the warning for nil,
// silently for a table that is no proxy, such as a removed object's). A
// value that is not a table raises the proxy's error.
DisplayObject* ObjectArgument(lua_State* L, const char* function)
{
    if (lua_isnoneornil(L, 1))
    {
        LuaArgs::Warning(L, "%s first parameter was nil. Expected a display object", function);
        return nullptr;
    }
    LuaProxy* proxy = LuaProxy::GetProxy(L, 1);
    return proxy ? static_cast<DisplayObject*>(proxy->GetObject()) : nullptr;
}

// Reads isFullResolution and captureOffscreenArea of the options table at
// index: each boolean one turns cropping off when true (the later wins).
bool ReadCropToScreen(lua_State* L, int index)
{
    bool crop = true;
    static const char* const kKeys[] = { "isFullResolution", "captureOffscreenArea" };
    for (const char* key : kKeys)
    {
        lua_getfield(L, index, key);
        if (lua_isboolean(L, -1))
        {
            crop = !lua_toboolean(L, -1);
        }
        lua_pop(L, 1);
    }
    return crop;
}

// The capture's size for display: the bitmap's upright size when there is
// a bitmap, else the texture's.
void PaintSize(const BitmapPaint& paint, Real& width, Real& height)
{
    if (const PlatformBitmap* bitmap = paint.GetBitmap())
    {
        width = Real(bitmap->UprightWidth());
        height = Real(bitmap->UprightHeight());
        return;
    }
    const Texture* texture = paint.GetTexture();
    width = texture ? Real(texture->GetWidth()) : 0;
    height = texture ? Real(texture->GetHeight()) : 0;
}

void TextureSize(const BitmapPaint& paint, Real& width, Real& height)
{
    const Texture* texture = paint.GetTexture();
    width = texture ? Real(texture->GetWidth()) : 1;
    height = texture ? Real(texture->GetHeight()) : 1;
}

// Makes the image object of a capture at the end of the current stage,
// filled with the paint (which it then owns), and pushes its proxy. Null
// (nothing pushed, paint deleted) when it could not be pushed.
RectObject* PushCaptureImage(lua_State* L, Display& display, BitmapPaint* paint)
{
    Real w, h;
    PaintSize(*paint, w, h);
    RectObject* image = new CaptureImageObject(display.GetRuntime().GetAllocator(), w, h);
    image->SetFill(paint);
    const int top = lua_gettop(L);
    if (LuaLibDisplay::InsertAndPushObject(L, display, image, nullptr) < 1 || lua_gettop(L) <= top
        || !lua_istable(L, -1))
    {
        lua_settop(L, top);
        if (GroupObject* parent = image->GetParent())
        {
            parent->Release(parent->Find(image));
        }
        delete image;
        return nullptr;
    }
    if (IsV1(display))
    {
        image->Translate(w * Real(0.5), h * Real(0.5));
    }
    return image;
}

// A file name that stays inside its base folder: relative, without ".."
// components. Subfolders are fine.
bool IsContainedFileName(const char* name)
{
    if (!name || !*name || '/' == name[0])
    {
        return false;
    }
    for (const char* part = name; *part;)
    {
        const char* end = strchr(part, '/');
        const size_t n = end ? size_t(end - part) : strlen(part);
        if (2 == n && '.' == part[0] && '.' == part[1])
        {
            return false;
        }
        if (!end)
        {
            break;
        }
        part = end + 1;
    }
    const size_t length = strlen(name);
    return '/' != name[length - 1];
}

bool IsWritableDirectory(int directory)
{
    return MPlatform::kDocumentsDir == directory || MPlatform::kTmpDir == directory
        || MPlatform::kCachesDir == directory || MPlatform::kApplicationSupportDir == directory;
}

int WritableDirectoryAt(lua_State* L, int index)
{
    const int directory = LuaConstant::ToIndex(L, index, LuaLibSystem::GetDirectoryTokenBase(),
                                               LuaLibSystem::kDirectoryCount, MPlatform::kDocumentsDir);
    return IsWritableDirectory(directory) ? directory : int(MPlatform::kDocumentsDir);
}

} // namespace

const void* LuaLibDisplay::StatusBarModeBase()
{
    // Only the addresses base + i matter; nothing is read through them.
    static const char kBase[kStatusBarModeCount] = {};
    return kBase;
}

int LuaLibDisplay::setStatusBar(lua_State* L)
{
    Display* display = ToDisplay(L);
    if (LUA_TLIGHTUSERDATA == lua_type(L, 1))
    {
        const int mode = LuaConstant::ToIndex(L, 1, StatusBarModeBase(), kStatusBarModeCount,
                                              MPlatform::kDefaultStatusBar);
        if (display)
        {
            PlatformOf(*display).SetStatusBarMode(mode);
        }
    }
    else
    {
        LuaArgs::Warning(L, "display.setStatusBar() parameter is a %s.  Expected a status bar mode",
                         luaL_typename(L, 1));
    }
    return 0;
}

int LuaLibDisplay::capture(lua_State* L)
{
    Display& display = *ToDisplay(L);
    DisplayObject* object = ObjectArgument(L, "display.capture()");
    if (!object)
    {
        return 0;
    }

    bool saveToPhotoLibrary = false;
    bool cropToScreen = true;
    if (lua_isboolean(L, 2))
    {
        saveToPhotoLibrary = lua_toboolean(L, 2);
    }
    else if (lua_istable(L, 2))
    {
        lua_getfield(L, 2, "saveToPhotoLibrary");
        saveToPhotoLibrary = lua_isboolean(L, -1) && lua_toboolean(L, -1);
        lua_pop(L, 1);
        cropToScreen = ReadCropToScreen(L, 2);
    }

    BitmapPaint* paint = display.CaptureObject(object, saveToPhotoLibrary, false, cropToScreen);
    // The object's bounds are read before the screen is drawn again: that
    // frame's collection may delete an orphaned object.
    Rect bounds = object->GetStageBounds();
    if (cropToScreen)
    {
        bounds.Intersect(display.GetScreenContentBounds());
    }
    display.Invalidate();
    display.Render();
    if (!paint)
    {
        LuaArgs::ErrorLine(L, "display.capture() unable to capture screen. The platform or device might not be supported");
        return 0;
    }
    if (saveToPhotoLibrary)
    {
        PlatformOf(display).AddBitmapToPhotoLibrary(paint->GetBitmap());
    }

    Real tw, th;
    TextureSize(*paint, tw, th);
    RectObject* image = PushCaptureImage(L, display, paint);
    if (!image)
    {
        return 0;
    }
    const Real sx = bounds.NotEmpty() ? (bounds.xMax - bounds.xMin) / tw : 1;
    const Real sy = bounds.NotEmpty() ? (bounds.yMax - bounds.yMin) / th : 1;
    image->Scale(sx, sy, true);
    if (IsV1(display))
    {
        image->Translate((sx * tw - tw) * Real(0.5), (sy * th - th) * Real(0.5));
    }
    return 1;
}

int LuaLibDisplay::captureBounds(lua_State* L)
{
    Display& display = *ToDisplay(L);
    if (lua_isnone(L, 1))
    {
        LuaArgs::Raise(L, "display.captureBounds() expects a bounds table");
    }
    if (!lua_istable(L, 1))
    {
        LuaArgs::Raise(L, "ERROR: display.captureBounds() given an invalid argument. Was expecting a bounds table but got a %s",
                       luaL_typename(L, 1));
    }
    // Each entry a number (not a numeric string), and a position: finite.
    static const char* const kKeys[] = { "xMin", "yMin", "xMax", "yMax" };
    Real values[4];
    for (int i = 0; i < 4; ++i)
    {
        lua_getfield(L, 1, kKeys[i]);
        lua_Number v = 0;
        if (LUA_TNUMBER != lua_type(L, -1) || LuaArgs::kFine != LuaArgs::ToNumber(L, -1, LuaArgs::kReal, v))
        {
            LuaArgs::Raise(L, "ERROR: display.captureBounds() given a bounds table with an invalid or missing '%s' entry",
                           kKeys[i]);
        }
        values[i] = Real(v);
        lua_pop(L, 1);
    }
    Rect bounds(values[0], values[1], values[2], values[3]);
    if (bounds.xMin > bounds.xMax)
    {
        std::swap(bounds.xMin, bounds.xMax);
    }
    if (bounds.yMin > bounds.yMax)
    {
        std::swap(bounds.yMin, bounds.yMax);
    }
    const bool saveToPhotoLibrary = lua_isboolean(L, 2) && lua_toboolean(L, 2);

    bounds.Intersect(display.GetScreenContentBounds());
    BitmapPaint* paint = bounds.NotEmpty() ? display.CaptureBounds(bounds, saveToPhotoLibrary, false) : nullptr;
    if (!paint)
    {
        LuaArgs::ErrorLine(L, "display.CaptureBounds() unable to capture screen bounds. The platform or device might not be supported");
        return 0;
    }
    if (saveToPhotoLibrary)
    {
        PlatformOf(display).AddBitmapToPhotoLibrary(paint->GetBitmap());
    }

    Real tw, th;
    TextureSize(*paint, tw, th);
    RectObject* image = PushCaptureImage(L, display, paint);
    if (!image)
    {
        return 0;
    }
    const Real sx = Real(RenderingStream::Truncate(bounds.xMax - bounds.xMin)) / tw;
    const Real sy = Real(RenderingStream::Truncate(bounds.yMax - bounds.yMin)) / th;
    image->Scale(sx, sy, true);
    image->Translate((sx * tw - tw) * Real(0.5), (sy * th - th) * Real(0.5));
    return 1;
}

int LuaLibDisplay::captureScreen(lua_State* L)
{
    Display& display = *ToDisplay(L);
    const bool saveToPhotoLibrary = lua_isboolean(L, 1) && lua_toboolean(L, 1);
    BitmapPaint* paint = display.CaptureScreen(saveToPhotoLibrary, false);
    if (!paint)
    {
        LuaArgs::ErrorLine(L, "display.captureScreen() unable to capture screen. The platform or device might not be supported");
        return 0;
    }
    if (saveToPhotoLibrary && !PlatformOf(display).AddBitmapToPhotoLibrary(paint->GetBitmap()))
    {
        LuaArgs::Warning(L, "display.captureScreen() unable to capture screen");
    }

    Real tw, th;
    TextureSize(*paint, tw, th);
    RectObject* image = PushCaptureImage(L, display, paint);
    if (!image)
    {
        return 0;
    }
    const Real scaleX = display.GetContentScaleX();
    const Real scaleY = display.GetContentScaleY();
    const Real sx = Real(display.GetWindowPixelWidth()) * scaleX / tw;
    const Real sy = Real(display.GetWindowPixelHeight()) * scaleY / th;
    image->Scale(sx, sy, true);
    if (IsV1(display))
    {
        int32_t ox = 0;
        int32_t oy = 0;
        display.GetStream().ContentToScreen(ox, oy);
        image->Translate((sx * tw - tw) * Real(0.5) - Real(ox) * scaleX,
                         (sy * th - th) * Real(0.5) - Real(oy) * scaleY);
    }
    return 1;
}

int LuaLibDisplay::save(lua_State* L)
{
    // The options' file name stays on the stack while it is used.
    const int base = lua_gettop(L);
    Display& display = *ToDisplay(L);
    DisplayObject* object = ObjectArgument(L, "display.save()");
    if (!object)
    {
        return 0;
    }

    const char* filename = nullptr;
    int directory = MPlatform::kDocumentsDir;
    bool cropToScreen = true;
    bool hasBackground = false;
    Color background = 0;
    float jpegQuality = 1.0f;
    if (lua_istable(L, 2))
    {
        lua_getfield(L, 2, "filename");
        if (!lua_isstring(L, -1))
        {
            LuaArgs::ArgError(L, 2, "string expected for 'filename', got %s", luaL_typename(L, -1));
        }
        filename = lua_tostring(L, -1); // stays on the stack, alive
        lua_getfield(L, 2, "baseDir");
        directory = WritableDirectoryAt(L, -1);
        lua_pop(L, 1);
        cropToScreen = ReadCropToScreen(L, 2);
        lua_getfield(L, 2, "backgroundColor");
        if (lua_istable(L, -1))
        {
            ArrayToColor(L, lua_gettop(L), background, false);
            hasBackground = true;
        }
        lua_pop(L, 1);
        lua_getfield(L, 2, "jpegQuality");
        // A level, clamped to 0..1; NaN keeps the best quality.
        lua_Number quality = 1;
        if (LUA_TNUMBER == lua_type(L, -1) && LuaArgs::kFine == LuaArgs::ToNumber(L, -1, LuaArgs::kLevel, quality))
        {
            jpegQuality = float(quality);
        }
        lua_pop(L, 1);
    }
    else
    {
        filename = LuaArgs::CheckString(L, 2);
        directory = WritableDirectoryAt(L, 3);
    }
    if (!IsContainedFileName(filename))
    {
        LuaArgs::Raise(L, "display.save() file name '%s' must name a file inside its base directory (a relative name without '..')",
                       filename);
    }

    const bool isPNG = Kel_StringEndsWithNoCase(filename, ".png");
    const RGBA backgroundRGBA = RGBA::Unpack(background);
    BitmapPaint* paint = display.CaptureSave(object, cropToScreen, isPNG, hasBackground ? &backgroundRGBA : nullptr);
    if (!paint)
    {
        LuaArgs::ErrorLine(L, "display.save() unable to capture screen. The platform or device might not be supported");
        lua_settop(L, base);
        return 0;
    }
    const MPlatform& platform = PlatformOf(display);
    String path(display.GetRuntime().GetAllocator());
    platform.PathForFile(filename, directory, 0, path);
    // The platform logs why a file could not be written.
    if (path.IsEmpty())
    {
        LuaArgs::ErrorLine(L, "display.save() has no folder to write '%s' into", filename);
    }
    else
    {
        platform.SaveBitmap(paint->GetBitmap(), path.GetString(), jpegQuality);
    }
    delete paint;
    lua_settop(L, base);
    return 0;
}

int LuaLibDisplay::colorSample(lua_State* L)
{
    Display& display = *ToDisplay(L);
    // Plain number conversions: what is no number (nil, "a") reads 0. A
    // point off the screen (an infinity, NaN) samples nothing: transparent
    // black.
    const float x = float(lua_tonumber(L, 1));
    const float y = float(lua_tonumber(L, 2));
    if (!Lua::IsListener(L, 3, ColorSampleEvent::kName))
    {
        LuaArgs::ArgError(L, 3, "ERROR: display.colorSample() requires a function, or an object able to respond to %s",
                          ColorSampleEvent::kName);
    }
    LuaContext* context = LuaContext::GetContext(L);
    if (!context)
    {
        return 0;
    }
    // The listener lies on the stack of the calling thread, which may be a
    // coroutine: the resource takes it from there and calls it there.
    LuaStateHandle handle = context->GetStateHandle();
    handle.state = L;
    LuaResource listener(handle, 3);
    RGBA color = { 0, 0, 0, 0 };
    display.ColorSample(x, y, color);
    display.Invalidate();
    display.Render();
    const uint8_t bytes[4] = { color.r, color.g, color.b, color.a };
    listener.DispatchEvent(ColorSampleEvent(bytes, x, y));
    return 0;
}

int LuaLibDisplay::setDrawMode(lua_State* L)
{
    if (Display* display = ToDisplay(L))
    {
        display->SetDrawMode(LUA_TSTRING == lua_type(L, 1) ? lua_tostring(L, 1) : nullptr);
        // The next frame shows the new mode even when nothing moved.
        display->Invalidate();
    }
    return 0;
}

int LuaLibDisplay::getSafeAreaInsets(lua_State* L)
{
    Display& display = *ToDisplay(L);
    float top = 0, left = 0, bottom = 0, right = 0;
    PlatformOf(display).GetSafeAreaInsets(top, left, bottom, right);
    const float sx = display.GetContentScaleX();
    const float sy = display.GetContentScaleY();
    lua_pushnumber(L, top * sy);
    lua_pushnumber(L, left * sx);
    lua_pushnumber(L, bottom * sy);
    lua_pushnumber(L, right * sx);
    return 4;
}

int LuaLibDisplay::enableStatistics(lua_State* L)
{
    Display* display = ToDisplay(L);
    if (Renderer* renderer = display ? display->GetRenderer() : nullptr)
    {
        renderer->SetStatisticsEnabled(LuaArgs::Truth(L, 1));
    }
    return 0;
}

int LuaLibDisplay::getStatistics(lua_State* L)
{
    if (!lua_istable(L, 1))
    {
        return 0;
    }
    Display* display = ToDisplay(L);
    Renderer* renderer = display ? display->GetRenderer() : nullptr;
    Renderer::Statistics statistics = Renderer::Statistics();
    if (renderer && renderer->GetStatisticsEnabled())
    {
        statistics = renderer->GetFrameStatistics();
    }
    const struct { const char* key; float value; } kTimes[] = {
        { "resourceCreateTime", statistics.resourceCreateTime },
        { "resourceUpdateTime", statistics.resourceUpdateTime },
        { "resourceDestroyTime", statistics.resourceDestroyTime },
        { "preparationTime", statistics.preparationTime },
        { "renderTimeCPU", statistics.renderTimeCPU },
        { "renderTimeGPU", statistics.renderTimeGPU },
    };
    for (const auto& t : kTimes)
    {
        lua_pushnumber(L, t.value);
        lua_setfield(L, 1, t.key);
    }
    const struct { const char* key; uint32_t value; } kCounts[] = {
        { "drawCallCount", statistics.drawCallCount },
        { "triangleCount", statistics.triangleCount },
        { "lineCount", statistics.lineCount },
        { "geometryBindCount", statistics.geometryBindCount },
        { "programBindCount", statistics.programBindCount },
        { "textureBindCount", statistics.textureBindCount },
    };
    for (const auto& c : kCounts)
    {
        lua_pushinteger(L, lua_Integer(c.value));
        lua_setfield(L, 1, c.key);
    }
    return 0;
}

} // namespace Kel
