// Kel::AppleAudioPlayer: the one streamed sound of media.playSound, a file
// player on a kit output queue (the host's SDL2 output, apart from the
// engine's OpenAL mixer).
//
// Two buffers of about half a second circulate: the queue hands a played
// buffer back on the main run loop and the player refills it from the file
// (decoded by the engine's sound decoder). At the end of the file a looping
// player reads on from the first packet, so the loop has no gap and sends no
// completion; otherwise the queue plays out what it holds and, unless the
// player was paused or stopped, the "completion" event is queued. Stop,
// Pause and Resume also act while the queue plays out its last buffers after
// the file has been read to its end (a sound shorter than a buffer is never
// anything else).
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_APPLEAUDIOPLAYER_H
#define KEL_PLATFORM_IOS_APPLEAUDIOPLAYER_H

#include "Platform/PlatformAudioPlayer.h"
#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kel {

class KitAudioFile;
class KitAudioQueue;
struct KitAudioQueueBuffer;

class AppleAudioPlayer : public PlatformAudioPlayer
{
public:
    typedef PlatformAudioPlayer Super;

    // The size of each queue buffer and the packets it holds, for a file of
    // the format whose largest packet is maxPacketSize bytes: half a second,
    // at most 64 KiB unless one packet is larger, at least 16 KiB.
    static void ComputeBufferSize(const KitAudioStreamFormat& format, uint32_t maxPacketSize, uint32_t& bufferSize,
                                  uint32_t& packetsPerBuffer);

    explicit AppleAudioPlayer(const LuaStateHandle& handle);
    ~AppleAudioPlayer() override;

    bool Load(const char* filePath) override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float volume) override;
    float GetVolume() const override;

    bool IsPlaying() const { return fPlaying; }
    bool IsPaused() const { return fPaused; }
    uint32_t GetBufferSize() const { return fBufferSize; }
    uint32_t GetPacketsPerBuffer() const { return fPacketsPerBuffer; }

private:
    void Unload();
    // Reading the file, or still playing out its last buffers: either way
    // heard, so Stop, Pause and Resume apply.
    bool IsSounding() const;
    // Activates the session and starts the queue at the stored volume.
    void StartQueue();
    void OutputCallback(KitAudioQueue& queue, KitAudioQueueBuffer* buffer);
    void RunningChanged(bool running);

    std::unique_ptr<KitAudioFile> fFile;
    std::unique_ptr<KitAudioQueue> fQueue;
    std::string fURL;
    bool fHasURL;
    KitAudioStreamFormat fDataFormat;
    KitAudioQueueBuffer* fBuffers[2];
    uint32_t fBufferSize;
    uint32_t fPacketsPerBuffer;
    int64_t fCurrentPacket;
    bool fPlaying;
    bool fPaused;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEAUDIOPLAYER_H
