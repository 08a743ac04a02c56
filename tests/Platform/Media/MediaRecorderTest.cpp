// The host's recorder through the platform's factory, fed by SDL's disk
// driver: an AIFF, mono, 16-bit, at the rate set, holding the fed tone; the
// permission answer starts only a recorder that still wants it; the file
// goes only inside the game's own folders. Real time: MediaRecorder runs
// alone.
#include "tests/Platform/Media/MediaTestSupport.h"
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Audio/PlatformAudioSessionManager.h"
#include "Runtime/LuaContext.h"
#include "Platform/PlatformAudioRecorder.h"
#include "platform/ios/AppleAudioRecorder.h"
#include "platform/ios/IPhoneAudioSessionManager.h"
#include "platform/ios/IPhoneAudioSessionManagerImplementation.h"
#include "platform/ios/kit/KitAudioSession.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using Kel::PlatformAudioSessionManager;
using Kel::Test::HeadlessGame;
using KelTest::TempTree;

namespace {

// These are the fields read back from a recording file. ok stays false when the file could not be
// opened.
struct Recorded
{
    bool ok = false;
    int format = 0;
    int channels = 0;
    int rate = 0;
    // The samples are interleaved, frames times channels.
    std::vector<short> samples;
};

Recorded ReadRecording(const std::string& path)
{
    Recorded r;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        return r;
    }
    r.ok = true;
    r.format = info.format;
    r.channels = info.channels;
    r.rate = info.samplerate;
    // info.frames counts frames per channel, so the buffer needs frames × channels shorts.
    r.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_read_short(file, r.samples.data(), static_cast<sf_count_t>(r.samples.size()));
    sf_close(file);
    return r;
}

// Returns the game's Lua state handle, which the platform factories take.
const Kel::LuaStateHandle& Handle(HeadlessGame& g)
{
    return g.Runtime().GetVMContext()->GetStateHandle();
}

class MediaRecorderGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared session manager is reset and registered before the game starts. Each test
        // thus begins with a fresh session whose category can be read back.
        Kel::IPhoneAudioSessionManagerImplementation::SharedManager().Reset();
        Kel::IPhoneAudioSessionManager::Register();
        disk.reset(new KelTest::DiskAudio(tree.Root()));
        // main.lua is empty because these tests drive the recorder from C++ only.
        tree.Write("game/main.lua", "");
        game.reset(new HeadlessGame(tree.Game()));
        ASSERT_TRUE(game->Start());
        documents = game->Platform().GetDocumentsDirectory(nullptr).GetString();
    }
    void TearDown() override
    {
        game.reset();
        // The provider is cleared and the permission answer set back to granted, with 0.0 as the
        // second argument. A refusal in one test therefore does not reach the next.
        PlatformAudioSessionManager::SetPlatformProvider(nullptr, nullptr);
        Kel::KitAudioSession::Shared().SetRecordPermissionAnswer(true, 0.0);
    }

    Kel::PlatformAudioRecorder* NewRecorder(const std::string& path)
    {
        // An empty path is passed as null, which makes a recorder without a file.
        return game->Platform().CreateAudioRecorder(Handle(*game), path.empty() ? nullptr : path.c_str());
    }

    TempTree tree;
    std::unique_ptr<KelTest::DiskAudio> disk;
    std::unique_ptr<HeadlessGame> game;
    std::string documents;
};

} // namespace

using MediaRecorder = MediaRecorderGame;

