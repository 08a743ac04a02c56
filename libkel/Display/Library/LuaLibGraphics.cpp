/*
 * Implements the Lua `graphics` module: its registration in a Lua state and the functions that
 * build mask paths, gradient tables, image sheets, image outlines, textures, font metrics, and
 * shader effect, shell transform and vertex extension definitions. Initialize stores the display
 * pointer in the registry under the address of kBoxMetatable, registers Open as the module's
 * loader, and then pushes the module as a global. Open reads that pointer back, wraps it in a heap
 * DisplayBox that ToDisplay later reads from upvalue 1, and keeps the box reachable through a
 * registry userdata whose `__gc` deletes it. Most functions return nothing or false when there is
 * no display. The helpers in the anonymous namespace clamp Lua numbers into int, read table fields
 * with fallbacks, and convert content sizes into pixel sizes.
 */
#include "Display/Library/LuaLibGraphics.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Text/LuaNativeFont.h"

#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Sprites/ImageFrame.h"
#include "Display/Paths/ImageOutline.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Display/Library/ShellTransformSet.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Lua/FilePath.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "PlatformInterface/MPlatform.h"
#include "Platform/PlatformFont.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Renderer.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/ShaderTypes.h"
#include "ZolvinVertexExtension.h"
#include "Runtime/Runtime.h"
#include "Platform/LuaLibSystem.h"
#include "ZolvinPlugin.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

// This one string has two uses: its address is the light-userdata registry key for the display
// pointer, and its text names the box metatable and the registry slot of the anchor.
const char kBoxMetatable[] = "graphics.box";

// A heap holder for the display pointer that every graphics function of one state reads through
// ToDisplay; FreeBox deletes it when the anchor userdata is collected.
struct DisplayBox
{
    Display* display;
};

// Runs as `__gc` of the anchor userdata. Nulling the pointer after delete makes a second call do
// nothing.
int FreeBox(lua_State* L)
{
    DisplayBox** anchor = static_cast<DisplayBox**>(lua_touserdata(L, 1));
    if (anchor && *anchor)
    {
        delete *anchor;
        *anchor = nullptr;
    }
    return 0;
}

// Generated texture names count from 1, one counter per kind, for the
// whole process (names must stay unique across Lua states).
unsigned int sCanvasCount = 1;
// Each capture texture made by newTexture takes the current value and advances it; canvases use
// sCanvasCount.
unsigned int sCaptureCount = 1;

// The system directory constant at index, else the resource directory.
int ToDirectoryOrDefault(lua_State* L, int index)
{
    return LuaConstant::ToIndex(L, index, LuaLibSystem::GetDirectoryTokenBase(), LuaLibSystem::kDirectoryCount,
                                MPlatform::kResourceDir);
}

// Truncates toward zero into int's range (NaN gives fallback): games may
// pass any number, and a cast of one out of range is undefined.
int ClampToInt(double value, int fallback = 0)
{
    // NaN is the only value unequal to itself. It must be caught first, because it fails both
    // bounds below and casting it would be undefined.
    if (value != value)
    {
        return fallback;
    }
    // For example, 3e9 gives 2147483647 and -3e9 gives INT_MIN. That minimum is written as
    // -2147483647 - 1 so that the expression stays of type int.
    if (value >= 2147483647.0)
    {
        return 2147483647;
    }
    if (value <= -2147483648.0)
    {
        return -2147483647 - 1;
    }
    // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return (int)value;
}

// The truncated content size in pixels: int(int(size) / scale + 0.5).
int ContentToPixels(Real size, float contentScale)
{
    // For example, size 100.7 at scale 0.5 truncates to 100, and 100 / 0.5 + 0.5 = 200.5 gives
    // 200; at scale 2 it gives 50. A scale of zero or below keeps the truncated size.
    const double truncated = (double)ClampToInt(size);
    return ClampToInt(contentScale > 0.0f ? truncated / contentScale + 0.5 : truncated);
}

// Zero or below: the renderer has not told yet, nothing to clamp to.
int ClampToMaxTextureSize(const Display& display, int pixels)
{
    // Without a renderer, maxSize is 0 and the pixel count passes unchanged.
    const Renderer* renderer = display.GetRenderer();
    const int32_t maxSize = renderer ? renderer->GetMaxTextureSize() : 0;
    return (maxSize > 0 && pixels > maxSize) ? maxSize : pixels;
}

// round((content size + 2 x origin offset) / content scale)
int WindowPixelSize(int contentSize, float originOffset, float contentScale)
{
    // For example, content 320 with offset 0 at scale 0.5 gives 640; with offset 10 it gives (320
    // + 20) / 0.5 = 680. A scale of zero or below returns the content size as it is.
    return contentScale > 0.0f ? (int)std::lround((contentSize + 2.0f * originOffset) / contentScale) : contentSize;
}

