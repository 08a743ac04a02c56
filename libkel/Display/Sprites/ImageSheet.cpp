/*
 * Builds image sheets from a Lua options table and hands them to Lua as counted references.
 * CreateAndPush finds the texture, NewFromTexture sizes a sheet by its pixels, and Initialize
 * picks one of three readers (grid, rectangles or legacy records) that create each ImageFrame and
 * append it through AppendFrame. A Ref couples the sheet pointer with a ValidityCell count; each
 * Lua userdata block holds a heap copy of one Ref, and CollectUserdata deletes that copy, so the
 * last holder to go deletes the sheet. Initialize must run before the sheet is pushed, because
 * frames never change afterwards.
 */
#include "Display/Sprites/ImageSheet.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Renderer/Texture.h"
#include "Runtime/Runtime.h"
#include "Platform/LuaLibSystem.h"
#include "Display/Sprites/SpriteObject.h"
#include "Lua/Lua.h"
#include "Core/ValidityCell.h"

#include <cmath>
#include <limits>
#include <memory>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel
{

const char ImageSheet::kMetatableName[] = "ImageSheet";

// Ref ------------------------------------------------------------------------

ImageSheet::Ref::Ref(ImageSheet* sheet)
:   fCell(nullptr),
    fSheet(nullptr)
{
    // A null sheet gives an empty reference with no cell at all.
    if (!sheet)
    {
        return;
    }
    // The count lives in its own cell, apart from the sheet, so copies share it by pointer.
    fCell = ValidityCell::NewCell();
    // Without a cell no one would ever delete the sheet, so it is deleted at once and the
    // reference stays empty.
    if (!fCell)
    {
        delete sheet; // ownership was handed over
        return;
    }
    // The new cell is retained once for this reference.
    ValidityCell::RetainCount(fCell);
    fSheet = sheet;
}

ImageSheet::Ref::Ref(const Ref& other)
:   fCell(other.fCell),
    fSheet(other.fSheet)
{
    // Every copy adds one holder to the shared cell.
    ValidityCell::RetainCount(fCell);
}

ImageSheet::Ref& ImageSheet::Ref::operator=(const Ref& other)
{
    // Comparing cells makes assigning a reference to itself, or to another copy of the same
    // reference, a no-op that leaves the count alone.
    if (fCell != other.fCell)
    {
        // The new cell is retained before the old one is released.
        ValidityCell::RetainCount(other.fCell);
        Release();
        fCell = other.fCell;
        fSheet = other.fSheet;
    }
    return *this;
}

ImageSheet::Ref::~Ref()
{
    Release();
}

void ImageSheet::Ref::Release()
{
    // The pointer is saved first because the fields are cleared before the sheet is deleted.
    ImageSheet* sheet = fSheet;
    const bool last = ValidityCell::ReleaseCount(fCell);
    fCell = nullptr;
    fSheet = nullptr;
    // Only the holder whose release drops the count to its end deletes the sheet, and with it its
    // frames and its texture reference.
    if (last)
    {
        delete sheet;
    }
}

// Sheet ------------------------------------------------------------------------

ImageSheet::ImageSheet(Kel_Allocator* allocator, const SharedPtr<TextureResource>& texture,
                       int32_t textureWidth, int32_t textureHeight)
:   fTexture(texture),
    fFrames(allocator),
    fTextureWidth(textureWidth),
    fTextureHeight(textureHeight),
    fTrimCorrected(false)
{
}

ImageSheet::~ImageSheet()
{
}

bool ImageSheet::AddFrame(ImageFrame* frame)
{
    // AddFrame owns the frame in both outcomes, so a failed append deletes it here.
    if (!fFrames.Append(frame))
    {
        delete frame;
        return false;
    }
    return true;
}

namespace
{

// Options are whole numbers: anything that is not a number reads as 0,
// fractions are cut toward zero, and values outside 32 bits (or NaN) are
// pinned so the conversion is defined.
int32_t ToInt(lua_State* L, int index)
{
    if (LUA_TNUMBER != lua_type(L, index))
    {
        return 0;
    }
    const double value = lua_tonumber(L, index);
    if (std::isnan(value))
    {
        return 0;
    }
    if (value >= (double)std::numeric_limits<int32_t>::max())
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= (double)std::numeric_limits<int32_t>::min())
    {
        return std::numeric_limits<int32_t>::min();
    }
    return (int32_t)value;
}

// A missing key pushes nil, which ToInt reads as 0; the pop leaves the stack as found.
int32_t IntField(lua_State* L, int tableIndex, const char* key)
{
    lua_getfield(L, tableIndex, key);
    const int32_t value = ToInt(L, -1);
    lua_pop(L, 1);
    return value;
}

void AppendFrame(lua_State* L, ImageSheet& sheet, ImageFrame* frame)
{
    // AddFrame has already deleted the frame, and luaL_error does not return.
    if (!sheet.AddFrame(frame))
    {
        luaL_error(L, "out of memory reading image sheet frames");
    }
}

void ReadGrid(ImageSheet& sheet, lua_State* L, int o, int32_t n, int32_t W, int32_t H,
              float scaleX, float scaleY, bool inset)
{
    // In a grid, every frame shares this one width and height, given in content units.
    const int32_t w = IntField(L, o, "width");
    const int32_t h = IntField(L, o, "height");
    const int32_t border = IntField(L, o, "border");
    // Each frame must be at least one unit and no larger than the content, e.g. width 0 or width
    // 120 in a 100-wide sheet raises an argument error.
    if (!(w >= 1 && W >= w && h >= 1 && H >= h))
    {
        luaL_argerror(L, o, "for single frame size, 'options' table must contain valid 'width' and 'height' values");
        return;
    }
    // A negative border counts as none.
    const int32_t b = border > 0 ? border : 0;
    const int32_t sx = IntField(L, o, "sourceX");
    const int32_t sy = IntField(L, o, "sourceY");
    const int32_t sw = IntField(L, o, "sourceWidth");
    const int32_t sh = IntField(L, o, "sourceHeight");
    // Trimming is only honoured without a border, and every grid frame gets the same source
    // rectangle.
    const bool trim = (sw > w || sh > h) && border < 1;

    // 64-bit positions: a large border must not wrap around.
    int64_t x = b;
    int64_t y = b;
    for (int32_t i = 1; i <= n; ++i)
    {
        // The next row no longer fits vertically. Frames already appended stay on the sheet, and i
        // reports the frame that failed.
        if (y + h > H)
        {
            luaL_error(L, "Incorrect number of frames (w,h) = (%d,%d) with border (%d) in texture (w,h) = (%d,%d). Failed after frame %d out of %d.",
                       (int)w, (int)h, (int)b, (int)W, (int)H, (int)i, (int)n);
            return;
        }
        ImageFrame* frame = new ImageFrame(sheet, (int32_t)x, (int32_t)y, w, h, scaleX, scaleY, inset);
        if (trim)
        {
            frame->SetTrim(sx, sy, sw, sh);
        }
        AppendFrame(L, sheet, frame);

        // Frames are spaced by a border on each side. Example: W 100, w 30, b 2 gives x 2, then
        // 36; the next would start at 70 and end, with its border, at 102, which is past 100, so
        // the third frame wraps to x 2 on a row h + 4 lower.
        const int64_t nextX = x + w + 2 * int64_t(b);
        if (nextX + w + b > W)
        {
            x = b;
            y += h + 2 * int64_t(b);
        }
        else
        {
            x = nextX;
        }
    }
}

void ReadRectangles(ImageSheet& sheet, lua_State* L, int framesIndex, float scaleX, float scaleY,
                    bool inset)
{
    // One frame per array element, from 1 up to the length lua_objlen reports.
    const int count = (int)lua_objlen(L, framesIndex);
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, framesIndex, i);
        if (!lua_istable(L, -1))
        {
            luaL_error(L, "for multiple frame sizes, 'options' should contain an numerically-ordered array of tables. However, element %d, i.e. options[%d], was not a table.", i, i);
            return;
        }
        // The element's absolute index stays valid while IntField pushes and pops fields above it.
        const int e = lua_gettop(L);
        const int32_t width = IntField(L, e, "width");
        const int32_t height = IntField(L, e, "height");
        const int32_t sourceWidth = IntField(L, e, "sourceWidth");
        const int32_t sourceHeight = IntField(L, e, "sourceHeight");
        ImageFrame* frame = new ImageFrame(sheet, IntField(L, e, "x"), IntField(L, e, "y"), width,
                                           height, scaleX, scaleY, inset);
        // A frame is only trimmed when its source is larger in at least one direction; SetTrim
        // ignores it otherwise.
        if (sourceWidth > width || sourceHeight > height)
        {
            frame->SetTrim(IntField(L, e, "sourceX"), IntField(L, e, "sourceY"), sourceWidth, sourceHeight);
        }
        // The element is popped before the next one is fetched, so the stack does not grow with
        // the count.
        lua_pop(L, 1);
        AppendFrame(L, sheet, frame);
    }
}

