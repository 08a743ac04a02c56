#include "Core/Log.h"

#include "Core/Allocator.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <strings.h>
#include <unistd.h>
#if defined(__linux__)
#include <syslog.h>
#endif

// Formatting stays narrow throughout. Converting to wide characters and
// back loses any message that is not valid in the current locale, and wide
// output on a stream that already carries narrow output writes nothing.

namespace {

const char kSimulatorProcessName[] = "Zolvin Simulator";
const size_t kStackMessageSize = 1024;

std::atomic<int> sSink{kKel_LogSinkUndecided};

bool IsTrueText(const char* value)
{
    return value && (0 == strcasecmp(value, "1") || 0 == strcasecmp(value, "true")
                     || 0 == strcasecmp(value, "yes") || 0 == strcasecmp(value, "on"));
}

// The "useSystemLog" preference, read from the environment until the
// preferences can answer it.
bool UseSystemLog()
{
    return IsTrueText(getenv("ZOLVIN_USE_SYSTEM_LOG"));
}

Kel_LogSink DecideSink()
{
    // A shell sets "_" to the program it runs; a launch through the desktop
    // opener does not count as one.
    const char* launcher = getenv("_");
    bool fromShell = launcher && 0 != strcmp(launcher, "/usr/bin/open");
    return fromShell && !UseSystemLog() ? kKel_LogSinkStandardOutput : kKel_LogSinkSystemLog;
}

Kel_LogSink CurrentSink()
{
    int sink = sSink.load(std::memory_order_acquire);
    if (kKel_LogSinkUndecided == sink)
    {
        // Concurrent first calls all decide the same way, so whichever
        // store lands last is no different.
        sink = DecideSink();
        sSink.store(sink, std::memory_order_release);
    }
    return static_cast<Kel_LogSink>(sink);
}

const char* ProcessName()
{
#if defined(__GLIBC__)
    return program_invocation_short_name;
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    return getprogname();
#else
    return "zolvin";
#endif
}

// A growable byte buffer that starts on the stack; log lines of ordinary
// length never touch the heap.
class LineBuffer
{
public:
    LineBuffer() : fData(fStack), fLength(0), fCapacity(sizeof(fStack)), fFailed(false) {}
    ~LineBuffer()
    {
        if (fData != fStack)
        {
            free(fData);
        }
    }

    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    bool Reserve(size_t n)
    {
        if (n <= fCapacity)
        {
            return true;
        }
        char* data = static_cast<char*>(malloc(n));
        if (!data)
        {
            fFailed = true;
            return false;
        }
        memcpy(data, fData, fLength);
        if (fData != fStack)
        {
            free(fData);
        }
        fData = data;
        fCapacity = n;
        return true;
    }

    void Append(const char* bytes, size_t n)
    {
        if (Reserve(fLength + n))
        {
            memcpy(fData + fLength, bytes, n);
            fLength += n;
        }
    }

    void Append(const char* text) { Append(text, strlen(text)); }

    // Formats into the free room; returns the message's byte count, or -1.
    long AppendFormatted(const char* format, va_list arguments)
    {
        size_t start = fLength;
        va_list pass;
        va_copy(pass, arguments); // each pass consumes its own copy
        int n = vsnprintf(fData + start, fCapacity - start, format, pass);
        va_end(pass);
        if (n < 0)
        {
            return -1;
        }
        if ((size_t)n >= fCapacity - start)
        {
            // Sized exactly from the first pass: no fixed limit, nothing cut.
            if (!Reserve(start + (size_t)n + 1))
            {
                return -1;
            }
            va_copy(pass, arguments);
            n = vsnprintf(fData + start, fCapacity - start, format, pass);
            va_end(pass);
            if (n < 0)
            {
                return -1;
            }
        }
        fLength = start + (size_t)n;
        return n;
    }

    const char* Data() const { return fData; }
    char* Data() { return fData; }
    size_t Length() const { return fLength; }
    void SetLength(size_t n) { fLength = n; }
    bool Failed() const { return fFailed; }

private:
    char fStack[kStackMessageSize + 128];
    char* fData;
    size_t fLength;
    size_t fCapacity;
    bool fFailed;
};

void AppendTimestamp(LineBuffer& line)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[64];
    size_t n = strftime(stamp, sizeof(stamp), "%b %d %H:%M:%S", &local);
    snprintf(stamp + n, sizeof(stamp) - n, ".%03ld: ", (long)(now.tv_nsec / 1000000));
    line.Append(stamp);
}

