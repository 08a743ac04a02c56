// Platform fonts: installed fonts by name, the system fonts, and a game's
// own font files found in its folder and registered.
#include "tests/Support/BitmapTestSupport.h"

#include "Core/Allocator.h"
#include "Core/Log.h"
#include "tests/Support/CaptureStdout.h"
#include "tests/Support/FontFiles.h"
#include "tests/Support/HeadlessGame.h"
#include "platform/ios/AppleUIFont.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace Kel;
using namespace BitmapTest;

namespace {

// Copies DejaVu Sans with "DejaVu" in its names replaced by six other
// letters, so the copy is a font the system does not know.
bool WriteRenamedFont(const std::string& path, const std::string& sixLetters)
{
    return Kel::Test::WriteRenamedFont(Kel::Test::InstalledFontFile("DejaVu Sans"), path, sixLetters);
}

struct LogCapture
{
    LogCapture() { Kel_LogSetSink(kKel_LogSinkStandardOutput); }
    std::string Finish()
    {
        std::string text = capture.Finish();
        Kel_LogSetSink(kKel_LogSinkUndecided);
        return text;
    }
    CaptureStdout capture;
};

// Helvetica's stand-in, with the phone's widths.
TEST(AppleUIFont, SystemFontsAreNimbusSans)
{
    ASSERT_EQ(Kel::Test::kSystemFontFile, Kel::Test::InstalledFontFile("NimbusSans-Regular"))
        << "fonts-urw-base35 is needed (tools/setup.sh installs it)";
    AppleUIFont regular(0, 12.f);
    EXPECT_STREQ("NimbusSans-Regular", regular.Name());
    EXPECT_FLOAT_EQ(12.f, regular.Size());
    AppleUIFont bold(1, 30.f);
    EXPECT_STREQ("NimbusSans-Bold", bold.Name());
    EXPECT_STREQ("NimbusSans-Regular", AppleUIFont(7, 9.f).Name());
}

TEST(AppleUIFont, InstalledFontsAreFoundByAnyOfTheirNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DejaVuSans", "DejaVuSans"},
        {"DejaVuSans-Bold", "DejaVuSans-Bold"},
        {"DejaVu Sans", "DejaVuSans"},           // family: its regular face
        {"DejaVu Sans Bold", "DejaVuSans-Bold"}, // full name
        {"DejaVu Sans Mono", "DejaVuSansMono"},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        AppleUIFont font(c.first, nullptr, 14.f);
        EXPECT_STREQ(c.second, font.Name()) << c.first;
        EXPECT_FLOAT_EQ(14.f, font.Size());
    }
    EXPECT_EQ("", log.Finish());
}

// Each phone font's name takes its metric-compatible stand-in where Debian
// has one, of its weight and slant, else an installed face of its kind;
// none of them warns.
TEST(AppleUIFont, PhoneFontsAnswerWithTheirStandIns)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Helvetica", "NimbusSans-Regular"},
        {"Helvetica-LightOblique", "NimbusSans-Italic"},
        {"Helvetica Neue", "NimbusSans-Regular"}, // family: its first face
        {"HelveticaNeue-CondensedBold", "NimbusSansNarrow-Bold"},
        {"ArialMT", "LiberationSans"},
        {"Arial-BoldItalicMT", "LiberationSans-BoldItalic"},
        {"ArialRoundedMTBold", "LiberationSans-Bold"},
        {"TimesNewRomanPS-BoldItalicMT", "LiberationSerif-BoldItalic"},
        {"CourierNewPSMT", "LiberationMono"},
        {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
        {"Menlo-Bold", "DejaVuSansMono-Bold"},
        {"Verdana", "DejaVuSans"},
        {"Palatino-Italic", "P052-Italic"},
        {"Futura-Bold", "URWGothic-Demi"},
        {"Zapfino", "Z003-MediumItalic"},
        {"Symbol", "StandardSymbolsPS"},
        {"ZapfDingbatsITC", "D050000L"},
        {"AppleColorEmoji", "NotoColorEmoji"},
        {"Georgia-Bold", "NimbusRoman-Bold"},
        {"Avenir-Book", "NimbusSans-Regular"},
        {"MarkerFelt-Thin", "Z003-MediumItalic"},
        {"KohinoorDevanagari-Semibold", "NotoSansDevanagariUI-Bold"},
        {"PingFangSC-Regular", "WenQuanYiMicroHei"},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        AppleUIFont font(c.first, nullptr, 14.f);
        EXPECT_STREQ(c.second, font.Name()) << c.first;
    }
    EXPECT_EQ("", log.Finish());
}