void ReadLegacyFrames(ImageSheet& sheet, lua_State* L, int framesIndex, float scaleX, float scaleY,
                      bool inset)
{
    // One record for all elements: a field an element leaves out keeps the
    // previous element's value, as the older exporters expect.
    SpriteObject::LegacyFrame record = {};
    const int count = (int)lua_objlen(L, framesIndex);
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, framesIndex, i);
        if (!lua_istable(L, -1))
        {
            luaL_error(L, "for multiple frame sizes using spritesheet format, 'options.frames' should be a numerically-ordered array of tables. However, element %d, i.e. options.frames[%d], was not a table.", i, i);
            return;
        }
        // Fills the record from the element at the stack top, and keeps fields the element lacks
        // from earlier elements.
        SpriteObject::ReadLegacyFrame(L, record);
        lua_pop(L, 1);
        ImageFrame* frame = new ImageFrame(sheet, record.textureX, record.textureY,
                                           record.textureWidth, record.textureHeight,
                                           scaleX, scaleY, inset);
        // Legacy records carry their own trimmed flag, and the colour rectangle's corner serves as
        // the source position.
        if (record.trimmed)
        {
            frame->SetTrim(record.colorRectX, record.colorRectY, record.sourceWidth, record.sourceHeight);
        }
        AppendFrame(L, sheet, frame);
    }
}

} // namespace