// Any number but NaN is a texture size: sizes are clamped to what a
// texture holds later, infinities and huge values included.
constexpr const LuaArgs::NumberRule& kAnyNumber = LuaArgs::kAnyNumber;

// The number field key of the table, fallback when it is no number (a
// numeric string included) or NaN.
Real NumberField(lua_State* L, int table, const char* key, Real fallback)
{
    lua_getfield(L, table, key);
    lua_Number value = fallback;
    // The type test comes first so that strings never reach ToNumber. Any rejection resets value
    // to the fallback, whatever ToNumber left in it.
    if (lua_type(L, -1) != LUA_TNUMBER || LuaArgs::kFine != LuaArgs::ToNumber(L, -1, kAnyNumber, value))
    {
        value = fallback;
    }
    lua_pop(L, 1);
    return Real(value);
}

// Works like NumberField, then clamps through ClampToInt: 12.9 gives 12, 1e12 gives 2147483647,
// and a non-number or NaN gives the fallback.
int IntegerField(lua_State* L, int table, const char* key, int fallback)
{
    lua_getfield(L, table, key);
    lua_Number value = fallback;
    if (lua_type(L, -1) != LUA_TNUMBER || LuaArgs::kFine != LuaArgs::ToNumber(L, -1, kAnyNumber, value))
    {
        value = fallback;
    }
    lua_pop(L, 1);
    return ClampToInt(value, fallback);
}

// Whether argument 1 is a definition table with a string `name`; otherwise
// a warning naming what is wrong (the define functions answer false).
bool IsDefinition(lua_State* L, const char* function)
{
    // Describe writes into this buffer, bounded by its size, to say what the bad value is.
    char problem[128];
    if (!lua_istable(L, 1))
    {
        // The problem is only warned about and not raised, so each define function can answer
        // false instead.
        LuaArgs::Describe(L, 1, LuaArgs::kWrongType, "table", nullptr, false, problem, sizeof(problem));
        LuaArgs::Warning(L, "%s definition: %s", function, problem);
        return false;
    }
    lua_getfield(L, 1, "name");
    const bool named = LUA_TSTRING == lua_type(L, -1);
    if (!named)
    {
        LuaArgs::Describe(L, -1, LuaArgs::kWrongType, "string", nullptr, false, problem, sizeof(problem));
        LuaArgs::Warning(L, "%s definition field 'name': %s", function, problem);
    }
    // The name field is popped in both outcomes, so the stack ends as it was on entry.
    lua_pop(L, 1);
    return named;
}

// A count field of a vertex attribute: fallback when absent (or no number),
// -1 (refused by every count) when NaN or infinite, else taken toward zero.
int AttributeCount(lua_State* L, int table, const char* key, int fallback)
{
    // For example, an absent componentCount gives the fallback 1, 2.7 gives 2, and an infinity
    // gives -1, which the range checks in defineVertexExtension reject.
    lua_getfield(L, table, key);
    lua_Number value = fallback;
    const bool number = LUA_TNUMBER == lua_type(L, -1);
    // When the field is not a number, finite stays true and value keeps the fallback.
    const bool finite = !number || LuaArgs::kFine == LuaArgs::ToNumber(L, -1, LuaArgs::kFinite, value);
    lua_pop(L, 1);
    return finite ? ClampToInt(value, fallback) : -1;
}

// Pushes the proxy of a retained texture (1), or nothing (0).
int RetainAndPush(lua_State* L, TextureFactory& factory, const TextureFactory::Reference& texture)
{
    // For a null reference nothing is pushed, so the Lua caller receives no value.
    if (texture.IsNull())
    {
        return 0;
    }
    factory.Retain(texture);
    texture->PushProxy(L);
    return 1;
}

// An outline tracer reads four bytes a pixel: other layouts are copied
// into that form first, with the channel that decides opacity in byte 0.
struct TracePixels
{
    // Points either at the bitmap's own bits, which are valid only while the bitmap is locked, or
    // at copy.data().
    const uint8_t* pixels = nullptr;
    // The byte offset within each four-byte pixel that the tracer reads as opacity.
    int channel = 0;
    // Holds the expanded pixels only when the source is not four bytes a pixel; otherwise it stays
    // empty.
    std::vector<uint8_t> copy;
};

