// Redirects standard output (or another stream, such as stderr) into a
// temporary file for the lifetime of the object, so tests can read exactly
// what was written to it, by the C library or straight to its descriptor.
#ifndef KEL_TESTS_SUPPORT_CAPTURE_STDOUT_H
#define KEL_TESTS_SUPPORT_CAPTURE_STDOUT_H

#include <cstdio>
#include <string>
#include <unistd.h>

class CaptureStdout
{
public:
    explicit CaptureStdout(FILE* stream = stdout) : fStream(stream), fDescriptor(fileno(stream))
    {
        fflush(fStream);
        fFile = tmpfile();
        fSaved = dup(fDescriptor);
        dup2(fileno(fFile), fDescriptor);
    }

    ~CaptureStdout() { Finish(); }

    // Restores standard output and returns what was written meanwhile.
    std::string Finish()
    {
        if (fFile)
        {
            fflush(fStream);
            dup2(fSaved, fDescriptor);
            close(fSaved);
            rewind(fFile);
            char chunk[65536];
            size_t n;
            while ((n = fread(chunk, 1, sizeof(chunk), fFile)) > 0)
            {
                fText.append(chunk, n);
            }
            fclose(fFile);
            fFile = nullptr;
        }
        return fText;
    }

private:
    FILE* fStream;
    int fDescriptor;
    FILE* fFile;
    int fSaved;
    std::string fText;
};

#endif
