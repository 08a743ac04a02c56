#include "platform/ios/VideoSoundOutput.h"

#include "platform/ios/FFmpegVideoDecoder.h"
#include "platform/ios/kit/KitAudioQueue.h"
#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <algorithm>

namespace Kel {

namespace {

const uint32_t kBufferFrames = FFmpegVideoDecoder::kAudioRate / 20;
const int kBuffers = 3;
const uint32_t kFrameBytes = 2 * FFmpegVideoDecoder::kAudioChannels;

// What was decoded, then silence while the decoder is behind.
void Fill(FFmpegVideoDecoder& decoder, KitAudioQueueBuffer* buffer)
{
    const size_t frames = buffer->capacity / kFrameBytes;
    int16_t* samples = static_cast<int16_t*>(buffer->data);
    const size_t got = decoder.ReadAudio(samples, frames);
    std::fill(samples + got * FFmpegVideoDecoder::kAudioChannels, samples + frames * FFmpegVideoDecoder::kAudioChannels,
              int16_t(0));
    buffer->byteSize = uint32_t(frames * kFrameBytes);
}

} // namespace

std::unique_ptr<VideoSoundOutput> VideoSoundOutput::New(FFmpegVideoDecoder& decoder)
{
    if (!decoder.HasAudio())
    {
        return nullptr;
    }
    FFmpegVideoDecoder* source = &decoder;
    std::unique_ptr<KitAudioQueue> queue = KitAudioQueue::NewOutput(
        KitAudioStreamFormat::PCM16(FFmpegVideoDecoder::kAudioRate, FFmpegVideoDecoder::kAudioChannels, false),
        [source](KitAudioQueue& q, KitAudioQueueBuffer* buffer) {
            Fill(*source, buffer);
            q.EnqueueBuffer(buffer);
        },
        nullptr);
    if (!queue)
    {
        return nullptr;
    }
    for (int i = 0; i < kBuffers; ++i)
    {
        KitAudioQueueBuffer* buffer = queue->AllocateBuffer(kBufferFrames * kFrameBytes);
        Fill(decoder, buffer);
        queue->EnqueueBuffer(buffer);
    }
    return std::unique_ptr<VideoSoundOutput>(new VideoSoundOutput(std::move(queue)));
}

VideoSoundOutput::VideoSoundOutput(std::unique_ptr<KitAudioQueue> queue)
:   fQueue(std::move(queue))
{
}

VideoSoundOutput::~VideoSoundOutput()
{
    fQueue->Stop(true);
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
    fQueue->SetVolume(muted ? 0.f : 1.f);
}

} // namespace Kel
