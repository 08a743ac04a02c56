// Kel::EmbossedTextObject: a text object drawn three times: a light copy
// one screen pixel down and right, a dark copy one pixel up and left, then
// the text. Unless the script sets them, the copies' colours follow the
// text's: bright text gets a faint highlight and a strong shadow, dark text
// the reverse.
#ifndef KEL_DISPLAY_TEXT_EMBOSSEDTEXTOBJECT_H
#define KEL_DISPLAY_TEXT_EMBOSSEDTEXTOBJECT_H

#include "Display/Text/TextObject.h"
#include "Renderer/RGBA.h"

namespace Kel
{

class Geometry;
class Uniform;

class EmbossedTextObject : public TextObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    typedef TextObject Super;

    EmbossedTextObject(Display& display, const char* text, PlatformFont* font,
                       const char* alignment, Real width, Real height);
    ~EmbossedTextObject() override;

    void Prepare(const Display* display) override;
    void Draw(Renderer& renderer) override;

    void SetHighlightColor(Color color);
    void SetShadowColor(Color color);
    void UseDefaultHighlightColor();
    void UseDefaultShadowColor();
    Color GetHighlightColor();
    Color GetShadowColor();
    // The fill's colour, opaque white without a fill.
    Color GetTextColor() const;

    // The copies' geometry as last prepared (null before).
    const Geometry* GetHighlightGeometry() const { return fHighlightGeometry; }
    const Geometry* GetShadowGeometry() const { return fShadowGeometry; }

private:
    void UpdateDefaultColors();
    void PrepareCopy(Geometry*& copy, Uniform& uniform, Color color, Real dx, Real dy);
    void Release(CPUResource* resource);

    Geometry* fHighlightGeometry;
    Geometry* fShadowGeometry;
    Uniform* fHighlightUniform;
    Uniform* fShadowUniform;
    Color fHighlightColor;
    Color fShadowColor;
    uint8_t fHighlightIsDefault;
    uint8_t fShadowIsDefault;
};

} // namespace Kel

#endif
