/*
 * Marks a screen region to copy into a capture texture while the display tree is drawn. Draw holds
 * the texture only weakly and does nothing once it is gone, when it is not a capture texture, or
 * when the object has no stage display. Otherwise it centres a rectangle of the capture's pixel
 * size on the object's stage-bounds centre in window pixels. It clips a copy of that rectangle to
 * the window as the source and hands both rectangles to the renderer.
 */
#include "Display/Captures/CaptureEventObject.h"

#include "Display/Objects/StageObject.h"
#include "Display/Paths/RectPath.h"
#include "Display/Scene/Display.h"
#include "Display/Scene/GPUStream.h"
#include "Display/Textures/TextureResourceCapture.h"
#include "Renderer/Renderer.h"

#include <cmath>

namespace Kel
{

CaptureEventObject::CaptureEventObject(Kel_Allocator* allocator,
                                       const WeakPtr<TextureResource>& capture)
:   Super(RectPath::NewRect(allocator, 10, 10)),
    fCapture(capture)
{
    SetClassName("CaptureEventObject");
}

CaptureEventObject::~CaptureEventObject()
{
    fCapture = WeakPtr<TextureResource>();
}

void CaptureEventObject::Draw(Renderer& renderer)
{
    SharedPtr<TextureResource> resource = fCapture.Lock();
    if (resource.IsNull() || TextureResource::kTextureCapture != resource->GetType())
    {
        return;
    }
    TextureResourceCapture& capture = static_cast<TextureResourceCapture&>(*resource);
    StageObject* stage = GetStage();
    const Display* display = stage ? stage->GetDisplay() : nullptr;
    if (!display)
    {
        return;
    }
    const GPUStream& stream = display->GetStream();
    const int windowWidth = display->GetWindowWidth();
    const int windowHeight = display->GetWindowHeight();
    const int screenWidth = stream.GetScreenPixelWidth();
    const int screenHeight = stream.GetScreenPixelHeight();
    // Guards the window-to-screen ratios below against division by zero.
    if (screenWidth <= 0 || screenHeight <= 0)
    {
        return;
    }
    // The surface may be larger than the screen the content was laid out
    // for (a resized window).
    const float kx = float(windowWidth) / float(screenWidth);
    const float ky = float(windowHeight) / float(screenHeight);

    Point centre = GetStageBounds().GetCenter();
    Real sx = centre.x;
    Real sy = centre.y;
    stream.ContentToScreen(sx, sy);

    float w = float(capture.GetPixelWidth());
    float h = float(capture.GetPixelHeight());
    bool canScale = false;
    // Only a renderer whose blit can scale gets the object's own scale; fabs keeps a flipped
    // object's size positive.
    if (renderer.HasFramebufferBlit(&canScale) && canScale)
    {
        w = std::fabs(GetTransform().GetProperty(Transform::kScaleX) * w);
        h = std::fabs(GetTransform().GetProperty(Transform::kScaleY) * h);
    }

    Rect dst(-w / 2, -h / 2, w / 2, h / 2);
    dst.xMin = std::floor(dst.xMin + kx * sx);
    dst.yMin = std::floor(dst.yMin + ky * sy);
    // Max edges are inclusive: with a window twice the screen (kx 2), screen x 100 and width 64,
    // xMin is 168 and xMax is 231, which is 64 pixels.
    dst.xMax = std::ceil(dst.xMax + kx * sx) - 1;
    dst.yMax = std::ceil(dst.yMax + ky * sy) - 1;

    Rect src = dst;
    src.Intersect(Rect(0, 0, Real(windowWidth), Real(windowHeight)));
    if (!src.NotEmpty())
    {
        return;
    }
    renderer.InsertCaptureRect(capture.GetFrameBufferObject(), capture.GetTexture(), src, dst);
}

} // namespace Kel
