/*
 * Keeps a precision for each of the six P_* shader types and writes the preamble text that defines
 * those macros for a given shader language. Names map to enum values by exact string match against
 * two tables, whose order must follow the enums. The GLSL 110 and 450 preambles are fixed text
 * that define every macro as empty. Every other language gets each P_* macro defined as the name
 * of its stored precision.
 */
#include "Renderer/ProgramHeader.h"

#include <cstdio>
#include <cstring>

namespace Kel {

namespace {

const char* kTypeNames[ProgramHeader::kNumTypes] = {
    "P_DEFAULT", "P_RANDOM", "P_POSITION", "P_NORMAL", "P_UV", "P_COLOR",
};

const char* kPrecisionNames[ProgramHeader::kNumPrecisions] = {
    "lowp",
    "mediump",
    "highp",
};

// Dialects without precision qualifiers define the macros away.
const char kGLSL110Header[] = "#version 110\n\n"
                              "#define lowp\n#define mediump\n#define highp\n\n"
                              "#define P_DEFAULT\n#define P_RANDOM\n#define P_POSITION\n#define "
                              "P_NORMAL\n#define P_UV\n#define P_COLOR\n\n";

const char kGLSL450Header[] = "#version 450\n\n"
                              "#define lowp\n#define mediump\n#define highp\n\n"
                              "#define P_DEFAULT\n#define P_RANDOM\n#define P_POSITION\n#define "
                              "P_NORMAL\n#define P_UV\n#define P_COLOR\n\n";

const char kGLESHeaderFormat[] =
    "\n#define P_DEFAULT\t%s\n#define P_RANDOM\t%s\n#define P_POSITION\t%s\n"
    "#define P_NORMAL\t%s\n#define P_UV\t\t%s\n#define P_COLOR\t%s\n\n";

} // anonymous namespace

ProgramHeader::Type ProgramHeader::TypeForString(const char* text)
{
    if (text)
    {
        // The match is exact and case-sensitive; a null or unlisted name gives kUnknownType.
        for (int i = 0; i < kNumTypes; i++)
        {
            if (0 == strcmp(text, kTypeNames[i]))
            {
                return (Type)i;
            }
        }
    }
    return kUnknownType;
}

ProgramHeader::Precision ProgramHeader::PrecisionForString(const char* text)
{
    if (text)
    {
        for (int i = 0; i < kNumPrecisions; i++)
        {
            if (0 == strcmp(text, kPrecisionNames[i]))
            {
                return (Precision)i;
            }
        }
    }
    return kUnknownPrecision;
}

const char* ProgramHeader::StringForPrecision(Precision precision)
{
    // Values outside the table give null rather than a name.
    return (precision >= 0 && precision < kNumPrecisions) ? kPrecisionNames[precision] : nullptr;
}

ProgramHeader::ProgramHeader()
{
    fPrecisions[P_DEFAULT] = kHighPrecision;
    fPrecisions[P_RANDOM] = kHighPrecision;
    fPrecisions[P_POSITION] = kMediumPrecision;
    fPrecisions[P_NORMAL] = kMediumPrecision;
    fPrecisions[P_UV] = kMediumPrecision;
    fPrecisions[P_COLOR] = kLowPrecision;
}

void ProgramHeader::SetPrecision(Type type, Precision precision)
{
    // A precision the header could not name would leave a P_* macro empty.
    if (type >= 0 && type < kNumTypes && precision >= 0 && precision < kNumPrecisions)
    {
        fPrecisions[type] = (uint8_t)precision;
    }
}

void ProgramHeader::SetPrecision(Precision precision)
{
    for (int i = 0; i < kNumTypes; i++)
    {
        // Each type goes through the checked setter, so an invalid precision leaves every type
        // unchanged.
        SetPrecision((Type)i, precision);
    }
}

ProgramHeader::Precision ProgramHeader::GetPrecision(Type type) const
{
    // An out-of-range type reads nothing and gives kUnknownPrecision.
    return (type >= 0 && type < kNumTypes) ? (Precision)fPrecisions[type] : kUnknownPrecision;
}

void ProgramHeader::CopyHeaderSource(Program::Language language, char* buffer, size_t size) const
{
    if (!buffer || 0 == size)
    {
        return;
    }

    switch (language)
    {
    case Program::kGLSL450:
        // strncpy does not terminate when the text fills the buffer, so the last byte is forced to
        // 0; a size of 8 keeps the first 7 characters.
        strncpy(buffer, kGLSL450Header, size);
        buffer[size - 1] = '\0';
        break;
    case Program::kGLSL110:
        strncpy(buffer, kGLSL110Header, size);
        buffer[size - 1] = '\0';
        break;
    default:
        // snprintf terminates on its own and truncates to size - 1 characters. Each table index is
        // in range because the constructor and SetPrecision only store valid precisions.
        snprintf(buffer, size, kGLESHeaderFormat, kPrecisionNames[fPrecisions[P_DEFAULT]],
                 kPrecisionNames[fPrecisions[P_RANDOM]], kPrecisionNames[fPrecisions[P_POSITION]],
                 kPrecisionNames[fPrecisions[P_NORMAL]], kPrecisionNames[fPrecisions[P_UV]],
                 kPrecisionNames[fPrecisions[P_COLOR]]);
        break;
    }
}

} // namespace Kel
