// Kel::PlatformAudioPlayer: the streamed sound of media.playSound, as the
// media library drives it. Reports its completion to its listener, once.
#ifndef KEL_PLATFORM_PLATFORMAUDIOPLAYER_H
#define KEL_PLATFORM_PLATFORMAUDIOPLAYER_H

#include "Platform/ListenerNotifier.h"

namespace Kel {

class PlatformAudioPlayer : public ListenerNotifier
{
public:
    explicit PlatformAudioPlayer(const LuaStateHandle& handle);
    ~PlatformAudioPlayer() override;

    virtual bool Load(const char* filePath) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() const = 0;
    // Queues a "completion" event for the listener; any thread.
    virtual void NotificationCallback();

    // Whether the sound starts over at its end (media.playSound's loop
    // argument); read when the end is reached.
    void SetLoops(bool loops) { fLoops = loops; }
    bool GetLoops() const { return fLoops; }

protected:
    float fVolume;
    bool fLoops;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMAUDIOPLAYER_H
