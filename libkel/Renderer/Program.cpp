/*
 * Keeps the program's three source texts as heap copies. ReplaceText replaces them, and Deallocate
 * frees them, which the destructor also calls.
 */
#include "Renderer/Program.h"

#include "Renderer/ProgramHeader.h"

#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

void ReplaceText(char*& field, const char* text)
{
    if (text)
    {
        // Copying before freeing lets text point into the current field itself.
        char* copy = strdup(text);
        free(field);
        field = copy;
    }
}

} // anonymous namespace

uint32_t Program::CountLines(const char* text)
{
    uint32_t result = 0;
    // A null text skips the loop. Text without a trailing newline counts one less than its visible
    // lines: a, newline, b gives 1.
    for (const char* p = text; p && *p; p++)
    {
        if ('\n' == *p)
        {
            ++result;
        }
    }
    return result;
}

const char* Program::HeaderForLanguage(Language language, const ProgramHeader& header)
{
    static char sBuffer[256];

    // The static buffer keeps the returned pointer valid after the function returns.
    header.CopyHeaderSource(language, sBuffer, sizeof(sBuffer));
    return sBuffer;
}

Program::Program(Kel_Allocator* allocator)
    : Super(allocator),
      fVertexShaderSource(nullptr),
      fFragmentShaderSource(nullptr),
      fHeaderSource(nullptr),
      fVertexKernelLine(0),
      fFragmentKernelLine(0),
      fShaderResource(nullptr),
      fCompilerVerbose(0),
      fOpaqueWithFill(0)
{
}

Program::~Program()
{
    Deallocate();
}

CPUResource::ResourceType Program::GetType() const
{
    return kProgram;
}

void Program::Allocate() {}

void Program::Deallocate()
{
    free(fVertexShaderSource);
    // Each pointer is nulled after freeing, so a second Deallocate, as from the destructor, frees
    // nothing twice.
    fVertexShaderSource = nullptr;
    free(fFragmentShaderSource);
    fFragmentShaderSource = nullptr;
    free(fHeaderSource);
    fHeaderSource = nullptr;
}

void Program::SetVertexShaderSource(const char* source)
{
    ReplaceText(fVertexShaderSource, source);
}

void Program::SetFragmentShaderSource(const char* source)
{
    ReplaceText(fFragmentShaderSource, source);
}

void Program::SetHeaderSource(const char* source)
{
    ReplaceText(fHeaderSource, source);
}

} // namespace Kel
