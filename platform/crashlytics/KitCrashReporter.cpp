/*
 * Writes crash reports as text files in one folder. Each recorded error or exception model becomes
 * its own file, written under a hidden temporary name and then renamed. A fatal signal is written
 * by a handler that uses only system calls and libunwind, into a file opened in advance. Every
 * setter rebuilds the context text and copies it into the static buffer the handler is not reading
 * before flipping an atomic index. Reports made before ConfigureDefaultApp wait in memory and are
 * written when it runs, or at exit when init posted a configuration that never ran.
 */
#include "platform/crashlytics/KitCrashReporter.h"

#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kel {

namespace {

// What the signal handler reads, set up beforehand: it may not allocate,
// lock or format with the C library.
constexpr size_t kContextSize = 64 * 1024;
// Two copies of the context text. sContextLength holds each copy's byte count, since the copy is
// not terminated, and sCurrentContext holds the index of the copy the handler reads.
char sContext[2][kContextSize];
std::atomic<size_t> sContextLength[2];
std::atomic<int> sCurrentContext(0);
// The pending report's descriptor, one for the whole process whatever the number of reporters; -1
// when none is open or the handler has already used it.
int sFatalFd = -1;
// Filled by OpenFatalReport before any handler exists, so that the handler only copies them and
// never formats.
char sPendingPath[4096];
char sFolder[4096];
char sPidText[24];

const int kFatalSignals[] = { SIGILL, SIGSEGV, SIGBUS, SIGFPE, SIGABRT };
// The actions that were in place, in the order of kFatalSignals, put back by RemoveHandlers.
struct sigaction sPreviousActions[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])];
bool sHandlersInstalled = false;

// Matched with sizeof kPendingPrefix - 1, its eight characters without the terminator.
const char kPendingPrefix[] = "pending-";

// The reporter whose waiting reports the end of the process writes.
KitCrashReporter* sWaiting = nullptr;

// Async-signal-safe writing ------------------------------------------------

void Put(const char* text, size_t length)
{
    // Loops because write may take only part of the text. An interrupted call is retried; any
    // other failure, or a write of nothing, drops the rest, since the handler has no way to report
    // it.
    while (length > 0)
    {
        const ssize_t n = write(sFatalFd, text, length);
        if (n <= 0)
        {
            if (n < 0 && EINTR == errno)
            {
                continue;
            }
            return;
        }
        text += n;
        length -= (size_t)n;
    }
}

void Put(const char* text)
{
    Put(text, strlen(text));
}

// Digits of a number into a buffer (base 10 or 16), terminated.
void FormatNumber(unsigned long long value, unsigned base, char* out, size_t room)
{
    // Digits come out least significant first and are copied back reversed; the do-while makes 0
    // give "0". For 255 in base 10 the digits are "552", copied out as "255"; in base 16 they give
    // "ff". When room is short, the most significant digits are kept.
    char digits[32];
    size_t n = 0;
    do
    {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && n < sizeof digits);
    size_t i = 0;
    while (n > 0 && i + 1 < room)
    {
        out[i++] = digits[--n];
    }
    out[i] = '\0';
}

void PutNumber(unsigned long long value, unsigned base)
{
    char text[32];
    FormatNumber(value, base, text, sizeof text);
    if (16 == base)
    {
        Put("0x");
    }
    Put(text);
}

