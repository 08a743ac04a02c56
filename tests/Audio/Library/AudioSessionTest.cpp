// The host's audio session as a game and the engine see it: the session's
// properties from Lua, the category switched for a recording and put back,
// and a movie that does not mix with others pausing the game's sound.
#include "tests/Audio/Library/SoundGame.h"

#include "Audio/PlatformAudioSessionManager.h"
#include "Audio/PlatformOpenALPlayer.h"
#include "platform/ios/IPhoneAudioSessionManager.h"
#include "platform/ios/IPhoneAudioSessionManagerImplementation.h"
#include "platform/ios/kit/KitSoundServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using Kel::PlatformAudioSessionManager;
using Kel::Test::SoundGame;

namespace {

// A game over the host's session manager, from a fresh session. Other
// programs' sound is asked of a sound server that is not there, so that
// the machine's own server (and what plays on it) does not show.
class HostSessionGame : public SoundGame
{
public:
    HostSessionGame()
    {
        Kel::IPhoneAudioSessionManagerImplementation::SharedManager().Reset();
        Kel::IPhoneAudioSessionManager::Register();
        const char* server = getenv("PULSE_SERVER");
        fHadServer = server != nullptr;
        fServer = server ? server : "";
        setenv("PULSE_SERVER", "unix:/nonexistent/pulse-server", 1);
        Kel::KitSoundServer::Shared().Reset();
    }
    ~HostSessionGame()
    {
        PlatformAudioSessionManager::SetPlatformProvider(nullptr, nullptr);
        Kel::KitSoundServer::Shared().Reset();
        if (fHadServer)
        {
            setenv("PULSE_SERVER", fServer.c_str(), 1);
        }
        else
        {
            unsetenv("PULSE_SERVER");
        }
    }

private:
    bool fHadServer;
    std::string fServer;
};

} // namespace

TEST(AudioSession, PropertiesFromLua)
{
    HostSessionGame g;
    g.Write("main.lua", "");
    ASSERT_TRUE(g.Start());
    struct Case
    {
        const char* chunk;
        const char* results;
        const char* logged;
    };
    const Case cases[] = {
        { "return audio.getSessionProperty(audio.MixMode) == audio.SoloAmbientMixMode", "true", nullptr },
        { "return audio.getSessionProperty(audio.OtherAudioIsPlaying)", "0", nullptr },
        // The mixer starts the session with its first sound.
        { "return audio.getSessionProperty(audio.ActiveMode)", "false", nullptr },
        { "local _ = audio.totalChannels; return audio.getSessionProperty(audio.ActiveMode)", "true", nullptr },
        { "audio.setSessionProperty(audio.ActiveMode, false); return audio.getSessionProperty(audio.ActiveMode)",
          "false", nullptr },
        { "audio.setSessionProperty(audio.OverrideMixWithOthers, 1)\n"
          "return audio.getSessionProperty(audio.OverrideMixWithOthers)",
          "1", nullptr },
        { "audio.setSessionProperty(0x68777372, 22050)\n" // 'hwsr', a Float64
          "return audio.getSessionProperty(0x68777372)",
          "22050", nullptr },
        { "audio.setSessionProperty(0x68777372, 48000, 'Float64'); return audio.getSessionProperty(0x68777372)",
          "48000", nullptr },
        { "return audio.getSessionProperty(0x41424344)", "0", "Error with AudioSessionGetProperty UInt32: 'pta?'" },
        { "audio.setSessionProperty(audio.OtherAudioIsPlaying, 1)", "", "Error with AudioSessionSetProperty UInt32" },
    };
    for (const Case& c : cases)
    {
        std::string log;
        EXPECT_EQ(c.results, g.Results(c.chunk, &log)) << c.chunk;
        if (c.logged)
        {
            EXPECT_NE(std::string::npos, log.find(c.logged)) << c.chunk << " logged: " << log;
        }
    }
}

TEST(AudioSession, ARecordingSwitchesAManualCategoryAndRestoresIt)
{
    HostSessionGame g;
    g.Write("main.lua", "audio.setSessionProperty(audio.MixMode, audio.AmbientMixMode)");
    ASSERT_TRUE(g.Start());
    auto& session = Kel::IPhoneAudioSessionManagerImplementation::SharedManager();
    EXPECT_TRUE(session.IsUsingManualSessionManagement());
    Kel::Test::LogCapture log;
    PlatformAudioSessionManager::SharedInstance()->SetImplicitRecordingModeIfNecessary();
    EXPECT_NE(std::string::npos, log.Take().find("AudioSession categories are being managed manually"));
    EXPECT_EQ("true", g.Eval("audio.getSessionProperty(audio.MixMode) == audio.PlayAndRecordMixMode"));
    PlatformAudioSessionManager::SharedInstance()->RestoreAudioSessionCategoryIfNecessary();
    EXPECT_EQ("true", g.Eval("audio.getSessionProperty(audio.MixMode) == audio.AmbientMixMode"));
}

TEST(AudioSession, AMovieThatDoesNotMixPausesTheGamesSoundUntilItEnds)
{
    HostSessionGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 5.0));
    g.Write("main.lua", "audio.play(audio.loadSound('tone.wav'), { channel = 2 })");
    ASSERT_TRUE(g.Start());
    PlatformAudioSessionManager* session = PlatformAudioSessionManager::SharedInstance();
    Kel::PlatformOpenALPlayer* player = g.Runtime().GetAudioPlayer();

    session->PrepareAudioSystemForMoviePlayback();
    EXPECT_TRUE(player->IsInInterruption());
    session->RestoreAudioSystemFromMoviePlayback();
    EXPECT_FALSE(player->IsInInterruption());
    EXPECT_EQ("true", g.Eval("audio.isChannelPlaying(2)"));

    // Mixing with others: the movie leaves the game's sound alone.
    g.Run("audio.setSessionProperty(audio.OverrideMixWithOthers, 1)");
    session->PrepareAudioSystemForMoviePlayback();
    EXPECT_FALSE(player->IsInInterruption());
    EXPECT_EQ("true", g.Eval("audio.isChannelPlaying(2)"));
}