TEST_F(MediaRecorder, RecordsTheFedToneIntoAMono16BitAIFFAtItsRate)
{
    // One second of 1 kHz at 22,050 Hz, then the driver feeds silence.
    ASSERT_TRUE(KelTest::Sox("-n -t raw -r 22050 -c 1 -b 16 -e signed -L '" + disk->Input()
                             + "' synth 1 sine 1000 vol 0.5"));
    const std::string path = documents + "/take.aif";
    std::unique_ptr<Kel::PlatformAudioRecorder> recorder(NewRecorder(path));
    ASSERT_NE(nullptr, recorder);
    // The rate is set before Start, so the file is written at 22050 Hz.
    recorder->SetSampleRate(22050);
    PlatformAudioSessionManager* session = PlatformAudioSessionManager::SharedInstance();
    // This is the session category before recording. It must be back to this value after Stop.
    const uint32_t before = session->GetPropertyUInt32(PlatformAudioSessionManager::Code("acat"));

    recorder->Start();
    EXPECT_FALSE(recorder->IsRecording()) << "the permission answer comes in a later turn";
    // Pumping the game lets the answer be delivered. Recording must begin within 5 s.
    ASSERT_TRUE(KelTest::Pump(game.get(), 5.0, [&] { return recorder->IsRecording(); }));
    // While recording, the category is the "plar" code. Stop puts back the earlier value.
    EXPECT_EQ(PlatformAudioSessionManager::Code("plar"),
              session->GetPropertyUInt32(PlatformAudioSessionManager::Code("acat")));
    // Half a second at 22050 Hz, mono 16-bit: 11025 frames × 2 bytes = 22050 bytes.
    EXPECT_EQ(22050u, static_cast<Kel::AppleAudioRecorder&>(*recorder).GetBufferSize());
    // 2.5 s covers the fed second and the silence the driver feeds after it.
    KelTest::Pump(game.get(), 2.5);
    recorder->Stop();
    EXPECT_FALSE(recorder->IsRecording());
    EXPECT_EQ(before, session->GetPropertyUInt32(PlatformAudioSessionManager::Code("acat")));

    const Recorded r = ReadRecording(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, r.format);
    EXPECT_EQ(1, r.channels);
    EXPECT_EQ(22050, r.rate);
    std::vector<int16_t> samples(r.samples.begin(), r.samples.end());
    // Only one loud stretch is expected: the fed second, with silence on either side.
    const std::vector<KelTest::Heard> parts = KelTest::Stretches(samples, 1, 2205);
    ASSERT_EQ(1u, parts.size());
    EXPECT_NEAR(22050.0, double(parts[0].frames), 30.0) << "the whole fed second";
    EXPECT_NEAR(1000.0, KelTest::Frequency(samples, 1, 22050, parts[0].start, parts[0].frames), 5.0);
    // sox's vol 0.5 gives half of 16-bit full scale: 32768 / 2 = 16384.
    EXPECT_NEAR(16384.0, parts[0].peak, 400.0);
}

TEST_F(MediaRecorder, ThePermissionAnswerStartsOnlyARecorderThatStillWantsIt)
{
    // meanwhile runs between Start and the permission answer. Null means nothing happens in
    // between.
    struct Case
    {
        const char* what;
        bool granted;
        std::function<void(std::unique_ptr<Kel::PlatformAudioRecorder>&)> meanwhile;
    };
    const Case cases[] = {
        { "refused", false, nullptr },
        { "stopped before the answer", true, [](std::unique_ptr<Kel::PlatformAudioRecorder>& r) { r->Stop(); } },
        { "collected before the answer", true, [](std::unique_ptr<Kel::PlatformAudioRecorder>& r) { r.reset(); } },
    };
    for (const Case& c : cases)
    {
        const std::string path = documents + "/never.aif";
        // The answer is granted or refused with 0.3 as its second argument. The 0.8 s pump below
        // outlasts it.
        Kel::KitAudioSession::Shared().SetRecordPermissionAnswer(c.granted, 0.3);
        std::unique_ptr<Kel::PlatformAudioRecorder> recorder(NewRecorder(path));
        recorder->Start();
        if (c.meanwhile)
        {
            c.meanwhile(recorder);
        }
        KelTest::Pump(game.get(), 0.8);
        // A recorder destroyed in the meantime passes. Any other must not be recording.
        EXPECT_TRUE(!recorder || !recorder->IsRecording()) << c.what;
        EXPECT_FALSE(TempTree::Exists(path)) << c.what << ": nothing is written";
    }
    // A later start with the permission granted records.
    Kel::KitAudioSession::Shared().SetRecordPermissionAnswer(true, 0.3);
    std::unique_ptr<Kel::PlatformAudioRecorder> recorder(NewRecorder(documents + "/late.aif"));
    // Start, then Stop, then Start, all before any answer arrives. The answer must still start the
    // second Start.
    recorder->Start();
    recorder->Stop();
    recorder->Start();
    EXPECT_TRUE(KelTest::Pump(game.get(), 5.0, [&] { return recorder->IsRecording(); }));
    recorder->Stop();
    EXPECT_TRUE(TempTree::Exists(documents + "/late.aif"));
}

