// Redirects file descriptor 1 into a temporary file for the lifetime of the
// object, so tests can read exactly what was written to standard output.
#ifndef KEL_TESTS_SUPPORT_CAPTURE_STDOUT_H
#define KEL_TESTS_SUPPORT_CAPTURE_STDOUT_H

#include <cstdio>
#include <string>
#include <unistd.h>

class CaptureStdout
{
public:
    CaptureStdout()
    {
        fflush(stdout);
        fFile = tmpfile();
        fSaved = dup(1);
        dup2(fileno(fFile), 1);
    }

    ~CaptureStdout() { Finish(); }

    // Restores standard output and returns what was written meanwhile.
    std::string Finish()
    {
        if (fFile)
        {
            fflush(stdout);
            dup2(fSaved, 1);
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
    FILE* fFile;
    int fSaved;
    std::string fText;
};

#endif
