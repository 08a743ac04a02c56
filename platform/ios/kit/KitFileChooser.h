// Kel::KitFileChooser: the system's file chooser for pictures and videos
// (GtkFileChooserNative, GTK 3), as the media pickers use it.
//
// GTK starts the first time a chooser is needed, never before; where it
// cannot start (no display) the chooser answers "cancelled" with a warning.
// The dialog does not hold up the game: it opens on a later turn of the
// main run loop and lives on GLib's context, which the run loop pumps
// (KitGLibPump) while it is open, so the game's frames go on behind it;
// the focus it takes from the game's window does not suspend the game.
// The answer always comes on a later turn of the main run loop, never
// inside Choose nor inside GTK's dispatch.
//
// An event script with "picker" lines answers the choosers instead
// (zolvin --events): then no dialog ever opens, a chooser waits for the
// script's next answer, and an answer given while none is open is kept for
// the next one.
#ifndef KEL_PLATFORM_IOS_KIT_KITFILECHOOSER_H
#define KEL_PLATFORM_IOS_KIT_KITFILECHOOSER_H

#include <cstdint>
#include <functional>
#include <string>

namespace Kel {

class KitFileChooser
{
public:
    enum Kind
    {
        kImages,
        kVideos,
    };

    // chosen: false for a cancel; path: the file chosen.
    typedef std::function<void(bool chosen, const std::string& path)> Answer;

    static KitFileChooser& Shared();

    // The user's own pictures or videos folder (XDG), else the home folder.
    static std::string DefaultFolder(Kind kind);

public:
    // Choosers are answered by the script from now on.
    void DeclareScripted() { fScripted = true; }
    bool IsScripted() const { return fScripted; }
    // The script's answer: a file, or a cancel when `cancel`.
    void ScriptAnswer(bool cancel, const std::string& path);

    // Opens a chooser starting in `folder` ("" for DefaultFolder). A chooser
    // already open answers first (cancelled).
    void Choose(Kind kind, const std::string& folder, Answer answer);
    // Whether a chooser waits for its answer.
    bool IsOpen() const { return static_cast<bool>(fAnswer); }
    // Whether the desktop's dialog is on screen.
    bool IsDialogShown() const { return nullptr != fDialog; }
    // Closes the chooser without answering (whoever asked is going).
    void Close();

    // Closes the chooser and forgets the script and any answer (tests).
    void Reset();

private:
    KitFileChooser() = default;
    void Deliver(bool chosen, const std::string& path);
    void OpenDialog(Kind kind, const std::string& folder);
    void DialogAnswered(int response);
    void CloseDialog();

private:
    bool fScripted = false;
    Answer fAnswer;
    // Counts choosers and answers: a call posted for one chooser does
    // nothing once it was answered or closed.
    uint64_t fSession = 0;
    void* fDialog = nullptr; // GtkFileChooserNative while it shows
    bool fHasQueued = false;
    bool fQueuedCancel = false;
    std::string fQueuedPath;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITFILECHOOSER_H
