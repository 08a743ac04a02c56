/*
 * Reads a replay script of timed lines, each holding a time, an action and its words, and plays
 * the events back on the main run loop. Parse checks every line's arguments, sorts the accepted
 * events by time and keeps the key resolver. Start first declares to the motion, location and
 * file-chooser managers which sources the script drives, then schedules every event after its
 * delay. Perform re-reads each event's words, already checked by Parse, and sends them to the
 * input, the application or a shared manager. Controller lines go through PerformController.
 */
#include "platform/ios/kit/KitEventScript.h"

#include "Core/Log.h"
#include "platform/ios/kit/KitAudioSession.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitDevice.h"
#include "platform/ios/kit/KitFileChooser.h"
#include "platform/ios/kit/KitGameControllers.h"
#include "platform/ios/kit/KitLocationManager.h"
#include "platform/ios/kit/KitMotionManager.h"
#include "platform/ios/kit/KitInput.h"
#include "platform/ios/kit/KitPress.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitRunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Kel {

namespace {

// The whole word must be consumed and the result must be finite: "1.5" passes, while "1.5x", "inf"
// and "nan" fail. An empty word fails before strtod is called.
bool ParseNumber(const std::string& text, double& out)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    out = strtod(text.c_str(), &end);
    return end && '\0' == *end && std::isfinite(out);
}

// The suffix is stripped before the number is read: "250ms" gives 0.25, "2s" and "2" give 2. The
// word "ms" alone is too short for the first branch, so it loses its "s", and "m" then fails.
// Negative times are refused.
bool ParseTime(std::string text, double& seconds)
{
    double scale = 1.0;
    if (text.size() > 2 && 0 == text.compare(text.size() - 2, 2, "ms"))
    {
        scale = 0.001;
        text.resize(text.size() - 2);
    }
    else if (text.size() > 1 && 's' == text.back())
    {
        text.resize(text.size() - 1);
    }
    double value = 0.0;
    if (!ParseNumber(text, value) || value < 0.0)
    {
        return false;
    }
    seconds = value * scale;
    return true;
}

// "mouse" selects the mouse; anything else must be a whole, non-negative number such as "0" or
// "3". "1.5" and "-1" are refused.
bool ParseSource(const std::string& text, int64_t& source)
{
    if ("mouse" == text)
    {
        source = KitInput::kMouseSource;
        return true;
    }
    double value = 0.0;
    if (!ParseNumber(text, value) || value < 0.0 || value != std::floor(value))
    {
        return false;
    }
    source = (int64_t)value;
    return true;
}

// A name's index here is the button type that Perform passes to input.Button.
const char* const kButtonNames[] = { "up", "down", "left", "right", "select", "menu", "playPause" };

int ButtonType(const std::string& name)
{
    for (int i = 0; i < (int)(sizeof kButtonNames / sizeof kButtonNames[0]); ++i)
    {
        if (name == kButtonNames[i])
        {
            return i;
        }
    }
    return -1;
}

uint32_t ModifierBit(const std::string& name)
{
    // A result of 0 means the word is not a modifier, and callers report it as an error.
    if ("shift" == name) return KitPress::kShift;
    if ("ctrl" == name) return KitPress::kControl;
    if ("alt" == name) return KitPress::kAlternate;
    if ("cmd" == name) return KitPress::kCommand;
    if ("caps" == name) return KitPress::kAlphaShift;
    return 0;
}

const char* const kControllerButtons[] = { "a", "b", "x", "y", "leftShoulder", "rightShoulder",
                                           "dpadLeft", "dpadUp", "dpadRight", "dpadDown", "start" };
// Entries match kControllerButtons by index. kButtonCount stands for start, which
// PerformController routes to SetVirtualStart instead of SetVirtualButton.
const KitGameController::Button kControllerButtonValues[] = {
    KitGameController::kButtonA, KitGameController::kButtonB, KitGameController::kButtonX,
    KitGameController::kButtonY, KitGameController::kLeftShoulder, KitGameController::kRightShoulder,
    KitGameController::kDpadLeft, KitGameController::kDpadUp, KitGameController::kDpadRight,
    KitGameController::kDpadDown, KitGameController::kButtonCount, // start: the pause button
};
// PerformController casts a name's index straight to KitGameController::Axis.
const char* const kControllerAxes[] = { "leftX", "leftY", "rightX", "rightY", "leftTrigger", "rightTrigger" };

