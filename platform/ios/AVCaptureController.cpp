/*
 * Runs the camera source behind one video texture and uploads its newest frame into whichever GL
 * texture is bound. Setup starts capture on the front or back camera, and TearDown stops it and
 * drops the held frame; ChangeDevicePosition runs the two in that order. BufferToTexture takes the
 * newest frame into fFrame and uploads it in one of two ways. Where possible it sends the BGRA
 * rows with their stride. Otherwise it byte-swaps them into the tight RGBA buffer fRepacked. One
 * static flag, shared by every controller, can force the second way.
 */
#include "platform/ios/AVCaptureController.h"

#include "Renderer/GL/GLCapabilities.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Kel {

namespace {
// Read at every upload by every controller.
bool sRepack = false;
}

void AVCaptureController::SetAlwaysRepack(bool repack)
{
    sRepack = repack;
}

AVCaptureController::AVCaptureController(IPhoneGLVideoTexture* owner, int64_t devicePosition)
    : fOwner(owner), fSource(), fFrame(), fRepacked(), fCapturePosition(devicePosition)
{
}

AVCaptureController::~AVCaptureController()
{
    TearDown();
}

void AVCaptureController::Setup()
{
    // Start gets true only when the position equals kPositionFront; any other value, back
    // included, passes false.
    fSource.Start(kPositionFront == fCapturePosition);
}

void AVCaptureController::TearDown()
{
    fSource.Stop();
    fFrame = KitCameraSource::Frame();
}

void AVCaptureController::ChangeDevicePosition(int64_t position)
{
    // Returning here keeps a running capture from being restarted for no change.
    if (position == fCapturePosition)
    {
        return;
    }
    TearDown();
    fCapturePosition = position;
    Setup();
}

void AVCaptureController::BufferToTexture()
{
    // No newer frame: the bound texture keeps what it had.
    if (!fSource.TakeNewestFrame(fFrame))
    {
        return;
    }
    const KitCameraSource::Frame& f = fFrame;
    const bool direct = !sRepack && GLCapabilities::HasExtension("GL_EXT_texture_format_BGRA8888")
                        && GLCapabilities::HasExtension("GL_EXT_unpack_subimage");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (direct)
    {
        // Row length is counted in pixels, so the byte stride is divided by 4. A 640-wide frame
        // with a 2624-byte stride gives 656, and GL skips the 16 padding pixels of each row.
        glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, (GLint)(f.stride / 4));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, (GLsizei)f.width, (GLsizei)f.height, 0, GL_BGRA_EXT,
                     GL_UNSIGNED_BYTE, f.pixels.data());
        // Reset so that later uploads read rows as tight.
        glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, 0);
        return;
    }
    // Tight size with no padding, e.g. 640x480 gives 1228800 bytes; the buffer is reused from
    // frame to frame.
    fRepacked.resize((size_t)f.width * f.height * 4);
    for (uint32_t y = 0; y < f.height; y++)
    {
        // Source rows step by stride, packed rows by width*4.
        const uint8_t* in = &f.pixels[(size_t)y * f.stride];
        uint8_t* out = &fRepacked[(size_t)y * f.width * 4];
        for (uint32_t x = 0; x < f.width; x++, in += 4, out += 4)
        {
            // Swaps bytes 0 and 2 (BGRA to RGBA) and keeps alpha.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)f.width, (GLsizei)f.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 fRepacked.data());
}

} // namespace Kel
