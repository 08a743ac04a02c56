// Kel::KitAudioFile: an audio file read or written by packets, the
// counterpart of the system's audio file services.
//
// Reading goes through the engine's sound decoder front end (every format
// the mixer plays): the file is presented as what the decoder delivers,
// native-endian 16-bit PCM at the file's own rate and channels, one frame
// a packet. Writing makes AIFF files through libsndfile.
//
// One thread at a time.
#ifndef KEL_PLATFORM_IOS_KIT_KITAUDIOFILE_H
#define KEL_PLATFORM_IOS_KIT_KITAUDIOFILE_H

#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Sound_Sample;
struct sf_private_tag;

namespace Kel {

class KitAudioFile
{
public:
    // Null when no decoder reads the file; error says why.
    static std::unique_ptr<KitAudioFile> OpenForReading(const char* path, std::string& error);
    // Creates (or erases and recreates) an AIFF file of the format, which
    // must be 16-bit PCM; null on failure.
    static std::unique_ptr<KitAudioFile> CreateAIFF(const char* path, const KitAudioStreamFormat& format,
                                                    std::string& error);
    ~KitAudioFile();

    KitAudioFile(const KitAudioFile&) = delete;
    KitAudioFile& operator=(const KitAudioFile&) = delete;

    const KitAudioStreamFormat& GetDataFormat() const { return fFormat; }
    uint32_t GetMaximumPacketSize() const { return fFormat.bytesPerPacket; }

    // Reads up to count packets from packet start into out; answers how
    // many were read (0 at the end or on an error).
    uint32_t ReadPackets(int64_t start, uint32_t count, void* out);
    // Writes count packets at packet start (the packets written so far: the
    // file is written in order); false on an error.
    bool WritePackets(int64_t start, uint32_t count, const void* data);

    void Close();

private:
    KitAudioFile() = default;

    bool MoveTo(int64_t packet);

    KitAudioStreamFormat fFormat;
    // Reading.
    Sound_Sample* fSample = nullptr;
    bool fDecoderStarted = false;
    int64_t fPosition = 0; // the next packet the decoder gives
    std::vector<uint8_t> fPending; // decoded, not yet read
    size_t fPendingOffset = 0;
    bool fAtEnd = false;
    // Writing.
    sf_private_tag* fWriter = nullptr;
    int64_t fWritten = 0;
    std::vector<uint8_t> fSwap;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAUDIOFILE_H
