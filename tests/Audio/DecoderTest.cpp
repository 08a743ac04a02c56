// The decoder front end over its two backends: files made by sox and ffmpeg
// decode to the rate, channels, frequency and length the tools made, with
// channel counts the mixer can play, at the level the file holds, and a file
// is found whatever its extension says.
#include "AudioTestSupport.h"
#include "tests/Support/RunCommand.h"

#include "Audio/mixer/SoundDecoder.h"
#include "Audio/mixer/SoundDecoderBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace Kel::Test;

namespace {

struct DecodeCase
{
    const char* file;
    std::string make;       // run in the folder
    int fileChannels;
    int channels;           // delivered
    long frameSlack;        // 0: exact length
    const Sound_DecoderFunctions* decoder;
    double amplitude = 0.5; // of the tone in the file, full scale 1; 0: not all
                            // channels carry it
};

const char kSine[] = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1";

class Decoder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(1, SoundDecoder_Init()); }
    void TearDown() override { SoundDecoder_Quit(); }

    SoundFolder fFolder;
};

TEST_F(Decoder, FilesDecodeToTheirRateChannelsFrequencyAndLength)
{
    const std::string sine = kSine;
    const std::string ff = "ffmpeg -nostdin -y " + sine + " ";
    // Delivered channels differ from the file's in the 3-channel case, which arrives as 2, and the
    // 5-channel case, which arrives as 4. Cases with a nonzero frame slack skip the soxi checks
    // below and are held to the 1 s at 44,100 Hz that ffmpeg was told to make.
    const DecodeCase cases[] = {
        {"mono.wav", "sox -n -r 44100 -b 16 -c 1 mono.wav synth 1 sine 440 vol 0.5", 1, 1, 0, &SoundDecoder_SndFile},
        {"stereo.aiff", "sox -n -r 22050 -b 16 -c 2 stereo.aiff synth 1 sine 440 vol 0.5", 2, 2, 0, &SoundDecoder_SndFile},
        {"six.wav", "sox -n -r 48000 -b 16 -c 6 six.wav synth 1 sine 440 vol 0.5", 6, 6, 0, &SoundDecoder_SndFile},
        {"three.wav", "sox -n -r 44100 -b 16 -c 3 three.wav synth 1 sine 440 vol 0.5", 3, 2, 0, &SoundDecoder_SndFile},
        {"five.caf", "sox -n -r 44100 -b 16 -c 5 five.caf synth 1 sine 440 vol 0.5", 5, 4, 0, &SoundDecoder_SndFile},
        {"mono.au", "sox -n -r 8000 -b 16 -c 1 mono.au synth 1 sine 440 vol 0.5", 1, 1, 0, &SoundDecoder_SndFile},
        {"mono.flac", "sox -n -r 44100 -b 16 -c 1 mono.flac synth 1 sine 440 vol 0.5", 1, 1, 0, &SoundDecoder_SndFile},
        {"stereo.ogg", "sox -n -r 44100 -c 2 stereo.ogg synth 1 sine 440 vol 0.5", 2, 2, 0, &SoundDecoder_SndFile},
        // Floating-point samples keep their level: not raised to full scale.
        {"float.wav", "sox -n -r 44100 -b 32 -e floating-point -c 1 float.wav synth 1 sine 440 vol 0.5", 1, 1, 0, &SoundDecoder_SndFile},
        {"quiet.ogg", "sox -n -r 44100 -c 1 quiet.ogg synth 1 sine 440 vol 0.1", 1, 1, 0, &SoundDecoder_SndFile, 0.1},
        {"mono.mp3", ff + "-c:a libmp3lame mono.mp3", 1, 1, 2 * 1152, &SoundDecoder_SndFile, 0.125},
        {"mono.m4a", ff + "-c:a aac mono.m4a", 1, 1, 2 * 1024, &SoundDecoder_FFmpeg, 0.125},
        {"stereo.aac", ff + "-ac 2 -c:a aac -f adts stereo.aac", 2, 2, 2 * 1024, &SoundDecoder_FFmpeg, 0.125 / std::sqrt(2.0)},
        {"six.ac3", ff + "-ac 6 -c:a ac3 six.ac3", 6, 6, 2 * 1536, &SoundDecoder_FFmpeg, 0.0},
        // libsndfile refuses this CAF (ALAC inside): the second pass finds FFmpeg.
        {"alac.caf", ff + "-c:a alac -f caf alac.caf", 1, 1, 4096, &SoundDecoder_FFmpeg, 0.125},
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(fFolder.Make(c.make)) << c.make;
        const std::string path = fFolder.Path(c.file);

        // Only the sample format is asked for. The expectations below require the file's own rate,
        // and its channel count as the front end reduces it.
        Sound_AudioInfo desired = {kSoundFormatS16LSB, 0, 0};
        Sound_Sample* sample = SoundDecoder_NewSampleFromFile(path.c_str(), &desired, 4096);
        ASSERT_NE(nullptr, sample) << SoundDecoder_GetError();
        EXPECT_EQ(c.decoder, sample->decoder);
        const uint32_t bytes = SoundDecoder_DecodeAll(sample);
        const int channels = sample->actual.channels;
        // The samples are copied out before FreeSample, because the buffer belongs to the sample.
        // The byte count halves into 16-bit samples: 1 s of stereo at 22,050 Hz is 88,200 bytes,
        // which gives 44,100 samples.
        const std::vector<int16_t> pcm(static_cast<int16_t*>(sample->buffer), static_cast<int16_t*>(sample->buffer) + bytes / 2);
        const int rate = static_cast<int>(sample->actual.rate);
        SoundDecoder_FreeSample(sample);

        // What sox says of the file (ffmpeg's own files: what it was told).
        int soxRate = 44100;
        // One second at 44,100 Hz: the length the ffmpeg-made files are held to, within their
        // slack.
        long soxFrames = 44100;
        if (0 == c.frameSlack)
        {
            soxRate = std::atoi(RunCommand("soxi -r '" + path + "'").output.c_str());
            soxFrames = std::atol(RunCommand("soxi -s '" + path + "'").output.c_str());
            EXPECT_EQ(c.fileChannels, std::atoi(RunCommand("soxi -c '" + path + "'").output.c_str()));
        }
        EXPECT_EQ(soxRate, rate);
        EXPECT_EQ(c.channels, channels);
        // Interleaved samples divide into frames: the 44,100 stereo samples above give 22,050
        // frames.
        const long frames = static_cast<long>(pcm.size()) / channels;
        // With a slack of 0 the length must match soxi exactly. For the mp3 the slack is 2 × 1152
        // = 2,304 frames either way.
        EXPECT_LE(std::labs(frames - soxFrames), c.frameSlack) << frames << " frames, sox " << soxFrames;
        EXPECT_NEAR(440.0, ZeroCrossingFrequency(pcm, channels, rate), 2.0);
        // The tone's level, from the RMS of its middle half, within 0.5 dB.
        if (c.amplitude > 0.0)
        {
            // The window starts a quarter of the way in and spans half the samples, across all
            // channels interleaved. A sine's RMS times √2 is its peak, so amplitude 0.5 gives an
            // RMS of about 0.354 and a peak of 0.5 again. A 0.5 dB tolerance allows a ratio of
            // roughly 0.944 to 1.059.
            const double peak = Rms(AsFloat(pcm), pcm.size() / 4, pcm.size() / 2) * std::sqrt(2.0);
            EXPECT_NEAR(0.0, 20.0 * std::log10(peak / c.amplitude), 0.5) << "amplitude " << peak;
        }
    }
}

