// Kel::KitSoundServer: what the desktop's sound server says about the other
// programs' sound, the counterpart of the audio session's "other audio is
// playing". The server is whatever speaks the PulseAudio protocol where the
// session's clients find it (PulseAudio itself, or PipeWire's server for
// them; PULSE_SERVER names another).
//
// Another program plays when the server has a playback stream of another
// process that is neither paused (corked) nor muted; the streams of this
// process (the game's own sound) do not count.
//
// libpulse is opened on the first question, not at start, and the
// connection is kept for the next ones: each question is then one round
// trip to the server. A session without libpulse or a server answers false;
// after a failed connection the server is asked again only kRetrySeconds
// later, so that a game asking every frame does not wait each time. No
// server is ever started to answer.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITSOUNDSERVER_H
#define KEL_PLATFORM_IOS_KIT_KITSOUNDSERVER_H

struct pa_context;
struct pa_mainloop;

namespace Kel {

class KitSoundServer
{
public:
    static constexpr double kRetrySeconds = 3.0;
    // The longest a question waits for the server.
    static constexpr double kTimeoutSeconds = 1.0;

    static KitSoundServer& Shared();

    bool IsOtherAudioPlaying();

    // Disconnects (between tests).
    void Reset();

private:
    KitSoundServer();
    ~KitSoundServer() = delete;

    bool Connect(double deadline);
    bool Iterate(double deadline);

    pa_mainloop* fLoop;
    pa_context* fContext;
    double fRetryAfter;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITSOUNDSERVER_H
