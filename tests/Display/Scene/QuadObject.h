// A display object for render tests: a solid rectangle of w x h centred on
// its origin, drawn through the renderer as one triangle strip of the
// default program, its corners put through the world matrix when prepared.
#ifndef KEL_TESTS_DISPLAY_SCENE_QUAD_OBJECT_H
#define KEL_TESTS_DISPLAY_SCENE_QUAD_OBJECT_H

#include "tests/Support/HeadlessGame.h"

#include "Display/Objects/DisplayObject.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"
#include "Renderer/Renderer.h"
#include "Renderer/TextureBitmap.h"

#include <cstring>
#include <memory>

namespace KelTest
{

class QuadObject : public Kel::DisplayObject
{
public:
    QuadObject(Kel::Test::HeadlessGame& display, float w, float h, Kel::Test::Color color)
    :   fW(w),
        fH(h),
        fColor(color),
        fGeometry(new Kel::Geometry(nullptr, Kel::Geometry::kTriangleStrip, 4, 0, false)),
        fWhite(new Kel::TextureBitmap(nullptr, 1, 1, Kel::Texture::kRGBA, Kel::Texture::kNearest))
    {
        memset(fWhite->WriteAccess(), 0xff, 4);
        fData.fGeometry = fGeometry.get();
        fData.fProgram = display.DefaultProgram();
        fData.fFillTexture0 = fWhite.get();
    }

    // Content rectangle (x, y) to (x + w, y + h): a quad placed by its
    // top-left corner.
    static QuadObject* At(Kel::Test::HeadlessGame& display, float x, float y, float w, float h,
                          Kel::Test::Color color)
    {
        QuadObject* q = new QuadObject(display, w, h, color);
        q->Translate(x + w / 2, y + h / 2);
        return q;
    }

    void GetSelfBounds(Kel::Rect& rect) const override
    {
        rect = Kel::Rect(-fW / 2, -fH / 2, fW / 2, fH / 2);
    }

    bool HitTest(Kel::Real x, Kel::Real y) override
    {
        Kel::Point q = ContentToLocal(Kel::Point(x, y));
        return q.x >= -fW / 2 && q.x <= fW / 2 && q.y >= -fH / 2 && q.y <= fH / 2;
    }

    void Prepare(const Kel::Display* display) override
    {
        Kel::DisplayObject::Prepare(display);
        const float corners[4][2] = {
            {-fW / 2, -fH / 2}, {-fW / 2, fH / 2}, {fW / 2, -fH / 2}, {fW / 2, fH / 2}};
        const uint8_t rgba[4] = {fColor.r, fColor.g, fColor.b, fColor.a};
        for (int i = 0; i < 4; ++i)
        {
            Kel::Point p(corners[i][0], corners[i][1]);
            GetWorldMatrix().ApplyToPoint(p);
            Kel::Geometry::Vertex& v = fGeometry->GetVertexData()[i];
            v.Zero();
            v.Set(p.x, p.y, i < 2 ? 0.f : 1.f, (i & 1) ? 1.f : 0.f, rgba, nullptr);
        }
        fGeometry->SetVerticesUsed(4);
        KeepDirtyBits(uint16_t(kStageBoundsFlag | 0xfe00));
    }

    void Draw(Kel::Renderer& renderer) override
    {
        if (ShouldDraw())
        {
            renderer.Insert(&fData);
        }
    }

private:
    float fW;
    float fH;
    Kel::Test::Color fColor;
    std::unique_ptr<Kel::Geometry> fGeometry;
    std::unique_ptr<Kel::TextureBitmap> fWhite;
    Kel::RenderData fData;
};

} // namespace KelTest

#endif