// The uppercase extension, the file with no extension and the MP4 with no extension must all still
// reach the right backend. The text file must be refused by both.
TEST_F(Decoder, ExtensionsGiveHintsAndMissingOnesAreFoundInTheSecondPass)
{
    ASSERT_TRUE(fFolder.Make("sox -n -r 44100 -b 16 -c 1 TONE.WAV synth 0.2 sine 440"));
    ASSERT_TRUE(fFolder.Make("cp TONE.WAV tone"));
    ASSERT_TRUE(fFolder.Make(std::string("ffmpeg -nostdin -y ") + kSine + " -c:a aac -f mp4 music"));
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before it is opened below.
    std::ofstream(fFolder.Path("notes.txt")) << "These are not sounds.\nJust words, a few lines of them.\n";

    struct
    {
        const char* file;
        const Sound_DecoderFunctions* decoder; // null: refused
    } cases[] = {
        {"TONE.WAV", &SoundDecoder_SndFile},
        {"tone", &SoundDecoder_SndFile},
        {"music", &SoundDecoder_FFmpeg},
        {"notes.txt", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // With no desired format the sample still arrives as signed 16-bit little-endian, which is
        // checked below.
        Sound_Sample* sample = SoundDecoder_NewSampleFromFile(fFolder.Path(c.file).c_str(), nullptr, 4096);
        if (!c.decoder)
        {
            EXPECT_EQ(nullptr, sample);
            // When every backend refuses the file, the answer is null, and this message is left
            // for the caller.
            EXPECT_STREQ("Unsupported codec", SoundDecoder_GetError());
            continue;
        }
        ASSERT_NE(nullptr, sample) << SoundDecoder_GetError();
        EXPECT_EQ(c.decoder, sample->decoder);
        EXPECT_EQ(kSoundFormatS16LSB, sample->actual.format);
        SoundDecoder_FreeSample(sample);
    }
    // The hint is matched without regard to case.
    Sound_Sample* sample = SoundDecoder_NewSampleFromFile(fFolder.Path("TONE.WAV").c_str(), nullptr, 4096);
    ASSERT_NE(nullptr, sample);
    SoundDecoder_FreeSample(sample);
}

TEST_F(Decoder, ClientFormatsConvertSignWidthAndByteOrder)
{
    // A constant level makes every sample known: 0.5 of full scale.
    ASSERT_TRUE(fFolder.Make("sox -n -r 8000 -b 16 -c 1 dc.wav synth 0.1 sine 0 vol 0 dcshift 0.5"));
    const std::string path = fFolder.Path("dc.wav");
    const DecodedSound reference = DecodeWhole(path);
    ASSERT_TRUE(reference.ok);
    ASSERT_FALSE(reference.samples.empty());
    // Sample 10 is the reference every format is compared at. Because the level is constant, any
    // sample would do once past the start.
    const int16_t v = reference.samples[10];
    // Unsigned 16-bit is the signed value offset by 32,768. If v were 16,384, u would be 49,152,
    // which is 0xC000.
    const uint16_t u = static_cast<uint16_t>(v + 32768);
    struct
    {
        uint16_t format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {kSoundFormatS16LSB, {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)}},
        {kSoundFormatS16MSB, {static_cast<uint8_t>((v >> 8) & 0xFF), static_cast<uint8_t>(v & 0xFF)}},
        {kSoundFormatU16LSB, {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)}},
        {kSoundFormatU16MSB, {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u & 0xFF)}},
        {kSoundFormatS8, {static_cast<uint8_t>(v >> 8)}},
        {kSoundFormatU8, {static_cast<uint8_t>((v >> 8) + 128)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        Sound_AudioInfo desired = {c.format, 0, 0};
        // A 64-byte buffer fits well within 0.1 s at 8,000 Hz, so the first Decode fills it
        // completely.
        Sound_Sample* sample = SoundDecoder_NewSampleFromFile(path.c_str(), &desired, 64);
        ASSERT_NE(nullptr, sample);
        EXPECT_EQ(c.format, sample->actual.format);
        EXPECT_EQ(64u, SoundDecoder_Decode(sample));
        const uint8_t* bytes = static_cast<const uint8_t*>(sample->buffer);
        // The offset steps over 10 samples of the format's width: 20 bytes for the 16-bit formats,
        // 10 bytes for the 8-bit ones.
        const size_t at = 10 * c.bytes.size();
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(bytes + at, bytes + at + c.bytes.size()));
        SoundDecoder_FreeSample(sample);
    }
}