const char* SignalName(int signal)
{
    switch (signal)
    {
        case SIGILL: return "SIGILL";
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

// Writes the signal, fault address, context and stack into the pending file, then renames it to
// its fatal name. errno is saved and restored around this, because these calls may change it under
// the interrupted code.
void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    if (sFatalFd >= 0)
    {
        Put("type: fatal\nsignal: ");
        Put(SignalName(signal));
        Put(" (");
        PutNumber((unsigned)signal, 10);
        Put(")\naddress: ");
        PutNumber((unsigned long long)(uintptr_t)(info ? info->si_addr : nullptr), 16);
        Put("\n");
        // The index is loaded once so that the bytes and the length come from the same copy.
        const int current = sCurrentContext.load();
        Put(sContext[current], sContextLength[current].load());

        Put("stack:\n");
        unw_context_t context;
        unw_cursor_t cursor;
        // The cursor starts at this handler's frame. unw_step runs before each frame is written,
        // so the handler's own frame is left out, and at most 128 frames follow.
        if (0 == unw_getcontext(&context) && 0 == unw_init_local(&cursor, &context))
        {
            for (int frame = 0; frame < 128 && unw_step(&cursor) > 0; ++frame)
            {
                unw_word_t ip = 0, offset = 0;
                unw_get_reg(&cursor, UNW_REG_IP, &ip);
                char name[256];
                Put("  #");
                PutNumber((unsigned)frame, 10);
                Put(" ");
                PutNumber(ip, 16);
                // A name and offset are written only when libunwind resolves one; otherwise the
                // line holds just the address.
                if (0 == unw_get_proc_name(&cursor, name, sizeof name, &offset))
                {
                    Put(" ");
                    Put(name);
                    Put("+");
                    PutNumber(offset, 16);
                }
                Put("\n");
            }
        }
        // Setting the descriptor to -1 keeps RemovePendingReport, run at exit, from deleting the
        // report just written.
        fsync(sFatalFd);
        close(sFatalFd);
        sFatalFd = -1;

        // fatal-<seconds>-<pid>.txt beside the pending file.
        char finalPath[4096 + 64];
        // Example: at 12345 seconds in process 42 the name is <folder>/fatal-12345-42.txt. append
        // stops one byte short of the buffer's end and keeps the text terminated.
        size_t at = 0;
        auto append = [&](const char* text) {
            for (; *text && at + 1 < sizeof finalPath; ++text)
            {
                finalPath[at++] = *text;
            }
            finalPath[at] = '\0';
        };
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        char seconds[32];
        FormatNumber((unsigned long long)now.tv_sec, 10, seconds, sizeof seconds);
        append(sFolder);
        append("/fatal-");
        append(seconds);
        append("-");
        append(sPidText);
        append(".txt");
        // If the rename fails, the file keeps its pending name; it is not empty, so
        // RemoveLeftovers leaves it in place.
        rename(sPendingPath, finalPath);
    }
    errno = saved;
    // SA_RESETHAND put the default action back: a fault of the processor
    // happens again on return and ends the process; a signal that was sent
    // is sent again, and does the same once this handler returns.
    if (!info || info->si_code <= 0)
    {
        // Reached when si_code is zero or less, which marks a signal sent by a process (as abort
        // sends SIGABRT), or when info is missing.
        raise(signal);
    }
}

// Installs the one handler for all five signals. The alternate stack lets it run after the
// thread's own stack has overflowed, and SA_RESETHAND makes it run at most once per signal until
// installed again.
void InstallHandlers()
{
    if (sHandlersInstalled)
    {
        return;
    }
    // Static, so it is allocated once and never freed: a handler may need it until the process
    // ends.
    static char* sAlternateStack = new char[256 * 1024];
    stack_t stack = {};
    stack.ss_sp = sAlternateStack;
    stack.ss_size = 256 * 1024;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i)
    {
        sigaction(kFatalSignals[i], &action, &sPreviousActions[i]);
    }
    sHandlersInstalled = true;
}

void RemoveHandlers()
{
    if (!sHandlersInstalled)
    {
        return;
    }
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i)
    {
        sigaction(kFatalSignals[i], &sPreviousActions[i], nullptr);
    }
    sHandlersInstalled = false;
}

// A process that ends normally leaves no pending report behind.
void RemovePendingReport()
{
    // A descriptor of -1 means nothing is open, or the handler already wrote and renamed its file;
    // only a still-open, unwritten pending file is unlinked.
    if (sFatalFd >= 0)
    {
        close(sFatalFd);
        sFatalFd = -1;
        unlink(sPendingPath);
    }
}

std::string NumberText(double value)
{
    char text[64];
    // %.15g gives 0.1 as "0.1", 10 as "10" and 1e20 as "1e+20".
    snprintf(text, sizeof text, "%.15g", value);
    return text;
}

} // anonymous namespace

std::string KitCrashReporter::ReportsFolder(const KitBundle& bundle)
{
    return KitFileManager::SearchPathForDirectory(KitFileManager::kApplicationSupportDirectory, bundle)
           + "/CrashReports";
}

void KitCrashReporter::InstallShared()
{
    // Never deleted: the installed client lives as long as the process.
    static KitCrashReporter* sShared = nullptr;
    if (!sShared)
    {
        const KitBundle& bundle = KitBundle::MainBundle();
        sShared = new KitCrashReporter(ReportsFolder(bundle), bundle.BundleIdentifier());
        Zolvin::MCrashReportingClient::Install(sShared);
    }
}

KitCrashReporter::KitCrashReporter(const std::string& folder, const std::string& bundleIdentifier)
:   fFolder(folder),
    fBundleIdentifier(bundleIdentifier),
    fConfigured(false),
    fConfigurationPosted(false),
    fReports(0)
{
    // Fills one buffer at once, so a signal arriving before any setter runs still reports the
    // bundle identifier.
    UpdateContext();
}

