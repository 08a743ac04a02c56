// The `display` library itself (opening, the index keys, the constant
// families) and its object constructors.
//
// Every constructor follows one road: read the display from the upvalue box,
// take the plugin's one-shot creator, read the arguments (raising Lua errors
// for missing required values before anything is allocated), make the
// object, insert it and push its proxy (InsertAndPushObject), and only then
// position and paint it, so that the anchor defaults are in place first.
//
// Three kinds of report stay apart (LuaArgs): raised Lua errors for misuse
// that cannot go on, error lines (the call returns nothing) and warnings
// (the call goes on). Numbers are read by LuaArgs's rules: positions are
// finite and fit a Real, sizes are not negative either.
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Text/LuaNativeFont.h"

#include "Display/Paints/BitmapPaint.h"
#include "Display/Objects/ContainerObject.h"
#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Text/EmbossedTextObject.h"
#include "Display/Sprites/EmitterObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Sprites/ImageFrame.h"
#include "Display/Sprites/ImageSheetPaint.h"
#include "Display/Paths/LineObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Paints/Paint.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Display/Paths/RectObject.h"
#include "Display/Scene/Scene.h"
#include "Display/Paths/ShapeAdapterMesh.h"
#include "Display/Paths/ShapeAdapterPolygon.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Captures/SnapshotObject.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Sprites/SpriteObjectSequence.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "Display/Text/TextObject.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Display/Paths/VertexCache.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxy.h"
#include "Lua/LuaProxyVTable.h"
#include "PlatformInterface/MPlatform.h"
#include "Core/HandleScope.h"
#include "Core/Point.h"
#include "Runtime/Profiling.h"
#include "Renderer/Renderer.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"
#include "Core/StringHash.h"
#include "Platform/LuaLibSystem.h"
#include "ZolvinPlugin.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

// Registry name of the metatable given to the anchor userdata; the same string is also stored in
// the registry as the value under that anchor.
const char kBoxMetatable[] = "display.box";

// Heap cell holding the display pointer. Open makes one per opening, hands it to every library
// function and to ValueForKey as a light userdata, and ToDisplay reads it back; only FreeBox
// deletes it.
struct DisplayBox
{
    Display* display;
};

// The __gc of the anchor userdata: it deletes the box and clears the slot, so a second call for
// the same anchor finds null and does nothing.
int FreeBox(lua_State* L)
{
    // The anchor is a userdata block the size of one DisplayBox pointer, made in Open.
    DisplayBox** anchor = static_cast<DisplayBox**>(lua_touserdata(L, 1));
    if (anchor && *anchor)
    {
        delete *anchor;
        *anchor = nullptr;
    }
    return 0;
}

// The plugin's creator, cast to the constructor's kind. The slot holds a
// function pointer stored as void* by the plugin interface.
template <typename Creator>
Creator TakeCreator(Display& display)
{
    // Each constructor calls this first, whether or not it uses the result. A null result makes
    // NewRect, NewShape and the inline creator tests fall back to the engine's own class.
    return reinterpret_cast<Creator>(LuaLibDisplay::TakeObjectFactory(display));
}

// The display object behind a proxy table, or null for anything else
// (plain tables, tables of other engine objects, dead objects).
DisplayObject* ToDisplayObject(lua_State* L, int index)
{
    // The problem report is dropped: callers need only the pointer, and a null pointer covers
    // every refused case.
    LuaArgs::Problem problem;
    return LuaDisplayArgs::ToDisplayObject(L, index, problem);
}

Paint* NewDefaultColorPaint(Display& display, const RGBA& color)
{
    // A colour paint on the texture factory's default texture, with the colour packed into one
    // value.
    return Paint::NewColor(display.GetTextureFactory().GetDefault(), color.Pack());
}

// The default fill of new shapes: a colour paint of the fillColor default.
void SetDefaultFill(Display& display, ShapeObject& shape)
{
    // Constructors call this only after InsertAndPushObject succeeds, so no paint is made for an
    // object that was refused.
    shape.SetFill(NewDefaultColorPaint(display, display.GetDefaults().fillColor));
}

// In graphics-compatibility-1 mode x, y name the top-left corner; otherwise
// the centre (with the default anchor).
void PlaceByCorner(const Display& display, DisplayObject& object, Real x, Real y, Real w, Real h)
{
    // Example in V1 mode: x = 10, y = 20, w = 100, h = 40 translates the object to (60, 40), so
    // its top-left corner lands on (10, 20).
    if (display.GetDefaults().isV1Compatibility)
    {
        object.Translate(x + w * Real(0.5), y + h * Real(0.5));
    }
    else
    {
        object.Translate(x, y);
    }
}

// Used by the constructors that only warn in V1 mode and by the text fill choice.
bool IsV1(const Display& display)
{
    return display.GetDefaults().isV1Compatibility;
}

// The z values of a vertex table of (x, y, z) triples: every third number
// (a value that is no number is 0). The table is at stack index table:
// argument arg, or the field name of it.
void ReadZValues(lua_State* L, int table, int arg, const char* name, ShapePath& path)
{
    // The array is found or created in the path's fill cache under the z-values key; with no array
    // or no table nothing is read.
    Array<float>* zValues = path.GetFillCache().FindOrCreateFloatArray(VertexCache::ZValuesKey, true);
    if (!zValues || !lua_istable(L, table))
    {
        return;
    }
    // The array is emptied first, so reading again replaces the z values instead of adding to
    // them.
    zValues->Empty();
    // Integer division drops a trailing partial triple: a table of 7 numbers gives 2 z values,
    // read from elements 3 and 6.
    const int count = int(lua_objlen(L, table)) / 3;
    for (int i = 1; i <= count; ++i)
    {
        zValues->Append(float(LuaArgs::ElementNumber(L, table, i * 3, arg, name, 0)));
    }
}

// A base directory constant at index (ResourceDirectory otherwise); index
// moves past it when it is one.
int ReadBaseDirectory(lua_State* L, int& index)
{
    // Only a light userdata is taken as a directory constant; any other value leaves index where
    // it was, so it can be read as the next argument.
    if (LUA_TLIGHTUSERDATA != lua_type(L, index))
    {
        return MPlatform::kResourceDir;
    }
    // ToIndex is given the directory family base, its size and ResourceDirectory as the fallback
    // value.
    const int directory = LuaConstant::ToIndex(L, index, LuaLibSystem::GetDirectoryTokenBase(),
                                               LuaLibSystem::kDirectoryCount, MPlatform::kResourceDir);
    ++index;
    return directory;
}

// x, y at index when both are numbers (index moves past them); then they
// are a position, and a position is finite.
Point ReadOptionalPosition(lua_State* L, int& index)
{
    Point p;
    // Both slots must hold numbers: a single number is left untouched, and the default Point is
    // returned with index unchanged.
    if (LUA_TNUMBER == lua_type(L, index) && LUA_TNUMBER == lua_type(L, index + 1))
    {
        p.x = LuaArgs::CheckReal(L, index);
        p.y = LuaArgs::CheckReal(L, index + 1);
        index += 2;
    }
    return p;
}

// An empty bitmap is still used for the object; the only effect is the warning.
void WarnIfEmptyImage(lua_State* L, const Paint& paint, const char* filename)
{
    const PlatformBitmap* bitmap = paint.GetBitmap();
    // A paint without a bitmap (texture only) gets no warning.
    if (bitmap && 0 == bitmap->NumBytes())
    {
        LuaLibDisplay::WarnEmptyImage(L, filename);
    }
}

// The frame index of the sheet forms of newImage and newImageRect: the
// number taken toward zero; not positive, the first frame. A value that is
// no number reads as 0 and so gives the first frame too, with the warning:
// widget.newButton{ defaultFile = sheet } passes its base directory there.
int32_t ReadFrameIndex(lua_State* L, int index)
{
    // The rule spans the whole int32 range, so the cast below cannot overflow.
    static constexpr LuaArgs::NumberRule kIndex = { INT32_MIN, INT32_MAX, true };
    lua_Number number = 0;
    LuaArgs::ToNumber(L, index, kIndex, number);
    // The cast truncates toward zero: 2.9 gives frame 2, while 0.5 or -3 give 0 or -3 and are then
    // replaced by 1.
    int32_t frameIndex = int32_t(number);
    if (frameIndex <= 0)
    {
        LuaArgs::Warning(L, "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (%d). Defaulting to 1",
                         int(frameIndex));
        // Only the lower bound is handled here; newImage also clamps to the sheet's frame count.
        frameIndex = 1;
    }
    return frameIndex;
}

