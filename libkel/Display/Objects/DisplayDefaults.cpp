/*
 * Sets every display-wide default to its starting value and manages the time transform and anchor
 * clamping. All instances share one heap time transform, made on first use and never freed. Each
 * construction resets it to the default for the given shader precision, so making a display undoes
 * an earlier SetTimeTransform.
 */
#include "Display/Objects/DisplayDefaults.h"

#include "Renderer/TimeTransform.h"

namespace Kel
{

namespace
{

// Made once, kept for the life of the process (function-local statics are
// initialised exactly once even with threads).
TimeTransform* SharedTimeTransform()
{
    static TimeTransform* sShared = new TimeTransform();
    return sShared;
}

} // namespace

DisplayDefaults::DisplayDefaults(bool gpuSupportsHighPrecisionFragmentShaders)
:   clearColor{ 0, 0, 0, 255 },
    fillColor{ 255, 255, 255, 255 },
    strokeColor{ 255, 255, 255, 255 },
    lineColor{ 255, 255, 255, 255 },
    anchorX(0.5f),
    anchorY(0.5f),
    magTextureFilter(0),
    minTextureFilter(0),
    textureWrapX(0),
    textureWrapY(0),
    emitterMapping(0),
    isV1Compatibility(false),
    preloadTextures(true),
    isNativeTextFieldFontSizeScaled(true),
    isNativeTextBoxFontSizeScaled(true),
    isShaderCompilerVerbose(false),
    isAnchorClamped(true),
    isImageSheetSampledInsideFrame(false),
    isImageSheetFrameTrimCorrected(false),
    isExternalTextureRetina(true),
    skipsCulling(false),
    skipsHitTesting(false),
    enableDepth(false),
    enableStencil(false),
    addDepthComponent(false),
    addStencilComponent(false),
    depthClearValue(1.0f),
    depthComponentClearValue(1.0f),
    stencilClearValue(0),
    stencilComponentClearValue(0),
    fHighPrecision(gpuSupportsHighPrecisionFragmentShaders),
    fTimeTransform(SharedTimeTransform())
{
    TimeTransform::SetDefault(*fTimeTransform, fHighPrecision);
}

void DisplayDefaults::SetTimeTransform(const TimeTransform* transform)
{
    if (transform)
    {
        // The fields are copied into the shared object rather than repointing it, so every pointer
        // from GetTimeTransform sees the new values.
        fTimeTransform->func = transform->func;
        fTimeTransform->rangeOrAmplitude = transform->rangeOrAmplitude;
        fTimeTransform->frequency = transform->frequency;
        fTimeTransform->shift = transform->shift;
    }
    else
    {
        TimeTransform::SetDefault(*fTimeTransform, fHighPrecision);
    }
}

Real DisplayDefaults::ClampAnchor(Real value) const
{
    // With clamping off, out-of-range and NaN values pass through unchanged.
    if (!isAnchorClamped)
    {
        return value;
    }
    if (!(value >= 0)) // NaN clamps to 0 as well
    {
        return 0;
    }
    // Example: 1.3 gives 1, -0.2 gives 0, and 0.4 stays 0.4.
    return value > 1 ? 1 : value;
}

} // namespace Kel
