// Kel::FFmpegVideoEncoder: writes BGRA pictures to an MPEG-4 (.mp4) file
// at a steady frame rate, through FFmpeg's own MPEG-4 part 2 encoder (every
// build of the library has it). The file is made by the first picture,
// which sets the size (rounded down to even numbers, as the encoder's
// 4:2:0 colours need); pictures of another size are dropped. Finish writes
// the file's index; an encoder dropped without a successful Finish removes
// its file.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_FFMPEGVIDEOENCODER_H
#define KEL_PLATFORM_IOS_FFMPEGVIDEOENCODER_H

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace Kel {

class FFmpegVideoEncoder
{
public:
    enum
    {
        kFrameRate = 30,
    };

    // quality: the media library's 0 low, 1 medium, 2 high.
    FFmpegVideoEncoder(const std::string& path, int quality);
    ~FFmpegVideoEncoder();

    FFmpegVideoEncoder(const FFmpegVideoEncoder&) = delete;
    FFmpegVideoEncoder& operator=(const FFmpegVideoEncoder&) = delete;

public:
    // Adds the picture (BGRA rows of stride bytes) shown at `seconds` from
    // the start; a picture due in the frame slot of the previous one is
    // skipped. False once the file cannot be made or written (a warning
    // says why).
    bool Add(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, double seconds);
    // Writes what is left and closes the file: false when nothing (or
    // nothing whole) was written.
    bool Finish();

    const std::string& GetPath() const { return fPath; }
    int64_t GetFrameCount() const { return fFrames; }

private:
    bool Open(uint32_t width, uint32_t height);
    bool Drain();
    void Close();

private:
    std::string fPath;
    int fQuality;
    AVFormatContext* fFormat;
    AVCodecContext* fCodec;
    AVStream* fStream;
    AVFrame* fFrame;
    AVPacket* fPacket;
    SwsContext* fScale;
    uint32_t fSourceWidth;
    uint32_t fSourceHeight;
    int64_t fLastPts;
    int64_t fFrames;
    bool fFailed;
    bool fHeaderWritten;
    bool fFinished;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_FFMPEGVIDEOENCODER_H
