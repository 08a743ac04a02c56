/*
 * Drives the audio session through KitAudioSession and keeps the engine's view of it: whether it
 * is active, whether the engine or the game manages the category, which category to restore after
 * recording, and whether an interruption is under way. Interruptions arrive through the listener
 * registered in Reset. A beginning pauses the runtime's mixer player at once; an ending resumes it
 * and reactivates the session after kResumeDelay on the main run loop. Failed session calls are
 * only logged, and failed reads give zero.
 */
#include "platform/ios/IPhoneAudioSessionManagerImplementation.h"

#include "Audio/PlatformAudioSessionManager.h"
#include "Audio/PlatformOpenALPlayer.h"
#include "Core/Log.h"
#include "platform/ios/kit/KitAudioSession.h"
#include "platform/ios/kit/KitBundle.h"
#include "RunLoop/KitRunLoop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace Kel {

namespace {

typedef PlatformAudioSessionManager Session;

// The runtime's sound player that runs the mixer, if one does: the
// session's interruptions are its.
PlatformOpenALPlayer* MixerPlayer()
{
    // May be null when no runtime runs a mixer. Every caller checks, except BeginInterruption,
    // which is reached only after the listener has checked.
    return Session::SharedInstance()->GetPlayer();
}

const uint32_t kCategory = Session::Code("acat");
const uint32_t kMixWithOthers = Session::Code("cmix");
const uint32_t kActiveState = Session::Code("wxyz");
const uint32_t kSoloAmbient = Session::Code("solo");
const uint32_t kMediaPlayback = Session::Code("medi");
const uint32_t kRecord = Session::Code("reca");
const uint32_t kPlayAndRecord = Session::Code("plar");

// A status as the log shows it: four printable characters in quotes, else
// a decimal number, else hex.
std::string StatusText(int32_t status)
{
    // Examples: 0x41424344 prints as 'ABCD'. -50 has unprintable high bytes and lies in range, so
    // it prints as -50. 0x12345678 starts with an unprintable byte and is out of range, so it
    // prints in hex.
    const uint32_t u = static_cast<uint32_t>(status);
    const char c[4] = { char(u >> 24), char(u >> 16), char(u >> 8), char(u) };
    char text[16];
    if (isprint(uint8_t(c[0])) && isprint(uint8_t(c[1])) && isprint(uint8_t(c[2])) && isprint(uint8_t(c[3])))
    {
        snprintf(text, sizeof text, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    }
    else if (status > -200000 && status < 200000)
    {
        snprintf(text, sizeof text, "%d", status);
    }
    else
    {
        snprintf(text, sizeof text, "0x%x", u);
    }
    return text;
}

// Logs message with the status when the call failed; answers success.
bool Check(int32_t status, const char* message)
{
    // message needs one %s, which receives the status text.
    if (KitAudioSession::kNoError != status)
    {
        Kel_Log(message, StatusText(status).c_str());
        return false;
    }
    return true;
}

template <typename T>
T Get(uint32_t property, const char* message)
{
    // A failed read returns zero, which callers cannot tell from a real zero. A failed category
    // read therefore matches none of the known categories.
    T value = T();
    if (!Check(KitAudioSession::Shared().GetProperty(property, sizeof(T), &value), message))
    {
        return T();
    }
    return value;
}

template <typename T>
void Set(uint32_t property, T value, const char* message)
{
    // The value is passed by address with its own size. A failure is logged and otherwise ignored.
    Check(KitAudioSession::Shared().SetProperty(property, sizeof(T), &value), message);
}

} // namespace

IPhoneAudioSessionManagerImplementation& IPhoneAudioSessionManagerImplementation::SharedManager()
{
    // Built on first use, when its constructor's Reset registers the session listener with this
    // one object.
    static IPhoneAudioSessionManagerImplementation manager;
    return manager;
}

IPhoneAudioSessionManagerImplementation::IPhoneAudioSessionManagerImplementation()
{
    Reset();
}

void IPhoneAudioSessionManagerImplementation::Reset()
{
    // Cancels any resume still pending from an earlier interruption, so it cannot run against the
    // state set below.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    fAudioSessionActive = false;
    fUsingManualSessionManagement = false;
    fSavedPreviousSessionCategory = kSoloAmbient;
    fSavedBackgroundPreviousSessionCategory = kSoloAmbient;
    fInInterruption = false;
    fNeedToRestoreFromBackgroundOrScreenLock = false;
    KitAudioSession::Shared().Reset();
    Check(KitAudioSession::Shared().Initialize(&InterruptionListener, this), "Error initializing audio session! %s\n");
    // When the main bundle lists audio among its UIBackgroundModes, the category becomes media
    // playback. The saved categories then start as media playback instead of solo ambient.
    if (SupportsBackgroundAudio())
    {
        fSavedPreviousSessionCategory = kMediaPlayback;
        fSavedBackgroundPreviousSessionCategory = kMediaPlayback;
        Set<uint32_t>(kCategory, kMediaPlayback,
                      "IPhoneAudioSessionManagerImplementation::init() Error setting audio session category! %s\n");
    }
}

void IPhoneAudioSessionManagerImplementation::InterruptionListener(void* user, uint32_t state)
{
    auto* self = static_cast<IPhoneAudioSessionManagerImplementation*>(user);
    // With no mixer player, interruptions are ignored entirely and fInInterruption is left as it
    // was. Any state other than a beginning counts as an ending.
    if (!MixerPlayer())
    {
        return;
    }
    if (KitAudioSession::kBeginInterruption == state)
    {
        self->BeginInterruption();
    }
    else
    {
        self->EndInterruption();
    }
}

void IPhoneAudioSessionManagerImplementation::BeginInterruption()
{
    // An end still waiting would resume the sound in the new interruption.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    fInInterruption = true;
    MixerPlayer()->BeginInterruption();
}

void IPhoneAudioSessionManagerImplementation::EndInterruption()
{
    // The session is not ready for sound at once; the wait must not stop the
    // game's frames.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    // Cancelling first means two endings in a row resume only once. The player is looked up again
    // when the block runs, since it may be gone by then. fInInterruption stays true until the
    // block has run.
    KitRunLoop::Main().PerformAfterDelay(this, kResumeDelay, [this] {
        if (PlatformOpenALPlayer* player = MixerPlayer())
        {
            player->EndInterruption();
        }
        SetAudioSessionActive(true);
        fInInterruption = false;
    });
}

bool IPhoneAudioSessionManagerImplementation::SetAudioSessionActive(bool active)
{
    if (active == fAudioSessionActive)
    {
        return true;
    }
    const bool ok = Check(KitAudioSession::Shared().SetActive(active),
                          active ? "Error setting audio session active to 1! %s\n"
                                 : "Error setting audio session active to 0! %s\n");
    // An unchanged request succeeds without calling the session. Otherwise the flag takes the
    // requested value whatever the outcome, and only the return value reports whether the session
    // accepted it.
    fAudioSessionActive = active;
    return ok;
}

void IPhoneAudioSessionManagerImplementation::SetAudioSessionCategory(uint32_t category)
{
    // The current category is saved only while the engine manages categories, so
    // RestoreAudioSessionCategoryIfNecessary goes back to the one in use before this change.
    if (!fUsingManualSessionManagement)
    {
        fSavedPreviousSessionCategory = AudioSessionCategory();
    }
    Set<uint32_t>(kCategory, category,
                  "IPhoneAudioSessionManagerImplementation::Start() Error setting audio session category! %s\n");
}

void IPhoneAudioSessionManagerImplementation::SetManualAudioSessionCategory(uint32_t category)
{
    // From here on the engine neither saves nor restores the category, until
    // SetImplicitRecordingModeIfNecessary hands management back.
    fUsingManualSessionManagement = true;
    Set<uint32_t>(kCategory, category,
                  "IPhoneAudioSessionManagerImplementation::Start() Error setting audio session category! %s\n");
}

uint32_t IPhoneAudioSessionManagerImplementation::AudioSessionCategory()
{
    return Get<uint32_t>(kCategory, "Error with AudioSessionGetProperty UInt32: %s\n");
}

void IPhoneAudioSessionManagerImplementation::RestoreAudioSessionCategoryIfNecessary()
{
    if (fUsingManualSessionManagement)
    {
        return;
    }
    Set<uint32_t>(kCategory, fSavedPreviousSessionCategory,
                  "IPhoneAudioSessionManagerImplementation::restoreAudioSessionCategoryIfNecessary: Error setting "
                  "audio session category! %s\n");
}

void IPhoneAudioSessionManagerImplementation::SetImplicitRecordingModeIfNecessary()
{
    SetAudioSessionActive(true);
    const uint32_t category =
        Get<uint32_t>(kCategory, "IPhoneAudioSessionManagerImplementation::setImplicitRecordingModeIfNecessary: "
                                 "Error getting audio session category! %s\n");
    // A category that can already record is left alone, and nothing is saved.
    if (kPlayAndRecord == category || kRecord == category)
    {
        return;
    }
    if (fUsingManualSessionManagement)
    {
        Kel_Log("AudioSession categories are being managed manually, but while trying to record, the audio session "
                "is set incorrectly.\n");
        // Management returns to the engine so the category saved next is restored after recording.
        // Example: from solo ambient, solo ambient is saved and play-and-record is set;
        // RestoreAudioSessionCategoryIfNecessary later sets solo ambient again.
        fUsingManualSessionManagement = false;
    }
    fSavedPreviousSessionCategory = category;
    SetAudioSessionActive(true);
    Set<uint32_t>(kCategory, kPlayAndRecord,
                  "IPhoneAudioSessionManagerImplementation::setImplicitRecordingModeIfNecessary Error setting audio "
                  "session category! %s\n");
}

void IPhoneAudioSessionManagerImplementation::PrepareAudioSystemForMoviePlayback()
{
    const uint32_t mixes = Get<uint32_t>(kMixWithOthers, "Error with AudioSessionGetProperty UInt32: %s\n");
    PlatformOpenALPlayer* player = MixerPlayer();
    // A mix-with-others value of 0, which a failed read also gives, puts the mixer player into its
    // interruption. RestoreAudioSystemFromMoviePlayback ends it only if the player still reports
    // one.
    if (0 == mixes && player)
    {
        player->BeginInterruption();
    }
}

void IPhoneAudioSessionManagerImplementation::RestoreAudioSystemFromMoviePlayback()
{
    PlatformOpenALPlayer* player = MixerPlayer();
    if (player && player->IsInInterruption())
    {
        player->EndInterruption();
    }
}

bool IPhoneAudioSessionManagerImplementation::SupportsBackgroundAudio() const
{
    // Read from the main bundle's info dictionary on every call; true when the UIBackgroundModes
    // list contains audio.
    const std::vector<std::string> modes =
        KitBundle::StringsOfArray(KitBundle::MainBundle().ObjectForInfoDictionaryKey("UIBackgroundModes"));
    return std::find(modes.begin(), modes.end(), "audio") != modes.end();
}

bool IPhoneAudioSessionManagerImplementation::AllowsAudioDuringScreenLock()
{
    const uint32_t category =
        Get<uint32_t>(kCategory, "IPhoneAudioSessionManagerImplementation::allowsAudioDuringScreenLock: Error "
                                 "getting audio session category! %s\n");
    // A failed category read gives 0 and so answers false.
    return kMediaPlayback == category || kRecord == category || kPlayAndRecord == category;
}

uint32_t IPhoneAudioSessionManagerImplementation::PropertyType(uint32_t property) const
{
    static const uint32_t kFloat32[] = { Session::Code("chbd"), Session::Code("chov"), Session::Code("cilt"),
                                         Session::Code("colt"), Session::Code("iobd") };
    // Type letters: 'f' for the five listed properties, 'd' for the two below, 'B' for the active
    // state, and 'I' for every other property, unknown ones included.
    if (std::find(std::begin(kFloat32), std::end(kFloat32), property) != std::end(kFloat32))
    {
        return 'f';
    }
    if (Session::Code("chsr") == property || Session::Code("hwsr") == property)
    {
        return 'd';
    }
    return kActiveState == property ? 'B' : 'I';
}

uint32_t IPhoneAudioSessionManagerImplementation::PropertyUInt32(uint32_t property)
{
    return Get<uint32_t>(property, "Error with AudioSessionGetProperty UInt32: %s\n");
}

float IPhoneAudioSessionManagerImplementation::PropertyFloat32(uint32_t property)
{
    return Get<float>(property, "Error with AudioSessionGetProperty Float32: %s\n");
}

double IPhoneAudioSessionManagerImplementation::PropertyFloat64(uint32_t property)
{
    return Get<double>(property, "Error with AudioSessionGetProperty Float64: %s\n");
}

bool IPhoneAudioSessionManagerImplementation::PropertyBool(uint32_t property)
{
    if (kActiveState == property)
    {
        // The active state comes from the engine's flag, not from the session.
        return fAudioSessionActive;
    }
    return Get<uint8_t>(property, "Error with AudioSessionGetProperty Bool: %s\n") != 0;
}

void IPhoneAudioSessionManagerImplementation::SetPropertyUInt32(uint32_t property, uint32_t value)
{
    if (kCategory == property)
    {
        // A category set through a property counts as the game's own choice and switches to manual
        // management.
        SetManualAudioSessionCategory(value);
        return;
    }
    Set<uint32_t>(property, value, "Error with AudioSessionSetProperty UInt32: %s\n");
}

void IPhoneAudioSessionManagerImplementation::SetPropertyFloat32(uint32_t property, float value)
{
    Set<float>(property, value, "Error with AudioSessionSetProperty Float32: %s\n");
}

void IPhoneAudioSessionManagerImplementation::SetPropertyFloat64(uint32_t property, double value)
{
    Set<double>(property, value, "Error with AudioSessionSetProperty Float64: %s\n");
}

void IPhoneAudioSessionManagerImplementation::SetPropertyBool(uint32_t property, bool value)
{
    if (kActiveState == property)
    {
        // Going through SetAudioSessionActive keeps fAudioSessionActive in step with what was
        // asked.
        SetAudioSessionActive(value);
        return;
    }
    Set<uint8_t>(property, value ? 1 : 0, "Error with AudioSessionSetProperty Bool: %s\n");
}

} // namespace Kel