void ImageSheet::Initialize(ImageSheet& sheet, lua_State* L, int optionsIndex,
                            const DisplayDefaults* defaults)
{
    const int top = lua_gettop(L);
    // A relative index becomes absolute, so later pushes do not move it; e.g. top 5 and index -1
    // gives 5. Pseudo-indices at or below the registry index are kept as given.
    const int o = optionsIndex < 0 && optionsIndex > LUA_REGISTRYINDEX ? top + optionsIndex + 1 : optionsIndex;

    const int32_t n = IntField(L, o, "numFrames");
    const int32_t tw = sheet.fTextureWidth;
    const int32_t th = sheet.fTextureHeight;
    const int32_t cw = IntField(L, o, "sheetContentWidth");
    const int32_t ch = IntField(L, o, "sheetContentHeight");
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t W = tw;
    int32_t H = th;
    // With a content size, frames are given in content units and scaled to texture pixels.
    // Example: a texture 200 by 100 with content 100 by 50 gives scale 2 on both axes and bounds W
    // 100, H 50.
    if (cw >= 1 && ch >= 1)
    {
        scaleX = (float)tw / (float)cw;
        scaleY = (float)th / (float)ch;
        W = cw;
        H = ch;
    }
    // A null defaults pointer turns both switches off.
    sheet.fTrimCorrected = defaults && defaults->isImageSheetFrameTrimCorrected;
    const bool inset = defaults && defaults->isImageSheetSampledInsideFrame;

    // numFrames picks the grid; otherwise "frames", then "spriteSheetFrames", is tried. When
    // neither is a table, the sheet is left with no frames and no error is raised.
    if (n >= 1)
    {
        ReadGrid(sheet, L, o, n, W, H, scaleX, scaleY, inset);
    }
    else
    {
        lua_getfield(L, o, "frames");
        if (lua_istable(L, -1))
        {
            ReadRectangles(sheet, L, lua_gettop(L), scaleX, scaleY, inset);
        }
        else
        {
            lua_pop(L, 1);
            lua_getfield(L, o, "spriteSheetFrames");
            if (lua_istable(L, -1))
            {
                ReadLegacyFrames(sheet, L, lua_gettop(L), scaleX, scaleY, inset);
            }
        }
    }
    // Pops whichever field tables are still pushed.
    lua_settop(L, top);
}