void PrepareTracePixels(const uint8_t* bits, int width, int height, PlatformBitmap::Format format,
                        TracePixels& out)
{
    // An alpha of -1 means the format reports no alpha channel, and then byte 0 of each pixel is
    // used.
    int alpha = -1;
    PlatformBitmap::GetChannelIndices(format, &alpha, nullptr, nullptr, nullptr);
    const int channel = alpha >= 0 ? alpha : 0;
    const uint32_t bytesPerPixel = PlatformBitmap::BytesPerPixel(format);
    // Four-byte formats are traced in place, with no copy.
    if (4 == bytesPerPixel)
    {
        out.pixels = bits;
        out.channel = channel;
        return;
    }
    // The sizes are widened to size_t before multiplying, so that width x height cannot overflow
    // int. For example, a one-byte format at 3x2 makes a 24-byte copy: byte 0 of each group of
    // four takes the source byte, and the other three stay 0.
    const size_t count = (size_t)width * (size_t)height;
    out.copy.assign(count * 4, 0);
    for (size_t i = 0; i < count; ++i)
    {
        out.copy[i * 4] = bits[i * bytesPerPixel + (size_t)channel];
    }
    out.pixels = out.copy.data();
    out.channel = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Library

void LuaLibGraphics::Initialize(lua_State* L, Display* display)
{
    // The FilePath and ImageSheet metatables are set up first, because newMask and newImageSheet
    // create userdata of those kinds.
    FilePath::Initialize(L);
    ImageSheet::InitializeMetatable(L);
    // The registry slot below is filled before ZolvinLuaPushModule, so Open can find the display
    // when the module loads.
    ZolvinLuaRegisterModuleLoader(L, "graphics", Open, 0);
    // The loader reads the display from this registry slot once.
    lua_pushlightuserdata(L, const_cast<char*>(kBoxMetatable));
    // The display may be null. ToDisplay then yields null, and the functions return nothing or
    // false.
    lua_pushlightuserdata(L, display);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // Only when pushing the module succeeds is its value on top to become the global `graphics`.
    if (ZolvinLuaPushModule(L, "graphics"))
    {
        lua_setglobal(L, "graphics");
    }
}

int LuaLibGraphics::Open(lua_State* L)
{
    // Uses the same light-userdata key that Initialize wrote.
    lua_pushlightuserdata(L, const_cast<char*>(kBoxMetatable));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // If the slot is empty, lua_touserdata gives null, and the box then carries a null display.
    Display* display = static_cast<Display*>(lua_touserdata(L, -1));
    lua_pop(L, 1);

    // The `__gc` set on this metatable is what frees the box once the anchor is collected.
    luaL_newmetatable(L, kBoxMetatable);
    lua_pushcfunction(L, FreeBox);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);

    // The box is kept on the heap so that its address stays fixed for every function that reads
    // it.
    DisplayBox* box = new DisplayBox{display};

    static const ZolvinLuaFunction kFunctions[] = {
        {"newMask", KEL_LUA_CHECKED(newMask)},
        {"newGradient", KEL_LUA_CHECKED(newGradient)},
        {"newImageSheet", KEL_LUA_CHECKED(newImageSheet)},
        {"defineEffect", KEL_LUA_CHECKED(defineEffect)},
        {"defineShellTransform", KEL_LUA_CHECKED(defineShellTransform)},
        {"defineVertexExtension", KEL_LUA_CHECKED(defineVertexExtension)},
        {"listEffects", KEL_LUA_CHECKED(listEffects)},
        {"newOutline", KEL_LUA_CHECKED(newOutline)},
        {"newTexture", KEL_LUA_CHECKED(newTexture)},
        {"releaseTextures", KEL_LUA_CHECKED(releaseTextures)},
        {"undefineEffect", KEL_LUA_CHECKED(undefineEffect)},
        {"getFontMetrics", KEL_LUA_CHECKED(getFontMetrics)},
        {nullptr, nullptr},
    };
    // The box is handed to the library here, where ToDisplay expects to find it as upvalue 1 of
    // each function.
    ZolvinLibraryNew(L, "graphics", "com.zolvinworks", 1, 1, kFunctions, box);

    // Anchor: the box lives as long as the state.
    DisplayBox** anchor = static_cast<DisplayBox**>(lua_newuserdata(L, sizeof(DisplayBox*)));
    *anchor = box;
    luaL_getmetatable(L, kBoxMetatable);
    lua_setmetatable(L, -2);
    // The key is pushed and then moved below the userdata, so rawset stores
    // registry["graphics.box"] = anchor. This keeps the anchor alive until the state closes.
    lua_pushstring(L, kBoxMetatable);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // Returns the value that ZolvinLibraryNew left on the stack, since the rawset consumed both
    // the key and the anchor.
    return 1;
}

Display* LuaLibGraphics::ToDisplay(lua_State* L)
{
    // lua_touserdata gives null when upvalue 1 is not userdata, and then the display is null too.
    DisplayBox* box = static_cast<DisplayBox*>(lua_touserdata(L, lua_upvalueindex(1)));
    return box ? box->display : nullptr;
}

// ---------------------------------------------------------------------------
// Masks, gradients, sheets

int LuaLibGraphics::newMask(lua_State* L)
{
    // Values of other types return nothing rather than raise an error.
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
    {
        return 0;
    }
    // Converting a copy keeps argument 1 a number when one was passed.
    lua_pushvalue(L, 1); // a number becomes a name on the copy only
    const char* name = lua_tostring(L, -1);
    // Only a light userdata is read as a directory constant; anything else means the resource
    // directory.
    const int baseDir = lua_type(L, 2) == LUA_TLIGHTUSERDATA ? ToDirectoryOrDefault(L, 2) : MPlatform::kResourceDir;
    FilePath::NewUserdata(L, name, baseDir);
    // Drops the name copy that sits below the new userdata, so the userdata is the only result.
    lua_remove(L, -2);
    return 1;
}