// The largest content size whose pixels a texture holds: snapshots are
// drawn into one.
lua_Number MaxTextureContentSize(const Display& display)
{
    const Renderer* renderer = display.GetRenderer();
    // 16384 pixels is the fallback when there is no renderer or it reports no positive size.
    const int32_t pixels = renderer && renderer->GetMaxTextureSize() > 0 ? renderer->GetMaxTextureSize() : 16384;
    const Real scale = std::min(display.GetContentScaleX(), display.GetContentScaleY());
    // Example: a 4096-pixel limit with content scales 0.5 and 0.75 uses the smaller scale and
    // gives 2048. A scale that is not positive counts as 1.
    return lua_Number(pixels) * (scale > 0 ? scale : 1);
}

// The size of an image paint: its bitmap upright, else its texture.
void GetPaintSize(const Paint& paint, Real& width, Real& height)
{
    // With neither a bitmap nor a texture the size stays 0 by 0, and PushImage then makes an empty
    // rect.
    width = height = 0;
    if (const PlatformBitmap* bitmap = paint.GetBitmap())
    {
        width = Real(bitmap->UprightWidth());
        height = Real(bitmap->UprightHeight());
    }
    else if (paint.GetTextureResource().NotNull())
    {
        width = Real(paint.GetTextureResource()->GetWidth());
        height = Real(paint.GetTextureResource()->GetHeight());
    }
}

RectObject* NewRect(LuaLibDisplay::RectCreator creator, Kel_Allocator* allocator, Real w, Real h)
{
    // A null creator builds the engine's own RectObject.
    return creator ? creator(allocator, w, h) : RectObject::NewRect(allocator, w, h);
}

ShapeObject* NewShape(LuaLibDisplay::ShapeCreator creator, Kel_Allocator* allocator, ShapePath* path)
{
    // The shape takes the path either way; a null creator builds a plain ShapeObject.
    return creator ? creator(allocator, path) : new ShapeObject(path);
}

// The keys of display.* answered by ValueForKey, in the order of the switch
// below.
enum DisplayKey
{
    // Each value is the index StringHash returns for the name at the same position in
    // kDisplayKeys. ValueForKey reads the safe-area insets only for keys from kSafeScreenOriginX
    // on, so the four safe keys must stay last.
    kStageWidth = 0,
    kContentWidth,
    kStageHeight,
    kContentHeight,
    kViewableContentWidth,
    kViewableContentHeight,
    kStatusBarHeight,
    kFps,
    kCurrentStage,
    kScreenOriginX,
    kScreenOriginY,
    kContentScaleX,
    kContentScaleY,
    kContentCenterX,
    kContentCenterY,
    kImageSuffix,
    kPixelWidth,
    kPixelHeight,
    kActualContentWidth,
    kActualContentHeight,
    kTopStatusBarContentHeight,
    kBottomStatusBarContentHeight,
    kSafeScreenOriginX,
    kSafeScreenOriginY,
    kSafeActualContentWidth,
    kSafeActualContentHeight,
    kDisplayKeyCount
};

// Names must be in enum order. The static_assert checks only that the counts match, not that the
// order matches.
const char* const kDisplayKeys[] =
{
    "stageWidth",
    "contentWidth",
    "stageHeight",
    "contentHeight",
    "viewableContentWidth",
    "viewableContentHeight",
    "statusBarHeight",
    "fps",
    "currentStage",
    "screenOriginX",
    "screenOriginY",
    "contentScaleX",
    "contentScaleY",
    "contentCenterX",
    "contentCenterY",
    "imageSuffix",
    "pixelWidth",
    "pixelHeight",
    "actualContentWidth",
    "actualContentHeight",
    "topStatusBarContentHeight",
    "bottomStatusBarContentHeight",
    "safeScreenOriginX",
    "safeScreenOriginY",
    "safeActualContentWidth",
    "safeActualContentHeight",
};
static_assert(sizeof(kDisplayKeys) / sizeof(kDisplayKeys[0]) == kDisplayKeyCount, "one name per key");

// One Lua constant of a family: the field name set on the library table and its offset from the
// family's base.
struct ConstantField
{
    const char* name;
    int index;
};

// Entry i becomes the constant LuaConstant::Make(StatusBarModeBase(), i) under its name on the
// display table.
const ConstantField kStatusBarFields[] =
{
    { "HiddenStatusBar", 0 },
    { "DefaultStatusBar", 1 },
    { "TranslucentStatusBar", 2 },
    { "DarkStatusBar", 3 },
    { "LightTransparentStatusBar", 4 },
    { "DarkTransparentStatusBar", 5 },
};

// Offsets 0 to 8 against ReferencePointBase, so they must stay below kReferencePointCount.
const ConstantField kReferencePointFields[] =
{
    { "CenterReferencePoint", 0 },
    { "TopLeftReferencePoint", 1 },
    { "TopCenterReferencePoint", 2 },
    { "TopRightReferencePoint", 3 },
    { "CenterRightReferencePoint", 4 },
    { "BottomRightReferencePoint", 5 },
    { "BottomCenterReferencePoint", 6 },
    { "BottomLeftReferencePoint", 7 },
    { "CenterLeftReferencePoint", 8 },
};

} // namespace

// Opening and keys ------------------------------------------------------

const void* LuaLibDisplay::ReferencePointBase()
{
    // Only the addresses base + i matter; nothing is read through them.
    static const char kBase[kReferencePointCount] = {};
    // The array is static, so the base address is the same on every call and in every Lua state.
    return kBase;
}

// Runs once per state. The display goes in as upvalue 1 of the module loader, where Open reads it.
// The global is set only when the module could be pushed.
void LuaLibDisplay::Initialize(lua_State* L, Display* display)
{
    InstallAdapters();
    lua_pushlightuserdata(L, display);
    ZolvinLuaRegisterModuleLoader(L, "display", Open, 1);
    if (ZolvinLuaPushModule(L, "display"))
    {
        lua_setglobal(L, "display");
    }
}

