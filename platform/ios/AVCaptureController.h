// Kel::AVCaptureController: runs the camera that feeds one video texture
// and uploads its newest picture into the texture when asked.
//
// The capture runs on the camera source's own thread (KitCameraSource);
// the upload happens on the drawing thread at the texture's bind, only
// when a newer picture has come (the texture keeps the last one, or the
// picture it was created with while none has come). Pictures go up as
// BGRA with their row stride through GL_EXT_texture_format_BGRA8888 and
// GL_EXT_unpack_subimage; where the GL lacks either, the rows are repacked
// into tight RGBA first.
#ifndef KEL_PLATFORM_IOS_AVCAPTURECONTROLLER_H
#define KEL_PLATFORM_IOS_AVCAPTURECONTROLLER_H

#include "platform/ios/kit/KitCameraSource.h"

#include <cstdint>
#include <vector>

namespace Kel {

class IPhoneGLVideoTexture;

class AVCaptureController
{
public:
    // AVCaptureDevicePosition: which camera is wanted.
    enum Position : int64_t
    {
        kPositionBack = 1,
        kPositionFront = 2,
    };

    // Takes the repacking road even where the GL could take the pictures
    // as they are (tests of that road).
    static void SetAlwaysRepack(bool repack);

public:
    AVCaptureController(IPhoneGLVideoTexture* owner, int64_t devicePosition);
    ~AVCaptureController();

public:
    // Starts the capture of the wanted camera (nothing runs when there is
    // no camera: the texture keeps its picture).
    void Setup();
    // Stops the capture, closes the device and drops the held picture.
    void TearDown();
    // Another camera: tear down and set up again; the same one: nothing.
    void ChangeDevicePosition(int64_t position);
    // Uploads the newest picture into the bound texture, if a newer one came.
    void BufferToTexture();

    int64_t GetDevicePosition() const { return fCapturePosition; }
    bool IsRunning() const { return fSource.IsRunning(); }
    // The number of the picture last uploaded (0: none yet).
    uint64_t GetUploadedFrame() const { return fFrame.number; }

private:
    IPhoneGLVideoTexture* fOwner;
    KitCameraSource fSource;
    KitCameraSource::Frame fFrame; // the newest picture taken
    std::vector<uint8_t> fRepacked;
    int64_t fCapturePosition;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_AVCAPTURECONTROLLER_H