ImageSheet* ImageSheet::NewFromTexture(Kel_Allocator* allocator, const SharedPtr<TextureResource>& texture)
{
    if (texture.IsNull())
    {
        return nullptr;
    }
    const Texture* pixels = texture->GetTexture();
    // The renderer texture's pixel size is preferred; the resource's own size is used when it has
    // no renderer texture.
    const int32_t width = pixels ? (int32_t)pixels->GetWidth() : (int32_t)texture->GetWidth();
    const int32_t height = pixels ? (int32_t)pixels->GetHeight() : (int32_t)texture->GetHeight();
    return new ImageSheet(allocator, texture, width, height);
}

int ImageSheet::CreateAndPush(lua_State* L)
{
    if (LUA_TSTRING != lua_type(L, 1))
    {
        return luaL_argerror(L, 1, "string (filename) expected");
    }
    const char* name = lua_tostring(L, 1);
    // The options table is argument 2, or argument 3 when a directory token comes before it.
    int next = 2;
    int directory = 0; // the resource directory
    if (LUA_TLIGHTUSERDATA == lua_type(L, next))
    {
        // Maps the light-userdata token to a directory index, 0 being the default.
        directory = LuaConstant::ToIndex(L, next, LuaLibSystem::GetDirectoryTokenBase(),
                                         LuaLibSystem::kDirectoryCount, 0);
        ++next;
    }
    if (!lua_istable(L, next))
    {
        return luaL_argerror(L, next, "table (options) expected");
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (!runtime)
    {
        // Without a runtime, nothing is pushed.
        return 0;
    }
    Display& display = runtime->GetDisplay();
    const SharedPtr<TextureResource> texture = display.GetTextureFactory().FindOrCreate(
        name, directory, TextureFactory::kFullResolutionFlag | TextureFactory::kImageSuffixFlag, false);
    if (texture.IsNull())
    {
        return 0; // the factory has warned
    }
    // Owned here until the options are read: an option error deletes it.
    std::unique_ptr<ImageSheet> sheet(NewFromTexture(runtime->GetAllocator(), texture));
    Initialize(*sheet, L, next, &display.GetDefaults());
    // Ownership moves into a temporary Ref; PushUserdata stores a heap copy of it, and the
    // temporary's end leaves that copy as the only holder.
    PushUserdata(L, Ref(sheet.release()));
    return 1;
}

// Lua userdata -------------------------------------------------------------------

namespace
{

int CollectUserdata(lua_State* L)
{
    ImageSheet::Ref* ref = static_cast<ImageSheet::Ref*>(Lua::ToUserdata(L, 1));
    if (ref)
    {
        // A second __gc (resurrection) must not release twice.
        *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
        // Deleting the heap copy drops this userdata's hold on the sheet, deleting the sheet when
        // it was the last.
        delete ref;
    }
    return 0;
}

} // namespace

void ImageSheet::InitializeMetatable(lua_State* L)
{
    Lua::InitializeGCMetatable(L, kMetatableName, CollectUserdata);
}

void ImageSheet::PushUserdata(lua_State* L, const Ref& sheet)
{
    Lua::PushUserdata(L, new Ref(sheet), kMetatableName);
}

const ImageSheet::Ref* ImageSheet::TestUserdata(lua_State* L, int index)
{
    void** box = static_cast<void**>(Lua::TestUserdata(L, index, kMetatableName));
    // A block shorter than a pointer cannot hold the reference's pointer.
    if (!box || lua_objlen(L, index) < sizeof(void*))
    {
        return nullptr;
    }
    return static_cast<const Ref*>(*box);
}

const ImageSheet::Ref& ImageSheet::CheckUserdata(lua_State* L, int index)
{
    // When the check yields null, a static empty reference is returned; it lives for the whole
    // program, so the returned reference always stays valid.
    static const Ref kEmpty;
    const Ref* ref = static_cast<const Ref*>(Lua::CheckUserdata(L, index, kMetatableName));
    return ref ? *ref : kEmpty;
}

} // namespace Kel