int LuaLibDisplay::Open(lua_State* L)
{
    // The display may be null. Open still builds the library; only the factory gathering and
    // profiling registration are skipped.
    Display* display = static_cast<Display*>(lua_touserdata(L, lua_upvalueindex(1)));

    // luaL_newmetatable returns the existing table when the name is already registered, so a
    // second opening reuses it and sets the same __gc again.
    luaL_newmetatable(L, kBoxMetatable);
    lua_pushcfunction(L, FreeBox);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);

    // One box per opening, shared by every function in kFunctions and by ValueForKey.
    DisplayBox* box = new DisplayBox{ display };

    // The list ends with a null pair. It is handed both to the display, which gathers the object
    // factories, and to the library builder.
    static const ZolvinLuaFunction kFunctions[] =
    {
        { "newCircle", KEL_LUA_CHECKED(newCircle) },
        { "newPolygon", KEL_LUA_CHECKED(newPolygon) },
        { "newRect", KEL_LUA_CHECKED(newRect) },
        { "newRoundedRect", KEL_LUA_CHECKED(newRoundedRect) },
        { "newLine", KEL_LUA_CHECKED(newLine) },
        { "newImage", KEL_LUA_CHECKED(newImage) },
        { "newImageRect", KEL_LUA_CHECKED(newImageRect) },
        { "newEmitter", KEL_LUA_CHECKED(newEmitter) },
        { "newText", KEL_LUA_CHECKED(newText) },
        { "newEmbossedText", KEL_LUA_CHECKED(newEmbossedText) },
        { "newGroup", KEL_LUA_CHECKED(newGroup) },
        { "newContainer", KEL_LUA_CHECKED(newContainer) },
        { "_newContainer", KEL_LUA_CHECKED(_newContainer) },
        { "newSnapshot", KEL_LUA_CHECKED(newSnapshot) },
        { "newSprite", KEL_LUA_CHECKED(newSprite) },
        { "newMesh", KEL_LUA_CHECKED(newMesh) },
        { "getDefault", KEL_LUA_CHECKED(getDefault) },
        { "setDefault", KEL_LUA_CHECKED(setDefault) },
        { "getCurrentStage", KEL_LUA_CHECKED(getCurrentStage) },
        { "_collectOrphans", KEL_LUA_CHECKED(_collectOrphans) },
        { "setStatusBar", KEL_LUA_CHECKED(setStatusBar) },
        { "capture", KEL_LUA_CHECKED(capture) },
        { "captureBounds", KEL_LUA_CHECKED(captureBounds) },
        { "captureScreen", KEL_LUA_CHECKED(captureScreen) },
        { "save", KEL_LUA_CHECKED(save) },
        { "colorSample", KEL_LUA_CHECKED(colorSample) },
        { "setDrawMode", KEL_LUA_CHECKED(setDrawMode) },
        { "getSafeAreaInsets", KEL_LUA_CHECKED(getSafeAreaInsets) },
        { "enableStatistics", KEL_LUA_CHECKED(enableStatistics) },
        { "getStatistics", KEL_LUA_CHECKED(getStatistics) },
        { nullptr, nullptr }
    };
    if (display)
    {
        display->GatherObjectFactories(L, kFunctions, box);
    }

    // Anchor: the box lives as long as the state. Made before the library
    // so that the box is owned by the collector from here on.
    DisplayBox** anchor = static_cast<DisplayBox**>(lua_newuserdata(L, sizeof(DisplayBox*)));
    *anchor = box;
    // The anchor gets the metatable whose __gc is FreeBox, so the box is deleted when the anchor
    // is collected.
    luaL_getmetatable(L, kBoxMetatable);
    lua_setmetatable(L, -2);
    // With the anchor below and the string on top, the raw set stores the string in the registry
    // under the anchor as key. That keeps the anchor reachable until the state closes.
    lua_pushstring(L, kBoxMetatable);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The box goes in as the functions' upvalue; ToDisplay expects it as upvalue 1 of each library
    // function.
    ZolvinLibraryNew(L, "display", "com.zolvinworks", 1, 1, kFunctions, box);

    if (display)
    {
        Profiling::RegisterLuaFunctions(L, &display->GetProfiling());
    }

    // ValueForKey gets the same box as its upvalue 1 and becomes the library table's extension. It
    // answers the computed keys such as display.contentWidth that the table itself does not hold.
    lua_pushlightuserdata(L, box);
    lua_pushcclosure(L, KEL_LUA_CHECKED(ValueForKey), 1);
    ZolvinLibrarySetExtension(L, -2);

    // Status bar and reference point constants are light userdata made from a family base plus an
    // offset, and LuaConstant::ToIndex turns them back into offsets.
    for (const ConstantField& field : kStatusBarFields)
    {
        lua_pushlightuserdata(L, LuaConstant::Make(StatusBarModeBase(), field.index));
        lua_setfield(L, -2, field.name);
    }
    for (const ConstantField& field : kReferencePointFields)
    {
        lua_pushlightuserdata(L, LuaConstant::Make(ReferencePointBase(), field.index));
        lua_setfield(L, -2, field.name);
    }
    // The library table built by ZolvinLibraryNew is still on top and is the module's value.
    return 1;
}

int LuaLibDisplay::ValueForKey(lua_State* L)
{
    // Built once from kDisplayKeys. A lookup gives a negative index for an unknown key, and here
    // also for a key that is not a string, since that is passed as null.
    static const StringHash sHash(nullptr, kDisplayKeys, kDisplayKeyCount, 0, 0, __FILE__, __LINE__);

    Display* display = ToDisplay(L);
    const char* key = (LUA_TSTRING == lua_type(L, 2)) ? lua_tostring(L, 2) : nullptr;
    const int index = sHash.Lookup(key);
    // Unknown keys and a missing display push nothing, so Lua sees nil.
    if (!display || index < 0)
    {
        return 0;
    }
    const MPlatform& platform = display->GetRuntime().GetPlatform();
    const Real scaleX = display->GetContentScaleX();
    const Real scaleY = display->GetContentScaleY();
    float top = 0, left = 0, bottom = 0, right = 0;
    // The platform is asked for insets only for the four safe-area keys. For every other key they
    // stay 0 and are not used.
    if (index >= kSafeScreenOriginX)
    {
        platform.GetSafeAreaInsets(top, left, bottom, right);
    }

    switch (index)
    {
        // The deprecated key warns on every read, then falls through to the value of its
        // replacement.
        case kStageWidth:
            LuaArgs::Warning(L, "display.stageWidth has been deprecated. Use display.contentWidth instead");
            [[fallthrough]];
        case kContentWidth:
            lua_pushinteger(L, display->GetContentWidth());
            break;
        case kStageHeight:
            LuaArgs::Warning(L, "display.stageHeight has been deprecated. Use display.contentHeight instead");
            [[fallthrough]];
        case kContentHeight:
            lua_pushinteger(L, display->GetContentHeight());
            break;
        case kViewableContentWidth:
            lua_pushinteger(L, display->GetViewableContentWidth());
            break;
        case kViewableContentHeight:
            lua_pushinteger(L, display->GetViewableContentHeight());
            break;
        case kStatusBarHeight:
            lua_pushinteger(L, platform.GetStatusBarHeight());
            break;
        case kFps:
            lua_pushinteger(L, display->GetRuntime().GetFPS());
            break;
        case kCurrentStage:
            PushStage(L, display);
            break;
        case kScreenOriginX:
            // The screen origin is the negated content offset: an offset of 20 gives -20.
            lua_pushnumber(L, -display->GetContentOffsetX());
            break;
        case kScreenOriginY:
            lua_pushnumber(L, -display->GetContentOffsetY());
            break;
        case kContentScaleX:
            lua_pushnumber(L, scaleX);
            break;
        case kContentScaleY:
            lua_pushnumber(L, scaleY);
            break;
        case kContentCenterX:
            // Half the content width as a number: a width of 320 gives 160, and an odd width of
            // 321 gives 160.5.
            lua_pushnumber(L, display->GetContentWidth() * 0.5);
            break;
        case kContentCenterY:
            lua_pushnumber(L, display->GetContentHeight() * 0.5);
            break;
        case kImageSuffix:
        {
            // An image suffix that cannot be read, or is empty, is answered with nil.
            String suffix(display->GetRuntime().GetAllocator());
            if (display->GetImageSuffix(suffix) && !suffix.IsEmpty())
            {
                lua_pushstring(L, suffix.GetString());
            }
            else
            {
                lua_pushnil(L);
            }
            break;
        }
        case kPixelWidth:
            lua_pushnumber(L, display->GetDeviceWidth());
            break;
        case kPixelHeight:
            lua_pushnumber(L, display->GetDeviceHeight());
            break;
        case kActualContentWidth:
            lua_pushnumber(L, display->GetActualContentWidth());
            break;
        case kActualContentHeight:
            lua_pushnumber(L, display->GetActualContentHeight());
            break;
        case kTopStatusBarContentHeight:
            // Platform status bar heights come in pixels and are multiplied by the vertical
            // content scale to give content units.
            lua_pushnumber(L, platform.GetTopStatusBarContentHeightInPixels() * scaleY);
            break;
        case kBottomStatusBarContentHeight:
            lua_pushnumber(L, platform.GetBottomStatusBarContentHeightInPixels() * scaleY);
            break;
        case kSafeScreenOriginX:
            // Example: content offset 0, left inset 44 pixels and scale 0.5 give a safe origin x
            // of 22.
            lua_pushnumber(L, -display->GetContentOffsetX() + left * scaleX);
            break;
        case kSafeScreenOriginY:
            lua_pushnumber(L, -display->GetContentOffsetY() + top * scaleY);
            break;
        case kSafeActualContentWidth:
            // Example: actual width 480, left plus right insets of 88 pixels and scale 0.5 give
            // 480 - 44 = 436.
            lua_pushnumber(L, display->GetActualContentWidth() - (left + right) * scaleX);
            break;
        case kSafeActualContentHeight:
            lua_pushnumber(L, display->GetActualContentHeight() - (top + bottom) * scaleY);
            break;
        default:
            return 0;
    }
    return 1;
}