// The answer is -1 when the name is absent.
int IndexOf(const char* const* names, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (name == names[i])
        {
            return (int)i;
        }
    }
    return -1;
}

// Fails when fewer than from + count words exist or any of them is not a number, and out may
// already be partly written by then. Words after the counted ones are not looked at.
bool ParseNumbers(const std::vector<std::string>& words, size_t from, size_t count, double* out)
{
    if (words.size() < from + count)
    {
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (!ParseNumber(words[from + i], out[i]))
        {
            return false;
        }
    }
    return true;
}

const char* const kMouseButtons[] = { "left", "right", "middle" };
// Entries match kMouseButtons by index.
const KitMouse::Button kMouseButtonValues[] = { KitMouse::kLeft, KitMouse::kRight, KitMouse::kMiddle };

// The modifier words from `from` on; false with the first that is none.
bool ReadModifiers(const std::vector<std::string>& words, size_t from, uint32_t& modifiers, std::string& error)
{
    modifiers = 0;
    for (size_t i = from; i < words.size(); ++i)
    {
        const uint32_t bit = ModifierBit(words[i]);
        if (!bit)
        {
            error = "unknown modifier '" + words[i] + "'";
            return false;
        }
        modifiers |= bit;
    }
    return true;
}

struct MouseArguments
{
    // The defaults describe a plain move with no modifiers.
    bool move = true;
    bool down = false;
    KitMouse::Button button = KitMouse::kLeft;
    float x = 0.f;
    float y = 0.f;
    uint32_t modifiers = 0;
};

bool ReadMouse(const std::vector<std::string>& w, MouseArguments& out, std::string& error)
{
    // The forms are "move X Y [modifiers]" and "down|up BUTTON X Y [modifiers]", and at is the
    // index of the first coordinate. For example, "down right 10 20 shift" gives the right button
    // at (10, 20) with shift.
    const size_t n = w.size();
    double x = 0.0, y = 0.0;
    size_t at = 1;
    if (n >= 1 && "move" == w[0])
    {
        out.move = true;
    }
    else if (n >= 2 && ("down" == w[0] || "up" == w[0]))
    {
        const int b = IndexOf(kMouseButtons, sizeof kMouseButtons / sizeof *kMouseButtons, w[1]);
        if (b < 0)
        {
            error = "mouse " + w[0] + " needs a button (left, right or middle) and two coordinates";
            return false;
        }
        out.move = false;
        out.down = "down" == w[0];
        out.button = kMouseButtonValues[b];
        at = 2;
    }
    else
    {
        error = "mouse needs move, down or up";
        return false;
    }
    if (n < at + 2 || !ParseNumber(w[at], x) || !ParseNumber(w[at + 1], y))
    {
        // The message follows the form that was recognised, so a bad down or up line repeats its
        // button requirement.
        error = out.move ? "mouse move needs two coordinates"
                         : "mouse " + w[0] + " needs a button (left, right or middle) and two coordinates";
        return false;
    }
    out.x = (float)x;
    out.y = (float)y;
    return ReadModifiers(w, at + 2, out.modifiers, error);
}

struct WheelArguments
{
    float x = 0.f;
    float y = 0.f;
    float notches = 0.f;
    float notchesX = 0.f;
    uint32_t modifiers = 0;
};

