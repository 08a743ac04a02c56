// A display object that strokes an open polyline. Points appended later are
// given in the parent's coordinates and stored relative to the line's
// position.
#ifndef KEL_DISPLAY_LINE_OBJECT_H
#define KEL_DISPLAY_LINE_OBJECT_H

#include "Display/Objects/DisplayObject.h"
#include "Renderer/RGBA.h"
#include "Renderer/RenderData.h"

struct Kel_Allocator;

namespace Kel
{

class Geometry;
class OpenPath;
class Paint;
class Shader;

class LineObject : public DisplayObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    // A line from (x1, y1) to (x2, y2).
    static LineObject* New(Kel_Allocator* allocator, Real x1, Real y1, Real x2, Real y2);

    // Takes the path.
    explicit LineObject(OpenPath* path);
    ~LineObject() override;

    bool UpdateTransform(const Matrix& parentMatrix) override;
    void Prepare(const Display* display) override;
    void Draw(Renderer& renderer) override;
    void GetSelfBounds(Rect& rect) const override;
    Geometry* GetFillOrStrokeGeometry(bool fill) const override;
    bool ShouldOffsetWithAnchor() const override;

    void SetAnchorSegments(bool on);
    bool GetAnchorSegments() const { return 0 != fAnchorSegments; }

    // Takes the paint (may be null).
    RenderData& SetStroke(Paint* paint);
    Paint* GetStroke() const;
    void SetStrokeColor(Color color);
    Real GetStrokeWidth() const;
    void SetStrokeWidth(Real width);

    // point is in the parent's coordinates.
    void Append(const Point& point);

    void SetBlend(RenderTypes::BlendType type);
    RenderTypes::BlendType GetBlend() const;

    OpenPath& GetPath() const { return *fPath; }
    const RenderData& GetStrokeData() const { return fStrokeData; }

private:
    RenderData fStrokeData;
    Color fColor;
    OpenPath* fPath;
    Shader* fStrokeShader;
    uint8_t fAnchorSegments;
};

} // namespace Kel

#endif