Display* LuaLibDisplay::ToDisplay(lua_State* L)
{
    // Only the library's own functions carry the box; code outside them
    // (property tables, adapters) finds the display through the runtime of
    // the state, never through an upvalue of someone else's closure.
    DisplayBox* box = static_cast<DisplayBox*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Null when upvalue 1 is not the box. The constructors dereference the result at once, so they
    // must run as library functions that carry it.
    return box ? box->display : nullptr;
}

// Shared steps ---------------------------------------------------------

GroupObject* LuaLibDisplay::GetParent(lua_State* L, int& index, bool refuseRemoved)
{
    // Reads index as a display object. Only a group is taken as a parent; any other value yields
    // null and leaves index alone, so the caller reads it as its next argument.
    LuaArgs::Problem problem;
    DisplayObject* object = LuaDisplayArgs::ToDisplayObject(L, index, problem);
    // Only the removed case is checked again. Plain tables, numbers and non-group objects pass
    // through to the caller's own argument checks.
    if (refuseRemoved && LuaArgs::kRemoved == problem)
    {
        // A parent that was removed: the game still means it as one.
        LuaDisplayArgs::CheckDisplayObject(L, index);
    }
    GroupObject* group = object ? object->AsGroupObject() : nullptr;
    if (group)
    {
        // The caller's remaining arguments start one slot later when a parent was given:
        // newRect(group, 10, 20, 30, 40) reads x at 2.
        ++index;
    }
    return group;
}

int LuaLibDisplay::InsertAndPushObject(lua_State* L, Display& display, DisplayObject* object, GroupObject* parent)
{
    // A null object, for example from a failed creator, pushes nothing and returns 0.
    if (!object)
    {
        return 0;
    }
    if (!parent)
    {
        // With no parent the object goes onto the display's current stage.
        parent = display.GetStage();
    }
    // Insertion can be refused; the parent check below is how refusal is detected.
    parent->Insert(-1, object, false);
    if (object->GetParent() != parent)
    {
        // Refused (a stage, or a group put into itself): nothing to hand out.
        delete object;
        return 0;
    }
    // The parent is told first, then the proxy is made; a failed proxy undoes the insertion before
    // the object is deleted.
    object->AddedToParent(L, parent);
    object->InitProxy(L);
    if (!object->GetProxy())
    {
        // The object is found in the parent and released from it before it is deleted.
        parent->Release(parent->Find(object));
        delete object;
        return 0;
    }

    // Defaults are applied here, after insertion and the proxy but before the caller positions or
    // paints the object, so positioning sees the default anchor.
    const DisplayDefaults& defaults = display.GetDefaults();
    object->SetV1Compatibility(defaults.isV1Compatibility);
    if (!defaults.isV1Compatibility)
    {
        // In V1 mode the anchors are not set from the defaults.
        object->SetAnchorX(defaults.anchorX);
        object->SetAnchorY(defaults.anchorY);
    }
    object->SetProperty(DisplayObject::kIsCullingDisabled, defaults.skipsCulling);
    object->SetProperty(DisplayObject::kIsHitTestingDisabled, defaults.skipsHitTesting);

    // Returns the count of values pushed. Every caller treats 0 as failure, and on success the
    // proxy table is on top of the stack.
    return object->GetProxy()->PushTable(L);
}

void LuaLibDisplay::PushStage(lua_State* L, Display* display)
{
    // A null display or a missing stage gives nil, so getCurrentStage and display.currentStage
    // still return one value.
    StageObject* stage = display ? display->GetStage() : nullptr;
    if (!stage)
    {
        lua_pushnil(L);
        return;
    }
    // The stage's proxy is made on first request and reused after that.
    if (!stage->GetProxy())
    {
        stage->InitProxy(L);
    }
    stage->PushProxy(L);
}

void LuaLibDisplay::WarnEmptyImage(lua_State* L, const char* filename)
{
    // The file name is shown as given, before any suffix or directory is applied.
    LuaArgs::Warning(L, "file '%s' does not contain a valid image", filename);
}

void* LuaLibDisplay::TakeObjectFactory(Display& display)
{
    return display.TakeObjectFactory();
}

DisplayObject* LuaLibDisplay::PushImage(lua_State* L, const Point* topLeft, Paint* paint, Display& display,
                                        GroupObject* parent, RectCreator creator)
{
    // A null paint returns null with nothing pushed; the callers pass only paints they have
    // checked.
    if (!paint)
    {
        return nullptr;
    }
    Real width, height;
    // The rect takes the paint's size, so the image shows at its own upright pixel size.
    GetPaintSize(*paint, width, height);
    RectObject* object = NewRect(creator, display.GetRuntime().GetAllocator(), width, height);
    if (!object || 0 == InsertAndPushObject(L, display, object, parent))
    {
        // The paint is not owned yet and is deleted here. A refused object is deleted inside
        // InsertAndPushObject.
        delete paint;
        return nullptr;
    }
    if (topLeft)
    {
        // Null topLeft means the object keeps the place it got on insertion.
        PlaceByCorner(display, *object, topLeft->x, topLeft->y, width, height);
    }
    // The fill is set last, after positioning. From here on the object holds the paint, and
    // callers must not delete it.
    object->SetFill(paint);
    // Image objects of files and platform images share one class name.
    object->SetClassName("ImageObject");
    return object;
}

// Shapes, lines and meshes -----------------------------------------------

int LuaLibDisplay::newCircle(lua_State* L)
{
    // The three numbers are read before anything is allocated, so a bad argument raises with
    // nothing to free.
    Display& display = *ToDisplay(L);
    ShapeCreator creator = TakeCreator<ShapeCreator>(display);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    Real x = LuaArgs::CheckReal(L, index);
    Real y = LuaArgs::CheckReal(L, index + 1);
    // A negative size or radius draws the shape of its magnitude, as it always
    // has: games that compute a size can go below zero.
    Real radius = LuaArgs::CheckReal(L, index + 2);

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    // The allocator comes from the Lua context rather than the runtime, unlike PushImage; the
    // shape takes the circle path.
    ShapeObject* object = NewShape(creator, allocator, ShapePath::NewCircle(allocator, radius));
    const int result = InsertAndPushObject(L, display, object, parent);
    if (result)
    {
        SetDefaultFill(display, *object);
        // Circles are always placed by their centre, in V1 mode too: no PlaceByCorner here.
        object->Translate(x, y);
    }
    return result;
}

int LuaLibDisplay::newPolygon(lua_State* L)
{
    Display& display = *ToDisplay(L);
    ShapeCreator creator = TakeCreator<ShapeCreator>(display);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    Real x = LuaArgs::CheckReal(L, index);
    Real y = LuaArgs::CheckReal(L, index + 1);
    // The vertex table comes right after x and y, and the optional hasZ flag right after the
    // table.
    const int verticesIndex = index + 2;
    if (!lua_istable(L, verticesIndex))
    {
        LuaArgs::ArgError(L, verticesIndex, "ERROR: display.newPolygon() expected an array of vertices");
    }
    // Any true value turns on z reading: each vertex is then three numbers, not two.
    const bool hasZ = LuaArgs::Truth(L, verticesIndex + 1);

    // The readers raise for a bad vertex: the path is held until it is
    // handed over.
    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    std::unique_ptr<ShapePath> path(ShapePath::NewPolygon(allocator));
    // The polygon path's tesselator is a TesselatorPolygon, so the cast matches what NewPolygon
    // builds.
    TesselatorPolygon& tesselator = *static_cast<TesselatorPolygon*>(path->GetTesselator());
    ShapeAdapterPolygon::InitializeContour(L, verticesIndex, tesselator, hasZ);
    if (hasZ)
    {
        // With z values the tesselator gets an index map from the fill cache before the z values
        // are read into the same cache.
        tesselator.SetIndexMap(path->GetFillCache().FindOrCreateIndexArray(VertexCache::PolygonIndexMapKey, true));
        // Errors for bad z values name the vertices argument.
        ReadZValues(L, verticesIndex, verticesIndex, "vertices", *path);
    }

    // release hands the path to the shape; from here the unique_ptr no longer frees it.
    ShapeObject* object = NewShape(creator, allocator, path.release());
    const int result = InsertAndPushObject(L, display, object, parent);
    if (result)
    {
        SetDefaultFill(display, *object);
        object->Translate(x, y);
        if (IsV1(display))
        {
            // The object is still made in V1 mode; the warning follows a successful creation.
            LuaArgs::Warning(L, "display.newPolygon() is only supported in graphics 2.0. Your mileage may vary in graphicsCompatibility 1.0 mode");
        }
    }
    return result;
}

