/*
 * Keeps a copy of the recording path made with the given allocator, and starts not recording at a
 * 44100 Hz default sample rate; Reserved does nothing.
 */
#include "Platform/PlatformAudioRecorder.h"

namespace Kel {

PlatformAudioRecorder::PlatformAudioRecorder(const LuaStateHandle& handle, Kel_Allocator* allocator,
                                             const char* filePath)
:   ListenerNotifier(handle, false),
    fFilePath(allocator, filePath),
    fAllocator(allocator),
    fIsRecording(false),
    fSampleRate(44100)
{
}

PlatformAudioRecorder::~PlatformAudioRecorder() = default;

void PlatformAudioRecorder::Reserved(void*)
{
}

} // namespace Kel