bool ReadWheel(const std::vector<std::string>& w, WheelArguments& out, std::string& error)
{
    // Three numbers are required. A fourth word counts as rightward notches only if it is a
    // number; otherwise it is read as a modifier. "100 200 -2 shift" gives notchesX 0 with shift,
    // and "100 200 -2 1 shift" gives notchesX 1.
    double v[4] = { 0.0, 0.0, 0.0, 0.0 };
    if (!ParseNumbers(w, 0, 3, v))
    {
        error = "wheel needs two coordinates and the notches turned, then the notches to the right and "
                "modifiers, both optional";
        return false;
    }
    size_t at = 3;
    if (w.size() > 3 && ParseNumber(w[3], v[3]))
    {
        at = 4;
    }
    out.x = (float)v[0];
    out.y = (float)v[1];
    out.notches = (float)v[2];
    out.notchesX = (float)v[3];
    return ReadModifiers(w, at, out.modifiers, error);
}

// The text after "name=" to the end of the line.
std::string NameFrom(const std::vector<std::string>& words, size_t from)
{
    // The words are rejoined with single spaces, so "name=My" "Pad" gives "My Pad" and runs of
    // spaces in the line collapse to one. With no name= word the result is empty.
    for (size_t i = from; i < words.size(); ++i)
    {
        if (0 == words[i].compare(0, 5, "name="))
        {
            std::string name = words[i].substr(5);
            for (size_t j = i + 1; j < words.size(); ++j)
            {
                name += " " + words[j];
            }
            return name;
        }
    }
    return std::string();
}

// An empty answer when the controller line can be read, else the reason.
std::string CheckController(const std::vector<std::string>& w)
{
    // w[0] is the controller action and w[1] the ID. The later words are checked here so that
    // PerformController can index them without checks.
    const size_t n = w.size();
    if (n < 2)
    {
        return "controller needs attach, detach, button, axis or motion and an ID";
    }
    const std::string& what = w[0];
    if ("attach" == what)
    {
        // Before a name= word, only "gamepad" is allowed. Everything from name= on is the name and
        // is not checked.
        for (size_t i = 2; i < n; ++i)
        {
            if (0 == w[i].compare(0, 5, "name="))
            {
                break;
            }
            if ("gamepad" != w[i])
            {
                return "controller attach takes an ID, then gamepad and name=TEXT, both optional";
            }
        }
        return std::string();
    }
    if ("detach" == what)
    {
        return 2 == n ? std::string() : "controller detach takes an ID";
    }
    if ("button" == what)
    {
        if (4 != n || ("down" != w[2] && "up" != w[2]) ||
            IndexOf(kControllerButtons, sizeof kControllerButtons / sizeof *kControllerButtons, w[3]) < 0)
        {
            return "controller button needs an ID, down or up, and one of a, b, x, y, leftShoulder, rightShoulder, "
                   "dpadLeft, dpadUp, dpadRight, dpadDown, start";
        }
        return std::string();
    }
    if ("axis" == what)
    {
        double v = 0.0;
        if (4 != n || IndexOf(kControllerAxes, sizeof kControllerAxes / sizeof *kControllerAxes, w[2]) < 0 ||
            !ParseNumber(w[3], v))
        {
            return "controller axis needs an ID, one of leftX, leftY, rightX, rightY, leftTrigger, rightTrigger, "
                   "and a value";
        }
        return std::string();
    }
    if ("motion" == what)
    {
        double v[6];
        // A motion line has eight words: the action, the ID and six numbers.
        if (8 != n || !ParseNumbers(w, 2, 6, v))
        {
            return "controller motion needs an ID, gravity x y z and user acceleration x y z (in g)";
        }
        return std::string();
    }
    return "unknown controller action '" + what + "'";
}

std::string DefaultLocationMessage(int code)
{
    // Used when a location error line gives no text after its code. Codes 0 and 1 have their own
    // message; any other code, such as 5, gives "Location error 5".
    switch (code)
    {
        case 0: return "The location is not known yet";
        case 1: return "Access to the location was denied";
        default: return "Location error " + std::to_string(code);
    }
}

struct KeyArguments
{
    bool down = true;
    uint32_t usage = 0;
    uint32_t modifiers = 0;
    // hasText tells an explicit "text=" with nothing after it apart from no text= at all. In the
    // second case Perform uses DefaultCharacters.
    bool hasText = false;
    std::string text;
};

