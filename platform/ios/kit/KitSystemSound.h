// Kel::KitSystemSound: short sounds played whole on the shared output, the
// counterpart of the system's sound services: a sound is loaded once
// (decoded into memory), played any number of times, overlapping, and
// tells its completion callback, on the main run loop, once per play.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITSYSTEMSOUND_H
#define KEL_PLATFORM_IOS_KIT_KITSYSTEMSOUND_H

#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Kel {

class KitAudioQueue;

class KitSystemSound
{
public:
    using Id = uint32_t;
    using Completion = void (*)(Id sound, void* user);

    static KitSystemSound& Shared();

    // 0 when the file cannot be read.
    Id Create(const char* path);
    bool AddCompletion(Id sound, Completion completion, void* user);
    // False when the sound could not start (its completion will not come).
    bool Play(Id sound);
    // Stops the sound's plays without telling their completion.
    void Dispose(Id sound);

    // Plays of the sound not yet completed.
    size_t PlayingCount(Id sound) const;

private:
    KitSystemSound() = default;

    struct Sound
    {
        KitAudioStreamFormat format;
        std::vector<uint8_t> data;
        Completion completion = nullptr;
        void* user = nullptr;
        std::vector<std::unique_ptr<KitAudioQueue>> plays;
    };

    void Finished(Id sound, KitAudioQueue* play);

    std::map<Id, Sound> fSounds;
    Id fNextId = 1;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITSYSTEMSOUND_H
