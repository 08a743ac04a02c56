// The kit and the host's tables: run-loop timing, the input-script reader,
// key names, orientation names, the view timer's rates and Info.plist
// values.
#include "HostFixture.h"

#include "platform/ios/AppleDisplayLinkTimer.h"
#include "platform/ios/AppleKeyServices.h"
#include "platform/ios/AppViewController.h"
#include "platform/ios/IPhoneViewTimer.h"
#include "platform/ios/InterfaceOrientation.h"
#include "platform/ios/ZolvinAppDelegate.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitBundle.h"
#include "RunLoop/KitClock.h"
#include "platform/ios/kit/KitEventScript.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/MCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace KelTest;
using Kel::KitRunLoop;

// The delays are 0.12 s, 0.15 s (tagged with target, then cancelled) and 0.22 s, and the repeating
// timer ticks at 0.05, 0.10, 0.15 and 0.20 s. The post runs first, then by time: two dots, "a" at
// 0.12, two dots, "b" at 0.22, which gives "p..a..b".
TEST(KitRunLoop, DelayedCallsRunInTimeOrderAndATargetsCallsCanBeCancelled)
{
    Kel::KitClock::SetStepped(true);
    KitRunLoop& loop = KitRunLoop::Main();
    loop.Reset();
    std::string order;
    int target = 0;
    const double start = Kel::KitClock::Now();
    loop.PerformAfterDelay(nullptr, 0.22, [&]() { order += "b"; });
    loop.PerformAfterDelay(nullptr, 0.12, [&]() { order += "a"; });
    loop.PerformAfterDelay(&target, 0.15, [&]() { order += "x"; });
    loop.Post([&]() { order += "p"; });
    loop.CancelPreviousPerformRequests(&target);
    const KitRunLoop::TimerId ticks = loop.AddRepeatingTimer(0.05, [&]() { order += "."; });
    // With the stepped clock, RunUntil leaves Now exactly at the requested time, which the
    // EXPECT_NEAR below checks.
    loop.RunUntil(start + 0.23);
    // The repeating timer is cancelled so that RunOnce(true) finds nothing left to run.
    loop.Cancel(ticks);
    EXPECT_EQ("p..a..b", order) << "posted first, then by time; the cancelled call never runs";
    EXPECT_NEAR(start + 0.23, Kel::KitClock::Now(), 1e-9);
    EXPECT_FALSE(loop.RunOnce(true)) << "nothing is left to run";
    loop.Reset();
}

// Four threads each post 500 calls. seen and offThread need no lock because every call runs on
// this thread during RunOnce. Each thread's list being sorted shows that one thread's posts keep
// their order.
TEST(KitRunLoop, CallsPostedFromOtherThreadsRunOnTheLoopsThreadInTheirOrder)
{
    KitRunLoop& loop = KitRunLoop::Main();
    loop.Reset();
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(4);
    int offThread = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
            {
                loop.PostFromAnyThread([&, t, i] {
                    seen[t].push_back(i);
                    offThread += std::this_thread::get_id() != main ? 1 : 0;
                });
            }
        });
    }
    // All posts are queued before the single RunOnce(false), so that one pass must run all 2000.
    for (std::thread& t : threads)
    {
        t.join();
    }
    loop.RunOnce(false);
    EXPECT_EQ(0, offThread);
    for (const std::vector<int>& s : seen)
    {
        ASSERT_EQ(500u, s.size());
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
    loop.Reset();
}