TEST(AppleUIFont, MissingFontsWarnAndUseTheSystemFont)
{
    ScratchFolder folder;
    LogCapture log;
    AppleUIFont missing("NoSuchFontAnywhere", folder.Path().c_str(), 17.f);
    AppleUIFont none(nullptr, folder.Path().c_str(), 9.f);
    std::string text = log.Finish();
    EXPECT_STREQ("NimbusSans-Regular", missing.Name());
    EXPECT_FLOAT_EQ(17.f, missing.Size());
    EXPECT_STREQ("NimbusSans-Regular", none.Name());
    EXPECT_NE(std::string::npos,
              text.find("WARNING: The font (NoSuchFontAnywhere) could not be found. Using system font instead."))
        << text;
    EXPECT_NE(std::string::npos, text.find("WARNING: The font (null) could not be found.")) << text;
}

TEST(AppleUIFont, GameFontFilesRegisterOnceAndAreFoundByName)
{
    ScratchFolder game;
    ASSERT_TRUE(WriteRenamedFont(game.File("MyGameFont.ttf"), "KelTst"));
    ASSERT_TRUE(WriteRenamedFont(game.File("Other.otf"), "KelOth"));
    ASSERT_TRUE(WriteRenamedFont(game.File("Exact.ttf"), "KelExa"));
    // Not a font: skipped in favour of the next suffix.
    ASSERT_TRUE(WriteFile(game.File("Skipped"), std::vector<uint8_t>(100, 'x')));
    ASSERT_TRUE(WriteRenamedFont(game.File("Skipped.ttf"), "KelSkp"));
    // Named like an installed font: the game's file is the font of that
    // name, as on a phone, which has none of this machine's fonts.
    ASSERT_TRUE(WriteRenamedFont(game.File("DejaVuSans.ttf"), "KelSys"));

    EXPECT_EQ(nullptr, KitFont::FontWithName("KelTstSans", 10.f)) << "the copy must be unknown before";

    const size_t before = AppleUIFont::RegisteredFontFileCount();
    LogCapture log;
    struct Case
    {
        const char* request;
        const char* postScriptName;
    };
    const Case cases[] = {
        {"MyGameFont", "KelTstSans"},
        {"Other", "KelOthSans"},
        {"Exact.ttf", "KelExaSans"},
        {"Skipped", "KelSkpSans"},
        {"DejaVuSans", "KelSysSans"},
        {"DejaVu Sans Mono", "DejaVuSansMono"}, // no file of the game's has the name: nothing is taken up
    };
    for (const Case& c : cases)
    {
        AppleUIFont font(c.request, game.Path().c_str(), 21.f);
        EXPECT_STREQ(c.postScriptName, font.Name()) << c.request;
        EXPECT_FLOAT_EQ(21.f, font.Size()) << c.request;
    }
    EXPECT_EQ(before + 5, AppleUIFont::RegisteredFontFileCount());

    // Later requests come from the cache: the file is no longer needed and
    // nothing registers again.
    ASSERT_EQ(0, remove(game.File("MyGameFont.ttf").c_str()));
    AppleUIFont again("MyGameFont", game.Path().c_str(), 8.f);
    EXPECT_STREQ("KelTstSans", again.Name());
    EXPECT_FLOAT_EQ(8.f, again.Size());
    EXPECT_EQ(before + 5, AppleUIFont::RegisteredFontFileCount());

    // The font answers to its own names in its game's folder, and nowhere
    // else: what another game's names answer does not hang on what this
    // one drew.
    AppleUIFont byFamily("KelTst Sans", game.Path().c_str(), 12.f);
    EXPECT_STREQ("KelTstSans", byFamily.Name());
    EXPECT_EQ("", log.Finish());
    ScratchFolder other;
    LogCapture otherLog;
    AppleUIFont elsewhere("KelTst Sans", other.Path().c_str(), 12.f);
    EXPECT_STREQ("NimbusSans-Regular", elsewhere.Name());
    const std::string warned = otherLog.Finish();
    EXPECT_NE(std::string::npos, warned.find("WARNING: The font (KelTst Sans) could not be found.")) << warned;

    // The resource folder stands in when none is given.
    HostStandIn::SetResourcePath(game.Path().c_str());
    ASSERT_TRUE(WriteRenamedFont(game.File("FromResources.ttf"), "KelRes"));
    EXPECT_STREQ("KelResSans", AppleUIFont("FromResources", nullptr, 12.f).Name());
    HostStandIn::SetResourcePath(nullptr);
}