bool ReadKey(const std::vector<std::string>& words, const KitEventScript::KeyResolver& keys,
             KeyArguments& out, std::string& error)
{
    if (words.size() < 2 || ("down" != words[0] && "up" != words[0]))
    {
        error = "key needs down or up and a key";
        return false;
    }
    out.down = "down" == words[0];
    double number = 0.0;
    // A whole number from 0 to 65535 is taken as the usage directly. Any other word goes to the
    // resolver, and with no resolver the key is unknown.
    if (ParseNumber(words[1], number) && number >= 0.0 && number < 65536.0 && number == std::floor(number))
    {
        out.usage = (uint32_t)number;
    }
    else
    {
        const int usage = keys ? keys(words[1]) : -1;
        if (usage < 0)
        {
            error = "unknown key '" + words[1] + "'";
            return false;
        }
        out.usage = (uint32_t)usage;
    }
    for (size_t i = 2; i < words.size(); ++i)
    {
        // A text= word may appear anywhere after the key, and a later one replaces an earlier one.
        // Since lines are split at white space, the text cannot contain spaces.
        if (0 == words[i].compare(0, 5, "text="))
        {
            out.hasText = true;
            out.text = words[i].substr(5);
            continue;
        }
        const uint32_t bit = ModifierBit(words[i]);
        if (!bit)
        {
            error = "unknown modifier '" + words[i] + "'";
            return false;
        }
        out.modifiers |= bit;
    }
    return true;
}

} // anonymous namespace

std::string KitEventScript::DefaultCharacters(uint32_t usage, uint32_t modifiers)
{
    // Letters are upper case when exactly one of shift and caps lock is set, while digits follow
    // shift only. Usage 4 gives "a", or "A" with caps, or "a" again with caps and shift. Usage 30
    // gives "1", or "!" with shift, and usage 39 gives "0". Any usage outside the handled ranges
    // gives an empty string.
    const bool shift = 0 != (modifiers & KitPress::kShift);
    const bool upper = shift != (0 != (modifiers & KitPress::kAlphaShift));
    if (usage >= 4 && usage <= 29)
    {
        return std::string(1, (char)((upper ? 'A' : 'a') + (usage - 4)));
    }
    if (usage >= 30 && usage <= 39)
    {
        static const char kDigits[] = "1234567890";
        static const char kShifted[] = "!@#$%^&*()";
        return std::string(1, (shift ? kShifted : kDigits)[usage - 30]);
    }
    switch (usage)
    {
        case 40: return "\r";
        case 41: return "\x1b";
        case 42: return "\b";
        case 43: return "\t";
        case 44: return " ";
        default: break;
    }
    // The character is found at index usage - 45, and 50 is left out, so it gives an empty string.
    // Usage 45 gives "-", or "_" with shift, and 56 gives "/".
    if (usage >= 45 && usage <= 56 && 50 != usage)
    {
        static const char kPlain[] = "-=[]\\#;'`,./";
        static const char kShifted[] = "_+{}|~:\"~<>?";
        return std::string(1, (shift ? kShifted : kPlain)[usage - 45]);
    }
    return std::string();
}

