// Kel::KitAudioSession: the process's audio session, standing in for the
// system's session services. Linux has no session: nothing outside the game
// takes its sound away. The session keeps what a game sets: its active flag
// and the properties the engine uses, by their four-character ids (the
// category 'acat' starts as solo ambient 'solo'). 'othr', another program
// playing, is read-only and asks the desktop's sound server each time
// (KitSoundServer): 1 while another program plays, else 0. An id it does
// not know answers kUnsupportedProperty.
//
// Interruptions come from the host's input (zolvin --events "interruption
// begin" / "interruption end") and from tests: the listener is called on the
// main run loop's next turn with 1 for a begin and 0 for an end.
//
// Record permission: a stand-in for the system's prompt that grants at
// once; tests make it refuse or answer late. The answer always comes on the
// main run loop.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITAUDIOSESSION_H
#define KEL_PLATFORM_IOS_KIT_KITAUDIOSESSION_H

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace Kel {

class KitAudioSession
{
public:
    using Status = int32_t;
    using InterruptionListener = void (*)(void* user, uint32_t state);

    enum : Status
    {
        kNoError = 0,
        kUnsupportedProperty = 0x7074613f, // 'pta?'
        kBadPropertySize = 0x2173697a,     // '!siz'
    };
    enum : uint32_t
    {
        kEndInterruption = 0,
        kBeginInterruption = 1,
    };

    static KitAudioSession& Shared();

    Status Initialize(InterruptionListener listener, void* user);
    Status SetActive(bool active);
    bool IsActive() const { return fActive; }

    Status GetProperty(uint32_t id, uint32_t size, void* value) const;
    Status SetProperty(uint32_t id, uint32_t size, const void* value);

    // Tells the listener, on the run loop's next turn.
    void Interrupt(bool begin);

    // Asks whether the game may record; answer(granted) runs on the main
    // run loop, in a later turn.
    void RequestRecordPermission(std::function<void(bool granted)> answer);
    // How the stand-in answers (tests): granted or refused, after a delay
    // in seconds (0: the next turn).
    void SetRecordPermissionAnswer(bool granted, double delaySeconds);

    // Back to a fresh session (between tests).
    void Reset();

private:
    KitAudioSession();

    bool fActive;
    InterruptionListener fListener;
    void* fUser;
    bool fRecordGranted;
    double fRecordAnswerDelay;
    std::map<uint32_t, std::vector<uint8_t>> fProperties;
};

} // namespace Kel

#endif
