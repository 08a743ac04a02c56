// Kel::IPhoneGLVideoTexture: the GL half of the video texture, fed by the
// camera. It is created with the CPU texture's picture (the test pattern),
// which it keeps until the first camera picture arrives; each bind uploads
// the newest picture. The CPU texture's source picks the camera: 1 the
// front one (mirrored), anything else the back one. Destroying it stops the
// capture and closes the device.
#ifndef KEL_PLATFORM_IOS_IPHONEGLVIDEOTEXTURE_H
#define KEL_PLATFORM_IOS_IPHONEGLVIDEOTEXTURE_H

#include "Renderer/GL/GLTexture.h"

#include <memory>

namespace Kel {

class AVCaptureController;

class IPhoneGLVideoTexture : public GLTexture
{
public:
    typedef GLTexture Super;

    // The GL renderer's maker of video textures (GLRenderer::SetVideoTextureMaker).
    static GLTexture* Make();

public:
    IPhoneGLVideoTexture();
    ~IPhoneGLVideoTexture() override;

public:
    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;
    void Bind(uint32_t unit) override;

    AVCaptureController* GetController() const { return fController.get(); }

private:
    std::unique_ptr<AVCaptureController> fController;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEGLVIDEOTEXTURE_H
