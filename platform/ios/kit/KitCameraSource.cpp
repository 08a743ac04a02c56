/*
 * Moves camera pictures from a capture thread to a drawing thread through a single newest-frame
 * slot. Start reads the process-wide source setting. For a device it opens V4L2 on the calling
 * thread, then runs RunTest or RunDevice on a new thread. Both loops fill a spare Frame; Publish
 * swaps it with fNewest under fLock and TakeNewestFrame swaps it out again, so buffers circulate
 * instead of being copied. Stop ends the thread before the device is closed and the slot is
 * cleared.
 */
#include "platform/ios/kit/KitCameraSource.h"

#include "Core/Log.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

namespace Kel {

namespace {

std::mutex sConfigLock;
std::string sConfigured;
std::atomic<int> sStarts(0);
std::atomic<int> sRunning(0);

const char kDefaultDevice[] = "/dev/video0";
const double kTestFramePeriod = 1.0 / 30.0;

std::string DevicePath(const std::string& configured)
{
    return configured.empty() ? std::string(kDefaultDevice) : configured;
}

// Opens the device through libv4l2 and asks for BGR pictures (libv4l2
// converts whatever the device sends with libv4lconvert). -1 when it is no
// video capture device.
int OpenDevice(const std::string& path, uint32_t& width, uint32_t& height, uint32_t& stride)
{
    // The device is opened non-blocking, so a read returns at once when no frame is ready;
    // RunDevice waits with select instead.
    int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0)
    {
        return -1;
    }
    v4l2_capability caps;
    memset(&caps, 0, sizeof(caps));
    v4l2_format format;
    memset(&format, 0, sizeof(format));
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // 640 x 480 is only a request; the driver may write other sides back into format, and those
    // are the sides used.
    format.fmt.pix.width = 640;
    format.fmt.pix.height = 480;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // A device that cannot deliver BGR24, even through libv4lconvert, is refused rather than read
    // in another layout.
    if (v4l2_ioctl(fd, VIDIOC_QUERYCAP, &caps) < 0 || !(caps.capabilities & V4L2_CAP_VIDEO_CAPTURE)
        || v4l2_ioctl(fd, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24
        || 0 == format.fmt.pix.width || 0 == format.fmt.pix.height)
    {
        v4l2_close(fd);
        return -1;
    }
    width = format.fmt.pix.width;
    height = format.fmt.pix.height;
    // bytesperline may be zero or shorter than a packed row, so the stride is at least width * 3.
    stride = std::max<uint32_t>(format.fmt.pix.bytesperline, width * 3);
    return fd;
}

} // namespace

void KitCameraSource::SetConfiguredSource(const std::string& source)
{
    std::lock_guard<std::mutex> hold(sConfigLock);
    sConfigured = source;
}

std::string KitCameraSource::GetConfiguredSource()
{
    std::lock_guard<std::mutex> hold(sConfigLock);
    return sConfigured;
}

bool KitCameraSource::IsAvailable()
{
    std::string source = GetConfiguredSource();
    if ("test" == source)
    {
        return true;
    }
    uint32_t w, h, s;
    int fd = OpenDevice(DevicePath(source), w, h, s);
    if (fd < 0)
    {
        return false;
    }
    v4l2_close(fd);
    return true;
}

int KitCameraSource::GetStartCount()
{
    return sStarts.load();
}

int KitCameraSource::GetRunningCount()
{
    return sRunning.load();
}

void KitCameraSource::MakeTestFrame(uint64_t number, bool mirrored, Frame& frame)
{
    frame.width = kTestWidth;
    frame.height = kTestHeight;
    frame.stride = kTestStride;
    frame.number = number;
    // Every byte starts at 0x7f; the loop below writes only 64 * 4 = 256 of each row's 272 bytes,
    // so the last 16 keep that value.
    frame.pixels.assign((size_t)kTestStride * kTestHeight, 0x7f);
    const uint8_t blue = (uint8_t)(number & 0xff);
    for (uint32_t y = 0; y < frame.height; y++)
    {
        uint8_t* row = &frame.pixels[(size_t)y * frame.stride];
        for (uint32_t x = 0; x < frame.width; x++)
        {
            // Bytes are B, G, R, A. Mirroring swaps the halves: at x = 10 of 64 the pixel is red
            // when not mirrored and green when mirrored.
            bool left = (x < frame.width / 2) != mirrored;
            uint8_t* p = row + x * 4;
            p[0] = blue;
            p[1] = left ? 0 : 255;
            p[2] = left ? 255 : 0;
            p[3] = 255;
        }
    }
}

KitCameraSource::KitCameraSource() : fStop(false), fMirrored(false), fDevice(-1), fNext(1) {}

KitCameraSource::~KitCameraSource()
{
    Stop();
}

bool KitCameraSource::Start(bool mirrored)
{
    Stop();
    fMirrored = mirrored;
    // fStop is cleared before the thread is created; otherwise a run started after Stop would end
    // at once.
    fStop = false;
    std::string source = GetConfiguredSource();
    if ("test" == source)
    {
        fThread = std::thread(&KitCameraSource::RunTest, this);
    }
    else
    {
        uint32_t w, h, s;
        // The device is opened here rather than on the thread, so a missing device makes Start
        // fail right away and neither counter moves.
        fDevice = OpenDevice(DevicePath(source), w, h, s);
        if (fDevice < 0)
        {
            return false;
        }
        fThread = std::thread(&KitCameraSource::RunDevice, this);
    }
    ++sStarts;
    ++sRunning;
    return true;
}

void KitCameraSource::Stop()
{
    if (!fThread.joinable())
    {
        return;
    }
    fStop = true;
    fThread.join();
    // The device is closed only after join, so the thread never reads a closed descriptor.
    if (fDevice >= 0)
    {
        v4l2_close(fDevice);
        fDevice = -1;
    }
    --sRunning;
    // A picture of this run must not show once another starts.
    std::lock_guard<std::mutex> hold(fLock);
    // fNext keeps counting across runs, so frames of the next run still number above any frame a
    // caller kept from this one.
    fNewest = Frame();
}

bool KitCameraSource::TakeNewestFrame(Frame& frame)
{
    std::lock_guard<std::mutex> hold(fLock);
    // A slot numbered 0 (no frame yet, or cleared by Stop) never counts as newer. If the caller
    // holds 3 and the slot holds 5, the swap leaves 5 in frame and 3 in the slot, so the next call
    // fails until another Publish.
    if (fNewest.number <= frame.number)
    {
        return false;
    }
    std::swap(frame, fNewest);
    return true;
}

void KitCameraSource::Publish(Frame& filled)
{
    // Only the capture thread touches fNext, so it takes no lock; the swap hands the previous
    // newest buffer back as the next spare.
    filled.number = fNext++;
    std::lock_guard<std::mutex> hold(fLock);
    std::swap(filled, fNewest);
}

void KitCameraSource::RunTest()
{
    Frame spare;
    auto due = std::chrono::steady_clock::now();
    while (!fStop)
    {
        MakeTestFrame(fNext, fMirrored, spare);
        Publish(spare);
        // The deadline advances from the previous deadline, not from now, so the frame rate does
        // not drift; a loop that falls behind makes frames back to back until it catches up.
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kTestFramePeriod));
        while (!fStop && std::chrono::steady_clock::now() < due)
        {
            // The short sleeps let Stop end the thread within about 2 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

void KitCameraSource::RunDevice()
{
    v4l2_format format;
    memset(&format, 0, sizeof(format));
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2_ioctl(fDevice, VIDIOC_G_FMT, &format) < 0)
    {
        Kel_Log("WARNING: the camera's picture format cannot be read; no pictures come\n");
        return;
    }
    const uint32_t width = format.fmt.pix.width;
    const uint32_t height = format.fmt.pix.height;
    const uint32_t bgrStride = std::max<uint32_t>(format.fmt.pix.bytesperline, width * 3);
    std::vector<uint8_t> bgr((size_t)bgrStride * height);
    Frame spare;
    while (!fStop)
    {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(fDevice, &ready);
        timeval wait = {0, 100000};
        // The 100 ms timeout lets the loop see fStop even when no frame comes; errors and timeouts
        // simply retry.
        int r = select(fDevice + 1, &ready, nullptr, nullptr, &wait);
        if (r <= 0)
        {
            continue;
        }
        ssize_t got = v4l2_read(fDevice, bgr.data(), bgr.size());
        // A short read is a partial frame and is dropped.
        if (got < (ssize_t)bgr.size())
        {
            continue;
        }
        spare.width = width;
        spare.height = height;
        spare.stride = width * 4;
        spare.pixels.resize((size_t)spare.stride * height);
        for (uint32_t y = 0; y < height; y++)
        {
            const uint8_t* in = &bgr[(size_t)y * bgrStride];
            uint8_t* out = &spare.pixels[(size_t)y * spare.stride];
            for (uint32_t x = 0; x < width; x++)
            {
                // A mirrored row takes its source pixels from the right end; the BGR byte order is
                // kept and alpha is set opaque.
                const uint8_t* p = in + (fMirrored ? width - 1 - x : x) * 3;
                out[x * 4 + 0] = p[0];
                out[x * 4 + 1] = p[1];
                out[x * 4 + 2] = p[2];
                out[x * 4 + 3] = 255;
            }
        }
        Publish(spare);
    }
}

} // namespace Kel