TEST(KitEventScript, ReadsEveryActionAndRefusesBadLinesWithTheirNumber)
{
    // Key names are resolved through the same table the HostTables test checks.
    auto keys = [](const std::string& name) { return Kel::AppleKeyServices::GetKeyForName(name.c_str()); };
    Kel::KitEventScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# a comment\n\n"
                             "1.5 down 1 10 20\n250ms move mouse 1 2\n2s up 1 10 20\n0 cancel 3\n"
                             "0.1 click 5 5\n0.2 key down a shift ctrl alt cmd caps text=x\n0.3 key up 41\n"
                             "0.4 button down select\n0.5 focus lost\n0.6 minimize\n0.7 restore\n"
                             "0.8 memorywarning\n0.9 terminate\n1 close\n",
                             keys, error))
        << error;
    // The comment line and the blank line give no event, which leaves 14. The times "250ms" and
    // "2s" read as 0.25 and 2.0. Sorted, the order begins 0 cancel, 0.1 click, 0.2 key, 0.25 move,
    // so move is at index 3, and the latest time, 2.0, is the duration.
    ASSERT_EQ(14u, script.Events().size());
    EXPECT_EQ("cancel", script.Events()[0].action) << "sorted by time";
    EXPECT_EQ("move", script.Events()[3].action);
    EXPECT_DOUBLE_EQ(0.25, script.Events()[3].time);
    EXPECT_DOUBLE_EQ(2.0, script.Duration());

    const struct { const char* text; const char* message; } kBad[] = {
        { "x click 1 2", "line 1: 'x' is not a time" },
        { "-1 click 1 2", "is not a time" },
        { "1", "no action" },
        { "\n1 jump", "line 2: unknown action 'jump'" },
        { "1 down 1 10", "needs a finger" },
        { "1 down 1.5 10 10", "needs a finger" },
        { "1 click a b", "click needs two coordinates" },
        { "1 wheel 10 10", "wheel needs two coordinates and the notches" },
        { "1 key down nosuchkey", "unknown key 'nosuchkey'" },
        { "1 key sideways a", "key needs down or up" },
        { "1 key down a hyper", "unknown modifier 'hyper'" },
        { "1 button down power", "button needs" },
        { "1 focus maybe", "focus needs lost or gained" },
        { "1 minimize now", "takes no arguments" },
        { "1 mouse", "mouse needs move, down or up" },
        { "1 mouse hover 1 2", "mouse needs move, down or up" },
        { "1 mouse move 1", "mouse move needs two coordinates" },
        { "1 mouse down thumb 1 2", "mouse down needs a button (left, right or middle)" },
        { "1 mouse up left 1 y", "mouse up needs a button (left, right or middle) and two coordinates" },
        { "1 mouse down left 1 2 hyper", "unknown modifier 'hyper'" },
        { "1 wheel 10 10 1 2 3", "unknown modifier '3'" },
        { "1 wheel 10 10 up", "wheel needs two coordinates and the notches" },
    };
    for (const auto& bad : kBad)
    {
        Kel::KitEventScript s;
        std::string message;
        EXPECT_FALSE(s.Parse(bad.text, keys, message)) << bad.text;
        EXPECT_NE(std::string::npos, message.find(bad.message)) << bad.text << " gave: " << message;
    }
    // Loading a file that does not exist must fail.
    EXPECT_FALSE(script.Load("/nonexistent/events.txt", keys, error));
}

TEST(KitEventScript, AHashOnItsOwnBeginsACommentAndOneInAWordIsText)
{
    auto keys = [](const std::string& name) { return Kel::AppleKeyServices::GetKeyForName(name.c_str()); };
    // A "#" that stands alone as a word, after a space or a tab, ends the line. Inside a word, as
    // in "#2", "text=#" or a URL fragment, it stays text. words starts after the action, so "key"
    // is not listed but "down" is.
    const struct { const char* line; const char* words; } cases[] = {
        { "1 click 5 6 # a click", "5|6" },
        { "1 click 5 6\t#", "5|6" },
        { "1 key down a text=# # types a hash", "down|a|text=#" },
        { "1 controller attach p1 name=Pad #2 # the second", "attach|p1|name=Pad|#2" },
        { "1 open myapp://level/3#top # a fragment", "myapp://level/3#top" },
        { "1 picker /tmp/my clip #1 100%.mp4 # a video", "/tmp/my|clip|#1|100%.mp4" },
    };
    for (const auto& c : cases)
    {
        Kel::KitEventScript script;
        std::string error;
        // A comment line with leading spaces comes first, so exactly one event must remain.
        ASSERT_TRUE(script.Parse(std::string("   # a comment line\n") + c.line + "\n", keys, error))
            << c.line << ": " << error;
        ASSERT_EQ(1u, script.Events().size()) << c.line;
        std::string words;
        for (const std::string& w : script.Events()[0].words)
        {
            // Joins the words with "|" so each case compares as one string.
            words += (words.empty() ? "" : "|") + w;
        }
        EXPECT_EQ(c.words, words) << c.line;
    }
}

