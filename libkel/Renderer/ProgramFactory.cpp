/*
 * Builds Program objects whose vertex and fragment sources are a stored shell text immediately
 * followed by a kernel text given per call. The two shells are held as heap copies with their
 * lengths. SetShells frees the old pair before taking a new one, and the destructor frees the last
 * pair. Initialize fills the shells from strings. The four-argument Create reads them from files
 * when either is missing, then hands off to the two-argument Create, which joins shell and kernel
 * and passes the results to the program's setters.
 */
#include "Renderer/ProgramFactory.h"

#include "Renderer/Program.h"

#include "Core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

// The whole file with a terminating 0, or null.
char* ReadFile(const char* path, uint32_t& length)
{
    length = 0;
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f)
    {
        return nullptr;
    }

    char* result = nullptr;
    long size = -1;
    // The size comes from seeking to the end and asking for the position; a failed seek leaves it
    // at -1, so nothing is allocated.
    if (0 == fseek(f, 0, SEEK_END))
    {
        size = ftell(f);
    }
    if (size >= 0 && size < 0x7fffffff && 0 == fseek(f, 0, SEEK_SET))
    {
        // One extra byte holds the terminator: a 10-byte file gets an 11-byte buffer with
        // result[10] = 0 and length 10.
        result = (char*)malloc((size_t)size + 1);
        if (result && fread(result, 1, (size_t)size, f) == (size_t)size)
        {
            result[size] = '\0';
            length = (uint32_t)size;
        }
        else
        {
            free(result);
            result = nullptr;
        }
    }
    fclose(f);
    return result;
}

char* Copy(const char* text, uint32_t& length)
{
    length = text ? (uint32_t)strlen(text) : 0;
    return text ? strdup(text) : nullptr;
}

char* Concatenate(const char* shell, uint32_t shellLength, const char* kernel)
{
    size_t kernelLength = kernel ? strlen(kernel) : 0;
    // The shell is copied by its stored length, not by strlen, and a null shell with length 0
    // copies nothing; a 5-byte shell and a 3-byte kernel give a 9-byte buffer ending at index 8.
    char* result = (char*)malloc(shellLength + kernelLength + 1);
    if (result)
    {
        if (shellLength > 0)
        {
            memcpy(result, shell, shellLength);
        }
        if (kernelLength > 0)
        {
            memcpy(result + shellLength, kernel, kernelLength);
        }
        result[shellLength + kernelLength] = '\0';
    }
    return result;
}

} // anonymous namespace

ProgramFactory::ProgramFactory()
    : fVertexShell(nullptr), fFragmentShell(nullptr), fVertexShellLength(0), fFragmentShellLength(0)
{
}

ProgramFactory::~ProgramFactory()
{
    free(fVertexShell);
    free(fFragmentShell);
}

void ProgramFactory::SetShells(char* vertexShell, uint32_t vertexLength, char* fragmentShell,
                               uint32_t fragmentLength)
{
    free(fVertexShell);
    free(fFragmentShell);
    fVertexShell = vertexShell;
    fVertexShellLength = vertexLength;
    fFragmentShell = fragmentShell;
    fFragmentShellLength = fragmentLength;
}

bool ProgramFactory::Initialize(const char* vertexShell, const char* fragmentShell)
{
    // Only a fully set pair is refused; if just one shell is set, both are replaced. Null
    // arguments leave the matching shell null, so a later four-argument Create will read files.
    if (fVertexShell && fFragmentShell)
    {
        return false;
    }

    uint32_t vertexLength, fragmentLength;
    char* vertex = Copy(vertexShell, vertexLength);
    char* fragment = Copy(fragmentShell, fragmentLength);
    SetShells(vertex, vertexLength, fragment, fragmentLength);
    return true;
}

Program* ProgramFactory::Create(const char* vertexKernel, const char* vertexShellPath,
                                const char* fragmentKernel, const char* fragmentShellPath)
{
    // Both files are read and both shells replaced even when one shell was already set.
    if (!fVertexShell || !fFragmentShell)
    {
        uint32_t vertexLength, fragmentLength;
        char* vertex = ReadFile(vertexShellPath, vertexLength);
        char* fragment = ReadFile(fragmentShellPath, fragmentLength);
        if (!vertex || !fragment)
        {
            Kel_Log("ERROR: Could not read the shader shell '%s'\n",
                    !vertex ? (vertexShellPath ? vertexShellPath : "")
                            : (fragmentShellPath ? fragmentShellPath : ""));
            // Both buffers are freed on failure, so the stored shells stay as they were.
            free(vertex);
            free(fragment);
            return nullptr;
        }
        SetShells(vertex, vertexLength, fragment, fragmentLength);
    }

    return Create(vertexKernel, fragmentKernel);
}

Program* ProgramFactory::Create(const char* vertexKernel, const char* fragmentKernel) const
{
    Program* result = new Program(nullptr);

    // With no shells set, each source is just a copy of its kernel.
    char* vertex = Concatenate(fVertexShell, fVertexShellLength, vertexKernel);
    char* fragment = Concatenate(fFragmentShell, fFragmentShellLength, fragmentKernel);
    result->SetVertexShaderSource(vertex);
    result->SetFragmentShaderSource(fragment);
    free(vertex);
    free(fragment);

    return result;
}

} // namespace Kel
