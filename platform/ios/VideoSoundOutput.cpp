/*
 * Plays a decoder's audio through a kit audio queue of up to three buffers, each a twentieth of a
 * second of 16-bit samples. The queue's count of played frames then serves as a clock. Fill copies
 * decoded frames into a buffer, pads the rest with silence, and records a Segment: the buffer's
 * first frame, its sound length and its video time. The queue's callback refills and re-enqueues
 * each buffer as it comes back. GetHeard drops the segments already heard and maps the played
 * count into the front segment's time.
 */
#include "platform/ios/VideoSoundOutput.h"

#include "platform/ios/FFmpegVideoDecoder.h"
#include "platform/ios/kit/KitAudioOutput.h"
#include "platform/ios/kit/KitAudioQueue.h"
#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <algorithm>

namespace Kel {

namespace {

// One twentieth of a second per buffer; at a rate of 48000 that would be 2400 frames.
const uint32_t kBufferFrames = FFmpegVideoDecoder::kAudioRate / 20;
const int kBuffers = 3;
// Two bytes per 16-bit sample times the channel count, so a stereo frame is 4 bytes.
const uint32_t kFrameBytes = 2 * FFmpegVideoDecoder::kAudioChannels;

} // namespace

std::unique_ptr<VideoSoundOutput> VideoSoundOutput::New(FFmpegVideoDecoder& decoder)
{
    if (!decoder.HasAudio())
    {
        return nullptr;
    }
    std::unique_ptr<VideoSoundOutput> output(new VideoSoundOutput(decoder));
    // The queue's callback captures this raw pointer; the destructor stops the queue while the
    // object is still whole.
    VideoSoundOutput* self = output.get();
    output->fQueue = KitAudioQueue::NewOutput(
        KitAudioStreamFormat::PCM16(FFmpegVideoDecoder::kAudioRate, FFmpegVideoDecoder::kAudioChannels, false),
        [self](KitAudioQueue& q, KitAudioQueueBuffer* buffer) {
            self->Fill(buffer);
            q.EnqueueBuffer(buffer);
        },
        nullptr);
    // If no queue can be made, the half-built output is released and null is returned.
    if (!output->fQueue)
    {
        return nullptr;
    }
    // All buffers are filled and queued before Start, so playback begins with sound ready. A
    // buffer that fails to allocate is skipped, leaving fewer in rotation.
    for (int i = 0; i < kBuffers; ++i)
    {
        KitAudioQueueBuffer* buffer = output->fQueue->AllocateBuffer(kBufferFrames * kFrameBytes);
        if (buffer)
        {
            output->Fill(buffer);
            output->fQueue->EnqueueBuffer(buffer);
        }
    }
    return output;
}

VideoSoundOutput::VideoSoundOutput(FFmpegVideoDecoder& decoder)
:   fDecoder(decoder),
    fFilledFrames(0),
    fSoundEndFrame(0),
    fSoundEndTime(-1.0)
{
}

VideoSoundOutput::~VideoSoundOutput()
{
    if (fQueue)
    {
        // Stopped first, since the queue's callback reaches into this object.
        fQueue->Stop(true);
    }
}

// What was decoded, then silence while the decoder is behind.
void VideoSoundOutput::Fill(KitAudioQueueBuffer* buffer)
{
    const size_t frames = buffer->capacity / kFrameBytes;
    int16_t* samples = static_cast<int16_t*>(buffer->data);
    double time = 0.0;
    const size_t got = fDecoder.ReadAudio(samples, frames, time);
    // Zeroes from the last decoded sample to the end of the buffer. Counts are frames times
    // channels, because samples are interleaved.
    std::fill(samples + got * FFmpegVideoDecoder::kAudioChannels, samples + frames * FFmpegVideoDecoder::kAudioChannels,
              int16_t(0));
    // The full buffer is always played, silence included, so the played-frame count stays in step
    // with fFilledFrames.
    buffer->byteSize = uint32_t(frames * kFrameBytes);

    // A buffer with no sound carries the end time of the last sound, or -1 when there was none
    // yet.
    Segment segment = { fFilledFrames, int64_t(got), got > 0 ? time : fSoundEndTime };
    fSegments.push_back(segment);
    if (got > 0)
    {
        // Example: a buffer starting at frame 4800 that got 1000 frames sets the sound end to
        // frame 5800 and to time plus 1000 divided by the rate.
        fSoundEndFrame = fFilledFrames + int64_t(got);
        fSoundEndTime = time + double(got) / FFmpegVideoDecoder::kAudioRate;
    }
    // Advances by the whole buffer, not just its sound, because the queue counts silence as played
    // too.
    fFilledFrames += int64_t(frames);
}

void VideoSoundOutput::Start()
{
    fQueue->Start();
}

void VideoSoundOutput::Pause()
{
    fQueue->Pause();
}

void VideoSoundOutput::SetMuted(bool muted)
{
    // Muting only zeroes the volume, so frames keep playing and the played count keeps moving.
    fQueue->SetVolume(muted ? 0.f : 1.f);
}

bool VideoSoundOutput::IsClock() const
{
    return KitAudioOutput::Shared().HasDevice();
}

VideoSoundOutput::Heard VideoSoundOutput::GetHeard(double& seconds)
{
    // Frames played since the queue began, on the same count as each Segment's first.
    const int64_t played = fQueue->GetPlayedFrames();
    // Buffers heard in full are no longer needed (the last one stays).
    while (fSegments.size() > 1 && fSegments[1].first <= played)
    {
        fSegments.pop_front();
    }
    // Played out only when playback has passed the last sound put in and the decoder will give no
    // more.
    if (played >= fSoundEndFrame && fDecoder.IsAudioFinished())
    {
        seconds = fSoundEndTime;
        return kPlayedOut;
    }
    if (fSegments.empty())
    {
        return kNothingYet;
    }
    const Segment& segment = fSegments.front();
    // Clamped so a count behind the segment's start reads as its first frame.
    const int64_t into = std::max<int64_t>(0, played - segment.first);
    // Example: first 2400, 1000 sound frames, time 3.0, and 2900 played give into 500, so the time
    // is 3.0 plus 500 divided by the rate.
    if (into < segment.soundFrames)
    {
        seconds = segment.time + double(into) / FFmpegVideoDecoder::kAudioRate;
        return kHeard;
    }
    if (segment.soundFrames > 0)
    {
        // The silence after the buffer's sound: its end is what was heard.
        seconds = segment.time + double(segment.soundFrames) / FFmpegVideoDecoder::kAudioRate;
        return kHeard;
    }
    // Silence with no sound before it: nothing has been heard yet.
    if (segment.time < 0.0)
    {
        return kNothingYet;
    }
    // Silence after earlier sound holds the time at the end of that sound.
    seconds = segment.time;
    return kHeard;
}

} // namespace Kel
