/*
 * Implements the `display` library's colour grammar, its reading of paint values, and
 * display.getDefault and display.setDefault. ReadColor turns one to four Lua values into a packed
 * colour: byte levels wrap modulo 256, float levels are clamped to 0..1. ArrayToColor, the
 * gradient reader and the defaults all go through ReadColor. ReadPaint turns a number, a colour
 * array or a typed paint table into a new Paint, and recurses into composites up to a fixed depth.
 * Paint code finds the display through the state's runtime, while getDefault and setDefault use
 * the library upvalue; both look up key names in a hash built from kDefaultKeys, and each name's
 * position there is its DefaultKey.
 */
#include "Display/Library/LuaLibDisplay.h"

#include "Display/Paints/BitmapPaint.h"
#include "Display/Paints/BitmapPaintAdapter.h"
#include "Display/Paints/CameraPaint.h"
#include "Display/Paints/CompositePaint.h"
#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Sprites/EmitterObject.h"
#include "Display/Paints/GradientPaint.h"
#include "Display/Paints/GradientPaintAdapter.h"
#include "Display/Sprites/ImageSheet.h"
#include "Display/Sprites/ImageSheetPaint.h"
#include "Display/Sprites/ImageSheetPaintAdapter.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paints/Paint.h"
#include "Display/Paints/PaintAdapter.h"
#include "Display/Scene/Scene.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResourceBitmap.h"
#include "Display/Textures/TextureResourceBitmapAdapter.h"
#include "Display/Textures/TextureResourceCanvas.h"
#include "Display/Textures/TextureResourceCanvasAdapter.h"
#include "Display/Textures/TextureResourceCapture.h"
#include "Display/Captures/TextureResourceCaptureAdapter.h"
#include "Display/Textures/TextureResourceExternal.h"
#include "Display/Textures/TextureResourceExternalAdapter.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "PlatformInterface/MPlatform.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/TimeTransform.h"
#include "Runtime/Runtime.h"
#include "Platform/LuaLibSystem.h"
#include "Core/StringHash.h"
#include "ZolvinPlugin.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace Kel {

