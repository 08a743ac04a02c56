// Kel::FFmpegVideoEncoder: writes BGRA pictures to an MPEG-4 (.mp4) file
// at a steady frame rate, through FFmpeg's own MPEG-4 part 2 encoder (every
// build of the library has it). The file is made by the first picture,
// which sets the size (rounded down to even numbers, as the encoder's
// 4:2:0 colours need); pictures of another size are dropped. Finish writes
// the file's index; an encoder dropped without a successful Finish removes
// its file.
//
// With a sound rate the file also has a mono AAC track (FFmpeg's own "aac"
// encoder), starting with the recording at second 0 as the pictures' times
// do. Its samples are kept until the file is made and written no further
// than the pictures reach, and Finish makes the track exactly as long as
// the pictures (silence added or the rest cut), so both tracks end
// together. Without the AAC encoder the video is written alone.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_FFMPEGVIDEOENCODER_H
#define KEL_PLATFORM_IOS_FFMPEGVIDEOENCODER_H

#include <cstdint>
#include <string>
#include <vector>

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

    // quality: the media library's 0 low, 1 medium, 2 high; soundRate: the
    // sound track's samples a second, 0 for none.
    FFmpegVideoEncoder(const std::string& path, int quality, int soundRate = 0);
    ~FFmpegVideoEncoder();

    FFmpegVideoEncoder(const FFmpegVideoEncoder&) = delete;
    FFmpegVideoEncoder& operator=(const FFmpegVideoEncoder&) = delete;

public:
    // Adds the picture (BGRA rows of stride bytes) shown at `seconds` from
    // the start; a picture due in the frame slot of the previous one is
    // skipped. False once the file cannot be made or written (a warning
    // says why).
    bool Add(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, double seconds);
    // Appends mono samples to the sound track (nothing without one).
    void AddSound(const int16_t* samples, size_t count);
    // Writes what is left and closes the file: false when nothing (or
    // nothing whole) was written.
    bool Finish();

    const std::string& GetPath() const { return fPath; }
    int64_t GetFrameCount() const { return fFrames; }
    // Seconds the pictures cover (the last one lasts its frame slot).
    double GetDuration() const { return fLastPts < 0 ? 0.0 : (fLastPts + 1) / (double)kFrameRate; }
    // Samples given to the sound track so far.
    int64_t GetSoundLength() const { return fSoundGiven; }

private:
    bool Open(uint32_t width, uint32_t height);
    bool OpenSound();
    // Encodes whole sound frames of what waits, up to sample `until` (all
    // that waits when `last`, the final frame possibly short).
    bool EncodeSound(int64_t until, bool last);
    bool Drain(AVCodecContext* codec, AVStream* stream);
    void Close();

private:
    std::string fPath;
    int fQuality;
    AVFormatContext* fFormat;
    AVCodecContext* fCodec;
    AVStream* fStream;
    AVFrame* fFrame;
    int fSoundRate;
    AVCodecContext* fSoundCodec; // null: no sound track
    AVStream* fSoundStream;
    AVFrame* fSoundFrame;
    std::vector<int16_t> fSoundWaiting; // given, not yet encoded
    int64_t fSoundGiven;
    int64_t fSoundPts; // the next sample to encode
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
