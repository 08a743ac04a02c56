// Kel::FFmpegVideoDecoder: a video file or http(s) stream decoded on its own
// thread into RGBA pictures that the owner takes by presentation time. Local
// files open with the protocol whitelist "file" only; remote sources with
// "http,https,tls,tcp", their certificates verified against the trust of
// the kit's HTTP client (the system's CA certificates, and its extra CA
// file when one is named) and their names checked. The owner asks for
// the picture due at a time (Picture); in a stepped run it waits for that
// picture to be decoded, so no frame shows a stale one.
#ifndef KEL_PLATFORM_IOS_FFMPEGVIDEODECODER_H
#define KEL_PLATFORM_IOS_FFMPEGVIDEODECODER_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFormatContext;

namespace Kel {

class FFmpegVideoDecoder
{
public:
    enum State
    {
        kLoading = 0,
        kReady,
        kFailed,
    };

    struct Picture
    {
        double time = 0.0; // seconds
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba; // width * 4 bytes a row, top down
    };

    // Starts opening and decoding at once, on the decoder's thread.
    FFmpegVideoDecoder(const std::string& pathOrUrl, bool isRemote);
    ~FFmpegVideoDecoder();
    FFmpegVideoDecoder(const FFmpegVideoDecoder&) = delete;
    FFmpegVideoDecoder& operator=(const FFmpegVideoDecoder&) = delete;

    State GetState() const;
    // Waits up to seconds while the source is still opening; its state.
    State WaitWhileLoading(double seconds);
    // Seconds; 0 until ready.
    double GetDuration() const;

    // The newest picture whose time is at most seconds, into out; waits (up
    // to waitSeconds) until the decoder is past that time (a later picture
    // decoded, or the end), so the picture taken is the one due, however
    // far the time moved since the last call. False when no new picture is
    // due (nothing changes out).
    bool PictureAt(double seconds, Picture& out, double waitSeconds);
    // Whether every picture has been decoded and handed out up to the end.
    bool IsAtEnd(double seconds) const;
    // The sound, as 16-bit interleaved stereo at kAudioRate: whether the
    // source has any, and up to frames frames of it taken in order (what
    // was decoded so far; fewer when the decoder is behind), with the time
    // in the video of the first frame taken (seconds).
    enum { kAudioRate = 44100, kAudioChannels = 2 };
    bool HasAudio() const;
    size_t ReadAudio(int16_t* out, size_t frames, double& startTime);
    // Whether no more sound will come: the whole source was read and every
    // frame of its sound taken (false while a seek is pending).
    bool IsAudioFinished() const;
    // Starts decoding again at the given time (0: the start).
    void Seek(double seconds);

private:
    void Run();
    bool Open(AVFormatContext*& format);

    std::string fSource;
    bool fIsRemote;

    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    State fState;
    double fDuration;
    std::deque<Picture> fQueue; // in time order
    bool fHasAudio;
    std::deque<int16_t> fAudio; // interleaved samples not yet taken
    double fAudioTime;          // the time of fAudio's first frame
    bool fReadToEnd;            // every packet of the source was read
    bool fEndOfStream;
    bool fStop;
    bool fSeekRequested;
    double fSeekTo;
    std::thread fThread;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_FFMPEGVIDEODECODER_H