int LuaLibGraphics::newGradient(lua_State* L)
{
    // CheckTable raises an error for a value that is not a table.
    LuaArgs::CheckTable(L, 1);
    LuaArgs::CheckTable(L, 2);
    if (LUA_TSTRING != lua_type(L, 3))
    {
        LuaArgs::TypeError(L, 3, "string");
    }
    // Five record slots: color1, color2, direction, type, and graphicsCompatibility when present.
    lua_createtable(L, 0, 5);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "color1");
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "color2");
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, "direction");
    lua_pushstring(L, "gradient");
    lua_setfield(L, -2, "type");
    const Display* display = ToDisplay(L);
    // The graphicsCompatibility = 1 field is added only under v1 compatibility.
    if (display && display->GetDefaults().isV1Compatibility)
    {
        lua_pushinteger(L, 1);
        lua_setfield(L, -2, "graphicsCompatibility");
    }
    return 1;
}

int LuaLibGraphics::newImageSheet(lua_State* L)
{
    return ImageSheet::CreateAndPush(L);
}

// ---------------------------------------------------------------------------
// Outlines

int LuaLibGraphics::newOutline(lua_State* L)
{
    Display* display = ToDisplay(L);
    // The argument is checked before the display, so a bad coarseness raises an error even without
    // a display. Values below 1 become 1; for example, 0.2 gives 1.
    const float coarseness = std::max(1.0f, LuaArgs::CheckReal(L, 1));
    if (!display)
    {
        return 0;
    }

    // The paint owns the bitmap loaded from a file. In the sheet branch the bitmap belongs to the
    // sheet's texture and is only borrowed.
    std::unique_ptr<BitmapPaint> paint;
    PlatformBitmap* bitmap = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    int imageWidth = 0, imageHeight = 0;
    if (lua_type(L, 2) == LUA_TSTRING)
    {
        const char* name = lua_tostring(L, 2);
        const int baseDir = lua_type(L, 3) == LUA_TLIGHTUSERDATA ? ToDirectoryOrDefault(L, 3) : MPlatform::kResourceDir;
        paint.reset(BitmapPaint::NewBitmap(display->GetRuntime(), name, baseDir, TextureFactory::kImageSuffixFlag));
        bitmap = paint ? paint->GetBitmap() : nullptr;
        if (!bitmap)
        {
            return 0;
        }
        // A bitmap with zero bytes is warned about by name and yields no outline.
        if (0 == bitmap->NumBytes())
        {
            LuaLibDisplay::WarnEmptyImage(L, name);
            return 0;
        }
        // For a file, the traced region is the whole image.
        imageWidth = (int)bitmap->Width();
        imageHeight = (int)bitmap->Height();
        w = imageWidth;
        h = imageHeight;
    }
    else if (const ImageSheet::Ref* ref = ImageSheet::TestUserdata(L, 2))
    {
        const ImageSheet* sheet = ref->Get();
        if (!sheet)
        {
            return 0;
        }
        // The frame's integer, at least 1: what is no number (none, nil, a
        // name) reads as 0 and so gives the first frame. A frame past the
        // sheet is the game's error, like any bad argument; reading past the
        // frame list would crash.
        const int frameIndex = std::max(1, ClampToInt(lua_tonumber(L, 3)));
        if (frameIndex > sheet->GetNumFrames())
        {
            LuaArgs::ArgError(L, 3, "frame %d is past the sheet's %d frames", frameIndex, (int)sheet->GetNumFrames());
        }
        // Frames are 1-based in Lua and 0-based in GetFrame.
        const ImageFrame* frame = sheet->GetFrame(frameIndex - 1);
        const TextureResource* texture = sheet->GetTexture().Get();
        bitmap = texture ? texture->GetBitmap() : nullptr;
        if (!frame || !bitmap)
        {
            return 0;
        }
        // Frame coordinates are scaled and truncated: x 10 at scaleX 2 gives 20, and a width of
        // 15.5 at scale 1 gives 15.
        x = (int)(frame->GetX() * frame->GetScaleX());
        y = (int)(frame->GetY() * frame->GetScaleY());
        w = (int)(frame->GetWidth() * frame->GetScaleX());
        h = (int)(frame->GetHeight() * frame->GetScaleY());
        imageWidth = (int)texture->GetWidth();
        imageHeight = (int)texture->GetHeight();
    }
    else
    {
        return 0;
    }

    // The tracer only knows the buffer's row length: a region reaching
    // past the bitmap (frame scales that disagree with the pixels) is cut
    // to it rather than read beyond the buffer.
    imageWidth = std::min(imageWidth, (int)bitmap->Width());
    imageHeight = std::min(imageHeight, (int)bitmap->Height());
    // A negative origin moves to 0 without shrinking the region, which the min below then fits.
    // For example, imageWidth 100, x 90 and w 20 give w 10.
    x = std::max(0, x);
    y = std::max(0, y);
    w = std::min(w, imageWidth - x);
    h = std::min(h, imageHeight - y);

    const PlatformBitmap::Format format = bitmap->GetFormat();
    // Zero bytes per pixel marks a format the tracer cannot read, and an empty region has nothing
    // to trace.
    if (0 == PlatformBitmap::BytesPerPixel(format) || w <= 0 || h <= 0)
    {
        return 0;
    }
    // The bits, and the trace pixels that may alias them, are used only between Lock and Unlock.
    bitmap->Lock();
    const uint8_t* bits = bitmap->GetBits(display->GetRuntime().GetAllocator());
    std::vector<Point> outline;
    if (bits)
    {
        TracePixels trace;
        // Full image dimensions are passed, because the tracer steps rows by imageWidth and takes
        // the region separately.
        PrepareTracePixels(bits, imageWidth, imageHeight, format, trace);
        outline = TraceImageOutline(trace.pixels, x, y, w, h, imageWidth, trace.channel, coarseness);
    }
    bitmap->Unlock();
    // The loaded image is freed after Unlock and before the Lua table is built.
    paint.reset();

    if (outline.empty())
    {
        return 0;
    }
    // Results are flat pairs x1, y1, x2, y2 and so on, so twice the point count is preallocated.
    lua_createtable(L, (int)outline.size() * 2, 0);
    int n = 0;
    for (const Point& p : outline)
    {
        lua_pushnumber(L, p.x);
        lua_rawseti(L, -2, ++n);
        lua_pushnumber(L, p.y);
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Textures

int LuaLibGraphics::newTexture(lua_State* L)
{
    // The display is checked only after the table and its type, so malformed arguments are
    // reported even without a display.
    Display* display = ToDisplay(L);
    if (!lua_istable(L, 1))
    {
        LuaArgs::ErrorLine(L, "display.newTexture() requires a table\n");
        return 0;
    }
    lua_getfield(L, 1, "type");
    const char* type = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1); // the table keeps the string alive
    if (!type)
    {
        LuaArgs::ErrorLine(L, "display.newTexture() requires type field in parameters table\n");
        return 0;
    }
    // The type must match one of the four names exactly, case included.
    const bool isImage = 0 == strcmp(type, "image");
    const bool isCanvas = 0 == strcmp(type, "canvas");
    const bool isMaskCanvas = 0 == strcmp(type, "maskCanvas");
    const bool isCapture = 0 == strcmp(type, "capture");
    if (!isImage && !isCanvas && !isMaskCanvas && !isCapture)
    {
        LuaArgs::ErrorLine(L, "display.newTexture() unrecognized type\n");
        return 0;
    }
    if (!display)
    {
        return 0;
    }
    TextureFactory& factory = display->GetTextureFactory();

    if (isImage)
    {
        lua_getfield(L, 1, "baseDir");
        // A nil or unknown baseDir means the resource directory.
        const int baseDir = ToDirectoryOrDefault(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, 1, "isMask");
        // Only a boolean true counts; truthy values such as 1 read as false here.
        const bool isMask = lua_isboolean(L, -1) && lua_toboolean(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, 1, "filename");
        if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER)
        {
            LuaArgs::Raise(L, "bad 'filename' to 'newTexture' (string expected, got %s)", luaL_typename(L, -1));
        }
        const char* filename = lua_tostring(L, -1); // converts the copy on the stack only
        TextureFactory::Reference texture =
            factory.FindOrCreate(filename, baseDir, TextureFactory::kFullResolutionFlag | TextureFactory::kImageSuffixFlag,
                                 isMask);
        // Popped only after FindOrCreate, because filename points at the string on the stack.
        lua_pop(L, 1);
        return RetainAndPush(L, factory, texture);
    }

    // The -1 fallback marks an absent or unusable size.
    Real width = NumberField(L, 1, "width", -1);
    Real height = NumberField(L, 1, "height", -1);
    int pixelWidth = -1;
    int pixelHeight = -1;
    // Captures take their pixel size from the display alone, so pixelWidth and pixelHeight are not
    // read for them.
    if (!isCapture)
    {
        pixelWidth = IntegerField(L, 1, "pixelWidth", -1);
        pixelHeight = IntegerField(L, 1, "pixelHeight", -1);
        // For example, pixelWidth 256 with no width makes the content width 256.
        if (pixelWidth > 0 && width <= 0)
        {
            width = (Real)pixelWidth;
        }
        if (pixelHeight > 0 && height <= 0)
        {
            height = (Real)pixelHeight;
        }
    }
    // The negated form fails zero, negatives and the -1 fallback alike.
    if (!(width > 0) || !(height > 0))
    {
        LuaArgs::ErrorLine(L, "display.newTexture() requires valid width and height\n");
        return 0;
    }

    char name[30];
    if (isCapture)
    {
        // For example, width 320 at content scale 0.5 gives 640 content pixels.
        pixelWidth = ContentToPixels(width, display->GetContentScaleX());
        pixelHeight = ContentToPixels(height, display->GetContentScaleY());
        // Content pixels to surface pixels (a surface larger than the
        // window it shows, such as a scaled-up screen).
        const int windowWidth =
            WindowPixelSize(display->GetContentWidth(), display->GetContentOffsetX(), display->GetContentScaleX());
        const int windowHeight =
            WindowPixelSize(display->GetContentHeight(), display->GetContentOffsetY(), display->GetContentScaleY());
        // Scales by how many surface pixels each window pixel covers. For example, a 1280-wide
        // window over a content window of 640 turns 640 pixels into 1280.
        if (windowWidth > 0 && windowHeight > 0)
        {
            pixelWidth = ClampToInt((double)display->GetWindowWidth() / windowWidth * pixelWidth);
            pixelHeight = ClampToInt((double)display->GetWindowHeight() / windowHeight * pixelHeight);
        }
        pixelWidth = ClampToMaxTextureSize(*display, pixelWidth);
        pixelHeight = ClampToMaxTextureSize(*display, pixelHeight);
        // The prefix plus at most 10 digits and the terminator fit the 30-byte buffer.
        snprintf(name, sizeof(name), "zolvin://FBOcap_%u", sCaptureCount++);
        return RetainAndPush(L, factory, factory.CreateCapture(name, width, height, pixelWidth, pixelHeight));
    }

    // Entered when either pixel size is missing. Both sides are first derived from the content
    // size, and then one given side is restored. For example, width 100, height 50, pixelWidth
    // 300, no pixelHeight and scale 1 give 300 x 50.
    if (pixelWidth < 1 || pixelHeight < 1)
    {
        const int givenWidth = pixelWidth;
        const int givenHeight = pixelHeight;
        pixelWidth = ContentToPixels(width, display->GetContentScaleX());
        pixelHeight = ContentToPixels(height, display->GetContentScaleY());
        if (givenWidth >= 1)
        {
            pixelWidth = givenWidth;
        }
        else if (givenHeight >= 1)
        {
            pixelHeight = givenHeight;
        }
    }
    // Each side is clamped on its own, so the aspect can change: with a maximum of 4096, 8000 x
    // 2000 becomes 4096 x 2000.
    pixelWidth = ClampToMaxTextureSize(*display, pixelWidth);
    pixelHeight = ClampToMaxTextureSize(*display, pixelHeight);
    snprintf(name, sizeof(name), "zolvin://FBOgo_%u", sCanvasCount++);
    return RetainAndPush(L, factory,
                         factory.CreateCanvas(name, width, height, pixelWidth, pixelHeight, isMaskCanvas));
}