bool KitEventScript::Parse(const std::string& text, const KeyResolver& keys, std::string& error)
{
    std::vector<Event> events;
    std::istringstream in(text);
    std::string line;
    // Every line is counted, including blank and comment lines, so messages name the line as it
    // stands in the file.
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        // Words are split at any white space.
        for (std::string word; words >> word;)
        {
            // A '#' that begins the line, or stands alone after white
            // space, begins a comment. Any other '#' is text: "text=#", a
            // URL's fragment, a file picked named "clip #1.mp4".
            if ("#" == word || (w.empty() && '#' == word[0]))
            {
                break;
            }
            w.push_back(word);
        }
        if (w.empty())
        {
            continue;
        }
        // Failing returns false straight from Parse, so fEvents and fKeys keep what a previous
        // successful parse left.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        Event e;
        e.line = number;
        // The time is the delay from Start, not from the line before.
        if (!ParseTime(w[0], e.time))
        {
            return fail("'" + w[0] + "' is not a time (seconds, or milliseconds with ms)");
        }
        if (w.size() < 2)
        {
            return fail("no action after the time");
        }
        e.action = w[1];
        // Everything after the action is kept as words; the values parsed below only check the
        // line, and Perform parses them again.
        e.words.assign(w.begin() + 2, w.end());
        const size_t n = e.words.size();
        double x = 0.0, y = 0.0;
        int64_t source = 0;
        if ("down" == e.action || "move" == e.action || "up" == e.action)
        {
            if (3 != n || !ParseSource(e.words[0], source) || !ParseNumber(e.words[1], x) ||
                !ParseNumber(e.words[2], y))
            {
                return fail(e.action + " needs a finger (a number or mouse) and two coordinates");
            }
        }
        else if ("cancel" == e.action)
        {
            if (1 != n || !ParseSource(e.words[0], source))
            {
                return fail("cancel needs a finger (a number or mouse)");
            }
        }
        else if ("click" == e.action)
        {
            if (2 != n || !ParseNumber(e.words[0], x) || !ParseNumber(e.words[1], y))
            {
                return fail("click needs two coordinates");
            }
        }
        else if ("wheel" == e.action)
        {
            WheelArguments wheel;
            std::string why;
            if (!ReadWheel(e.words, wheel, why))
            {
                return fail(why);
            }
        }
        else if ("mouse" == e.action)
        {
            MouseArguments mouse;
            std::string why;
            if (!ReadMouse(e.words, mouse, why))
            {
                return fail(why);
            }
        }
        else if ("key" == e.action)
        {
            KeyArguments k;
            std::string why;
            if (!ReadKey(e.words, keys, k, why))
            {
                return fail(why);
            }
        }
        else if ("button" == e.action)
        {
            if (2 != n || ("down" != e.words[0] && "up" != e.words[0]) || ButtonType(e.words[1]) < 0)
            {
                return fail("button needs down or up and one of up, down, left, right, select, menu, playPause");
            }
        }
        else if ("picker" == e.action)
        {
            // The picker takes any words: Perform joins them into one file name, and a single
            // "cancel" cancels.
            if (n < 1)
            {
                return fail("picker needs a file name or cancel");
            }
        }
        else if ("alert" == e.action)
        {
            // Buttons are counted from 1, and the number must be a whole number from 1 to 1000.
            if (1 != n || !ParseNumber(e.words[0], x) || x < 1 || x != std::floor(x) || x > 1000)
            {
                return fail("alert needs the number of a button, from 1");
            }
        }
        else if ("open" == e.action)
        {
            if (1 != n)
            {
                return fail("open needs one URL");
            }
        }
        else if ("focus" == e.action)
        {
            if (1 != n || ("lost" != e.words[0] && "gained" != e.words[0]))
            {
                return fail("focus needs lost or gained");
            }
        }
        else if ("interruption" == e.action)
        {
            if (1 != n || ("begin" != e.words[0] && "end" != e.words[0]))
            {
                return fail("interruption needs begin or end");
            }
        }
        else if ("controller" == e.action)
        {
            const std::string why = CheckController(e.words);
            if (!why.empty())
            {
                return fail(why);
            }
        }
        else if ("accelerometer" == e.action || "gyroscope" == e.action)
        {
            double v[3];
            if (3 != n || !ParseNumbers(e.words, 0, 3, v))
            {
                return fail(e.action + " needs x, y and z");
            }
        }
        else if ("location" == e.action)
        {
            double v[6];
            // The forms are "error CODE [message words]", two numbers (latitude and longitude), or
            // six numbers; a count of three to five is refused.
            if (n >= 1 && "error" == e.words[0])
            {
                if (n < 2 || !ParseNumber(e.words[1], x) || x != std::floor(x) || std::fabs(x) > 1e9)
                {
                    return fail("location error needs a whole-number code");
                }
            }
            else if (!((2 == n && ParseNumbers(e.words, 0, 2, v)) || (6 == n && ParseNumbers(e.words, 0, 6, v))))
            {
                return fail("location needs latitude and longitude, then altitude, accuracy, speed and course, "
                            "or error and a code");
            }
        }
        else if ("heading" == e.action)
        {
            double v[2];
            if (2 != n || !ParseNumbers(e.words, 0, 2, v))
            {
                return fail("heading needs a true and a magnetic heading");
            }
        }
        else if ("orientation" == e.action)
        {
            if (1 != n || KitDevice::OrientationForName(e.words[0].c_str()) < 0)
            {
                return fail("orientation needs one of portrait, portraitUpsideDown, landscapeLeft, landscapeRight, "
                            "faceUp, faceDown");
            }
        }
        else if ("minimize" == e.action || "restore" == e.action || "memorywarning" == e.action ||
                 "terminate" == e.action || "close" == e.action)
        {
            // These actions must stand alone on their line.
            if (0 != n)
            {
                return fail(e.action + " takes no arguments");
            }
        }
        else
        {
            return fail("unknown action '" + e.action + "'");
        }
        events.push_back(std::move(e));
    }
    // The sort is stable, so lines with the same time keep their file order. That order is the
    // order in which Start schedules them.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    fEvents = std::move(events);
    // The resolver is kept because Perform resolves key names again when each event runs.
    fKeys = keys;
    return true;
}

