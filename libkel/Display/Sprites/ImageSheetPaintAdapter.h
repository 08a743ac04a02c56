// Kel::ImageSheetPaintAdapter: the Lua property of image-sheet paints, the
// 1-based frame they show (fill.frame = 3). Other keys go to the bitmap
// paint adapter.
#ifndef KEL_DISPLAY_IMAGE_SHEET_PAINT_ADAPTER_H
#define KEL_DISPLAY_IMAGE_SHEET_PAINT_ADAPTER_H

#include "Display/Paints/BitmapPaintAdapter.h"

namespace Kel {

class ImageSheetPaintAdapter : public BitmapPaintAdapter
{
public:
    typedef BitmapPaintAdapter Super;

    static const ImageSheetPaintAdapter& Constant();

public:
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash* GetHash(lua_State* L) const override;

protected:
    ImageSheetPaintAdapter() = default;
    ~ImageSheetPaintAdapter() = default;
};

} // namespace Kel

#endif // KEL_DISPLAY_IMAGE_SHEET_PAINT_ADAPTER_H
