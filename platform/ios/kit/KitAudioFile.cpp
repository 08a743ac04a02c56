/*
 * Wraps a 16-bit PCM audio file in one of two modes. OpenForReading decodes through SoundDecoder
 * into host-byte-order samples and serves them as packets, while CreateAIFF writes 16-bit AIFF
 * through libsndfile. Reading keeps a packet position and a buffer of decoded bytes not yet handed
 * out, so consecutive ReadPackets calls continue without seeking; writing only appends. Close
 * releases the sample, the decoder start and the writer, and it runs from the destructor, so an
 * object dropped on any failure path undoes what it set up.
 */
#include "platform/ios/kit/KitAudioFile.h"

#include "Audio/mixer/SoundDecoder.h"

#include <SDL_endian.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace Kel {

namespace {

const uint32_t kDecodeChunk = 16384;

} // namespace

std::unique_ptr<KitAudioFile> KitAudioFile::OpenForReading(const char* path, std::string& error)
{
    if (!path || !*path)
    {
        error = "no path";
        return nullptr;
    }
    if (!SoundDecoder_Init())
    {
        error = SoundDecoder_GetError();
        return nullptr;
    }
    std::unique_ptr<KitAudioFile> file(new KitAudioFile());
    // Set right after SoundDecoder_Init succeeds, so every later failure return is balanced by
    // SoundDecoder_Quit through the destructor's Close.
    file->fDecoderStarted = true;
    // Asks for signed 16-bit samples in the host's byte order with rate and channels 0; the format
    // is then built from the decoder's actual rate and channels.
    const Sound_AudioInfo desired = { SDL_BYTEORDER == SDL_BIG_ENDIAN ? uint16_t(kSoundFormatS16MSB)
                                                                      : uint16_t(kSoundFormatS16LSB),
                                      0, 0 };
    file->fSample = SoundDecoder_NewSampleFromFile(path, &desired, kDecodeChunk);
    if (!file->fSample)
    {
        error = SoundDecoder_GetError();
        return nullptr; // the destructor matches the start
    }
    file->fFormat = KitAudioStreamFormat::PCM16(file->fSample->actual.rate, file->fSample->actual.channels,
                                                SDL_BYTEORDER == SDL_BIG_ENDIAN);
    if (!file->fFormat.IsPlayablePCM16())
    {
        error = "unsupported sound format";
        return nullptr;
    }
    return file;
}

std::unique_ptr<KitAudioFile> KitAudioFile::CreateAIFF(const char* path, const KitAudioStreamFormat& format,
                                                       std::string& error)
{
    if (!path || !*path || !format.IsPlayablePCM16())
    {
        error = "no path or no 16-bit PCM format";
        return nullptr;
    }
    SF_INFO info;
    memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(format.sampleRate);
    info.channels = static_cast<int>(format.channelsPerFrame);
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* writer = sf_open(path, SFM_WRITE, &info);
    if (!writer)
    {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    std::unique_ptr<KitAudioFile> file(new KitAudioFile());
    file->fWriter = writer;
    file->fFormat = format;
    return file;
}

KitAudioFile::~KitAudioFile()
{
    Close();
}

void KitAudioFile::Close()
{
    if (fSample)
    {
        SoundDecoder_FreeSample(fSample);
        fSample = nullptr;
    }
    if (fDecoderStarted)
    {
        SoundDecoder_Quit();
        fDecoderStarted = false;
    }
    if (fWriter)
    {
        sf_close(fWriter);
        fWriter = nullptr;
    }
}

bool KitAudioFile::MoveTo(int64_t packet)
{
    fPending.clear();
    fPendingOffset = 0;
    fAtEnd = false;
    int ok = 0;
    // Packet 0 rewinds, and any other packet seeks by whole milliseconds, e.g. packet 22050 at
    // 44100 Hz is 500 ms. Pending bytes are dropped either way, and a failure marks the file as at
    // its end.
    if (0 == packet)
    {
        ok = SoundDecoder_Rewind(fSample);
    }
    else
    {
        const double ms = 1000.0 * static_cast<double>(packet) / fFormat.sampleRate;
        ok = SoundDecoder_Seek(fSample, static_cast<uint32_t>(ms));
    }
    fPosition = packet;
    if (!ok)
    {
        fAtEnd = true;
    }
    return 0 != ok;
}

uint32_t KitAudioFile::ReadPackets(int64_t start, uint32_t count, void* out)
{
    if (!fSample || !out || 0 == count || start < 0)
    {
        return 0;
    }
    // Only a start other than the current position seeks; sequential reads keep their pending
    // bytes.
    if (start != fPosition && !MoveTo(start))
    {
        return 0;
    }
    const size_t packetBytes = fFormat.bytesPerPacket;
    // E.g. 100 packets of 4 bytes want 400 bytes: a 16384-byte decode fills them and leaves 15984
    // bytes pending for the next call.
    const size_t wanted = static_cast<size_t>(count) * packetBytes;
    uint8_t* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < wanted)
    {
        if (fPendingOffset >= fPending.size())
        {
            if (fAtEnd)
            {
                break;
            }
            fPending.clear();
            fPendingOffset = 0;
            const uint32_t got = SoundDecoder_Decode(fSample);
            if (got > 0)
            {
                const uint8_t* from = static_cast<const uint8_t*>(fSample->buffer);
                fPending.assign(from, from + got);
            }
            // End or error flags stop decoding once this chunk's bytes are used, and so does an
            // empty decode without the retry flag; with the retry flag the loop decodes again.
            if (fSample->flags & (SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR))
            {
                fAtEnd = true;
            }
            else if (0 == got && 0 == (fSample->flags & SOUND_SAMPLEFLAG_EAGAIN))
            {
                fAtEnd = true;
            }
            continue;
        }
        const size_t n = std::min(wanted - done, fPending.size() - fPendingOffset);
        memcpy(to + done, fPending.data() + fPendingOffset, n);
        fPendingOffset += n;
        done += n;
    }
    // Only whole packets count toward the position.
    const uint32_t packets = static_cast<uint32_t>(done / packetBytes);
    fPosition += packets;
    return packets;
}

bool KitAudioFile::WritePackets(int64_t start, uint32_t count, const void* data)
{
    // Appends only: start must equal the number of packets written so far.
    if (!fWriter || !data || start != fWritten)
    {
        return false;
    }
    const size_t bytes = static_cast<size_t>(count) * fFormat.bytesPerPacket;
    const void* raw = data;
    // AIFF holds big-endian samples: raw bytes go in as they are when the
    // format already is big-endian.
    if (!fFormat.IsBigEndian())
    {
        fSwap.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        // Swaps the two bytes of each 16-bit sample inside fSwap, e.g. 34 12 becomes 12 34, so the
        // caller's data stays untouched.
        for (size_t i = 0; i + 1 < bytes; i += 2)
        {
            std::swap(fSwap[i], fSwap[i + 1]);
        }
        raw = fSwap.data();
    }
    // A short write returns false and leaves fWritten unchanged.
    if (sf_write_raw(fWriter, raw, static_cast<sf_count_t>(bytes)) != static_cast<sf_count_t>(bytes))
    {
        return false;
    }
    fWritten += count;
    return true;
}

} // namespace Kel