bool KitEventScript::Load(const char* path, const KeyResolver& keys, std::string& error)
{
    // A null path opens an empty name, which fails, and the message then says "(no file)".
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in)
    {
        error = std::string("cannot read ") + (path ? path : "(no file)");
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text, keys, error);
}

double KitEventScript::Duration() const
{
    // After the sort the last event has the largest time, so that time is the script's length. An
    // empty script has length 0.
    return fEvents.empty() ? 0.0 : fEvents.back().time;
}

void KitEventScript::Start(KitApplication& application)
{
    Start(application.GetInput(), application);
}

void KitEventScript::DeclareSources() const
{
    // Each matching line declares its source, so a source can be declared more than once. This
    // runs before any event is scheduled.
    for (const Event& e : fEvents)
    {
        if ("accelerometer" == e.action)
        {
            KitMotionManager::Shared().DeclareScriptedAccelerometer();
        }
        else if ("gyroscope" == e.action)
        {
            KitMotionManager::Shared().DeclareScriptedGyroscope();
        }
        else if ("location" == e.action)
        {
            KitLocationManager::Shared().DeclareScriptedLocation();
        }
        else if ("picker" == e.action)
        {
            KitFileChooser::Shared().DeclareScripted();
        }
        else if ("heading" == e.action)
        {
            KitLocationManager::Shared().DeclareScriptedHeading();
        }
    }
}

void KitEventScript::Start(KitInput& input, KitApplication& application)
{
    DeclareSources();
    KitRunLoop& loop = KitRunLoop::Main();
    for (const Event& e : fEvents)
    {
        // Each event is copied into its callback. The script, the input and the application are
        // captured by reference and must still exist when the callback runs.
        loop.PerformAfterDelay(this, e.time, [this, e, &input, &application]() { Perform(e, input, application); });
    }
}