// The numbers are key usages as named in the next test: 4 "a", 30 "1", 39 "0", 40 "enter", 58
// "f1". Shift and caps lock each give a capital, both together give a lower-case letter again, and
// f1 types nothing.
TEST(KitEventScript, TypesWhatAUSKeyboardTypes)
{
    using S = Kel::KitEventScript;
    EXPECT_EQ("a", S::DefaultCharacters(4, 0));
    EXPECT_EQ("A", S::DefaultCharacters(4, Kel::KitPress::kShift));
    EXPECT_EQ("A", S::DefaultCharacters(4, Kel::KitPress::kAlphaShift));
    EXPECT_EQ("a", S::DefaultCharacters(4, Kel::KitPress::kAlphaShift | Kel::KitPress::kShift));
    EXPECT_EQ("!", S::DefaultCharacters(30, Kel::KitPress::kShift));
    EXPECT_EQ("0", S::DefaultCharacters(39, 0));
    EXPECT_EQ("\r", S::DefaultCharacters(40, 0));
    EXPECT_EQ("", S::DefaultCharacters(58, 0)); // f1
}

TEST(HostTables, KeyNamesFollowTheUsageTable)
{
    // Every named usage below must map back to itself through GetKeyForName. Usages 50, 100, 0 and
    // 70000 have an empty name and are not looked up.
    EXPECT_EQ(116, Kel::AppleKeyServices::GetKeyCount());
    const struct { uint32_t usage; const char* name; } kKeys[] = {
        { 4, "a" }, { 29, "z" }, { 30, "1" }, { 38, "9" }, { 39, "0" }, { 40, "enter" }, { 42, "deleteBack" },
        { 49, "\\" }, { 53, "`" }, { 57, "capsLock" }, { 58, "f1" }, { 69, "f12" }, { 76, "deleteForward" },
        { 82, "up" }, { 88, "numPadEnter" }, { 89, "numPad1" }, { 98, "numPad0" }, { 99, "numPad." },
        { 103, "numPad=" }, { 104, "f13" }, { 111, "f20" }, { 133, "numPad," }, { 158, "back" },
        { 227, "leftCommand" }, { 231, "rightCommand" }, { 669, "function" },
        { 50, "" }, { 100, "" }, { 0, "" }, { 70000, "" },
    };
    for (const auto& k : kKeys)
    {
        EXPECT_STREQ(k.name, Kel::AppleKeyServices::GetNameForKey(k.usage)) << k.usage;
        if (*k.name)
        {
            EXPECT_EQ((int)k.usage, Kel::AppleKeyServices::GetKeyForName(k.name));
        }
    }
    // Press type 7 has no name.
    EXPECT_STREQ("buttonA", Kel::AppleKeyServices::GetNameForPressType(4));
    EXPECT_STREQ("buttonX", Kel::AppleKeyServices::GetNameForPressType(6));
    EXPECT_STREQ("", Kel::AppleKeyServices::GetNameForPressType(7));
    EXPECT_EQ(0u, Kel::AppleKeyServices::GetModifierMaskForKey(225));
}

