// The engine log. Every diagnostic goes through Kel_Log, printf-style.
// Messages carry their severity in their text ("ERROR: ", "WARNING: ") and
// end with "\n" in their format.
//
// The sink is decided at the first call and kept: standard output when the
// process was started from a shell and the "useSystemLog" preference is
// off, the system log otherwise (syslog on Linux). On standard output one
// call always gives exactly one line: when output is not a terminal, the
// newlines inside a message become carriage returns, so a redirected log
// file has one line per call however long or multi-line the message is.
//
// Safe from any thread: each message is written whole, with one write to
// the standard output file descriptor under the stdout lock, so lines of
// different threads (and of other stdio users) never interleave.
#ifndef KEL_CORE_LOG_H
#define KEL_CORE_LOG_H

#include <cstdarg>

#if defined(__GNUC__)
#define KEL_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define KEL_PRINTF_LIKE(f, a)
#endif

int Kel_Log(const char* format, ...) KEL_PRINTF_LIKE(1, 2);
int Kel_VLog(const char* format, va_list arguments) KEL_PRINTF_LIKE(1, 0);

// The same as Kel_Log; used by the GL command stream, the vertex-format
// check and haptics.
int Kel_LogDiagnostic(const char* format, ...) KEL_PRINTF_LIKE(1, 2);

enum Kel_LogSink
{
    kKel_LogSinkUndecided = 0,
    kKel_LogSinkSystemLog,
    kKel_LogSinkStandardOutput,
};

// For hosts and tests that must pin the sink. Undecided makes the next call
// decide again.
void Kel_LogSetSink(Kel_LogSink sink);
Kel_LogSink Kel_LogGetSink();

#endif
