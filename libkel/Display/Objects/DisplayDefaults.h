// The settings every display object, texture and frame consults when the
// game has not said otherwise. The display owns one; the display library
// reads and writes the fields directly.
//
// Every instance points at one process-wide time transform, so all displays
// share it; making a display resets it to the default.
#ifndef KEL_DISPLAY_DISPLAY_DEFAULTS_H
#define KEL_DISPLAY_DISPLAY_DEFAULTS_H

#include "Core/Real.h"
#include "Renderer/RGBA.h"

#include <cstdint>

namespace Kel
{

struct TimeTransform;

class DisplayDefaults
{
public:
    explicit DisplayDefaults(bool gpuSupportsHighPrecisionFragmentShaders = true);

    DisplayDefaults(const DisplayDefaults&) = delete;
    DisplayDefaults& operator=(const DisplayDefaults&) = delete;

    // Never null.
    TimeTransform* GetTimeTransform() const { return fTimeTransform; }
    // Copies transform's function and parameters into the shared transform;
    // null restores the default.
    void SetTimeTransform(const TimeTransform* transform);

    // Applies the anchor-clamping switch to an anchor coming from a script.
    Real ClampAnchor(Real value) const;
    void SetAnchorX(Real value) { anchorX = ClampAnchor(value); }
    void SetAnchorY(Real value) { anchorY = ClampAnchor(value); }

    RGBA clearColor;
    RGBA fillColor;
    RGBA strokeColor;
    RGBA lineColor;
    Real anchorX;
    Real anchorY;
    uint8_t magTextureFilter;  // 0 linear, 1 nearest
    uint8_t minTextureFilter;
    uint8_t textureWrapX;      // 0 clampToEdge, 1 repeat, 2 mirroredRepeat
    uint8_t textureWrapY;
    uint8_t emitterMapping;    // 0 legacy
    bool isV1Compatibility;
    bool preloadTextures;
    bool isNativeTextFieldFontSizeScaled;
    bool isNativeTextBoxFontSizeScaled;
    bool isShaderCompilerVerbose;
    bool isAnchorClamped;
    bool isImageSheetSampledInsideFrame;
    bool isImageSheetFrameTrimCorrected;
    bool isExternalTextureRetina;
    bool skipsCulling;
    bool skipsHitTesting;
    bool enableDepth;
    bool enableStencil;
    bool addDepthComponent;
    bool addStencilComponent;
    float depthClearValue;
    float depthComponentClearValue;
    int32_t stencilClearValue;
    int32_t stencilComponentClearValue;

private:
    bool fHighPrecision;
    TimeTransform* fTimeTransform;
};

} // namespace Kel

#endif