TEST(HostTables, CharacterEventsComeForLongTextsAndPrintableBytes)
{
    // Accepts a printable byte, a space and a two-byte text; refuses the empty text, carriage
    // return and 0x7f.
    EXPECT_TRUE(Kel::ZolvinView::IsCharacterText("A"));
    EXPECT_TRUE(Kel::ZolvinView::IsCharacterText(" "));
    EXPECT_TRUE(Kel::ZolvinView::IsCharacterText("\xc3\xa9"));
    EXPECT_FALSE(Kel::ZolvinView::IsCharacterText(""));
    EXPECT_FALSE(Kel::ZolvinView::IsCharacterText("\r"));
    EXPECT_FALSE(Kel::ZolvinView::IsCharacterText("\x7f"));
}

TEST(HostTables, OrientationNamesAndValues)
{
    // Interface value 5 has no name. An unknown orientation name gives 1, and an unknown mask name
    // gives 2. LandscapeLeft's mask is 16 and LandscapeRight's is 8, so listing both makes 24, as
    // the Info.plist test expects.
    EXPECT_STREQ("UIInterfaceOrientationLandscapeLeft", Kel::InterfaceOrientationToName(4));
    EXPECT_EQ(nullptr, Kel::InterfaceOrientationToName(5));
    EXPECT_EQ(3, Kel::NameToInterfaceOrientation("UIInterfaceOrientationLandscapeRight"));
    EXPECT_EQ(1, Kel::NameToInterfaceOrientation("landscape"));
    EXPECT_EQ(16u | 8u, Kel::NameToInterfaceOrientationMask("UIInterfaceOrientationLandscapeLeft") |
                        Kel::NameToInterfaceOrientationMask("UIInterfaceOrientationLandscapeRight"));
    EXPECT_EQ(2u, Kel::NameToInterfaceOrientationMask("sideways"));
    EXPECT_EQ(2, Kel::NameToDeviceOrientation("UIInterfaceOrientationLandscapeRight"));
    // Names must match exactly: a trailing space gives device orientation 0.
    EXPECT_EQ(0, Kel::NameToDeviceOrientation("UIInterfaceOrientationPortrait "));
    // Interface values 2 and 3 swap on the device side; 0, 1, 4 map to themselves and 5 to 0.
    const int kDevice[] = { 0, 1, 3, 2, 4, 0 };
    for (int i = 0; i <= 5; ++i)
    {
        EXPECT_EQ(kDevice[i], Kel::InterfaceOrientationToDeviceOrientation(i)) << i;
    }
}

TEST(HostTables, TheViewTimerAsksForTheRateOfItsInterval)
{
    // Both rates match 1000 ms over the interval, rounded down: 1000/16 = 62.5 gives 62, and
    // 1000/33 ≈ 30.3 gives 30.
    EXPECT_EQ(62, Kel::IPhoneViewTimer::FramesPerSecondForInterval(16));
    EXPECT_EQ(30, Kel::IPhoneViewTimer::FramesPerSecondForInterval(33));
}