namespace {

// Opaque black: the starting colour of gradients and colour arrays.
const RGBA kOpaqueBlack = { 0, 0, 0, 255 };

// Maps a 0..1 level to a byte. Zero or less gives 0, one or more gives 255, and anything between
// is scaled by 255 and truncated, so 0.5 gives 127 (127.5 truncated).
uint8_t FloatChannel(lua_Number v)
{
    // NaN reads as 0 like any other value that is not a usable number.
    if (!(v > 0))
    {
        return 0;
    }
    const float f = v < 1 ? float(v) : 1.0f;
    return uint8_t(f * 255.0f);
}

// The integer value modulo 256 (-1 is 255); what no integer holds is 0.
uint8_t ByteOf(lua_Number v)
{
    // Infinity and NaN are caught first because fmod would give NaN and converting NaN to int is
    // undefined.
    if (!std::isfinite(v))
    {
        return 0;
    }
    // fmod keeps the sign of its input, so -1 stays -1 and the 0xFF mask turns it into 255. 300
    // gives 44, and 2.9 is truncated to 2 before wrapping.
    const lua_Number wrapped = std::fmod(std::trunc(v), 256.0);
    return uint8_t(int(wrapped) & 0xFF);
}

// One channel of a colour, of a call's arguments or of a colour array: a
// value that is no number (nil, a string, NaN) reads as 0, as the colour
// grammar has it, and levels out of range are clamped.
uint8_t Channel(lua_State* L, int index, bool isBytes)
{
    const lua_Number v = LuaArgs::NumberOr(L, index, 0);
    return isBytes ? ByteOf(v) : FloatChannel(v);
}

// The colour of the values from index on: gray; gray, alpha; r, g, b;
// r, g, b, a.
Color ReadColor(lua_State* L, int index, bool isBytes)
{
    // The index is made absolute because callers such as ArrayToColor pass a negative one, and
    // gettop minus a negative index would miscount the values.
    index = Lua::Normalize(L, index);
    RGBA c = { 0, 0, 0, 255 };
    // n counts the values after the first one up to the stack top, so with values at 1..4 n is 3.
    // Values past the fourth are ignored.
    const int n = lua_gettop(L) - index;
    // With three or more values the first three are r, g, b and a fourth is alpha. With fewer, the
    // first is gray and a second is alpha. For example, floats (0.5, 1) give gray 127 with alpha
    // 255, and a lone value keeps the alpha of 255 set above.
    if (n >= 2)
    {
        c.r = Channel(L, index, isBytes);
        c.g = Channel(L, index + 1, isBytes);
        c.b = Channel(L, index + 2, isBytes);
        if (n >= 3)
        {
            c.a = Channel(L, index + 3, isBytes);
        }
    }
    else
    {
        c.r = c.g = c.b = Channel(L, index, isBytes);
        if (n >= 1)
        {
            c.a = Channel(L, index + 1, isBytes);
        }
    }
    return c.Pack();
}

// The display that paints are made for. Paints are read from property
// setters too, which are not display library closures, so the display is
// found through the state's runtime rather than an upvalue.
Display* DisplayOf(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetDisplay() : nullptr;
}

// What the display objects' tables ask of the runtime's display for an
// object on no display's stage (LuaDisplayObjectProxyVTable::HostOf).
MStageHost* StageHostOf(lua_State* L)
{
    Display* display = DisplayOf(L);
    return display ? &display->GetScene() : nullptr;
}

// The keys of getDefault and setDefault, in the order of kDefaultKeys.
enum DefaultKey
{
    kAnchorX = 0,
    kAnchorY,
    kFillColor,
    kStrokeColor,
    kLineColor,
    kBackground,
    kMagTextureFilter,
    kMinTextureFilter,
    kTextureWrapX,
    kTextureWrapY,
    kEmitterScaling,
    kEmitterMapping,
    kGraphicsCompatibility,
    kIsByteColorRange,
    kPreloadTextures,
    kCameraSource,
    kIsNativeTextFieldFontSizeScaled,
    kIsNativeTextBoxFontSizeScaled,
    kIsShaderCompilerVerbose,
    kIsAnchorClamped,
    kIsImageSheetSampledInsideFrame,
    kIsImageSheetFrameTrimCorrected,
    kIsExternalTextureRetina,
    kSkipsCulling,
    kSkipsHitTesting,
    kEnableDepth,
    kEnableStencil,
    kAddDepthComponent,
    kAddStencilComponent,
    kTimeTransform,
    kDepthClearValue,
    kDepthComponentClearValue,
    kStencilClearValue,
    kStencilComponentClearValue,

