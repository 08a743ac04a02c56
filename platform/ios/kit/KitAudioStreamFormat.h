// Kel::KitAudioStreamFormat: the description of a stream of audio packets
// that the kit's queues and audio files exchange, the counterpart of the
// system's stream description: linear PCM ('lpcm') here, 16-bit signed
// integer samples, interleaved, in the byte order of its flags.
#ifndef KEL_PLATFORM_IOS_KIT_KITAUDIOSTREAMFORMAT_H
#define KEL_PLATFORM_IOS_KIT_KITAUDIOSTREAMFORMAT_H

#include <cstdint>

namespace Kel {

struct KitAudioStreamFormat
{
    enum : uint32_t
    {
        kLinearPCM = 0x6c70636d, // 'lpcm'
        kFlagIsFloat = 1u << 0,
        kFlagIsBigEndian = 1u << 1,
        kFlagIsSignedInteger = 1u << 2,
        kFlagIsPacked = 1u << 3,
    };

    double sampleRate = 0.0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;

    // Packed signed 16-bit PCM, one frame a packet.
    static KitAudioStreamFormat PCM16(double rate, uint32_t channels, bool bigEndian)
    {
        KitAudioStreamFormat f;
        f.sampleRate = rate;
        f.formatID = kLinearPCM;
        f.formatFlags = kFlagIsSignedInteger | kFlagIsPacked | (bigEndian ? kFlagIsBigEndian : 0u);
        f.bytesPerPacket = 2 * channels;
        f.framesPerPacket = 1;
        f.bytesPerFrame = 2 * channels;
        f.channelsPerFrame = channels;
        f.bitsPerChannel = 16;
        return f;
    }

    bool IsBigEndian() const { return 0 != (formatFlags & kFlagIsBigEndian); }
    // What the kit's queues play and record.
    bool IsPlayablePCM16() const
    {
        return kLinearPCM == formatID && 16 == bitsPerChannel && 0 == (formatFlags & kFlagIsFloat)
            && channelsPerFrame >= 1 && channelsPerFrame <= 8 && sampleRate >= 1.0 && sampleRate <= 384000.0
            && bytesPerFrame == 2 * channelsPerFrame;
    }
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAUDIOSTREAMFORMAT_H
