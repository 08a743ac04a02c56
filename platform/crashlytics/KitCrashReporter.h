// Kel::KitCrashReporter: the crash-reporting client of this system. Its
// reports are text files in the game's home, under Library/Application
// Support/CrashReports/: a file for each recorded error or exception model,
// and one for a fatal signal. Each holds the custom keys, the user
// identifier and the last log lines as they were at the time.
//
// Errors recorded before the client is configured (init configures it on
// the next turn of the main loop) are kept, with the context of their
// moment, and written once it is, or when the process ends before that
// turn: an error of the game's first lines is reported like any later one.
//
// Fatal reports: once configured, a handler of SIGILL, SIGSEGV, SIGBUS,
// SIGFPE and SIGABRT runs on an alternate stack and writes, with nothing
// but system calls, into a file opened beforehand: the signal, the keys,
// user and log lines (kept preformatted for it in one of two buffers, the
// other being rewritten), and the stack as libunwind walks it. Then it
// renames the file to its final name and lets the process die of the
// signal. A file left empty by a process that was killed is removed the
// next time a reporter is configured for the game.
//
// Main thread only, apart from the signal handler.
#ifndef KEL_PLATFORM_CRASHLYTICS_KITCRASHREPORTER_H
#define KEL_PLATFORM_CRASHLYTICS_KITCRASHREPORTER_H

#include "plugins/crashlytics/MCrashReportingClient.h"

#include <deque>
#include <map>
#include <string>
#include <utility>

namespace Kel {

class KitBundle;

class KitCrashReporter : public Zolvin::MCrashReportingClient
{
public:
    // Log lines kept for the reports.
    static constexpr size_t kKeptLogLines = 64;
    // Reports kept while the client is not configured; past that, the
    // oldest are dropped with a warning.
    static constexpr size_t kKeptPendingReports = 256;

    // The reports' folder of a bundle's home.
    static std::string ReportsFolder(const KitBundle& bundle);
    // Makes the process's reporter for the main bundle and installs it as
    // the crash-reporting client. Once; later calls do nothing.
    static void InstallShared();

    KitCrashReporter(const std::string& folder, const std::string& bundleIdentifier);
    ~KitCrashReporter() override;
    KitCrashReporter(const KitCrashReporter&) = delete;
    KitCrashReporter& operator=(const KitCrashReporter&) = delete;

    const std::string& Folder() const { return fFolder; }

    // MCrashReportingClient
    bool HasDefaultApp() const override { return fConfigured; }
    void ConfigureDefaultApp() override;
    void PostToMainQueue(std::function<void()> f) override;
    std::string BundleIdentifier() const override { return fBundleIdentifier; }
    void Log(const std::string& message) override;
    void SetUserIdentifier(const std::string& identifier) override;
    void SetCustomValue(const std::string& key, const std::string& value) override;
    void SetCustomValue(const std::string& key, double value) override;
    void RecordError(const std::string& domain, long code, const std::string& description) override;
    void RecordExceptionModel(const std::string& name, const std::string& reason,
                              const std::vector<StackFrame>& stackTrace) override;

private:
    // The keys, user and log lines as report text.
    std::string Context() const;
    // Rewrites the signal handler's copy of the context.
    void UpdateContext();
    // A report file of its own: written whole under a temporary name, then
    // renamed, so that a reader never sees half of one.
    void WriteReport(const std::string& kind, const std::string& details);
    void WriteReportFile(const std::string& kind, const std::string& text);
    // The reports' folder, made when missing; false, with a warning, when it
    // cannot be.
    bool MakeFolder() const;
    // The reports made before configuration, written and forgotten.
    void WritePendingReports();
    bool OpenFatalReport();
    void RemoveLeftovers();
    // At the end of the process: the reports still waiting for a
    // configuration that init asked for.
    static void WriteWaitingReports();

    std::string fFolder;
    std::string fBundleIdentifier;
    bool fConfigured;
    bool fConfigurationPosted;
    std::string fUserIdentifier;
    std::map<std::string, std::string> fKeys;
    std::deque<std::string> fLog;
    // Reports made before configuration: their kind and whole text.
    std::deque<std::pair<std::string, std::string>> fPending;
    unsigned fReports;
};

} // namespace Kel

#endif // KEL_PLATFORM_CRASHLYTICS_KITCRASHREPORTER_H
