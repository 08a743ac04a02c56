#ifndef KEL_RENDERER_PROGRAMHEADER_H
#define KEL_RENDERER_PROGRAMHEADER_H

#include "Renderer/Program.h"

#include <cstddef>
#include <cstdint>

namespace Kel {

// The precision chosen for each of the six P_* macros that shader text uses,
// and the header that defines them for a shader language.
class ProgramHeader
{
public:
    typedef enum _Type : int32_t
    {
        kUnknownType = -1,

        P_DEFAULT = 0,
        P_RANDOM,
        P_POSITION,
        P_NORMAL,
        P_UV,
        P_COLOR,

        kNumTypes
    } Type;

    typedef enum _Precision : int32_t
    {
        kUnknownPrecision = -1,

        kLowPrecision = 0,
        kMediumPrecision,
        kHighPrecision,

        kNumPrecisions
    } Precision;

    static Type TypeForString(const char* text);
    static Precision PrecisionForString(const char* text);
    static const char* StringForPrecision(Precision precision);

public:
    ProgramHeader();

public:
    // Types and precisions outside their tables change nothing.
    void SetPrecision(Type type, Precision precision);
    void SetPrecision(Precision precision);
    Precision GetPrecision(Type type) const;

    // Writes at most size bytes, always terminated; nothing for a null
    // buffer or a size of 0.
    void CopyHeaderSource(Program::Language language, char* buffer, size_t size) const;

private:
    uint8_t fPrecisions[kNumTypes];
};

} // namespace Kel

#endif // KEL_RENDERER_PROGRAMHEADER_H