int LuaLibDisplay::newRect(lua_State* L)
{
    Display& display = *ToDisplay(L);
    RectCreator creator = TakeCreator<RectCreator>(display);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    Real x = LuaArgs::CheckReal(L, index);
    Real y = LuaArgs::CheckReal(L, index + 1);
    Real w = LuaArgs::CheckReal(L, index + 2);
    Real h = LuaArgs::CheckReal(L, index + 3);

    // Unlike containers and snapshots, these sizes are read with the default number rule.
    RectObject* object = NewRect(creator, LuaContext::GetAllocator(L), w, h);
    const int result = InsertAndPushObject(L, display, object, parent);
    if (result)
    {
        // Position comes before fill; both happen after the defaults set in InsertAndPushObject.
        PlaceByCorner(display, *object, x, y, w, h);
        SetDefaultFill(display, *object);
    }
    return result;
}

int LuaLibDisplay::newRoundedRect(lua_State* L)
{
    Display& display = *ToDisplay(L);
    ShapeCreator creator = TakeCreator<ShapeCreator>(display);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    Real x = LuaArgs::CheckReal(L, index);
    Real y = LuaArgs::CheckReal(L, index + 1);
    Real w = LuaArgs::CheckReal(L, index + 2);
    Real h = LuaArgs::CheckReal(L, index + 3);
    Real r = LuaArgs::CheckReal(L, index + 4);

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    // The rounded rect path gets the width, height and corner radius as read.
    ShapeObject* object = NewShape(creator, allocator, ShapePath::NewRoundedRect(allocator, w, h, r));
    const int result = InsertAndPushObject(L, display, object, parent);
    if (result)
    {
        PlaceByCorner(display, *object, x, y, w, h);
        SetDefaultFill(display, *object);
    }
    return result;
}

int LuaLibDisplay::newLine(lua_State* L)
{
    Display& display = *ToDisplay(L);
    LineCreator creator = TakeCreator<LineCreator>(display);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    // n counts the numbers after the optional parent, with two per vertex. newLine(0, 0, 100, 0)
    // gives n = 4; three numbers raise the odd-count error, two raise the too-few error.
    const int n = lua_gettop(L) - index + 1;
    if (n & 1)
    {
        LuaArgs::Raise(L, "ERROR: display.newLine() requires an even number of vertices (got %d)", n);
    }
    if (n < 4)
    {
        LuaArgs::Raise(L, "ERROR: display.newLine() requires at least 4 vertices (got %d)", n);
    }
    // All coordinates are read and checked before the path is allocated, so a bad value raises
    // with nothing to free.
    std::vector<Real> coordinates(size_t(n), Real(0));
    for (int i = 0; i < n; ++i)
    {
        coordinates[size_t(i)] = LuaArgs::CheckReal(L, index + i);
    }

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    OpenPath* path = new OpenPath(allocator);
    const Real x1 = coordinates[0];
    const Real y1 = coordinates[1];
    // Points are stored relative to the first one: (10, 20, 30, 40) gives (0, 0) and (20, 20), and
    // the object is then moved to (10, 20).
    path->Append(-1, Point(0, 0));
    for (int i = 2; i < n; i += 2)
    {
        path->Append(-1, Point(coordinates[size_t(i)] - x1, coordinates[size_t(i + 1)] - y1));
    }

    LineObject* object = creator ? creator(allocator, path) : new LineObject(path);
    const int result = InsertAndPushObject(L, display, object, parent);
    if (result)
    {
        object->Translate(x1, y1);
        // Lines get a 1-unit stroke in the lineColor default and no fill.
        object->SetStrokeWidth(1);
        object->SetStroke(NewDefaultColorPaint(display, display.GetDefaults().lineColor));
    }
    return result;
}

int LuaLibDisplay::newMesh(lua_State* L)
{
    // The parent is read first, and metamethods of the options and buffer
    // tables run Lua, which may remove the parent and collect garbage:
    // while the scope is open removed objects are not deleted, so the
    // parent stays whole, and a removed one takes the mesh along.
    HandleScope keepObjects;
    // The slot stays open until the scope ends with the function's return.
    keepObjects.OpenSlot();
    Display& display = *ToDisplay(L);
    ShapeCreator creator = TakeCreator<ShapeCreator>(display);
    int index = 1;
    // GetParent runs only for a live or removed proxy at 1. Anything else, such as an options
    // table or numbers, starts the argument reading at 1.
    const bool parentGiven = LuaProxy::IsProxy(L, index) || LuaProxy::IsRemoved(L, index);
    GroupObject* parent = parentGiven ? GetParent(L, index) : nullptr;
    // Optional x, y come between the parent and the options table: newMesh(group, 10, 20, { ...
    // }).
    Point position = ReadOptionalPosition(L, index);
    if (!lua_istable(L, index))
    {
        // An error line with no raise: the call returns nothing.
        LuaArgs::ErrorLine(L, "display.newMesh() bad argument #%d: table expected but got %s",
                           index, luaL_typename(L, index));
        return 0;
    }
    const int options = index;

    // A table as parent replaces the positional one: its group, or none
    // when it is no group (a removed one included).
    lua_getfield(L, options, "parent");
    if (lua_istable(L, -1))
    {
        LuaArgs::Problem problem;
        DisplayObject* object = LuaDisplayArgs::ToDisplayObject(L, -1, problem);
        parent = object ? object->AsGroupObject() : nullptr;
    }
    lua_pop(L, 1);
    // Numbers override the position; other values are not looked at.
    for (Real* coordinate : { &position.x, &position.y })
    {
        const char* key = &position.x == coordinate ? "x" : "y";
        lua_getfield(L, options, key);
        const bool number = LUA_TNUMBER == lua_type(L, -1);
        lua_pop(L, 1);
        if (number)
        {
            *coordinate = Real(LuaArgs::OptNumberField(L, options, key, *coordinate));
        }
    }
    lua_getfield(L, options, "hasZ");
    // The hasZ option counts only when it is a true value.
    const bool hasZ = LuaArgs::Truth(L, -1);
    lua_pop(L, 1);

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    // The mode is read from the options before the path is made, because NewMesh needs it.
    const Geometry::Mode mode = ShapeAdapterMesh::GetMeshMode(L, options);
    std::unique_ptr<ShapePath> path(ShapePath::NewMesh(allocator, mode));
    // On failure the function returns nothing and the unique_ptr frees the path.
    if (!ShapeAdapterMesh::InitializeMesh(L, options, *static_cast<MeshTesselator*>(path->GetTesselator()), hasZ))
    {
        return 0;
    }
    if (hasZ)
    {
        lua_getfield(L, options, "vertices");
        // The vertices field is pushed so ReadZValues can find it at the top; errors name the
        // options argument, and the value is popped afterwards.
        ReadZValues(L, lua_gettop(L), options, "vertices", *path);
        lua_pop(L, 1);
    }
    if (Geometry::kIndexedTriangles == mode)
    {
        // Indexed-triangle meshes get their fill indices marked for regeneration before the shape
        // takes the path.
        path->Invalidate(ClosedPath::kFillIndicesRegenerate);
    }

    ShapeObject* object = NewShape(creator, allocator, path.release());
    const int result = InsertAndPushObject(L, display, object, parent);
    if (result)
    {
        SetDefaultFill(display, *object);
        object->Translate(position.x, position.y);
        if (IsV1(display))
        {
            LuaArgs::Warning(L, "display.newMesh() is only supported in graphics 2.0");
        }
    }
    return result;
}

int LuaLibDisplay::newEmitter(lua_State* L)
{
    Display& display = *ToDisplay(L);
    EmitterCreator creator = TakeCreator<EmitterCreator>(display);
    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    // Initialize raises its own errors for bad parameters; the holder
    // deletes the emitter on the way out.
    std::unique_ptr<EmitterObject> object(creator ? creator(allocator) : new EmitterObject(allocator));
    if (!object || !object->Initialize(L, display))
    {
        // The emitter is freed before Raise, so it is gone even when the raise does not unwind C++
        // destructors.
        object.reset();
        LuaArgs::Raise(L, "ERROR: invalid EmitterObject");
    }
    // Emitters take no parent argument: they always go onto the stage.
    return InsertAndPushObject(L, display, object.release(), nullptr);
}

