// Kel::KitCameraSource: the pictures of one camera, made on a capture
// thread and handed to the thread that draws.
//
// Where the pictures come from is a setting of the whole player
// (SetConfiguredSource, zolvin --camera): "test" for the test source, a
// V4L2 device path, or nothing for /dev/video0. The test source makes
// numbered frames of 64 x 48 BGRA pixels whose rows are padded to 272
// bytes: the left half red, the right half green, blue the frame's number
// (modulo 256), the padding bytes 0x7f. A device is read through libv4l2,
// and libv4lconvert turns what it sends into BGR, widened here to BGRA.
//
// Only the newest frame is kept: the capture thread writes into a spare
// buffer and swaps it in, so a frame the drawing thread did not take in
// time is dropped, never queued. A mirrored source flips every row
// left to right (the front camera's picture, as a mirror shows it).
//
// Stop (and the destructor) ends the thread and closes the device before
// returning.
#ifndef KEL_PLATFORM_IOS_KIT_KITCAMERASOURCE_H
#define KEL_PLATFORM_IOS_KIT_KITCAMERASOURCE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kel {

class KitCameraSource
{
public:
    struct Frame
    {
        std::vector<uint8_t> pixels; // BGRA, rows of `stride` bytes
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t stride = 0;
        uint64_t number = 0; // from 1; 0: no frame
    };

    enum
    {
        kTestWidth = 64,
        kTestHeight = 48,
        kTestStride = kTestWidth * 4 + 16,
    };

    // "test", a device path, or "" for the default device.
    static void SetConfiguredSource(const std::string& source);
    static std::string GetConfiguredSource();
    // A picture can be had: the test source, or a device that opens as a
    // video capture device.
    static bool IsAvailable();
    // Captures started and still running in the process (tests watch them).
    static int GetStartCount();
    static int GetRunningCount();

    // Fills a test frame.
    static void MakeTestFrame(uint64_t number, bool mirrored, Frame& frame);

public:
    KitCameraSource();
    ~KitCameraSource();

    KitCameraSource(const KitCameraSource&) = delete;
    KitCameraSource& operator=(const KitCameraSource&) = delete;

public:
    // Opens the configured source and starts its thread; false when there
    // is none (nothing runs then).
    bool Start(bool mirrored);
    void Stop();
    bool IsRunning() const { return fThread.joinable(); }

    // Swaps the newest frame into `frame` when one newer than frame.number
    // has come; false otherwise (frame untouched).
    bool TakeNewestFrame(Frame& frame);

private:
    void RunTest();
    void RunDevice();
    void Publish(Frame& filled);

private:
    std::thread fThread;
    std::atomic<bool> fStop;
    std::mutex fLock;
    Frame fNewest; // guarded by fLock
    bool fMirrored;
    int fDevice;   // the V4L2 file, -1 when none
    uint64_t fNext;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITCAMERASOURCE_H
