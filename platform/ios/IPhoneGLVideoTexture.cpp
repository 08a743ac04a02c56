/*
 * A GL texture fed by a camera capture controller. Create makes the controller once, choosing the
 * camera from the CPU video texture's source, lets the base create the texture, then runs Setup.
 * Update switches the camera, Bind uploads the newest buffer after binding, and Destroy tears down
 * capture before the base destroys the texture.
 */
#include "platform/ios/IPhoneGLVideoTexture.h"

#include "Renderer/VideoTexture.h"
#include "platform/ios/AVCaptureController.h"

namespace Kel {

namespace {

// The resource must be a VideoTexture; the cast is unchecked. kCameraFront picks the front camera,
// and every other source the back one.
int64_t PositionOf(const CPUResource* resource)
{
    const VideoTexture* video = static_cast<const VideoTexture*>(resource);
    return kCameraFront == video->GetSource() ? AVCaptureController::kPositionFront
                                              : AVCaptureController::kPositionBack;
}

} // namespace

GLTexture* IPhoneGLVideoTexture::Make()
{
    return new IPhoneGLVideoTexture();
}

IPhoneGLVideoTexture::IPhoneGLVideoTexture() : Super(), fController() {}

IPhoneGLVideoTexture::~IPhoneGLVideoTexture()
{
    fController.reset();
}

void IPhoneGLVideoTexture::Create(CPUResource* resource)
{
    if (!fController)
    {
        // Made only once; a later Create reuses it, and Update moves the camera.
        fController.reset(new AVCaptureController(this, PositionOf(resource)));
    }
    Super::Create(resource);
    // Setup runs after the base has created the texture.
    fController->Setup();
}

void IPhoneGLVideoTexture::Update(CPUResource* resource)
{
    if (fController)
    {
        fController->ChangeDevicePosition(PositionOf(resource));
    }
}

void IPhoneGLVideoTexture::Destroy()
{
    if (fController)
    {
        fController->TearDown();
    }
    Super::Destroy();
}

void IPhoneGLVideoTexture::Bind(uint32_t unit)
{
    Super::Bind(unit);
    if (fController)
    {
        fController->BufferToTexture();
    }
}

} // namespace Kel
