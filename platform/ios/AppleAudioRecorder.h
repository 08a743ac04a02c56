// Kel::AppleAudioRecorder: the recorder of media.newRecording: a kit input
// queue capturing mono 16-bit PCM at the recorder's rate into an AIFF file.
//
// Start asks for the record permission; the answer arrives on the main run
// loop and starts only a recorder that still exists, is not recording and
// was not asked to stop meanwhile. The file is made only inside the game's
// own writable folders (documents, temporary, caches, application support):
// any other path starts nothing and logs a warning. Without a path the
// audio is captured but not kept.
//
// Start, Stop and the destructor: main thread. The input callback runs on
// the capture thread and only writes and re-enqueues; stopping waits for it
// before the file closes.
#ifndef KEL_PLATFORM_IOS_APPLEAUDIORECORDER_H
#define KEL_PLATFORM_IOS_APPLEAUDIORECORDER_H

#include "Platform/PlatformAudioRecorder.h"
#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class KitAudioFile;
class KitAudioInputQueue;
struct KitAudioQueueBuffer;

class AppleAudioRecorder : public PlatformAudioRecorder
{
public:
    typedef PlatformAudioRecorder Super;

    // Half a second of packets, at most 64 KiB.
    static uint32_t ComputeBufferSize(const KitAudioStreamFormat& format, uint32_t maxPacketSize);
    // Whether path names a file inside one of the folders (after resolving
    // "..", "." and symbolic links of its existing part).
    static bool IsInsideFolders(const char* path, const std::vector<std::string>& folders);

    // writableFolders: where the recording may be written.
    AppleAudioRecorder(const LuaStateHandle& handle, Kel_Allocator* allocator, const char* filePath,
                       const std::vector<std::string>& writableFolders);
    ~AppleAudioRecorder() override;

    void Start() override;
    void Stop() override;

    bool IsStopRequested() const { return fStopRequested; }
    uint32_t GetBufferSize() const { return fBufferSize; }

private:
    void PermissionAnswered(bool granted);
    void StartRecording();
    void InputCallback(KitAudioInputQueue& queue, KitAudioQueueBuffer* buffer, uint32_t packetCount);

    std::vector<std::string> fWritableFolders;
    KitAudioStreamFormat fDataFormat;
    std::unique_ptr<KitAudioInputQueue> fQueue;
    KitAudioQueueBuffer* fBuffers[3];
    std::unique_ptr<KitAudioFile> fFile;
    uint32_t fBufferSize;
    int64_t fCurrentPacket;
    bool fStopRequested;
    // Held by pending permission answers: they find the recorder through it
    // while it lives.
    std::shared_ptr<AppleAudioRecorder*> fSelf;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEAUDIORECORDER_H
