// A display object that draws a closed path (circle, rounded rectangle,
// polygon, mesh) with a fill and an optional stroke. It turns the generic
// cycle of display objects (dirty bits, Prepare, Draw, bounds, hit tests)
// into calls on its path, its paints and their shaders.
//
// Prepare works in the order paint, geometry, colour, shader: colours are
// applied to freshly written vertices, and shaders are prepared with the
// current bounds.
#ifndef KEL_DISPLAY_SHAPE_OBJECT_H
#define KEL_DISPLAY_SHAPE_OBJECT_H

#include "Display/Objects/DisplayObject.h"
#include "Renderer/RGBA.h"
#include "Renderer/RenderData.h"

namespace Kel
{

class BitmapMask;
class Uniform;

class ClosedPath;
class Geometry;
class Paint;
class Shader;
class Texture;
class Uniform;

class ShapeObject : public DisplayObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    // Takes the path.
    explicit ShapeObject(ClosedPath* path);
    ~ShapeObject() override;

    bool UpdateTransform(const Matrix& parentMatrix) override;
    void Prepare(const Display* display) override;
    void Draw(Renderer& renderer) override;
    void GetSelfBounds(Rect& rect) const override;
    Geometry* GetFillOrStrokeGeometry(bool fill) const override;
    Geometry* GetPaintGeometry(const Paint& paint) const override;
    bool HitTest(Real contentX, Real contentY) override;
    void PrefetchParts(int stage) const override;
    bool PreparesAlone() const override;
    void SetSelfBounds(Real width, Real height) override;
    void DidChangeMask(BitmapMask* mask, Uniform* uniform) override;

    // The object's mask (its texture, null without a mask, and its matrix
    // uniform) goes into both render data.
    void DidChangeMask(Texture* maskTexture, Uniform* maskUniform);

    // Whether the geometry carries a projective texture coordinate.
    virtual bool UsesTextureQ() const;

    // Takes the paint (may be null); the previous fill is deleted unless the
    // path's ownership bits keep it.
    RenderData& SetFill(Paint* paint);
    RenderData& SetStroke(Paint* paint);
    Paint* GetFill() const;
    Paint* GetStroke() const;

    // Nothing without the paint.
    void SetFillColor(Color color);
    void SetStrokeColor(Color color);

    Real GetStrokeWidth() const;
    Real GetInnerStrokeWidth() const;
    Real GetOuterStrokeWidth() const;
    void SetInnerStrokeWidth(Real width);
    void SetOuterStrokeWidth(Real width);

    void SetBlend(RenderTypes::BlendType type);
    RenderTypes::BlendType GetBlend() const;

    ClosedPath& GetPath() const { return *fPath; }
    const RenderData& GetFillData() const { return fFillData; }
    const RenderData& GetStrokeData() const { return fStrokeData; }
    Shader* GetFillShader() const { return fFillShader; }
    Shader* GetStrokeShader() const { return fStrokeShader; }

private:
    static void ResetPaintFields(RenderData& data);

    RenderData fFillData;
    RenderData fStrokeData;
    ClosedPath* fPath;
    Shader* fFillShader;
    Shader* fStrokeShader;
};

} // namespace Kel

#endif