int LuaLibGraphics::releaseTextures(lua_State* L)
{
    Display* display = ToDisplay(L);
    // A table supplies its type field; any other argument is itself taken as the type.
    if (lua_istable(L, 1))
    {
        // The type's text stays on the stack while it is read: a metamethod
        // may have made it.
        lua_getfield(L, 1, "type");
    }
    else
    {
        lua_pushvalue(L, 1);
    }
    const char* type = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    static const char* const kTypes[] = {"image", "canvas", "capture", "external"};
    // which becomes the kTypes index of a match. A missing or unknown type keeps kReleaseAll.
    int which = TextureFactory::kReleaseAll;
    for (int i = 0; type && i < 4; ++i)
    {
        if (0 == strcmp(type, kTypes[i]))
        {
            which = i;
        }
    }
    // Popped only after the comparisons, because type points at the value on the stack.
    lua_pop(L, 1);
    if (display)
    {
        // Textures that Lua code still holds stay usable until collected.
        display->GetTextureFactory().ReleaseByType(which, L);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Fonts

int LuaLibGraphics::getFontMetrics(lua_State* L)
{
    Display* display = ToDisplay(L);
    if (!display)
    {
        return 0;
    }
    const MPlatform& platform = display->GetRuntime().GetPlatform();
    // A size that is no number reads as 0, the standard size, as does one
    // no font has (not above 0, NaN, an infinity).
    lua_Number size = lua_tonumber(L, 2);
    // For example, -3, NaN, an infinity and 1e39 all become 0.
    if (!(size > 0 && size <= FLT_MAX))
    {
        size = 0;
    }
    // The font is read from argument 1.
    std::unique_ptr<PlatformFont> font(LuaNativeFont::CreateFont(L, platform, 1, float(size)));
    if (!font)
    {
        // Falls back to the system font at the same size, with a warning.
        font.reset(platform.CreateFont(MPlatform::kSystemFont, float(size)));
        if (!font)
        {
            LuaArgs::ErrorLine(L, "Unable to retrieve font for metrics!\n");
            return 0;
        }
        LuaArgs::Warning(L, "Using default system font for metrics!\n");
    }

    // Content units to pixels: the platform measures pixel-sized fonts.
    const float contentScaleX = display->GetContentScaleX();
    // For example, size 20 at content scale 0.5 becomes 40 pixels.
    const float current = font->Size();
    const float scaled = contentScaleX > 0.0f ? current / contentScaleX : current;
    // The 0.1 window leaves the font untouched when the scale is close to 1.
    if (!(scaled > current - 0.1f && scaled < current + 0.1f))
    {
        font->SetSize(scaled);
    }

    const FontMetricsMap metrics = platform.GetFontMetrics(*font);
    if (metrics.empty())
    {
        LuaArgs::Warning(L, "Unable to retrieve font metrics!\n");
        return 0;
    }
    const float contentScaleY = display->GetContentScaleY();
    lua_createtable(L, 0, (int)metrics.size());
    for (const auto& metric : metrics)
    {
        // Pixel metrics go back into content units: an ascent of 30 at scale 0.5 gives 15.
        lua_pushnumber(L, metric.second * contentScaleY);
        lua_setfield(L, -2, metric.first.c_str());
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Effects

int LuaLibGraphics::defineEffect(lua_State* L)
{
    Display* display = ToDisplay(L);
    ShaderFactory* factory = display ? display->GetShaderFactory() : nullptr;
    // Answers false when there is no display or no factory, and otherwise the result of
    // DefineEffect.
    lua_pushboolean(L, factory && factory->DefineEffect(L, 1));
    return 1;
}

int LuaLibGraphics::undefineEffect(lua_State* L)
{
    Display* display = ToDisplay(L);
    ShaderFactory* factory = display ? display->GetShaderFactory() : nullptr;
    // Answers false when there is no display or no factory, and otherwise the result of
    // UndefineEffect.
    lua_pushboolean(L, factory && factory->UndefineEffect(L, 1));
    return 1;
}

int LuaLibGraphics::listEffects(lua_State* L)
{
    Display* display = ToDisplay(L);
    ShaderFactory* factory = display ? display->GetShaderFactory() : nullptr;
    // A name it does not know, or any value that is no name, is the default
    // category.
    const ShaderCategory category =
        ShaderCategoryForString(LUA_TSTRING == lua_type(L, 1) ? lua_tostring(L, 1) : nullptr);
    if (!factory)
    {
        // Without a factory an empty list is returned, so callers can iterate in either case.
        lua_newtable(L);
        return 1;
    }
    factory->PushList(L, category);
    return 1;
}

int LuaLibGraphics::defineShellTransform(lua_State* L)
{
    Display* display = ToDisplay(L);
    ShaderFactory* factory = display ? display->GetShaderFactory() : nullptr;
    // IsDefinition runs first, so its warnings appear even when there is no factory.
    if (!IsDefinition(L, "graphics.defineShellTransform()") || !factory)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_getfield(L, 1, "name");
    // Recording the height of the name lets the settop below drop the name, the set and anything
    // pushed after them.
    const int nameIndex = lua_gettop(L);
    const char* name = lua_tostring(L, nameIndex);

    // The set is pushed on the stack, where Lua holds it.
    ShellTransformSet* set = ShellTransformSet::PushNew(L);
    set->ReadDefinition(L, 1);
    ZolvinShellTransform record;
    // The record is filled from the set before registration.
    set->FillRecord(record);
    const bool registered = 0 != ZolvinShaderRegisterShellTransform(L, name, &record);
    if (registered)
    {
        // The external information keeps the set (on top) alive as long as
        // the registration.
        ShaderFactory::SetExternalInfo(L, name, "shellTransform");
    }
    // Drops the name and the set from the stack. When registration succeeded, the external info
    // still holds the set, as noted above.
    lua_settop(L, nameIndex - 1);
    lua_pushboolean(L, registered);
    return 1;
}

int LuaLibGraphics::defineVertexExtension(lua_State* L)
{
    // Every exit after this point restores this height before pushing its result.
    const int base = lua_gettop(L);
    Display* display = ToDisplay(L);
    ShaderFactory* factory = display ? display->GetShaderFactory() : nullptr;
    Renderer* renderer = display ? display->GetRenderer() : nullptr;
    if (!IsDefinition(L, "graphics.defineVertexExtension()") || !factory || !renderer)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_getfield(L, 1, "name");
    const char* name = lua_tostring(L, -1); // stays on the stack while used

    VertexAttributeSupport support = {};
    renderer->GetVertexAttributes(support);
    // A non-null suffix is what signals support for instance IDs.
    const bool hasInstanceID = nullptr != support.suffix;
    lua_getfield(L, 1, "instanceByID");
    const bool instanceByID = LuaArgs::Truth(L, -1);
    lua_pop(L, 1);
    if (instanceByID && !hasInstanceID)
    {
        // Drops the name left on the stack before answering false.
        lua_settop(L, base);
        lua_pushboolean(L, 0);
        return 1;
    }

    // The records live in a Lua block so that the argument errors below
    // leave nothing behind; attribute names point into the argument table,
    // which outlives the call.
    int count = 0;
    // Counts array entries up to the first nil: for {a, b, nil, c} the count is 2, and c is
    // ignored.
    for (;; ++count)
    {
        lua_rawgeti(L, 1, count + 1);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present)
        {
            break;
        }
    }
    if (0 == count)
    {
        lua_settop(L, base);
        lua_pushboolean(L, 0);
        return 1;
    }
    ZolvinVertexExtensionAttributeData* attributes = static_cast<ZolvinVertexExtensionAttributeData*>(
        lua_newuserdata(L, sizeof(ZolvinVertexExtensionAttributeData) * (size_t)count));
    // Zero-filling leaves every field that the loop does not set at 0.
    memset(attributes, 0, sizeof(ZolvinVertexExtensionAttributeData) * (size_t)count);

    static const char* const kTypes[] = {"byte", "float", "int", nullptr};
    int64_t total = 0;
    bool ok = true;
    for (int k = 1; ok && k <= count; ++k)
    {
        lua_rawgeti(L, 1, k);
        // Saving this index lets the settop after reading the fields pop the attribute and
        // everything read from it.
        const int attribute = lua_gettop(L);
        if (!lua_istable(L, attribute))
        {
            LuaArgs::Raise(L, "bad vertex attribute %d in graphics.defineVertexExtension() (table expected, got %s)",
                           k, luaL_typename(L, attribute));
        }
        lua_getfield(L, attribute, "name");
        if (lua_type(L, -1) != LUA_TSTRING)
        {
            LuaArgs::Raise(L, "bad 'name' of vertex attribute %d in graphics.defineVertexExtension() "
                              "(string expected, got %s)", k, luaL_typename(L, -1));
        }
        const char* attributeName = lua_tostring(L, -1);
        lua_getfield(L, attribute, "type");
        char what[64];
        snprintf(what, sizeof(what), "vertex attribute %d 'type'", k);
        // The type is stored as its position in kTypes.
        const int typeIndex = LuaArgs::CheckOptionOf(L, lua_gettop(L), 1, what, nullptr, kTypes);
        lua_getfield(L, attribute, "normalized");
        const bool normalized = LuaArgs::Truth(L, -1);
        lua_getfield(L, attribute, "instanced");
        const bool instanced = LuaArgs::Truth(L, -1);
        // A count that is NaN or infinite is as wrong as one out of range.
        const int componentCount = AttributeCount(L, attribute, "componentCount", 1);
        const int instancesToReplicate = AttributeCount(L, attribute, "instancesToReplicate", 0);
        const int windowSize = AttributeCount(L, attribute, "windowSize", 0);
        lua_settop(L, attribute - 1);

        // The ranges are 1 to 4 components and a window of 0 to 65535, so the casts below to
        // uint8_t and uint16_t lose nothing. The -1 from AttributeCount fails these checks.
        if (componentCount < 1 || componentCount > 4 || instancesToReplicate < 0 || windowSize < 0 ||
            windowSize > 0xffff)
        {
            ok = false;
            break;
        }
        // Each attribute takes max(windowSize, 1) slots, and the sum is kept in int64_t. For
        // example, windows 0, 3 and 0 total 5, which must stay within support.maxCount.
        total += std::max(windowSize, 1);
        if (total > support.maxCount)
        {
            ok = false;
            break;
        }
        int replicate = instancesToReplicate;
        // An instanced or windowed attribute with no replicate count steps once per instance.
        if (0 == replicate && (instanced || windowSize > 0))
        {
            replicate = 1;
        }
        // Any replication needs instancing, and replication above 1 also needs divisors.
        if ((replicate >= 1 && !support.hasInstancing) || (replicate > 1 && !support.hasDivisors))
        {
            ok = false;
            break;
        }
        ZolvinVertexExtensionAttributeData& record = attributes[k - 1];
        record.name = attributeName; // anchored by the argument table
        record.type = typeIndex;
        record.normalized = normalized ? 1 : 0;
        record.componentCount = (uint8_t)componentCount;
        record.windowSize = (uint16_t)windowSize;
        record.instancesToReplicate = (uint32_t)replicate; // instanced and windowed attributes step per instance
    }
    bool registered = false;
    if (ok)
    {
        // The first field is the struct size, followed by the instance-ID flag, the count and the
        // records.
        ZolvinVertexExtension extension = {sizeof(ZolvinVertexExtension), instanceByID ? 1 : 0, (uint32_t)count,
                                           attributes};
        registered = 0 != ZolvinGeometryRegisterVertexExtension(L, name, &extension);
    }
    // Drops the name and the record block before pushing the result.
    lua_settop(L, base);
    lua_pushboolean(L, registered);
    return 1;
}

} // namespace Kel