void KitEventScript::Perform(const Event& e, KitInput& input, KitApplication& application) const
{
    // Parse has checked these words, so they are indexed and converted here without further
    // checks.
    const std::vector<std::string>& w = e.words;
    int64_t source = 0;
    if ("down" == e.action || "move" == e.action || "up" == e.action)
    {
        ParseSource(w[0], source);
        const float x = (float)strtod(w[1].c_str(), nullptr);
        const float y = (float)strtod(w[2].c_str(), nullptr);
        // With the mouse as source, a move becomes a mouse move, and down or up press or release
        // the left button at that point.
        if (KitInput::kMouseSource == source && "move" == e.action)
        {
            input.MouseMove(x, y);
        }
        else if (KitInput::kMouseSource == source)
        {
            input.MouseButton(KitMouse::kLeft, "down" == e.action, x, y);
        }
        else if ("down" == e.action)
        {
            input.PointerDown(source, x, y);
        }
        else if ("move" == e.action)
        {
            input.PointerMove(source, x, y);
        }
        else
        {
            input.PointerUp(source, x, y);
        }
    }
    else if ("cancel" == e.action)
    {
        ParseSource(w[0], source);
        input.PointerCancel(source);
    }
    else if ("click" == e.action)
    {
        const float x = (float)strtod(w[0].c_str(), nullptr);
        const float y = (float)strtod(w[1].c_str(), nullptr);
        // A click is a left press followed at once by a release at the same point.
        input.MouseButton(KitMouse::kLeft, true, x, y);
        input.MouseButton(KitMouse::kLeft, false, x, y);
    }
    else if ("wheel" == e.action)
    {
        WheelArguments wheel;
        std::string why;
        if (ReadWheel(w, wheel, why))
        {
            input.Wheel(wheel.x, wheel.y, wheel.notches, wheel.notchesX, wheel.modifiers);
        }
    }
    else if ("mouse" == e.action)
    {
        MouseArguments mouse;
        std::string why;
        if (!ReadMouse(w, mouse, why))
        {
            // Parse refused the line already.
        }
        else if (mouse.move)
        {
            input.MouseMove(mouse.x, mouse.y, mouse.modifiers);
        }
        else
        {
            input.MouseButton(mouse.button, mouse.down, mouse.x, mouse.y, mouse.modifiers);
        }
    }
    else if ("key" == e.action)
    {
        KeyArguments k;
        std::string why;
        if (ReadKey(w, fKeys, k, why))
        {
            if (k.down)
            {
                // Without text=, the characters come from DefaultCharacters for this usage and
                // these modifiers.
                input.KeyDown(k.usage, k.modifiers, k.hasText ? k.text : DefaultCharacters(k.usage, k.modifiers));
            }
            else
            {
                input.KeyUp(k.usage, k.modifiers);
            }
        }
    }
    else if ("button" == e.action)
    {
        input.Button(ButtonType(w[1]), "down" == w[0]);
    }
    else if ("picker" == e.action)
    {
        // The words are rejoined with single spaces. Only a line with just the word "cancel"
        // cancels; "cancel me" is taken as a file of that name.
        std::string file = w[0];
        for (size_t i = 1; i < w.size(); i++)
        {
            file += " " + w[i];
        }
        KitFileChooser::Shared().ScriptAnswer(1 == w.size() && "cancel" == w[0], file);
    }
    else if ("alert" == e.action)
    {
        const int button = atoi(w[0].c_str());
        // The script counts buttons from 1 and ClickButton from 0. When no such button is shown, a
        // warning is logged and nothing else happens.
        if (!KitPresenter::Shared().ClickButton(button - 1))
        {
            Kel_Log("WARNING: event script line %d: no button %d is shown to click\n", e.line, button);
        }
    }
    else if ("open" == e.action)
    {
        application.OpenURL(w[0]);
    }
    else if ("focus" == e.action)
    {
        if ("lost" == w[0])
        {
            application.FocusLost();
        }
        else
        {
            application.FocusGained();
        }
    }
    else if ("interruption" == e.action)
    {
        KitAudioSession::Shared().Interrupt("begin" == w[0]);
    }
    else if ("controller" == e.action)
    {
        PerformController(e);
    }
    else if ("accelerometer" == e.action || "gyroscope" == e.action)
    {
        double v[3] = { 0.0, 0.0, 0.0 };
        ParseNumbers(w, 0, 3, v);
        if ("accelerometer" == e.action)
        {
            KitMotionManager::Shared().SetScriptedAcceleration(v[0], v[1], v[2]);
        }
        else
        {
            KitMotionManager::Shared().SetScriptedRotationRate(v[0], v[1], v[2]);
        }
    }
    else if ("location" == e.action)
    {
        KitLocationManager& location = KitLocationManager::Shared();
        if ("error" == w[0])
        {
            // Parse allowed only whole codes up to 1e9 in size, which fit in an int.
            const int code = atoi(w[1].c_str());
            std::string text;
            for (size_t i = 2; i < w.size(); ++i)
            {
                text += (i > 2 ? " " : "") + w[i];
            }
            location.ReportError(code, text.empty() ? DefaultLocationMessage(code) : text);
        }
        else
        {
            // A two-number line leaves altitude and accuracy at 0 and speed and course at -1.
            double v[6] = { 0.0, 0.0, 0.0, 0.0, -1.0, -1.0 };
            ParseNumbers(w, 0, w.size() >= 6 ? 6 : 2, v);
            KitLocation l;
            l.latitude = v[0];
            l.longitude = v[1];
            l.altitude = v[2];
            l.horizontalAccuracy = v[3];
            l.speed = v[4];
            l.course = v[5];
            // The fix's time as the platform gives it: seconds since 1970,
            // not the run's clock.
            l.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            location.ReportLocation(l);
        }
    }
    else if ("heading" == e.action)
    {
        double v[2] = { 0.0, 0.0 };
        ParseNumbers(w, 0, 2, v);
        KitLocationManager::Shared().ReportHeading(v[0], v[1]);
    }
    else if ("orientation" == e.action)
    {
        // Parse checked the name, so the orientation is never -1 here.
        KitDevice::Shared().SetOrientation(KitDevice::OrientationForName(w[0].c_str()));
    }
    else if ("minimize" == e.action)
    {
        application.Minimized();
    }
    else if ("restore" == e.action)
    {
        application.Restored();
    }
    else if ("memorywarning" == e.action)
    {
        application.MemoryWarning();
    }
    else if ("terminate" == e.action || "close" == e.action)
    {
        application.Terminate();
    }
}

