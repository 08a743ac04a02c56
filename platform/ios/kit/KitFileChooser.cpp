/*
 * Runs the shared chooser behind the media pickers. Choose keeps the caller's Answer and bumps
 * fSession. In scripted mode it either posts a queued script answer or leaves the chooser waiting
 * for ScriptAnswer; otherwise it posts OpenDialog. OpenDialog starts GTK lazily and shows a native
 * dialog whose response signal posts a Deliver. Deliver closes the dialog, bumps fSession again
 * and calls the Answer once. fSession is the state every posted call checks, so a call posted for
 * a chooser that was answered, replaced or closed does nothing.
 */
#include "platform/ios/kit/KitFileChooser.h"

#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"

#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitGLibPump.h"
#include "platform/ios/kit/KitGtkLibrary.h"
#include "platform/ios/kit/KitGtkCalls.h"

#include <cstdlib>

namespace Kel {

namespace {

// gtk_init_check once, at the first chooser; false (and a warning) when
// GTK cannot start.
bool StartGtk()
{
    // The states are -1 for not tried yet, 0 for failed and 1 for started. The result is cached,
    // so a failure is logged once and GTK is never retried.
    static int started = -1;
    if (started < 0)
    {
        if (!KitGtkLibrary::Open())
        {
            started = 0;
            Kel_Log("WARNING: the file chooser cannot open: %s\n", KitGtkLibrary::Error().c_str());
        }
        else
        {
            started = KitGtkLibrary::InitCheck() ? 1 : 0;
            if (!started)
            {
                Kel_Log("WARNING: the file chooser cannot open: no display for GTK\n");
            }
        }
    }
    return 1 == started;
}

} // namespace

KitFileChooser& KitFileChooser::Shared()
{
    static KitFileChooser shared;
    return shared;
}

std::string KitFileChooser::DefaultFolder(Kind kind)
{
    // kImages picks the pictures folder and anything else the videos folder. The XDG folder is
    // used only when it exists as a directory.
    const char* dir = g_get_user_special_dir(kImages == kind ? G_USER_DIRECTORY_PICTURES : G_USER_DIRECTORY_VIDEOS);
    if (dir && g_file_test(dir, G_FILE_TEST_IS_DIR))
    {
        return dir;
    }
    return g_get_home_dir();
}

void KitFileChooser::ScriptAnswer(bool cancel, const std::string& path)
{
    // With a chooser waiting, the answer goes to it at once. Otherwise the answer is kept, and it
    // overwrites any answer queued before.
    if (fAnswer)
    {
        Deliver(!cancel, path);
        return;
    }
    fHasQueued = true;
    fQueuedCancel = cancel;
    fQueuedPath = path;
}

void KitFileChooser::Choose(Kind kind, const std::string& folder, Answer answer)
{
    // A chooser still waiting hears a cancel first. Deliver also bumps fSession, which voids its
    // pending posts.
    if (fAnswer)
    {
        Deliver(false, std::string());
    }
    fAnswer = std::move(answer);
    // This value is captured by the posted OpenDialog, so a chooser replaced or answered before
    // that turn opens nothing.
    const uint64_t session = ++fSession;
    if (fScripted)
    {
        if (fHasQueued)
        {
            fHasQueued = false;
            const bool cancel = fQueuedCancel;
            const std::string path = fQueuedPath;
            // Posted rather than called, so the answer never arrives inside Choose. Without a
            // queued answer the chooser simply waits.
            KitRunLoop::Main().Post([this, cancel, path]() { Deliver(!cancel, path); });
        }
        return;
    }
    const std::string start = folder.empty() ? DefaultFolder(kind) : folder;
    KitRunLoop::Main().Post([this, kind, start, session]() {
        if (session == fSession)
        {
            OpenDialog(kind, start);
        }
    });
}

void KitFileChooser::Deliver(bool chosen, const std::string& path)
{
    CloseDialog();
    ++fSession; // what was on its way for this chooser finds it answered
    // fAnswer is cleared before the call, so a callback that calls Choose again keeps its new
    // Answer.
    Answer answer = std::move(fAnswer);
    fAnswer = nullptr;
    if (answer)
    {
        answer(chosen, path);
    }
}

void KitFileChooser::OpenDialog(Kind kind, const std::string& folder)
{
    if (!StartGtk())
    {
        // This runs from a posted call, so even the cancel for a missing GTK arrives on a later
        // turn.
        Deliver(false, std::string());
        return;
    }
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        kImages == kind ? "Choose a Picture" : "Choose a Video", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open",
        "_Cancel");
    GtkFileFilter* filter = gtk_file_filter_new();
    if (kImages == kind)
    {
        gtk_file_filter_set_name(filter, "Pictures");
        gtk_file_filter_add_pixbuf_formats(filter);
        gtk_file_filter_add_mime_type(filter, "image/png");
        gtk_file_filter_add_mime_type(filter, "image/jpeg");
    }
    else
    {
        gtk_file_filter_set_name(filter, "Videos");
        gtk_file_filter_add_mime_type(filter, "video/*");
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK.
    // `this` is the user data that CloseDialog disconnects by.
    g_signal_connect(dialog, "response",
                     G_CALLBACK(+[](GtkNativeDialog*, gint response, gpointer self) {
                         static_cast<KitFileChooser*>(self)->DialogAnswered(response);
                     }),
                     this);
    // The dialog lives on GLib's context, which the run loop pumps while it
    // is open; the game's frames go on meanwhile.
    fDialog = dialog;
    // Paired with Release in CloseDialog, which is the only place the dialog is let go.
    KitGLibPump::Hold();
    KitApplication::Shared().SetOwnDialogShown(true);
    gtk_native_dialog_show(reinterpret_cast<GtkNativeDialog*>(dialog));
}

void KitFileChooser::DialogAnswered(int response)
{
    std::string path;
    // Any response other than accept, or no filename, leaves path empty, and Deliver then reports
    // it as not chosen.
    if (GTK_RESPONSE_ACCEPT == response && fDialog)
    {
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(fDialog)))
        {
            path = name;
            g_free(name);
        }
    }
    // The game hears of it from the run loop, outside GTK's dispatch (and
    // the dialog goes there, not inside its own signal).
    const uint64_t session = fSession;
    KitRunLoop::Main().Post([this, session, path]() {
        if (session == fSession)
        {
            Deliver(!path.empty(), path);
        }
    });
}

void KitFileChooser::CloseDialog()
{
    if (!fDialog)
    {
        return;
    }
    GtkFileChooserNative* dialog = static_cast<GtkFileChooserNative*>(fDialog);
    // Cleared first, so a second CloseDialog returns early. The handlers are disconnected before
    // hiding, so no response reaches this object afterwards.
    fDialog = nullptr;
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_native_dialog_hide(reinterpret_cast<GtkNativeDialog*>(dialog));
    g_object_unref(dialog);
    // The dialog's window leaves the screen now, even when nothing pumps
    // GLib after this.
    if (GdkDisplay* display = gdk_display_get_default())
    {
        gdk_display_flush(display);
    }
    KitGLibPump::Release();
    KitApplication::Shared().SetOwnDialogShown(false);
}

void KitFileChooser::Close()
{
    CloseDialog();
    // Voids pending posts and drops the callback without calling it.
    ++fSession;
    fAnswer = nullptr;
}

void KitFileChooser::Reset()
{
    Close();
    // Reset also leaves scripted mode and drops a queued answer, so the next Choose opens a real
    // dialog.
    fScripted = false;
    fHasQueued = false;
    fQueuedPath.clear();
}

} // namespace Kel