TEST_F(Decoder, EndOfFileRefusesFurtherChunksUntilRewound)
{
    // 0.01 s at 8,000 Hz is 80 frames, or 160 bytes of mono 16-bit. That is under the 4,096-byte
    // buffer, so a single Decode reads the whole file and reaches EOF.
    ASSERT_TRUE(fFolder.Make("sox -n -r 8000 -b 16 -c 1 short.wav synth 0.01 sine 440"));
    Sound_Sample* sample = SoundDecoder_NewSampleFromFile(fFolder.Path("short.wav").c_str(), nullptr, 4096);
    ASSERT_NE(nullptr, sample);
    EXPECT_EQ(160u, SoundDecoder_Decode(sample));
    EXPECT_TRUE(sample->flags & SOUND_SAMPLEFLAG_EOF);
    // Once EOF is flagged, a further Decode yields nothing and sets an error instead of reading
    // again.
    EXPECT_EQ(0u, SoundDecoder_Decode(sample));
    EXPECT_STREQ("Cannot operate on sample because already at EOF", SoundDecoder_GetError());
    // Rewind answers 1 and clears the EOF flag, so the next Decode delivers the same 160 bytes
    // again.
    EXPECT_EQ(1, SoundDecoder_Rewind(sample));
    EXPECT_FALSE(sample->flags & SOUND_SAMPLEFLAG_EOF);
    EXPECT_EQ(160u, SoundDecoder_Decode(sample));
    SoundDecoder_FreeSample(sample);
}

} // namespace
