// Helpers shared by the shape tests: paints of any kind that count their
// deaths, an observer whose dirty bits can be cleared and read, and colour
// helpers.
#ifndef KEL_TESTS_DISPLAY_PATHS_SHAPE_TEST_SUPPORT_H
#define KEL_TESTS_DISPLAY_PATHS_SHAPE_TEST_SUPPORT_H

#include "Display/Objects/DisplayObject.h"
#include "Display/Paints/Paint.h"
#include "Renderer/RGBA.h"

#include <cstdint>

namespace KelTest
{

inline Kel::Color Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    Kel::RGBA c = { r, g, b, a };
    return c.Pack();
}

// A paint that answers to any kind and counts its deaths.
class KindPaint : public Kel::Paint
{
public:
    explicit KindPaint(Kind kind, Kel::Color color = Kel::ColorWhite(), int* deaths = nullptr)
    :   Kel::Paint(Kel::SharedPtr<Kel::TextureResource>(), color),
        fDeaths(deaths)
    {
        SetKind(kind);
    }
    ~KindPaint() override
    {
        if (fDeaths)
        {
            ++*fDeaths;
        }
    }
    Kel::Paint* AsPaint(Kind kind) override { return kind == GetKind() ? this : nullptr; }

private:
    int* fDeaths;
};

// Dirty bits of a display object, read and cleared from outside.
class ProbeObject : public Kel::DisplayObject
{
public:
    void ClearDirty() { KeepDirtyBits(0); }
};

// Clears and reads back the bits a call raised on the object (stage bounds
// ignored: they follow from geometry).
template <typename Object>
struct DirtyProbe : public Object
{
    using Object::Object;
    void ClearDirty() { this->KeepDirtyBits(0); }
    uint16_t Raised() const { return uint16_t(this->GetDirtyBits() & 0x7f); }
};

} // namespace KelTest

#endif