KitCrashReporter::~KitCrashReporter()
{
    // Clears the pointer the exit hook reads, so that hook never reaches a destroyed reporter.
    if (this == sWaiting)
    {
        sWaiting = nullptr;
    }
    // Only a configured reporter with an open pending file takes down the handlers and deletes
    // that file.
    if (fConfigured && sFatalFd >= 0)
    {
        RemoveHandlers();
        RemovePendingReport();
    }
}

void KitCrashReporter::PostToMainQueue(std::function<void()> f)
{
    // What init posts is the configuration.
    fConfigurationPosted = true;
    KitRunLoop::Main().Post(std::move(f));
}

void KitCrashReporter::WriteWaitingReports()
{
    // The process ends before the turn that would have configured the
    // client (an error of the game's first lines that ends the run, a run
    // of one frame): what was recorded is written all the same.
    KitCrashReporter* reporter = sWaiting;
    // Writes only when nothing was configured, init did post the configuration, and reports wait.
    // No fatal handler is installed at this point.
    if (!reporter || reporter->fConfigured || !reporter->fConfigurationPosted || reporter->fPending.empty())
    {
        return;
    }
    if (reporter->MakeFolder())
    {
        reporter->WritePendingReports();
    }
}

bool KitCrashReporter::MakeFolder() const
{
    std::string error;
    if (!KitFileManager::CreateDirectoryAtPath(fFolder.c_str(), true, error))
    {
        Kel_Log("WARNING: crash reports cannot be kept in %s: %s\n", fFolder.c_str(), error.c_str());
        return false;
    }
    return true;
}

void KitCrashReporter::WritePendingReports()
{
    // In their order: the file names count up.
    for (const auto& report : fPending)
    {
        WriteReportFile(report.first, report.second);
    }
    fPending.clear();
}

// Order matters. fConfigured is set only after the folder exists, so a failing folder leaves
// reports queued for a later call. Stale pending files are removed before this process opens its
// own, and the handlers are installed only when that file opened.
void KitCrashReporter::ConfigureDefaultApp()
{
    if (fConfigured)
    {
        return;
    }
    if (!MakeFolder())
    {
        return;
    }
    fConfigured = true;
    RemoveLeftovers();
    if (OpenFatalReport())
    {
        InstallHandlers();
    }
    // What was recorded before.
    WritePendingReports();
}

