#ifndef KEL_RENDERER_PROGRAMFACTORY_H
#define KEL_RENDERER_PROGRAMFACTORY_H

#include <cstdint>

namespace Kel {

class Program;

// A small standalone builder of programs from a shell text and a kernel
// text; the shells are given once or read from files on first use.
class ProgramFactory
{
public:
    ProgramFactory();
    ~ProgramFactory();

    ProgramFactory(const ProgramFactory&) = delete;
    ProgramFactory& operator=(const ProgramFactory&) = delete;

public:
    // False, changing nothing, once both shells are set.
    bool Initialize(const char* vertexShell, const char* fragmentShell);

    // Reads both shell files first when the shells are not both set; null
    // when a shell file cannot be read (nothing half-built is kept).
    Program* Create(const char* vertexKernel, const char* vertexShellPath,
                    const char* fragmentKernel, const char* fragmentShellPath);

    // Each source is its shell immediately followed by its kernel. The
    // caller owns the program.
    Program* Create(const char* vertexKernel, const char* fragmentKernel) const;

    const char* GetVertexShell() const { return fVertexShell; }
    const char* GetFragmentShell() const { return fFragmentShell; }

private:
    void SetShells(char* vertexShell, uint32_t vertexLength, char* fragmentShell,
                   uint32_t fragmentLength);

private:
    char* fVertexShell;
    char* fFragmentShell;
    uint32_t fVertexShellLength;
    uint32_t fFragmentShellLength;
};

} // namespace Kel

#endif // KEL_RENDERER_PROGRAMFACTORY_H
