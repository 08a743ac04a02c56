// The path of a filled shape with an optional stroke. It owns the stroke
// paint and, unless told otherwise by its ownership bits, the fill paint.
//
// Stroke widths are kept whole: a stroke of 256 or more is as visible as a
// narrower one.
#ifndef KEL_DISPLAY_CLOSED_PATH_H
#define KEL_DISPLAY_CLOSED_PATH_H

#include "Display/Paths/DisplayPath.h"

namespace Kel
{

class Paint;

class ClosedPath : public DisplayPath
{
public:
    enum Ownership : uint8_t
    {
        kIsRectPath = 0x1,
        kFillNotOwned = 0x2,     // the fill belongs to someone else (sprites)
        kRefusesFills = 0x4,     // fills offered later are deleted at once (snapshots)
    };

    enum DirtyFlags : uint16_t
    {
        kStrokePositions = 0x01,
        kStrokeTexCoords = 0x02,
        kStrokeTesselate = 0x04,
        kStrokeTexture = 0x08,
        kFillPositions = 0x10,
        kFillTexCoords = 0x20,
        kFillTesselate = 0x40,
        kFillTexture = 0x80,
        kFillIndices = 0x100,
        kFillIndicesRegenerate = 0x200,
    };

    ClosedPath();
    ~ClosedPath() override;

    // False when the shape does not take a size.
    virtual bool SetSize(Real width, Real height);

    virtual Geometry* GetFillGeometry() const { return nullptr; }
    virtual Geometry* GetStrokeGeometry() const { return nullptr; }

    // As DisplayObject::PrefetchParts, for what the path points to.
    virtual void PrefetchParts(int stage) const { (void)stage; }
    // Whether Update, as the path's dirty bits stand, only writes the
    // path's own vertices in place (no allocation, no paint written).
    virtual bool UpdatesAlone() const { return false; }

    void Translate(Real dx, Real dy) override;

    Paint* GetFill() const { return fFill; }
    Paint* GetStroke() const { return fStroke; }
    // Deletes the previous paint (per the ownership bits) and makes the
    // observer the new one's observer.
    void SetFill(Paint* paint);
    void SetStroke(Paint* paint);

    // Negative and NaN widths count as 0.
    void SetInnerStrokeWidth(Real width);
    void SetOuterStrokeWidth(Real width);
    Real GetInnerStrokeWidth() const { return fInnerWidth; }
    Real GetOuterStrokeWidth() const { return fOuterWidth; }
    Real GetStrokeWidth() const { return fInnerWidth + fOuterWidth; }

    bool IsFillVisible() const;
    bool IsStrokeVisible() const;

    void UpdatePaint(RenderData& fillData);
    void UpdateColor(RenderData& fillData, uint8_t alpha);

    // Set by the shape object only while it prepares.
    void SetStrokeData(RenderData* data) { fStrokeData = data; }
    RenderData* GetStrokeData() const { return fStrokeData; }

    uint8_t GetOwnership() const { return fOwnership; }
    void SetOwnership(uint8_t bits, bool on)
    {
        fOwnership = on ? uint8_t(fOwnership | bits) : uint8_t(fOwnership & ~bits);
    }

    uint16_t GetDirtyBits() const { return fDirty; }
    bool IsDirty(uint16_t bits) const { return 0 != (fDirty & bits); }
    void Invalidate(uint16_t bits) { fDirty |= bits; }

protected:
    // Paint texture-dirty bits become regeneration bits.
    void UpdatePaintTextureBits();
    void ClearDirty(uint16_t bits) { fDirty &= uint16_t(~bits); }

private:
    Paint* fFill;
    Paint* fStroke;
    RenderData* fStrokeData;
    uint8_t fOwnership;
    uint16_t fDirty;
    Real fInnerWidth;
    Real fOuterWidth;
};

} // namespace Kel

#endif