bool KitCrashReporter::OpenFatalReport()
{
    if (sFatalFd >= 0)
    {
        return true; // another reporter of the process has it
    }
    // Formatted here, outside the handler, which only copies these strings.
    snprintf(sPidText, sizeof sPidText, "%d", (int)getpid());
    snprintf(sFolder, sizeof sFolder, "%s", fFolder.c_str());
    snprintf(sPendingPath, sizeof sPendingPath, "%s/%s%s.txt", fFolder.c_str(), kPendingPrefix, sPidText);
    // O_TRUNC empties a file left by an earlier process with the same pid; mode 0600 keeps it to
    // the owner.
    sFatalFd = open(sPendingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (sFatalFd < 0)
    {
        Kel_Log("WARNING: no fatal crash report can be kept: %s: %s\n", sPendingPath, strerror(errno));
        return false;
    }
    // Registered once per process, whatever the number of reporters.
    static bool sRemovesAtExit = false;
    if (!sRemovesAtExit)
    {
        sRemovesAtExit = true;
        atexit(RemovePendingReport);
    }
    return true;
}

// Removes a file only when its process no longer exists (kill with signal 0 fails with ESRCH) and
// it is empty. A fatal report that could not be renamed therefore survives.
void KitCrashReporter::RemoveLeftovers()
{
    // Empty pending files of processes that were killed outright.
    DIR* folder = opendir(fFolder.c_str());
    if (!folder)
    {
        return;
    }
    while (dirent* entry = readdir(folder))
    {
        if (0 != strncmp(entry->d_name, kPendingPrefix, sizeof kPendingPrefix - 1))
        {
            continue;
        }
        const std::string path = fFolder + "/" + entry->d_name;
        // Example: "pending-42.txt" gives 42, with atoi stopping at the dot. A name with no number
        // gives 0 and is skipped.
        const int pid = atoi(entry->d_name + sizeof kPendingPrefix - 1);
        struct stat info;
        if (pid > 0 && pid != getpid() && 0 != kill(pid, 0) && ESRCH == errno && 0 == stat(path.c_str(), &info)
            && 0 == info.st_size)
        {
            unlink(path.c_str());
        }
    }
    closedir(folder);
}

std::string KitCrashReporter::Context() const
{
    // The map keeps the keys sorted by name; each key and each log line is indented by two spaces
    // under its heading.
    std::string text = "bundle: " + fBundleIdentifier + "\nuser: " + fUserIdentifier + "\nkeys:\n";
    for (const auto& key : fKeys)
    {
        text += "  " + key.first + " = " + key.second + "\n";
    }
    text += "log:\n";
    for (const std::string& line : fLog)
    {
        text += "  " + line + "\n";
    }
    return text;
}

void KitCrashReporter::UpdateContext()
{
    // Written into the buffer the handler is not reading, then switched.
    std::string text = Context();
    // Cut to the buffer's 64 KiB. The copy holds no terminator; the length stored beside it marks
    // the end.
    if (text.size() > kContextSize)
    {
        text.resize(kContextSize);
    }
    // Turns 0 into 1 and 1 into 0, giving the copy not being read. Its length is stored before the
    // index is switched, so the handler never pairs the new index with an old length.
    const int next = 1 - sCurrentContext.load();
    memcpy(sContext[next], text.data(), text.size());
    sContextLength[next].store(text.size());
    sCurrentContext.store(next);
}

void KitCrashReporter::Log(const std::string& message)
{
    fLog.push_back(message);
    // Keeps the last kKeptLogLines (64) messages, dropping the oldest first.
    while (fLog.size() > kKeptLogLines)
    {
        fLog.pop_front();
    }
    UpdateContext();
}

void KitCrashReporter::SetUserIdentifier(const std::string& identifier)
{
    fUserIdentifier = identifier;
    UpdateContext();
}

void KitCrashReporter::SetCustomValue(const std::string& key, const std::string& value)
{
    fKeys[key] = value;
    UpdateContext();
}

void KitCrashReporter::SetCustomValue(const std::string& key, double value)
{
    fKeys[key] = NumberText(value);
    UpdateContext();
}

void KitCrashReporter::WriteReport(const std::string& kind, const std::string& details)
{
    // Built now, so a queued report keeps the keys, user and log of this moment even if they
    // change before it is written.
    const std::string text = "type: " + kind + "\n" + details + Context();
    if (!fConfigured)
    {
        // Written once configured, as it reads now.
        if (fPending.size() >= kKeptPendingReports)
        {
            // Warned once per process, not once per dropped report.
            static bool sWarned = false;
            if (!sWarned)
            {
                sWarned = true;
                Kel_Log("WARNING: crash reports: more than %u reports wait for the client's configuration (init); "
                        "the oldest are dropped\n", (unsigned)kKeptPendingReports);
            }
            fPending.pop_front();
        }
        fPending.emplace_back(kind, text);
        // The exit hook is registered once; sWaiting points at the reporter that last queued a
        // report.
        static bool sWritesAtExit = false;
        if (!sWritesAtExit)
        {
            sWritesAtExit = true;
            atexit(&KitCrashReporter::WriteWaitingReports);
        }
        sWaiting = this;
        return;
    }
    WriteReportFile(kind, text);
}

void KitCrashReporter::WriteReportFile(const std::string& kind, const std::string& text)
{
    char name[128];
    // Example: the third file of process 42, an error at 12345 seconds, is error-12345-42-3.txt.
    // fReports counts every file this reporter writes, which keeps names within one second
    // distinct.
    snprintf(name, sizeof name, "%s-%lld-%d-%u.txt", kind.c_str(), (long long)time(nullptr), (int)getpid(),
             ++fReports);
    const std::string path = fFolder + "/" + name;
    // The temporary is the same name with a leading dot in the same folder, so the rename stays
    // within one file system.
    const std::string temporary = fFolder + "/." + name;
    FILE* file = fopen(temporary.c_str(), "wb");
    const bool written = file && text.size() == fwrite(text.data(), 1, text.size(), file);
    // A failed fclose clears file, which the check below treats as a failure.
    if (file && 0 != fclose(file))
    {
        file = nullptr;
    }
    // On any failure the report is lost: the temporary is deleted and a warning is logged.
    if (!written || !file || 0 != rename(temporary.c_str(), path.c_str()))
    {
        Kel_Log("WARNING: a crash report cannot be written: %s\n", path.c_str());
        unlink(temporary.c_str());
    }
}

void KitCrashReporter::RecordError(const std::string& domain, long code, const std::string& description)
{
    // The details give domain, code and description, one per line, ahead of the context.
    WriteReport("error", "domain: " + domain + "\ncode: " + std::to_string(code) + "\ndescription: " + description
                             + "\n");
}

void KitCrashReporter::RecordExceptionModel(const std::string& name, const std::string& reason,
                                            const std::vector<StackFrame>& stackTrace)
{
    std::string details = "name: " + name + "\nreason: " + reason + "\nframes:\n";
    for (const StackFrame& frame : stackTrace)
    {
        // One line per frame: the symbol, then file:line.
        details += "  " + frame.symbol + " " + frame.file + ":" + std::to_string(frame.line) + "\n";
    }
    WriteReport("exception", details);
}

} // namespace Kel