    kNumDefaultKeys
};

const char* const kDefaultKeys[] =
{
    "anchorX",
    "anchorY",
    "fillColor",
    "strokeColor",
    "lineColor",
    "background",
    "magTextureFilter",
    "minTextureFilter",
    "textureWrapX",
    "textureWrapY",
    "emitterScaling",
    "emitterMapping",
    "graphicsCompatibility",
    "isByteColorRange",
    "preloadTextures",
    "cameraSource",
    "isNativeTextFieldFontSizeScaled",
    "isNativeTextBoxFontSizeScaled",
    "isShaderCompilerVerbose",
    "isAnchorClamped",
    "isImageSheetSampledInsideFrame",
    "isImageSheetFrameTrimCorrected",
    "isExternalTextureRetina",
    "skipsCulling",
    "skipsHitTesting",
    "enableDepth",
    "enableStencil",
    "addDepthComponent",
    "addStencilComponent",
    "timeTransform",
    "depthClearValue",
    "depthComponentClearValue",
    "stencilClearValue",
    "stencilComponentClearValue",
};

// Breaks the build if a name is added to or removed from kDefaultKeys without the matching enum
// entry.
static_assert(sizeof(kDefaultKeys) / sizeof(kDefaultKeys[0]) == kNumDefaultKeys,
              "one name per default key");

int LookupDefaultKey(const char* key)
{
    // The hash is a function-local static, so it is built once on the first lookup and then shared
    // by getDefault and setDefault.
    static const StringHash sHash(nullptr, kDefaultKeys, kNumDefaultKeys, 0, 0, __FILE__, __LINE__);
    return sHash.Lookup(key);
}

// The boolean defaults, by key.
bool* BooleanDefault(DisplayDefaults& d, int key)
{
    // Answers null for every key that is not a plain flag, so callers try it first and fall
    // through to their switch. preloadTextures holds a boolean but is missing here, so only
    // setDefault knows it.
    switch (key)
    {
        case kIsNativeTextFieldFontSizeScaled: return &d.isNativeTextFieldFontSizeScaled;
        case kIsNativeTextBoxFontSizeScaled: return &d.isNativeTextBoxFontSizeScaled;
        case kIsShaderCompilerVerbose: return &d.isShaderCompilerVerbose;
        case kIsAnchorClamped: return &d.isAnchorClamped;
        case kIsImageSheetSampledInsideFrame: return &d.isImageSheetSampledInsideFrame;
        case kIsImageSheetFrameTrimCorrected: return &d.isImageSheetFrameTrimCorrected;
        case kIsExternalTextureRetina: return &d.isExternalTextureRetina;
        case kSkipsCulling: return &d.skipsCulling;
        case kSkipsHitTesting: return &d.skipsHitTesting;
        case kEnableDepth: return &d.enableDepth;
        case kEnableStencil: return &d.enableStencil;
        case kAddDepthComponent: return &d.addDepthComponent;
        case kAddStencilComponent: return &d.addStencilComponent;
        default: return nullptr;
    }
}

// The key "background" stores into clearColor. Null answers send the caller on to the boolean
// keys.
RGBA* ColorDefault(DisplayDefaults& d, int key)
{
    switch (key)
    {
        case kFillColor: return &d.fillColor;
        case kStrokeColor: return &d.strokeColor;
        case kLineColor: return &d.lineColor;
        case kBackground: return &d.clearColor;
        default: return nullptr;
    }
}

// A stencil clear value as the GPU gets it: the integer's low 32 bits,
// unsigned, through a single-precision float. Values that round up past the
// largest unsigned saturate instead of overflowing the conversion.
int32_t StencilValue(lua_State* L, int index)
{
    // Integers a double holds exactly.
    const lua_Integer kLimit = lua_Integer(1) << 53;
    // Fractions are truncated, and the range is limited to integers a double holds exactly, ±2^53.
    const lua_Integer value = LuaArgs::CheckInteger(L, index, -kLimit, kLimit, LuaArgs::kTruncateFraction);
    // Keeps the low 32 bits in two's complement, so -1 becomes 0xFFFFFFFF and 2^32 + 5 becomes 5.
    const uint32_t low = uint32_t(uint64_t(value));
    const float f = float(low);
    // A float has 24 bits of mantissa, so large values round. 16777217 is stored as 16777216, and
    // 0xFFFFFFFF rounds up to 2^32 and is saturated back to 0xFFFFFFFF, which the int32 cast turns
    // into -1.
    const uint32_t stored = f >= 4294967296.0f ? 0xFFFFFFFFu : uint32_t(f);
    return int32_t(stored);
}

// The string at index, or null for any value that is no string. A number
// names nothing: it is not turned into text in place.
const char* NameAt(lua_State* L, int index)
{
    return LUA_TSTRING == lua_type(L, index) ? lua_tostring(L, index) : nullptr;
}

// The field of the table at index, pushed.
void GetField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
}

// Nested composites deeper than this give no paint.
const int kMaxCompositeDepth = 4;

// Declared ahead because composite paints recurse through NewSubPaint back into ReadPaint.
Paint* ReadPaint(lua_State* L, int index, int depth);