// A font file without a PostScript name (name records 0 to 5 only) is
// still the font its file name asks for: the face of that file, once
// registered, and from the cache afterwards.
TEST(AppleUIFont, AFontFileWithoutAPostScriptNameIsUsedFromItsFile)
{
    ScratchFolder game;
    const std::string mono = Kel::Test::InstalledFontFile("DejaVu Sans Mono");
    ASSERT_FALSE(mono.empty()) << "fonts-dejavu-core is needed (tools/setup.sh installs it)";
    ASSERT_TRUE(Kel::Test::WriteRenamedFont(mono, game.File("Plain.ttf"), "KelNps", true));
    const std::vector<KitFontFace::Description> described = KitFontFace::DescribeFile(game.File("Plain.ttf").c_str());
    ASSERT_EQ(1u, described.size()) << "the copy is a font";
    ASSERT_EQ("", described[0].postScriptName) << "the copy has no name to find";

    const size_t before = AppleUIFont::RegisteredFontFileCount();
    LogCapture log;
    for (const char* request : { "Plain", "Plain.ttf", "Plain" })
    {
        AppleUIFont font(request, game.Path().c_str(), 15.f);
        const KitFont* native = static_cast<const KitFont*>(font.NativeObject());
        ASSERT_NE(nullptr, native);
        EXPECT_EQ(game.File("Plain.ttf"), native->GetFace()->GetPath()) << request;
        EXPECT_FLOAT_EQ(15.f, font.Size()) << request;
    }
    EXPECT_EQ("", log.Finish());
    EXPECT_EQ(before + 1, AppleUIFont::RegisteredFontFileCount());
}

// The same through a game: text set in the game's file font has that
// font's (monospaced) advance, not the system font's, and nothing is
// logged.
TEST(GameFontFiles, TextInAFontFileWithoutAPostScriptNameUsesThatFont)
{
    Kel::Test::HeadlessGame game;
    const std::string mono = Kel::Test::InstalledFontFile("DejaVu Sans Mono");
    ASSERT_FALSE(mono.empty());
    ASSERT_TRUE(Kel::Test::WriteRenamedFont(mono, game.Path() + "/Typewriter.ttf", "KelTyp", true));
    game.Write("main.lua", R"lua(
        local function width(font) return display.newText("iiiiiiii", 100, 100, font, 20).width end
        FILE = width("Typewriter")
        FILE_EXT = width("Typewriter.ttf")
        OBJECT = display.newText("iiiiiiii", 100, 100, native.newFont("Typewriter", 20), 20).width
        MONO = width("DejaVu Sans Mono")
        SYSTEM = width(native.systemFont)
    )lua");
    Kel::Test::LogCapture capture;
    ASSERT_TRUE(game.Start());
    const std::string log = capture.Take();
    EXPECT_EQ(std::string::npos, log.find("WARNING")) << log;
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
    EXPECT_EQ(game.Number("MONO"), game.Number("FILE"));
    EXPECT_EQ(game.Number("MONO"), game.Number("FILE_EXT"));
    EXPECT_EQ(game.Number("MONO"), game.Number("OBJECT"));
    EXPECT_GT(game.Number("MONO"), game.Number("SYSTEM") + 20) << "i is narrow in the system font";
}

TEST(AppleUIFont, SizeChangesReplaceTheNativeFontOnlyWhenDifferent)
{
    AppleUIFont font("DejaVuSans", nullptr, 12.f);
    void* native = font.NativeObject();
    ASSERT_NE(nullptr, native);
    font.SetSize(12.f);
    EXPECT_EQ(native, font.NativeObject());
    font.SetSize(24.f);
    EXPECT_NE(native, font.NativeObject());
    EXPECT_FLOAT_EQ(24.f, font.Size());
    EXPECT_FLOAT_EQ(24.f, ((KitFont*)font.NativeObject())->PointSize());

    EXPECT_EQ(nullptr, font.CloneUsing(nullptr));
    Kel_Allocator* allocator = Kel_AllocatorCreate();
    PlatformFont* clone = font.CloneUsing(allocator);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(font.NativeObject(), clone->NativeObject());
    clone->SetSize(10.f);
    EXPECT_FLOAT_EQ(24.f, font.Size()); // independent copies
    EXPECT_FLOAT_EQ(10.f, clone->Size());
    delete clone;
    Kel_AllocatorRelease(allocator);
}

TEST(KitFont, MetricsComeFromTheFaceScaledToTheSize)
{
    std::shared_ptr<KitFont> font = KitFont::FontWithName("DejaVuSans", 20.f);
    ASSERT_NE(nullptr, font);
    // DejaVu Sans: 2048 units per em, ascender 1901, descender -483.
    EXPECT_NEAR(1901 * 20.f / 2048, font->Ascender(), 1e-3);
    EXPECT_NEAR(-483 * 20.f / 2048, font->Descender(), 1e-3);
    EXPECT_NEAR(font->Ascender() - font->Descender() + font->Leading(), font->LineHeight(), 1e-4);
    EXPECT_GE(font->Leading(), 0.f);
}

} // namespace
