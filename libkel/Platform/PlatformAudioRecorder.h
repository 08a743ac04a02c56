// Kel::PlatformAudioRecorder: the recorder of media.newRecording, writing to
// a file (or to nowhere, for level metering, with a null path).
#ifndef KEL_PLATFORM_PLATFORMAUDIORECORDER_H
#define KEL_PLATFORM_PLATFORMAUDIORECORDER_H

#include "Core/String.h"
#include "Platform/ListenerNotifier.h"

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class PlatformAudioRecorder : public ListenerNotifier
{
public:
    PlatformAudioRecorder(const LuaStateHandle& handle, Kel_Allocator* allocator, const char* filePath);
    ~PlatformAudioRecorder() override;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Reserved for the host; nothing calls it.
    virtual void Reserved(void* argument);

    bool IsRecording() const { return fIsRecording; }
    uint32_t GetSampleRate() const { return fSampleRate; }
    void SetSampleRate(uint32_t rate) { fSampleRate = rate; }
    const char* GetFilePath() const { return fFilePath.GetString(); }

protected:
    String fFilePath;
    Kel_Allocator* fAllocator;
    bool fIsRecording;
    uint32_t fSampleRate;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMAUDIORECORDER_H