Paint* NewImagePaint(lua_State* L, int index, Display& display)
{
    Paint* paint = nullptr;
    // The paint of a file that holds no image: kept, unless a sheet gives
    // one.
    std::unique_ptr<BitmapPaint> empty;

    // index is absolute (ReadPaint normalized it), so the pushes made here do not shift it. Every
    // push is popped before return.
    GetField(L, index, "filename");
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        const char* filename = lua_tostring(L, -1);
        GetField(L, index, "baseDir");
        // The baseDir field is resolved against the system library's directory tokens, with
        // MPlatform::kResourceDir passed as the fallback.
        const int baseDir = LuaConstant::ToIndex(L, -1, LuaLibSystem::GetDirectoryTokenBase(),
                                                 LuaLibSystem::kDirectoryCount, MPlatform::kResourceDir);
        lua_pop(L, 1);
        BitmapPaint* bitmapPaint = BitmapPaint::NewBitmap(display.GetRuntime(), filename, baseDir,
                                                          TextureFactory::kImageSuffixFlag);
        const PlatformBitmap* bitmap = bitmapPaint ? bitmapPaint->GetBitmap() : nullptr;
        // A bitmap with zero bytes triggers a warning. Its paint is parked in the unique_ptr, so
        // it is deleted if a sheet gives a paint and returned otherwise.
        if (bitmap && 0 == bitmap->NumBytes())
        {
            LuaLibDisplay::WarnEmptyImage(L, filename);
            empty.reset(bitmapPaint);
        }
        else
        {
            paint = bitmapPaint;
        }
    }
    // Pops the filename field, whatever its type was.
    lua_pop(L, 1);

    if (!paint)
    {
        GetField(L, index, "sheet");
        const ImageSheet::Ref* sheet = ImageSheet::TestUserdata(L, -1);
        if (sheet && sheet->NotNull())
        {
            // The frame's integer; what is no number, or no integer of
            // frame size, is no frame (the first).
            GetField(L, index, "frame");
            lua_Integer frameNumber = 0;
            // The result is not checked. frameNumber keeps its 0 when the field is missing or not
            // an integer in int range, and 0 then triggers the warning below.
            LuaArgs::ToInteger(L, -1, INT_MIN, INT_MAX, LuaArgs::kTruncateFraction, frameNumber);
            int frame = int(frameNumber);
            lua_pop(L, 1);
            // Lua frames count from 1 and ImageSheetPaint frames from 0. Frame 3 becomes index 2,
            // and a frame of 0 or less warns and uses the first frame.
            if (frame <= 0)
            {
                LuaArgs::Warning(L, "image paint given an invalid frameIndex (%d). Defaulting to 1", frame);
                frame = 1;
            }
            paint = ImageSheetPaint::NewBitmap(*sheet, frame - 1);
        }
        lua_pop(L, 1);
    }
    // A paint from the file or the sheet wins. Otherwise the empty-bitmap paint is handed to the
    // caller, or null when there was neither.
    return paint ? paint : empty.release();
}

Paint* NewGradientPaint(lua_State* L, int index, Display& display)
{
    GetField(L, index, "graphicsCompatibility");
    // Byte levels apply only when the table's graphicsCompatibility field equals 1. A missing
    // field reads as 0, so float levels are used.
    const bool isBytes = 1 == LuaArgs::NumberOr(L, -1, 0);
    lua_pop(L, 1);

    // Both colours start opaque black. ArrayToColor leaves them unchanged for an empty array, and
    // a non-table field is skipped.
    Color color1 = kOpaqueBlack.Pack();
    Color color2 = kOpaqueBlack.Pack();
    GetField(L, index, "color1");
    if (lua_istable(L, -1))
    {
        LuaLibDisplay::ArrayToColor(L, -1, color1, isBytes);
    }
    lua_pop(L, 1);
    GetField(L, index, "color2");
    if (lua_istable(L, -1))
    {
        LuaLibDisplay::ArrayToColor(L, -1, color2, isBytes);
    }
    lua_pop(L, 1);

    // A string direction is looked up by name. A number is taken as an angle in degrees, and the
    // direction then stays kDown.
    int direction = GradientPaint::kDown;
    Real angle = 0;
    GetField(L, index, "direction");
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        direction = GradientPaint::DirectionForString(lua_tostring(L, -1));
    }
    else if (lua_type(L, -1) == LUA_TNUMBER)
    {
        // An angle no Real holds turns the gradient nowhere.
        lua_Number degrees = 0;
        LuaArgs::ToNumber(L, -1, LuaArgs::kReal, degrees);
        angle = Real(degrees);
    }
    lua_pop(L, 1);

    return GradientPaint::New(display.GetTextureFactory(), color1, color2, direction, angle);
}