// Groups, containers and snapshots ---------------------------------------

int LuaLibDisplay::newGroup(lua_State* L)
{
    Display& display = *ToDisplay(L);
    GroupCreator creator = TakeCreator<GroupCreator>(display);
    // Objects whose parent is the orphanage count as absent for the whole call.
    StageObject* orphanage = display.GetOrphanage();

    // A removed object waits in the orphanage to be deleted: it cannot lead
    // a group, nor join one.
    auto liveObject = [&](int i) -> DisplayObject*
    {
        DisplayObject* object = ToDisplayObject(L, i);
        // The cast lets the orphanage, a stage, be compared with the object's GroupObject parent.
        return (object && object->GetParent() == static_cast<GroupObject*>(orphanage)) ? nullptr : object;
    };
    auto parentOf = [](const DisplayObject* object) -> GroupObject*
    {
        // Root objects (stages, snapshot groups and canvases) have no parent for the matching
        // below.
        return object->IsRoot() ? nullptr : object->GetParent();
    };

    // The group goes into the first argument's parent, or onto the stage when there is no first
    // object or its parent does not count.
    DisplayObject* first = lua_gettop(L) >= 1 ? liveObject(1) : nullptr;
    GroupObject* originalParent = first ? parentOf(first) : nullptr;

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    GroupObject* group = creator ? creator(allocator) : new GroupObject(allocator, nullptr);
    // With no objects given, or when the group is refused, the result is returned as is.
    const int result = InsertAndPushObject(L, display, group, originalParent);
    if (!result || !first)
    {
        return result;
    }

    // The group takes the first object's position, so the children can be moved relative to it.
    const Real gx = first->GetTransform().GetX();
    const Real gy = first->GetTransform().GetY();
    // count covers every original argument, so the loop starts again at the first object, which
    // also joins the group.
    const int count = lua_gettop(L) - 1; // the group's table is on top
    for (int k = 1; k <= count; ++k)
    {
        DisplayObject* child = liveObject(k);
        if (child && child->IsRoot())
        {
            // A stage, or the group of a snapshot or canvas: its owner keeps
            // it, and a second owner would delete it twice.
            LuaArgs::Warning(L, "display.newGroup() argument #%d not added to group: display objects that are owned by offscreen resources cannot be inserted into groups", k);
            continue;
        }
        bool added = false;
        // A child must differ from the new group and share the first object's original parent. A
        // null child, a number for example, falls to the warning.
        if (child && child != group && parentOf(child) == originalParent)
        {
            group->Insert(-1, child, false);
            // Insert can refuse, so membership is checked through the child's parent.
            added = (child->GetParent() == group);
        }
        if (added)
        {
            // Example: first at (100, 50), second at (120, 60). The group ends at (100, 50) and
            // the children at (0, 0) and (20, 10), so nothing moves on screen.
            child->Translate(-gx, -gy);
        }
        else
        {
            LuaArgs::Warning(L, "display.newGroup() argument #%d not added to group because its parent differs from the first argument's original parent", k);
        }
    }
    // The group moves only after all children are in, so every child uses the same offset.
    group->Translate(gx, gy);
    return result;
}

int LuaLibDisplay::newContainer(lua_State* L)
{
    Display& display = *ToDisplay(L);
    if (IsV1(display))
    {
        LuaArgs::Warning(L, "display.newContainer() is only supported in graphics 2.0. Your mileage may vary in graphicsCompatibility 1.0 mode");
    }
    // Only the V1 warning differs from _newContainer, which does all the work.
    return _newContainer(L);
}

int LuaLibDisplay::_newContainer(lua_State* L)
{
    Display& display = *ToDisplay(L);
    ContainerCreator creator = TakeCreator<ContainerCreator>(display);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    // The size rule refuses negative and non-finite values with a raised error before anything is
    // made.
    Real w = LuaArgs::CheckReal(L, index, LuaArgs::kSize);
    Real h = LuaArgs::CheckReal(L, index + 1, LuaArgs::kSize);

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    ContainerObject* object = creator ? creator(allocator, nullptr, w, h)
                                      : new ContainerObject(allocator, nullptr, w, h);
    if (object)
    {
        // The container is initialised with the display before insertion. A null object goes on to
        // InsertAndPushObject, which returns 0 for it.
        object->Initialize(display);
    }
    return InsertAndPushObject(L, display, object, parent);
}

int LuaLibDisplay::newSnapshot(lua_State* L)
{
    Display& display = *ToDisplay(L);
    SnapshotCreator creator = TakeCreator<SnapshotCreator>(display);
    int index = 1;
    GroupObject* parent = GetParent(L, index);
    // Drawn into a texture of its size: what no texture holds is refused
    // before anything is allocated.
    const LuaArgs::NumberRule size = { 0, MaxTextureContentSize(display), false };
    Real w = LuaArgs::CheckReal(L, index, size);
    Real h = LuaArgs::CheckReal(L, index + 1, size);

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    SnapshotObject* object = creator ? creator(allocator, display, w, h)
                                     : new SnapshotObject(allocator, display, w, h);
    if (IsV1(display))
    {
        // The warning comes before insertion and is given even when insertion fails.
        LuaArgs::Warning(L, "display.newSnapshot() is only supported in graphics 2.0. Your mileage may vary in graphicsCompatibility 1.0 mode");
    }
    const int result = InsertAndPushObject(L, display, object, parent);
    if (result)
    {
        // Initialize runs only after insertion succeeds, with the same checked sizes.
        object->Initialize(L, display, w, h);
        // snapshot.group and snapshot.canvas are read through their proxies.
        object->GetGroup().InitProxy(L);
        object->GetCanvas().InitProxy(L);
    }
    return result;
}

// Images ---------------------------------------------------------------

namespace {

// The report shared by both rejections of the source argument in newImageRect.
const char kImageRectSourceExpected[] =
    "display.newImageRect() bad argument #%d: filename or image sheet expected, but got %s";

} // namespace

int LuaLibDisplay::newImage(lua_State* L)
{
    Display& display = *ToDisplay(L);
    RectCreator creator = TakeCreator<RectCreator>(display);
    int index = 1;
    // A removed object there is no parent, and no file name or sheet either.
    GroupObject* parent = GetParent(L, index, false);
    const int type = lua_type(L, index);

    if (LUA_TSTRING == type || LUA_TNUMBER == type)
    {
        // lua_tostring on a number changes the slot it reads, so it reads a copy and the argument
        // itself stays a number. The copy keeps filename valid until it is popped once the paint
        // is made.
        lua_pushvalue(L, index); // a number becomes a name on the copy only
        const char* filename = lua_tostring(L, -1);
        ++index;
        // Order after the name: optional base directory, optional x and y, then an optional
        // full-resolution boolean.
        const int baseDir = ReadBaseDirectory(L, index);
        const Point position = ReadOptionalPosition(L, index);
        uint32_t flags = 0;
        // Only a true boolean asks for full resolution; false or any other value leaves the flags
        // at 0.
        if (LUA_TBOOLEAN == lua_type(L, index) && lua_toboolean(L, index))
        {
            flags = TextureFactory::kFullResolutionFlag;
        }
        Paint* paint = BitmapPaint::NewBitmap(display.GetRuntime(), filename, baseDir, flags);
        if (paint)
        {
            WarnIfEmptyImage(L, *paint, filename);
        }
        lua_pop(L, 1);
        if (!paint)
        {
            // A file that yields no paint returns nothing, without an error line.
            return 0;
        }
        // PushImage positions the rect by its corner (in V1 mode) and deletes the paint itself on
        // failure.
        return PushImage(L, &position, paint, display, parent, creator) ? 1 : 0;
    }

    if (LUA_TUSERDATA == type)
    {
        // Other userdata gives null. A missing or empty sheet returns nothing without a report.
        const ImageSheet::Ref* sheet = ImageSheet::TestUserdata(L, index);
        if (!sheet || sheet->Get()->IsEmpty())
        {
            return 0;
        }
        // The frame index is read from the slot after the sheet, and two slots are always skipped,
        // so x, y can follow only after a frame index.
        int32_t frameIndex = ReadFrameIndex(L, index + 1);
        index += 2;
        const Point position = ReadOptionalPosition(L, index);
        const int32_t frameCount = (*sheet)->GetNumFrames();
        // Past the last frame the index is clamped: frame 12 of a 10-frame sheet shows frame 10.
        if (frameIndex > frameCount)
        {
            LuaArgs::Warning(L, "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (%d). Defaulting to max frame",
                             int(frameIndex));
            frameIndex = frameCount;
        }
        // The sheet counts frames from 0 and the Lua argument from 1, hence the - 1.
        std::unique_ptr<Paint> paint(ImageSheetPaint::NewBitmap(*sheet, frameIndex - 1));
        const ImageFrame* frame = (*sheet)->GetFrame(frameIndex - 1);
        if (!paint || !frame)
        {
            return 0;
        }
        const Real w = Real(frame->GetWidth());
        const Real h = Real(frame->GetHeight());
        RectObject* object = NewRect(creator, LuaContext::GetAllocator(L), w, h);
        // The paint holder frees the paint when insertion fails.
        if (!InsertAndPushObject(L, display, object, parent))
        {
            return 0;
        }
        // Sheet images are always placed, at the default position when no x, y were given.
        PlaceByCorner(display, *object, position.x, position.y, w, h);
        object->SetFill(paint.release());
        return 1;
    }

    LuaArgs::ErrorLine(L, "display.newImage() bad argument #%d: filename or image sheet expected, but got %s",
                       index, luaL_typename(L, index));
    return 0;
}