TEST(HostTables, InfoPlistValuesAndTheirFallbacks)
{
    GameFolder game;
    game.Write("Info.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict>\n"
               "<key>ZolvinViewSupportedInterfaceOrientations</key><array>"
               "<string>UIInterfaceOrientationLandscapeLeft</string><string>UIInterfaceOrientationLandscapeRight</string>"
               "</array>\n"
               "<key>ZolvinWindowMovesWhenKeyboardAppears</key><string>yes</string>\n"
               "<key>UIApplicationExitsOnSuspend</key><integer>0</integer>\n"
               "<key>CFBundleURLTypes</key><array><string>junk</string><dict><key>CFBundleURLSchemes</key>"
               "<array><integer>1</integer><string>zolvintest</string></array></dict></array>\n"
               "</dict></plist>\n");
    // The plist gives both landscape orientations (mask 24) and a "yes" string that GetBool reads
    // as true. It also has integer 0, read as false, and a URL-types array whose stray string and
    // integer entries must not hide the zolvintest scheme.
    Kel::KitBundle::SetMainBundlePath(game.Path().c_str());
    const Kel::KitBundle& bundle = Kel::KitBundle::MainBundle();
    ASSERT_NE(nullptr, bundle.ObjectForInfoDictionaryKey("CFBundleURLTypes"));
    EXPECT_EQ(24u, Kel::AppViewController::SupportedInterfaceOrientations());
    EXPECT_TRUE(bundle.GetBool("ZolvinWindowMovesWhenKeyboardAppears"));
    EXPECT_FALSE(bundle.GetBool("UIApplicationExitsOnSuspend"));
    EXPECT_FALSE(bundle.GetBool("Missing"));
    EXPECT_TRUE(Kel::ZolvinAppDelegate::HandlesUrl("zolvintest://open"));
    // HandlesUrl compares the scheme as a prefix, so "zolvintestmore:" matches too.
    EXPECT_TRUE(Kel::ZolvinAppDelegate::HandlesUrl("zolvintestmore:x")) << "a plain prefix test";
    EXPECT_FALSE(Kel::ZolvinAppDelegate::HandlesUrl("other://"));

    // With an unreadable Info.plist there are no keys. The orientations fall back to mask 30, and
    // no URL is handled.
    game.Write("Info.plist", "not a property list");
    Kel::KitBundle::SetMainBundlePath(game.Path().c_str());
    EXPECT_EQ(nullptr, Kel::KitBundle::MainBundle().ObjectForInfoDictionaryKey("CFBundleURLTypes"));
    EXPECT_EQ(30u, Kel::AppViewController::SupportedInterfaceOrientations());
    EXPECT_FALSE(Kel::ZolvinAppDelegate::HandlesUrl("zolvintest://open"));
    // Points the main bundle back at "." so later tests do not read this removed folder.
    Kel::KitBundle::SetMainBundlePath(".");
}

namespace {

// Counts how often the timer calls it, so a run's tick count can be checked.
struct Counter : Kel::MCallback
{
    void operator()() override { ++count; }
    int count = 0;
};

} // anonymous namespace

TEST(HostTables, TheDisplayLinkTimerFollowsTheRefreshOrItsInterval)
{
    Kel::KitClock::SetStepped(true);
    KitRunLoop& loop = KitRunLoop::Main();
    loop.Reset();
    Counter counter;
    {
        Kel::AppleDisplayLinkTimer timer(counter);
        // An interval of 40 ms gives a frame interval of 2 and 16 ms gives 1.
        timer.SetInterval(40);
        EXPECT_EQ(2, timer.GetFrameInterval());
        timer.SetInterval(16);
        EXPECT_EQ(1, timer.GetFrameInterval());
        timer.Start();
        EXPECT_TRUE(timer.IsRunning());
        // The extra 1e-9 makes sure the tick that falls exactly at the end of the second runs. At
        // 1/60 s per frame, that second gives 60 calls.
        loop.RunUntil(Kel::KitClock::Now() + 1.0 + 1e-9);
        EXPECT_EQ(60, counter.count);
        timer.UseFastTimer();
        counter.count = 0;
        loop.RunUntil(Kel::KitClock::Now() + 0.3 + 1e-9);
        // After UseFastTimer, 0.3 s gives 100 calls, one every 3 ms.
        EXPECT_EQ(100, counter.count);
        timer.UseDisplayLink();
        EXPECT_NEAR(1.0 / 60.0, timer.GetPeriod(), 1e-12);
        timer.Stop();
        EXPECT_FALSE(timer.IsRunning());
    }
    // The timer's inner scope has ended, so its destructor must have left nothing queued on the
    // loop.
    EXPECT_FALSE(loop.RunOnce(true)) << "a deleted timer leaves nothing behind";
    loop.Reset();
}