Paint* NewSubPaint(lua_State* L, int index, const char* key, int depth)
{
    Paint* paint = nullptr;
    GetField(L, index, key);
    if (lua_istable(L, -1))
    {
        // The pushed field table sits at the stack top, so its absolute index is passed. It is
        // popped after reading whatever paint it gives.
        paint = ReadPaint(L, lua_gettop(L), depth);
    }
    lua_pop(L, 1);
    return paint;
}

Paint* NewCompositePaint(lua_State* L, int index, int depth)
{
    // A table that names itself as one of its paints would recurse without
    // end, so nesting stops here.
    if (depth >= kMaxCompositeDepth)
    {
        return nullptr;
    }
    // Depth grows by one per composite level. A top-level call starts at 0, so composites nest at
    // most four deep, and a fifth level gives null for the whole chain.
    Paint* paint1 = NewSubPaint(L, index, "paint1", depth + 1);
    Paint* paint2 = NewSubPaint(L, index, "paint2", depth + 1);
    // Both parts are required. When one is missing the other is deleted (deleting null does
    // nothing), so no half-built paint escapes.
    if (!paint1 || !paint2)
    {
        delete paint1;
        delete paint2;
        return nullptr;
    }
    return new CompositePaint(paint1, paint2);
}

Paint* ReadPaint(lua_State* L, int index, int depth)
{
    index = Lua::Normalize(L, index);
    const int type = lua_type(L, index);
    // A bare number is always a gray level on the 0..1 scale, whatever the graphicsCompatibility
    // default says. NewColorPaint checks for the display itself.
    if (LUA_TNUMBER == type)
    {
        return LuaLibDisplay::NewColorPaint(L, index, false);
    }
    Display* display = DisplayOf(L);
    // Anything but a number or a table gives no paint, and so does a state with no runtime.
    if (LUA_TTABLE != type || !display)
    {
        return nullptr;
    }

    Paint* paint = nullptr;
    lua_getfield(L, index, "type");
    // A table without a string type field is read as a colour array on the 0..1 scale, starting
    // from opaque black. {1, 0, 0} gives opaque red.
    if (lua_type(L, -1) != LUA_TSTRING)
    {
        Color color = kOpaqueBlack.Pack();
        LuaLibDisplay::ArrayToColor(L, index, color, false);
        paint = Paint::NewColor(display->GetTextureFactory().GetDefault(), color);
    }
    else
    {
        const char* kind = lua_tostring(L, -1);
        // A type string that matches none of the four kinds leaves paint null.
        if (0 == strcmp(kind, "image"))
        {
            paint = NewImagePaint(L, index, *display);
        }
        else if (0 == strcmp(kind, "gradient"))
        {
            paint = NewGradientPaint(L, index, *display);
        }
        else if (0 == strcmp(kind, "composite"))
        {
            paint = NewCompositePaint(L, index, depth);
        }
        else if (0 == strcmp(kind, "camera"))
        {
            paint = new CameraPaint(display->GetTextureFactory().GetVideo());
        }
    }
    // Pops the type field pushed above, so the stack is as it was on entry.
    lua_pop(L, 1);
    return paint;
}

} // namespace

// Colours -----------------------------------------------------------------