void KitEventScript::PerformController(const Event& e) const
{
    const std::vector<std::string>& w = e.words;
    KitGameControllers& controllers = KitGameControllers::Shared();
    const std::string& id = w[1];
    bool done = true;
    std::string why;
    if ("attach" == w[0])
    {
        bool plain = false;
        // Only the words before a name= word can mark the controller as a plain gamepad. The flag
        // is passed inverted to AttachVirtual.
        for (size_t i = 2; i < w.size() && 0 != w[i].compare(0, 5, "name="); ++i)
        {
            plain = plain || "gamepad" == w[i];
        }
        done = controllers.AttachVirtual(id, !plain, NameFrom(w, 2), why);
    }
    else if ("detach" == w[0])
    {
        done = controllers.DetachVirtual(id);
    }
    else if ("button" == w[0])
    {
        const int b = IndexOf(kControllerButtons, sizeof kControllerButtons / sizeof *kControllerButtons, w[3]);
        const bool down = "down" == w[2];
        // The kButtonCount marker is used for start, which goes to SetVirtualStart.
        done = KitGameController::kButtonCount == kControllerButtonValues[b]
                   ? controllers.SetVirtualStart(id, down)
                   : controllers.SetVirtualButton(id, kControllerButtonValues[b], down);
    }
    else if ("axis" == w[0])
    {
        const int a = IndexOf(kControllerAxes, sizeof kControllerAxes / sizeof *kControllerAxes, w[2]);
        done = controllers.SetVirtualAxis(id, (KitGameController::Axis)a, (float)strtod(w[3].c_str(), nullptr));
    }
    else if ("motion" == w[0])
    {
        double v[6];
        ParseNumbers(w, 2, 6, v);
        // The first three numbers are gravity and the last three are user acceleration.
        done = controllers.VirtualMotion(id, v, v + 3);
    }
    if (!done)
    {
        // A failed call only logs a warning; its own reason is used when one was given, and a
        // generic one otherwise.
        Kel_Log("WARNING: event script line %d: controller %s: %s\n", e.line, id.c_str(),
                why.empty() ? "no such controller (or it has no such control)" : why.c_str());
    }
}

} // namespace Kel
