// One texture cut into numbered frames, read from a game's options table:
// a grid of equal frames (with an optional border around each), a list of
// rectangles, or the older sprite-sheet frame records.
//
// Sheets are shared by counted references (ImageSheet::Ref): the Lua
// userdata and every image-sheet paint hold one each, and the holder that
// drops the last one deletes the sheet with its frames. The sheet holds its
// texture resource, so the texture lives at least as long as the sheet.
#ifndef KEL_DISPLAY_IMAGE_SHEET_H
#define KEL_DISPLAY_IMAGE_SHEET_H

#include "Core/PtrArray.h"
#include "Core/SharedPtr.h"
#include "Display/Sprites/ImageFrame.h"

#include <cstdint>

struct lua_State;

namespace Kel
{

class DisplayDefaults;
class TextureResource;

class ImageSheet
{
public:
    // A counted reference; copies share the count.
    class Ref
    {
    public:
        Ref() : fCell(nullptr), fSheet(nullptr) {}
        // Takes ownership of a new sheet (null gives an empty reference).
        explicit Ref(ImageSheet* sheet);
        Ref(const Ref& other);
        Ref& operator=(const Ref& other);
        ~Ref();

        ImageSheet* Get() const { return fSheet; }
        ImageSheet* operator->() const { return fSheet; }
        bool NotNull() const { return nullptr != fSheet; }
        bool operator==(const Ref& other) const { return fSheet == other.fSheet; }
        bool operator!=(const Ref& other) const { return fSheet != other.fSheet; }
        // Holders sharing this reference's count (0 when empty).
        int32_t UseCount() const { return fCell ? *fCell : 0; }

    private:
        void Release();

        int32_t* fCell;
        ImageSheet* fSheet;
    };

    static const char kMetatableName[];

    // textureWidth and textureHeight: the texture's size in pixels.
    ImageSheet(Kel_Allocator* allocator, const SharedPtr<TextureResource>& texture,
               int32_t textureWidth, int32_t textureHeight);
    ~ImageSheet();

    ImageSheet(const ImageSheet&) = delete;
    ImageSheet& operator=(const ImageSheet&) = delete;

    // A sheet over a texture resource, sized by its renderer texture's pixels;
    // null for an empty reference.
    static ImageSheet* NewFromTexture(Kel_Allocator* allocator, const SharedPtr<TextureResource>& texture);

    // graphics.newImageSheet(filename [, baseDirectory], options): pushes the
    // "ImageSheet" userdata, or nothing when the image cannot be found.
    // Raises Lua errors for bad arguments and options.
    static int CreateAndPush(lua_State* L);

    // Reads the frames from the options table at optionsIndex; raises Lua
    // errors for bad options. defaults may be null (both switches off).
    // Leaves the Lua stack as found.
    static void Initialize(ImageSheet& sheet, lua_State* L, int optionsIndex,
                           const DisplayDefaults* defaults);

    // The "ImageSheet" userdata: its block holds a heap copy of a reference.
    static void InitializeMetatable(lua_State* L);
    static void PushUserdata(lua_State* L, const Ref& sheet);
    // Raises the Lua argument error when the value is not an image sheet.
    static const Ref& CheckUserdata(lua_State* L, int index);
    // Null when the value is not an image sheet.
    static const Ref* TestUserdata(lua_State* L, int index);

    int32_t GetNumFrames() const { return fFrames.Length(); }
    // Null outside 0 .. count - 1.
    const ImageFrame* GetFrame(int32_t index) const
    {
        return index >= 0 && index < fFrames.Length() ? fFrames[index] : nullptr;
    }
    bool IsEmpty() const { return 0 == fFrames.Length(); }

    const SharedPtr<TextureResource>& GetTexture() const { return fTexture; }
    int32_t GetTextureWidth() const { return fTextureWidth; }
    int32_t GetTextureHeight() const { return fTextureHeight; }
    bool IsTrimCorrected() const { return fTrimCorrected; }

    // Takes ownership; false (frame deleted) when the array cannot grow.
    bool AddFrame(ImageFrame* frame);

private:
    SharedPtr<TextureResource> fTexture;
    PtrArray<ImageFrame> fFrames;
    int32_t fTextureWidth;
    int32_t fTextureHeight;
    bool fTrimCorrected;
};

} // namespace Kel

#endif