Color LuaLibDisplay::ToColor(lua_State* L, int index, bool isBytes)
{
    return ReadColor(L, index, isBytes);
}

Color LuaLibDisplay::ToColorBytes(lua_State* L, int index)
{
    return ReadColor(L, index, true);
}

Color LuaLibDisplay::ToColorFloat(lua_State* L, int index)
{
    return ReadColor(L, index, false);
}

void LuaLibDisplay::ArrayToColor(lua_State* L, int index, Color& color, bool isBytes)
{
    index = Lua::Normalize(L, index);
    if (!lua_istable(L, index))
    {
        return;
    }
    // lua_objlen gives the array length. Arrays longer than four use only their first four
    // entries.
    const int length = int(lua_objlen(L, index));
    if (length < 1)
    {
        return;
    }
    const int count = length < 4 ? length : 4;
    for (int i = 1; i <= count; ++i)
    {
        // The entries are pushed in order, so ReadColor can read them as consecutive values
        // starting at -count. With {0.2, 0.4}, count is 2 and the pair is read as gray and alpha.
        lua_rawgeti(L, index, i);
    }
    color = ReadColor(L, -count, isBytes);
    // Pops the pushed entries, leaving the stack as on entry.
    lua_pop(L, count);
}

void LuaLibDisplay::PushColor(lua_State* L, Color color, bool isBytes)
{
    const RGBA c = RGBA::Unpack(color);
    const uint8_t channels[] = { c.r, c.g, c.b, c.a };
    for (uint8_t v : channels)
    {
        if (isBytes)
        {
            lua_pushinteger(L, v);
        }
        else
        {
            // The factor is about 1/255, so 255 reads as about 1 and 0 as 0.
            lua_pushnumber(L, float(v) * 0.003921569f);
        }
    }
}

int LuaLibDisplay::PushColorResult(lua_State* L, Color color, bool isBytes)
{
    PushColor(L, color, isBytes);
    // Four is the number of values PushColor left on the stack, which is what a Lua C function
    // returns.
    return 4;
}

// Paints ------------------------------------------------------------------

Paint* LuaLibDisplay::NewColorPaint(lua_State* L, int index, bool isBytes)
{
    Display* display = DisplayOf(L);
    if (!display)
    {
        return nullptr;
    }
    // Returns null when the state has no runtime. Otherwise the paint colours the default texture,
    // and the caller owns it.
    return Paint::NewColor(display->GetTextureFactory().GetDefault(), ToColor(L, index, isBytes));
}

Paint* LuaLibDisplay::NewPaint(lua_State* L, int index)
{
    return ReadPaint(L, index, 0);
}

void LuaLibDisplay::InstallAdapters()
{
    Paint::SetColorAdapter(&PaintAdapter::Constant());
    BitmapPaint::SetAdapter(&BitmapPaintAdapter::Constant());
    GradientPaint::SetAdapter(&GradientPaintAdapter::Constant());
    ImageSheetPaint::SetAdapter(&ImageSheetPaintAdapter::Constant());
    TextureResourceBitmap::SetAdapter(&TextureResourceBitmapAdapter::Constant());
    TextureResourceCanvas::SetAdapter(&TextureResourceCanvasAdapter::Constant());
    TextureResourceCapture::SetAdapter(&TextureResourceCaptureAdapter::Constant());
    TextureResourceExternal::SetAdapter(&TextureResourceExternalAdapter::Constant());
    LuaDisplayObjectProxyVTable::SetHostFinder(&StageHostOf);
}

// Defaults ----------------------------------------------------------------