// Writes all of it, retrying interrupted and partial writes and waiting on a
// non-blocking descriptor, so that nothing of the line is dropped.
void WriteAll(int fd, const char* bytes, size_t n)
{
    while (n > 0)
    {
        ssize_t written = write(fd, bytes, n);
        if (written > 0)
        {
            bytes += written;
            n -= (size_t)written;
        }
        else if (written < 0 && EINTR == errno)
        {
            continue;
        }
        else if (written < 0 && (EAGAIN == errno || EWOULDBLOCK == errno))
        {
            struct pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, -1);
        }
        else
        {
            return;
        }
    }
}

int WriteToStandardOutput(const char* format, va_list arguments)
{
    int fd = fileno(stdout);
    bool terminal = fd >= 0 && isatty(fd);

    LineBuffer line;
    if (terminal)
    {
        AppendTimestamp(line);
    }
    const char* name = ProcessName();
    if (0 != strcmp(name, kSimulatorProcessName))
    {
        line.Append(name);
        line.Append(": ");
    }
    size_t start = line.Length();

    long count;
    if (0 == strcmp(format, "%s"))
    {
        va_list pass;
        va_copy(pass, arguments);
        const char* text = va_arg(pass, const char*);
        va_end(pass);
        text = text ? text : "(null)";
        count = (long)strlen(text);
        line.Append(text, (size_t)count);
    }
    else
    {
        count = line.AppendFormatted(format, arguments);
        if (count < 0)
        {
            // An unusable format still reaches the log, unformatted.
            line.SetLength(start);
            count = (long)strlen(format);
            line.Append(format, (size_t)count);
        }
    }
    if (line.Failed())
    {
        // Out of memory for a huge message: say so rather than vanish.
        line.SetLength(0);
        char note[128];
        snprintf(note, sizeof(note), "%s: ERROR: a log message of %ld bytes could not be written\n",
                 name, count);
        line.Append(note);
    }
    else
    {
        char* data = line.Data();
        size_t end = line.Length();
        if (!terminal)
        {
            // One line per call: inner newlines become carriage returns; a
            // final newline stays.
            for (size_t i = start; i + 1 < end; ++i)
            {
                if ('\n' == data[i])
                {
                    data[i] = '\r';
                }
            }
        }
        if (end == start || '\n' != data[end - 1])
        {
            line.Append("\n", 1);
        }
    }

    if (fd >= 0)
    {
        // Whatever earlier stdio output is buffered goes first; the stdout
        // lock keeps other threads' lines and printf output out of ours.
        flockfile(stdout);
        fflush(stdout);
        WriteAll(fd, line.Data(), line.Length());
        funlockfile(stdout);
    }
    return terminal ? (int)count : 0;
}

int WriteToSystemLog(const char* format, va_list arguments)
{
#if defined(__linux__)
    LineBuffer line;
    if (line.AppendFormatted(format, arguments) < 0 || line.Failed())
    {
        syslog(LOG_USER | LOG_NOTICE, "%s", format);
        return 0;
    }
    line.Append("", 1);
    syslog(LOG_USER | LOG_NOTICE, "%s", line.Data());
    return 0;
#else
    WriteToStandardOutput(format, arguments);
    return 0;
#endif
}

} // namespace

int Kel_VLog(const char* format, va_list arguments)
{
    if (!Kel_LogIsEnabled() || !format)
    {
        return 0;
    }
    if (kKel_LogSinkSystemLog == CurrentSink())
    {
        return WriteToSystemLog(format, arguments);
    }
    return WriteToStandardOutput(format, arguments);
}

int Kel_Log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = Kel_VLog(format, arguments);
    va_end(arguments);
    return result;
}

int Kel_LogDiagnostic(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = Kel_VLog(format, arguments);
    va_end(arguments);
    return result;
}

void Kel_LogSetSink(Kel_LogSink sink)
{
    sSink.store(sink, std::memory_order_release);
}

Kel_LogSink Kel_LogGetSink()
{
    return static_cast<Kel_LogSink>(sSink.load(std::memory_order_acquire));
}
