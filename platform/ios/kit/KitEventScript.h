// Kel::KitEventScript: timed input and life-cycle changes read from a text
// file and replayed through the same roads as window input, for tests and
// reproducible runs (zolvin --events FILE).
//
// One event per line: TIME ACTION ARGUMENTS. A '#' at the start of a line,
// or standing alone after white space (white space or the line's end after
// it), begins a comment to the end of the line; any other '#' is text
// ("text=#", "clip #1.mp4"). Blank lines and comment lines are skipped.
// TIME is counted from the moment the script is started: seconds ("1.5",
// "1.5s") or milliseconds ("1500ms"). Lines may come in any order; events
// at the same time run in the order of their lines. Positions are in points
// of the view.
//
//   down ID X Y            a finger lands (ID: a number, or "mouse": the
//                          left mouse button)
//   move ID X Y            it moves
//   up ID X Y              it lifts
//   cancel ID              the system takes it away
//   click X Y              the left mouse button goes down and up at once
//   mouse move X Y [MODIFIER...]
//                          the pointer moves (a drag while a button is down)
//   mouse down|up left|right|middle X Y [MODIFIER...]
//                          a mouse button goes down or up; the left one is
//                          also the "mouse" finger
//   wheel X Y N [NX] [MODIFIER...]
//                          the mouse wheel turns N notches (away from the
//                          user is positive), and NX to the right, with the
//                          pointer at X Y
//   key down|up KEY [MODIFIER...] [text=TEXT]
//                          a key of a hardware keyboard. KEY is a key name
//                          ("a", "enter", "leftShift", "f1") or its USB usage
//                          number; MODIFIERs (here and for the mouse) are
//                          shift, ctrl, alt, cmd and caps. A key down types
//                          the text a US keyboard gives for it (letters in
//                          upper case with shift or caps) unless text= says
//                          otherwise ("text=" types nothing).
//   button down|up NAME    a remote's button: up, down, left, right,
//                          select, menu, playPause
//   alert N                clicks button N (from 1) of the alert or other
//                          modal layer shown at the time
//   focus lost|gained      the window loses or gets the keyboard focus
//   minimize | restore     the window is minimised or restored
//   memorywarning          the system runs short of memory
//   open URL               the system asks the running game to open URL
//   interruption begin|end the audio session is taken away or given back
//   picker FILE|cancel     answers the next file chooser (a media picker):
//                          FILE is chosen (to the end of the line or a
//                          comment), or it is cancelled; with such lines
//                          no chooser dialog ever opens
//   terminate              SIGTERM
//   close                  the window is closed
//
// Game controllers (SDL virtual pads, which take the road of a real pad;
// ID names the pad in the script):
//   controller attach ID [gamepad] [name=TEXT]
//                          a pad comes: with all six axes unless "gamepad"
//                          (buttons only); TEXT (to the end of the line or
//                          a comment) is its name
//   controller detach ID   it goes
//   controller button ID down|up a|b|x|y|leftShoulder|rightShoulder|
//                          dpadLeft|dpadUp|dpadRight|dpadDown|start
//   controller axis ID leftX|leftY|rightX|rightY|leftTrigger|rightTrigger V
//                          sticks -1..1 with up positive, triggers 0..1
//   controller motion ID GX GY GZ UX UY UZ
//                          gravity and the user's acceleration, in g
// Sensors (each line also makes its sensor exist for the run):
//   accelerometer X Y Z    in g, held and sampled at the set rate
//   gyroscope X Y Z        in rad/s, held
//   location LAT LON [ALT ACCURACY SPEED COURSE]
//   location error CODE [TEXT]
//                          0: no position yet; 1: access denied
//   heading TRUE MAGNETIC  degrees
//   orientation portrait|portraitUpsideDown|landscapeLeft|landscapeRight|
//               faceUp|faceDown
//                          the device's orientation as the game sees it
//
// A line that cannot be read is reported with its number and the script is
// refused as a whole.
#ifndef KEL_PLATFORM_IOS_KIT_KITEVENTSCRIPT_H
#define KEL_PLATFORM_IOS_KIT_KITEVENTSCRIPT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kel {

class KitApplication;
class KitInput;

class KitEventScript
{
public:
    struct Event
    {
        double time = 0.0; // seconds from the start
        std::string action;
        std::vector<std::string> words; // the arguments
        int line = 0;
    };

    // Key names to USB usages; unknown names answer -1.
    using KeyResolver = std::function<int(const std::string&)>;

    // False with a message naming the line when the text cannot be read.
    bool Parse(const std::string& text, const KeyResolver& keys, std::string& error);
    bool Load(const char* path, const KeyResolver& keys, std::string& error);

    const std::vector<Event>& Events() const { return fEvents; }
    // Seconds after the start of the last event.
    double Duration() const;

    // Schedules every event on the main run loop, relative to now: input to
    // the application's own input, where the window's input goes too.
    void Start(KitApplication& application);
    // The same with input to the given input.
    void Start(KitInput& input, KitApplication& application);
    // Makes the sensors the script names exist (Start does it too; a host
    // calls it before the game starts, so that the game sees them).
    void DeclareSources() const;
    // Runs one event now.
    void Perform(const Event& event, KitInput& input, KitApplication& application) const;

    // The text a US keyboard types for a usage with the modifiers ("" when
    // none).
    static std::string DefaultCharacters(uint32_t usage, uint32_t modifiers);

private:
    void PerformController(const Event& event) const;

    std::vector<Event> fEvents;
    KeyResolver fKeys;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITEVENTSCRIPT_H