int LuaLibDisplay::getDefault(lua_State* L)
{
    // A key that is no string is ignored, as it always was.
    Display* display = ToDisplay(L);
    // With no display, or a key that is not a string, the call returns no values instead of
    // raising.
    if (!display || lua_type(L, 1) != LUA_TSTRING)
    {
        return 0;
    }
    const char* key = lua_tostring(L, 1);
    DisplayDefaults& d = display->GetDefaults();
    const int k = LookupDefaultKey(key);
    if (RGBA* color = ColorDefault(d, k))
    {
        // Colours come back as four bytes in graphics-compatibility-1 mode and as four 0..1
        // numbers otherwise.
        return PushColorResult(L, color->Pack(), d.isV1Compatibility);
    }
    if (bool* flag = BooleanDefault(d, k))
    {
        lua_pushboolean(L, *flag);
        return 1;
    }
    switch (k)
    {
        case kAnchorX:
            lua_pushnumber(L, d.anchorX);
            return 1;
        case kAnchorY:
            lua_pushnumber(L, d.anchorY);
            return 1;
        case kMagTextureFilter:
        case kMinTextureFilter:
        {
            // Filters and wraps are stored as bytes, so they are cast back to their enums to get
            // their names.
            const uint8_t filter = kMagTextureFilter == k ? d.magTextureFilter : d.minTextureFilter;
            lua_pushstring(L, RenderTypes::StringForTextureFilter(RenderTypes::TextureFilter(filter)));
            return 1;
        }
        case kTextureWrapX:
        case kTextureWrapY:
        {
            const uint8_t wrap = kTextureWrapX == k ? d.textureWrapX : d.textureWrapY;
            lua_pushstring(L, RenderTypes::StringForTextureWrap(RenderTypes::TextureWrap(wrap)));
            return 1;
        }
        case kEmitterScaling:
            // Always answers the legacy mapping name, whatever emitterMapping was set to.
            lua_pushstring(L, EmitterObject::LegacyMappingName());
            return 1;
        case kGraphicsCompatibility:
            // Answers 1 in graphics-compatibility-1 mode and 2 otherwise. isByteColorRange below
            // reports the same flag as a boolean.
            lua_pushinteger(L, d.isV1Compatibility ? 1 : 2);
            return 1;
        case kIsByteColorRange:
            lua_pushboolean(L, d.isV1Compatibility);
            return 1;
        case kTimeTransform:
            // Push answers how many values it pushed, which is also this function's result.
            return d.GetTimeTransform()->Push(L);
        case kDepthClearValue:
            lua_pushnumber(L, d.depthClearValue);
            return 1;
        case kDepthComponentClearValue:
            lua_pushnumber(L, d.depthComponentClearValue);
            return 1;
        case kStencilClearValue:
            // The stored int32 is read back as unsigned, so a stored -1 reads as 4294967295.
            lua_pushinteger(L, lua_Integer(uint32_t(d.stencilClearValue)));
            return 1;
        case kStencilComponentClearValue:
            lua_pushinteger(L, lua_Integer(uint32_t(d.stencilComponentClearValue)));
            return 1;
        default:
            // Write-only keys (emitterMapping, preloadTextures, cameraSource)
            // are unknown to reads.
            LuaArgs::Raise(L, "ERROR: display.getDefault() given invalid key (%s)", key);
    }
}