int LuaLibDisplay::newImageRect(lua_State* L)
{
    Display& display = *ToDisplay(L);
    RectCreator creator = TakeCreator<RectCreator>(display);
    int index = 1;
    // A removed object there is no parent, and no file name or sheet either.
    GroupObject* parent = GetParent(L, index, false);
    const int type = lua_type(L, index);
    // Unlike newImage, a number is not taken as a file name.
    if (LUA_TSTRING != type && LUA_TUSERDATA != type)
    {
        LuaArgs::ErrorLine(L, kImageRectSourceExpected, index, luaL_typename(L, index));
        return 0;
    }

    const char* filename = nullptr;
    const ImageSheet::Ref* sheet = nullptr;
    int baseDir = MPlatform::kResourceDir;
    int32_t frameIndex = 0;
    if (LUA_TSTRING == type)
    {
        // Only a base directory may follow the name; the sizes come next.
        filename = lua_tostring(L, index);
        ++index;
        baseDir = ReadBaseDirectory(L, index);
    }
    else
    {
        sheet = ImageSheet::TestUserdata(L, index);
        if (!sheet)
        {
            LuaArgs::ErrorLine(L, kImageRectSourceExpected, index, luaL_typename(L, index));
            return 0;
        }
        // The frame index is read after the sheet, and the two sizes start two slots later.
        frameIndex = ReadFrameIndex(L, index + 1);
        index += 2;
    }

    // Both sizes are numbers, finite and not negative; the report names the
    // first that is not: its type, or the number itself.
    static const char* const kSizeNames[] = { "width", "height" };
    Real size[2];
    for (int i = 0; i < 2; ++i)
    {
        lua_Number v = 0;
        const bool number = LUA_TNUMBER == lua_type(L, index + i);
        // The type is checked first, so a string such as "10" is refused instead of converted.
        if (!number || LuaArgs::kFine != LuaArgs::ToNumber(L, index + i, LuaArgs::kSize, v))
        {
            char got[64];
            // The text names the type of a non-number, or the refused number itself, such as a
            // negative width.
            LuaArgs::ValueText(L, index + i, false, got, sizeof(got));
            LuaArgs::ErrorLine(L, "display.newImageRect() bad argument #%d: %s expected, but got %s",
                               index + i, kSizeNames[i], got);
            return 0;
        }
        size[i] = Real(v);
    }
    const Real w = size[0];
    const Real h = size[1];

    Paint* paint = nullptr;
    if (filename)
    {
        // File images here ask for the image suffix and full resolution, unlike newImage, which
        // only asks for full resolution on request.
        paint = BitmapPaint::NewBitmap(display.GetRuntime(), filename, baseDir,
                                       TextureFactory::kImageSuffixFlag | TextureFactory::kFullResolutionFlag);
        if (paint)
        {
            WarnIfEmptyImage(L, *paint, filename);
        }
    }
    else if (!(*sheet)->IsEmpty())
    {
        paint = ImageSheetPaint::NewBitmap(*sheet, frameIndex - 1);
    }
    if (!paint)
    {
        return 0;
    }
    std::unique_ptr<Paint> holder(paint);
    // The rect takes the requested size, not the image's, and no position is read: the object
    // keeps the place it got on insertion.
    RectObject* object = NewRect(creator, LuaContext::GetAllocator(L), w, h);
    if (!InsertAndPushObject(L, display, object, parent))
    {
        return 0;
    }
    object->SetFill(holder.release());
    return 1;
}

// Text -----------------------------------------------------------------