TEST_F(MediaRecorder, WritesOnlyInsideTheGamesOwnFolders)
{
    const std::string temporary = game->Platform().GetTemporaryDirectory(nullptr).GetString();
    const std::string caches = game->Platform().GetCachesDirectory(nullptr).GetString();
    const std::string outside = tree.Root() + "/outside";
    tree.Write("outside/keep.txt", "x");
    // A link to a directory and a link to a file, both inside documents and both pointing into the
    // tree's outside folder.
    ASSERT_EQ(0, symlink(outside.c_str(), (documents + "/link").c_str()));
    ASSERT_EQ(0, symlink((outside + "/target.aif").c_str(), (documents + "/pointer.aif").c_str()));

    struct Case
    {
        std::string path;
        std::string written; // empty: refused
    };
    // Paths inside the documents, temporary and caches folders are written as given. Refused are a
    // path outside, one climbing out with "..", one through the linked directory, the linked file,
    // the documents folder itself and a relative name.
    const Case cases[] = {
        { documents + "/in.aif", documents + "/in.aif" },
        { temporary + "/in.aif", temporary + "/in.aif" },
        { caches + "/in.aif", caches + "/in.aif" },
        { outside + "/out.aif", "" },
        { documents + "/../../outside/up.aif", "" },
        { documents + "/link/through.aif", "" },
        { documents + "/pointer.aif", "" },
        { documents, "" },
        { "relative.aif", "" },
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Kel::PlatformAudioRecorder> recorder(NewRecorder(c.path));
        Kel::Test::LogCapture log;
        recorder->Start();
        // Refused paths never start, so they wait only 0.4 s. Allowed ones wait up to 5 s for the
        // permission answer.
        KelTest::Pump(game.get(), c.written.empty() ? 0.4 : 5.0, [&] { return recorder->IsRecording(); });
        const bool recording = recorder->IsRecording();
        recorder->Stop();
        const std::string logged = log.Take();
        if (c.written.empty())
        {
            EXPECT_FALSE(recording) << c.path;
            // Each refusal logs a warning containing "outside the game's".
            EXPECT_TRUE(Kel::Test::Warned(logged, "outside the game's")) << c.path << ": " << logged;
        }
        else
        {
            EXPECT_TRUE(recording) << c.path;
            EXPECT_TRUE(TempTree::Exists(c.written)) << c.path;
        }
    }
    // No refused path left a file outside, including the targets the links point to.
    EXPECT_FALSE(TempTree::Exists(outside + "/out.aif"));
    EXPECT_FALSE(TempTree::Exists(outside + "/up.aif"));
    EXPECT_FALSE(TempTree::Exists(outside + "/through.aif"));
    EXPECT_FALSE(TempTree::Exists(outside + "/target.aif"));

    // Without a path the sound is captured and kept nowhere.
    std::unique_ptr<Kel::PlatformAudioRecorder> metering(NewRecorder(""));
    metering->Start();
    EXPECT_TRUE(KelTest::Pump(game.get(), 2.0, [&] { return metering->IsRecording(); }));
    metering->Stop();
}
