/*
 * Keeps an audio session's state in memory. The state is a table of properties keyed by
 * four-character codes, each a byte vector whose size is the size callers must pass, plus an
 * interruption listener and a settable record-permission answer. Reads and writes copy raw bytes,
 * except one property that is read live from the sound server. Permission answers and
 * interruptions are posted to the main run loop rather than delivered inside the call.
 */
#include "platform/ios/kit/KitAudioSession.h"

#include "platform/ios/kit/KitSoundServer.h"
#include "RunLoop/KitRunLoop.h"

#include <cstring>

namespace Kel {

namespace {

// Packs the four characters with the first one highest: Code("abcd") is 0x61626364.
constexpr uint32_t Code(const char (&id)[5])
{
    return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8)
        | uint32_t(uint8_t(id[3]));
}

// Stores a value's bytes in host order, and the vector's size is the exact size GetProperty and
// SetProperty require.
template <typename T>
std::vector<uint8_t> Bytes(T value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

} // namespace

KitAudioSession& KitAudioSession::Shared()
{
    static KitAudioSession session;
    return session;
}

KitAudioSession::KitAudioSession()
{
    Reset();
}

void KitAudioSession::Reset()
{
    fActive = false;
    fListener = nullptr;
    fUser = nullptr;
    // Record permission starts as granted with no delay until SetRecordPermissionAnswer changes
    // it.
    fRecordGranted = true;
    fRecordAnswerDelay = 0.0;
    // The properties the engine reads and writes, at a fresh session's
    // values: 44.1 kHz hardware, no ducking ('othr' is only a placeholder:
    // it is read from the sound server).
    fProperties = {
        { Code("acat"), Bytes<uint32_t>(Code("solo")) },
        { Code("cmix"), Bytes<uint32_t>(0) },
        { Code("othr"), Bytes<uint32_t>(0) },
        { Code("duck"), Bytes<uint32_t>(0) },
        { Code("hwsr"), Bytes<double>(44100.0) },
        { Code("chsr"), Bytes<double>(44100.0) },
        { Code("chbd"), Bytes<float>(0.0f) },
        { Code("chov"), Bytes<float>(1.0f) },
        { Code("cilt"), Bytes<float>(0.0f) },
        { Code("colt"), Bytes<float>(0.0f) },
        { Code("iobd"), Bytes<float>(0.005f) },
    };
}

KitAudioSession::Status KitAudioSession::Initialize(InterruptionListener listener, void* user)
{
    fListener = listener;
    fUser = user;
    return kNoError;
}

KitAudioSession::Status KitAudioSession::SetActive(bool active)
{
    fActive = active;
    return kNoError;
}

KitAudioSession::Status KitAudioSession::GetProperty(uint32_t id, uint32_t size, void* value) const
{
    const auto found = fProperties.find(id);
    if (found == fProperties.end())
    {
        return kUnsupportedProperty;
    }
    // The size must match exactly: a 4-byte read of a property stored as a double fails with
    // kBadPropertySize.
    if (size != found->second.size())
    {
        return kBadPropertySize;
    }
    // The size is checked first, so the live value is copied as a 4-byte 0 or 1.
    if (Code("othr") == id)
    {
        const uint32_t playing = KitSoundServer::Shared().IsOtherAudioPlaying() ? 1 : 0;
        memcpy(value, &playing, size);
        return kNoError;
    }
    memcpy(value, found->second.data(), size);
    return kNoError;
}

KitAudioSession::Status KitAudioSession::SetProperty(uint32_t id, uint32_t size, const void* value)
{
    auto found = fProperties.find(id);
    // The live property is refused here, so it can never be written.
    if (found == fProperties.end() || Code("othr") == id)
    {
        return kUnsupportedProperty;
    }
    if (size != found->second.size())
    {
        return kBadPropertySize;
    }
    memcpy(found->second.data(), value, size);
    return kNoError;
}

void KitAudioSession::RequestRecordPermission(std::function<void(bool granted)> answer)
{
    if (!answer)
    {
        return;
    }
    // The answer is fixed when the request is made, so a later SetRecordPermissionAnswer does not
    // change one already pending.
    const bool granted = fRecordGranted;
    if (fRecordAnswerDelay > 0.0)
    {
        KitRunLoop::Main().PerformAfterDelay(nullptr, fRecordAnswerDelay,
                                             [answer, granted] { answer(granted); });
    }
    else
    {
        // With no delay the answer is still posted, so the callback never runs inside this call.
        KitRunLoop::Main().Post([answer, granted] { answer(granted); });
    }
}

void KitAudioSession::SetRecordPermissionAnswer(bool granted, double delaySeconds)
{
    fRecordGranted = granted;
    fRecordAnswerDelay = delaySeconds;
}

void KitAudioSession::Interrupt(bool begin)
{
    // fListener and fUser are read when the post runs, so whichever listener is set by then is the
    // one told.
    KitRunLoop::Main().Post([this, begin] {
        if (fListener)
        {
            fListener(fUser, begin ? kBeginInterruption : kEndInterruption);
        }
    });
}

} // namespace Kel
