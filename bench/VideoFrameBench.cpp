// The main thread's share of a playing 1280x720 video, per frame: taking
// the picture due from the decoder's thread and drawing it fitted into a
// view of the same size (what the view's texture is made from). Decoding
// itself runs on the decoder's thread and is not counted.
#include "platform/ios/FFmpegVideoDecoder.h"
#include "platform/ios/IPhoneNativeVideo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A 1280x720 clip of 4 s at 30 frames a second, made once.
const std::string& Clip()
{
    static std::string path;
    if (path.empty())
    {
        char folder[] = "/tmp/kel-video-bench-XXXXXX";
        if (mkdtemp(folder))
        {
            path = std::string(folder) + "/clip.mp4";
            const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:d=4:r=30 -c:v libx264 "
                                        "-preset ultrafast -pix_fmt yuv420p '" + path + "' </dev/null";
            if (0 != std::system(command.c_str()))
            {
                path.clear();
            }
        }
    }
    return path;
}

void BM_VideoFrameMainThread1280x720(benchmark::State& state)
{
    const std::string& clip = Clip();
    if (clip.empty())
    {
        state.SkipWithError("no ffmpeg to make the clip");
        return;
    }
    Kel::FFmpegVideoDecoder decoder(clip, false);
    if (Kel::FFmpegVideoDecoder::kReady != decoder.WaitWhileLoading(10.0))
    {
        state.SkipWithError("the clip did not open");
        return;
    }
    const int width = 1280, height = 720;
    std::vector<uint8_t> view(size_t(width) * height * 4);
    Kel::FFmpegVideoDecoder::Picture picture;
    double time = 0.0;
    for (auto _ : state)
    {
        time += 1.0 / 30.0;
        if (time >= decoder.GetDuration())
        {
            state.PauseTiming();
            time = 0.0;
            decoder.Seek(0.0);
            state.ResumeTiming();
        }
        // The frame waits for its picture, as a stepped run does.
        decoder.PictureAt(time, picture, 2.0);
        Kel::IPhoneNativeVideo::DrawPicture(picture, Kel::IPhoneNativeVideo::kLetterbox, view.data(), width, height,
                                            width * 4);
        benchmark::DoNotOptimize(view.data());
    }
}
BENCHMARK(BM_VideoFrameMainThread1280x720)->Unit(benchmark::kMillisecond);

} // namespace