int LuaLibDisplay::setDefault(lua_State* L)
{
    // A key that is no string is ignored, as it always was.
    Display* display = ToDisplay(L);
    if (!display || lua_type(L, 1) != LUA_TSTRING)
    {
        return 0;
    }
    const char* key = lua_tostring(L, 1);
    DisplayDefaults& d = display->GetDefaults();
    const int k = LookupDefaultKey(key);

    if (RGBA* target = ColorDefault(d, k))
    {
        // Every colour key reads its value with the same rule, from
        // argument 2.
        *target = RGBA::Unpack(ToColor(L, 2, d.isV1Compatibility));
        if (kBackground == k)
        {
            // Only the clear colour affects what is already on screen, so only "background"
            // invalidates the display.
            display->Invalidate();
        }
        return 0;
    }
    if (bool* flag = BooleanDefault(d, k))
    {
        *flag = LuaArgs::Truth(L, 2);
        return 0;
    }
    switch (k)
    {
        case kAnchorX:
            d.SetAnchorX(LuaArgs::CheckReal(L, 2));
            break;
        case kAnchorY:
            d.SetAnchorY(LuaArgs::CheckReal(L, 2));
            break;
        // The named defaults: a value that names nothing they know (nil,
        // false, another name) gives the first of their values.
        case kMagTextureFilter:
            // NameAt answers null for anything that is not a string, and the lookup then gives the
            // first filter.
            d.magTextureFilter = uint8_t(RenderTypes::TextureFilterForString(NameAt(L, 2)));
            break;
        case kMinTextureFilter:
            d.minTextureFilter = uint8_t(RenderTypes::TextureFilterForString(NameAt(L, 2)));
            break;
        case kTextureWrapX:
            d.textureWrapX = uint8_t(RenderTypes::TextureWrapForString(NameAt(L, 2)));
            break;
        case kTextureWrapY:
            d.textureWrapY = uint8_t(RenderTypes::TextureWrapForString(NameAt(L, 2)));
            break;
        case kEmitterMapping:
            d.emitterMapping = uint8_t(EmitterObject::MappingForString(NameAt(L, 2), EmitterObject::kLegacy));
            break;
        case kPreloadTextures:
            d.preloadTextures = LuaArgs::Truth(L, 2);
            break;
        case kCameraSource:
        {
            const char* source = NameAt(L, 2);
            // Only the exact string "front" selects the front camera. Any other value, nil
            // included, selects the back camera.
            const bool front = source && 0 == strcmp(source, "front");
            display->GetTextureFactory().SetVideoSource(front ? kCameraFront : kCameraBack);
            break;
        }
        case kTimeTransform:
        {
            static const char kContext[] = "display.setDefault()";
            // "none" installs an empty transform and "default" installs null. Any other string
            // changes nothing.
            if (lua_type(L, 2) == LUA_TSTRING)
            {
                const char* name = lua_tostring(L, 2);
                if (0 == strcmp(name, "none"))
                {
                    const TimeTransform none;
                    d.SetTimeTransform(&none);
                }
                else if (0 == strcmp(name, "default"))
                {
                    d.SetTimeTransform(nullptr);
                }
            }
            else if (!lua_istable(L, 2))
            {
                // Nothing else has fields to read a transform from.
                LuaArgs::TypeError(L, 2, "string or table");
            }
            else if (const char* funcName = TimeTransform::FindFunc(L, 2, kContext))
            {
                TimeTransform transform;
                TimeTransform::SetFunc(transform, L, 2, kContext, funcName);
                d.SetTimeTransform(&transform);
            }
            break;
        }
        case kDepthClearValue:
        case kDepthComponentClearValue:
        {
            // A number out of 0..1 (NaN included) is ignored.
            lua_Number v = 0;
            // Only a value of the wrong type raises. A number outside 0..1, or a problem other
            // than the wrong type, leaves the default unchanged, so 1.5 is dropped and 0.25 is
            // stored.
            const LuaArgs::Problem problem = LuaArgs::ToNumber(L, 2, LuaArgs::kAnyNumber, v);
            if (LuaArgs::kWrongType == problem)
            {
                LuaArgs::TypeError(L, 2, "number");
            }
            if (LuaArgs::kFine == problem && v >= 0 && v <= 1)
            {
                (kDepthClearValue == k ? d.depthClearValue : d.depthComponentClearValue) = float(v);
            }
            break;
        }
        case kStencilClearValue:
            // StencilValue range-checks the value and folds it to 32 bits. For example, 2^32 - 1
            // is stored as -1 and 16777217 as 16777216.
            d.stencilClearValue = StencilValue(L, 2);
            break;
        case kStencilComponentClearValue:
            d.stencilComponentClearValue = StencilValue(L, 2);
            break;
        default:
            // Read-only keys (graphicsCompatibility, isByteColorRange,
            // emitterScaling) are unknown to writes.
            LuaArgs::Raise(L, "ERROR: display.setDefault() given invalid key (%s)", key);
    }
    // Setters return no values. An invalid key has already raised in the default case.
    return 0;
}

} // namespace Kel