namespace {

// Reads the number field key of the options table; a present value of
// another type, or a number rule refuses (NaN, a negative size), is ignored
// with a warning.
void ReadNumberOption(lua_State* L, int options, const char* key, Real& value,
                      const LuaArgs::NumberRule& rule = LuaArgs::kReal)
{
    lua_getfield(L, options, key);
    lua_Number v = 0;
    // Only a number that passes the rule is taken. Nil is silently skipped, and anything else
    // keeps the caller's value with a warning.
    if (LUA_TNUMBER == lua_type(L, -1) && LuaArgs::kFine == LuaArgs::ToNumber(L, -1, rule, v))
    {
        value = Real(v);
    }
    else if (!lua_isnil(L, -1))
    {
        // The type of a value that is no number; a number itself.
        char got[64];
        LuaArgs::ValueText(L, -1, false, got, sizeof(got));
        // A refused number is shown as its text; any other value is shown by its type name.
        LuaArgs::Warning(L, "display.newText() ignoring invalid '%s' parameter (expected number but got %s)", key,
                         LUA_TNUMBER == lua_type(L, -1) ? got : luaL_typename(L, -1));
    }
    lua_pop(L, 1);
}

int NewTextObject(lua_State* L, bool isEmbossed)
{
    // The options' alignment and font stay on the stack while the object is
    // made; only the object's proxy is left at the end.
    const int base = lua_gettop(L);
    Display& display = *LuaLibDisplay::ToDisplay(L);
    LuaLibDisplay::TextCreator creator = TakeCreator<LuaLibDisplay::TextCreator>(display);
    const MPlatform& platform = display.GetRuntime().GetPlatform();

    GroupObject* parent = nullptr;
    Real x = 0, y = 0, width = 0, height = 0, fontSize = 0;
    const char* alignment = "left";
    std::string text;
    bool hasText = false;
    int fontIndex = 0; // 0: no font value

    // A removed parent in slot 1 is reported before the options test, since a removed proxy may
    // still be a table.
    if (LuaProxy::IsRemoved(L, 1))
    {
        // A parent that was removed: no options table.
        LuaDisplayArgs::CheckDisplayObject(L, 1);
    }
    // The options form needs a table at 1 that is not a display proxy; a proxy at 1 is a
    // positional parent.
    if (lua_istable(L, 1) && !LuaProxy::IsProxy(L, 1))
    {
        const int options = lua_gettop(L);
        if (lua_istable(L, options))
        {
            lua_getfield(L, options, "parent");
            if (lua_istable(L, -1))
            {
                int parentIndex = lua_gettop(L);
                // A copy of the slot is passed, because GetParent may advance it and the options
                // form has no later arguments.
                parent = LuaLibDisplay::GetParent(L, parentIndex);
            }
            else if (!lua_isnil(L, -1))
            {
                LuaArgs::Warning(L, "display.newText() ignoring invalid 'parent' parameter (expected table but got %s)",
                                 luaL_typename(L, -1));
            }
            lua_pop(L, 1);

            lua_getfield(L, options, "text");
            const int textType = lua_type(L, -1);
            if (LUA_TSTRING != textType && LUA_TNUMBER != textType)
            {
                // A missing or non-string text raises. A number is accepted and converted to its
                // string form.
                LuaArgs::Raise(L, "ERROR: display.newText() %s 'text' parameter (expected string but got %s)",
                               LUA_TNIL == textType ? "missing" : "invalid", luaL_typename(L, -1));
            }
            // The text is copied into the std::string before the field is popped.
            text = lua_tostring(L, -1);
            hasText = true;
            lua_pop(L, 1);

            // Fields that are absent or refused keep their zero defaults; width, height and
            // fontSize must also not be negative.
            ReadNumberOption(L, options, "x", x);
            ReadNumberOption(L, options, "y", y);
            ReadNumberOption(L, options, "width", width, LuaArgs::kSize);
            ReadNumberOption(L, options, "height", height, LuaArgs::kSize);
            ReadNumberOption(L, options, "fontSize", fontSize, LuaArgs::kSize);

            lua_getfield(L, options, "align");
            if (LUA_TSTRING == lua_type(L, -1))
            {
                // Kept on the stack below the font while the object is made.
                alignment = lua_tostring(L, -1);
            }
            else if (!lua_isnil(L, -1))
            {
                LuaArgs::Warning(L, "display.newText() ignoring invalid 'align' parameter (expected string but got %s)",
                                 luaL_typename(L, -1));
            }

            lua_getfield(L, options, "font");
            // The font value is pushed whatever its type, nil included, and its slot is what
            // CreateFont reads.
            fontIndex = lua_gettop(L);
        }
    }
    else
    {
        // Positional order: optional parent, text, x, y, an optional width and height pair, font,
        // then font size. newText("Hi", 10, 20, "Arial", 24) reads the font at 4 and the size at
        // 5.
        int index = 1;
        parent = LuaLibDisplay::GetParent(L, index);
        text = LuaArgs::CheckString(L, index);
        hasText = true;
        x = LuaArgs::CheckReal(L, index + 1);
        y = LuaArgs::CheckReal(L, index + 2);
        index += 3;
        // A number after y starts the width and height pair, so the next slot must be a number too
        // or the call raises.
        if (LUA_TNUMBER == lua_type(L, index))
        {
            if (LUA_TNUMBER != lua_type(L, index + 1))
            {
                LuaArgs::Raise(L, "ERROR: display.newText() bad argument #%d (expected height to be number but got %s instead)",
                               index + 1, luaL_typename(L, index + 1));
            }
            width = LuaArgs::CheckReal(L, index, LuaArgs::kSize);
            height = LuaArgs::CheckReal(L, index + 1, LuaArgs::kSize);
            index += 2;
        }
        // The font slot may hold any value, or nothing past the top, for CreateFont to resolve.
        fontIndex = index;
        if (LUA_TNUMBER == lua_type(L, index + 1))
        {
            // Any number: one that is no size asks for the standard one.
            fontSize = Real(lua_tonumber(L, index + 1));
        }
    }

    PlatformFont* font = nullptr;
    if (fontIndex > 0)
    {
        font = LuaNativeFont::CreateFont(L, platform, fontIndex, float(fontSize));
    }
    else
    {
        // With no font slot a nil is pushed, so CreateFont always reads a real stack slot; it is
        // popped right after.
        lua_pushnil(L);
        font = LuaNativeFont::CreateFont(L, platform, lua_gettop(L), float(fontSize));
        lua_pop(L, 1);
    }

    // Without text, which happens when the options test fails, the object is made with an empty
    // string.
    const char* content = hasText ? text.c_str() : "";
    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    TextObject* object = nullptr;
    if (creator)
    {
        // The creator gets the same arguments as the built-in classes, plus the allocator. The
        // isEmbossed choice applies only without a creator.
        object = creator(allocator, display, content, font, alignment, width, height);
    }
    else if (isEmbossed)
    {
        object = new EmbossedTextObject(display, content, font, alignment, width, height);
    }
    else
    {
        object = new TextObject(display, content, font, alignment, width, height);
    }
    if (!LuaLibDisplay::InsertAndPushObject(L, display, object, parent))
    {
        // On failure the align and font values are dropped along with anything else the call
        // pushed.
        lua_settop(L, base);
        return 0;
    }
    // Example: base 1, align at 2, font at 3, proxy at 4. The insert moves the proxy to 2, and the
    // settop drops the rest, leaving only the proxy as the result.
    lua_insert(L, base + 1);
    lua_settop(L, base + 1);

    Rect bounds;
    // The object's own bounds give the size for corner placement. Empty bounds count as 0 by 0, so
    // in V1 mode x, y then become the centre.
    object->GetSelfBounds(bounds);
    const bool hasBounds = !bounds.IsEmpty();
    PlaceByCorner(display, *object, x, y,
                  hasBounds ? bounds.xMax - bounds.xMin : Real(0),
                  hasBounds ? bounds.yMax - bounds.yMin : Real(0));
    if (isEmbossed && IsV1(display))
    {
        // Embossed text in V1 mode gets an opaque black fill instead of the fillColor default.
        object->SetFill(Paint::NewColorBytes(display.GetTextureFactory().GetDefault(), 0, 0, 0, 255));
    }
    else
    {
        SetDefaultFill(display, *object);
    }
    return 1;
}

} // namespace

int LuaLibDisplay::newText(lua_State* L)
{
    // Plain text objects; the embossed form differs only in its class and its V1 fill.
    return NewTextObject(L, false);
}

int LuaLibDisplay::newEmbossedText(lua_State* L)
{
    return NewTextObject(L, true);
}

// Sprites --------------------------------------------------------------

int LuaLibDisplay::newSprite(lua_State* L)
{
    Display& display = *ToDisplay(L);
    // The sprite's own constructor does not read the override, so it is
    // taken here, as every constructor does.
    SpriteCreator creator = TakeCreator<SpriteCreator>(display);
    int index = 1;
    // A removed object there is no parent, and no sheet either.
    GroupObject* parent = GetParent(L, index, false);
    // Any value other than an image sheet userdata gives an error line; sheets are not checked for
    // frames here.
    const ImageSheet::Ref* sheet = ImageSheet::TestUserdata(L, index);
    if (!sheet)
    {
        LuaArgs::ErrorLine(L, "display.newSprite() requires argument #%d to be an imageSheet", index);
        return 0;
    }
    // The sequence data must be the table right after the sheet.
    const int sequences = index + 1;
    if (!lua_istable(L, sequences))
    {
        LuaArgs::ErrorLine(L, "display.newSprite() requires argument #%d to a table containing sequence data", sequences);
        return 0;
    }

    Kel_Allocator* allocator = LuaContext::GetAllocator(L);
    // The sprite is tied to the display's sprite player and to the display itself.
    SpriteObject* sprite = creator ? creator(allocator, *sheet, &display.GetSpritePlayer(), &display)
                                   : SpriteObject::Create(allocator, *sheet, &display.GetSpritePlayer(), &display);
    if (!sprite)
    {
        LuaArgs::ErrorLine(L, "display.newSprite() failed. Returning 'nil'");
        return 0;
    }
    if (!InsertAndPushObject(L, display, sprite, parent))
    {
        return 0;
    }
    // Initialize runs after insertion and before the sequences are added.
    sprite->Initialize(allocator);

    // A table with no array part is itself one sequence, as in { name = "run", start = 1, count =
    // 8 }. Otherwise each array element is one sequence, so { { ... }, { ... } } adds two.
    const int count = int(lua_objlen(L, sequences));
    if (0 == count)
    {
        sprite->AddSequence(SpriteObjectSequence::Create(allocator, L, sequences));
    }
    else
    {
        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti(L, sequences, i);
            sprite->AddSequence(SpriteObjectSequence::Create(allocator, L, -1));
            lua_pop(L, 1);
        }
    }
    return 1;
}

// Stage ----------------------------------------------------------------

int LuaLibDisplay::getCurrentStage(lua_State* L)
{
    // Always one result: nil when there is no display or no stage.
    PushStage(L, ToDisplay(L));
    return 1;
}

int LuaLibDisplay::_collectOrphans(lua_State* L)
{
    if (Display* display = ToDisplay(L))
    {
        // Orphan collection goes through the scene. With no display the call does nothing and
        // returns no values.
        display->GetScene().CollectOrphans(L);
    }
    return 0;
}

} // namespace Kel
