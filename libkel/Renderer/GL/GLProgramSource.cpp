/*
 * Builds, for one version of a program, the ordered list of named strings that each GL shader
 * stage is compiled from. Compose fills the header, precision and mask macros and, when the effect
 * has a custom vertex format, calls ComposeFormat to add attribute declarations, their macros and
 * the instance-number macros to the vertex stage. The string arrays point into this object's
 * std::string members and into static text, so they stay valid only until the next Compose.
 * GetString, GetText and GetLinesBeforeSource read those arrays back as a lookup by name, as
 * joined text and as a line count.
 */
#include "Renderer/GL/GLProgramSource.h"

#include "Renderer/FormatExtensionList.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Kel {

// Used in place of the program's own fragment source for the wireframe version.
const char GLProgramSource::kWireframeFragmentSource[] = "void main(){gl_FragColor = vec4(1.0);}";

namespace {

const char kEmpty[] = "";
const char kWhiteFillDefine[] = "#define FILL_IS_WHITE 1\n";

// Formats up to three string arguments; callers pass only "%s" conversions. Output that fits 512
// bytes is copied once; longer output is measured by the first snprintf and written again into a
// string of exactly that size plus the terminator, which is then trimmed off. An encoding error
// yields an empty string.
std::string Format(const char* format, const char* a, const char* b = "", const char* c = "")
{
    char text[512];
    int n = snprintf(text, sizeof(text), format, a, b, c);
    if (n < 0)
    {
        return std::string();
    }
    if ((size_t)n < sizeof(text))
    {
        return std::string(text, n);
    }
    std::string big((size_t)n + 1, '\0');
    snprintf(&big[0], big.size(), format, a, b, c);
    big.resize(n);
    return big;
}

} // namespace

GLProgramSource::GLProgramSource() : fStrings(), fNames(), fCounts{0, 0}, fCommonLines(0)
{
}

void GLProgramSource::Compose(const Program& program, Program::Version version, const FormatExtensionList* format,
                              bool fragmentHighp, const char* instanceIDSuffix, bool instanceIndexUniform,
                              bool whiteFill)
{
    // A null header becomes empty text. The vertex stage starts with a copy, because ComposeFormat
    // may insert an extension line into it.
    fHeader = program.GetHeaderSource() ? program.GetHeaderSource() : kEmpty;
    fVertexHeader = fHeader;
    fHighp = Format("#define FRAGMENT_SHADER_SUPPORTS_HIGHP %s\n", fragmentHighp ? "1" : "0");
    char digit[2] = {'0', '\0'};
    // The mask digit is the version's own value for versions 1 to 3; mask count 0 and the
    // wireframe version both get '0'.
    if (version >= Program::kMaskCount1 && version <= Program::kMaskCount3)
    {
        digit[0] = (char)('0' + version);
    }
    fMask = Format("#define MASK_COUNT %s\n", digit);
    fExtensionAttributes.clear();
    fInstanceID.clear();

    // Counted before ComposeFormat runs, so this uses the header without any extension line added
    // to the vertex stage; GetLinesBeforeSource counts each stage's own strings instead.
    fCommonLines = Program::CountLines(fHeader.c_str()) + Program::CountLines(fHighp.c_str()) +
                   Program::CountLines(fMask.c_str());

    bool hasFormat = format != nullptr;
    bool hasInstances = format && (format->IsInstancedByID() || format->HasInstanceRateData());
    // hasInstances can only be true when format is non-null, so the dereference below always has a
    // format.
    if (hasFormat || hasInstances)
    {
        ComposeFormat(*format, instanceIDSuffix, instanceIndexUniform);
    }

    // A program without a source still gets a string (the compiler reports it).
    const char* vertexSource = program.GetVertexShaderSource() ? program.GetVertexShaderSource() : kEmpty;
    const char* fragmentSource = program.GetFragmentShaderSource() ? program.GetFragmentShaderSource() : kEmpty;
    if (version == Program::kWireframe)
    {
        fragmentSource = kWireframeFragmentSource;
    }

    // The vertex stage holds at most 4 common strings, attributes, instance id and source, which
    // is 7, the value of kMaxStrings; the fragment stage always holds 5.
    for (int stage = 0; stage < kNumStages; ++stage)
    {
        const char** strings = fStrings[stage];
        const char** names = fNames[stage];
        uint32_t n = 0;
        strings[n] = stage == kVertex ? fVertexHeader.c_str() : fHeader.c_str();
        names[n++] = "header";
        strings[n] = fHighp.c_str();
        names[n++] = "highpSupport";
        strings[n] = fMask.c_str();
        names[n++] = "mask";
        // Only the fragment stage of a white-fill variant gets the FILL_IS_WHITE define; every
        // other case gets empty text, so both stages keep the same four leading entries.
        strings[n] = whiteFill && stage == kFragment ? kWhiteFillDefine : kEmpty;
        names[n++] = "texCoordZ";
        if (stage == kVertex)
        {
            if (hasFormat)
            {
                strings[n] = fExtensionAttributes.c_str();
                names[n++] = "extensionAttributes";
            }
            if (hasInstances)
            {
                strings[n] = fInstanceID.c_str();
                names[n++] = "instanceID";
            }
            strings[n] = vertexSource;
            names[n++] = "vertexSource";
        }
        else
        {
            strings[n] = fragmentSource;
            names[n++] = "fragmentSource";
        }
        fCounts[stage] = n;
    }
}

void GLProgramSource::ComposeFormat(const FormatExtensionList& format, const char* instanceIDSuffix,
                                    bool instanceIndexUniform)
{
    // Attributes are named after sorting, so each attribute gets its name from the sorted order.
    format.SortNames();
    uint16_t count = format.GetAttributeCount();
    if (count > 0)
    {
        std::string macros;
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t index = -1;
            // Entries whose name or attribute cannot be found are skipped, so they produce neither
            // a declaration nor a macro.
            const char* name = format.FindNameByAttribute(i, &index);
            const FormatExtensionList::Attribute* attribute = format.GetAttribute(index);
            if (!name || !attribute)
            {
                continue;
            }
            uint32_t components = attribute->GetComponentCount();
            // One component is declared float and N components vecN. For example, a 4-component
            // attribute named "tint" gives "attribute vec4 a_tint;" and "#define ZolvinTint
            // a_tint".
            char digit[2] = {components >= 2 ? (char)('0' + components) : '\0', '\0'};
            fExtensionAttributes += Format("attribute %s%s a_%s;\n", components >= 2 ? "vec" : "float", digit, name);

            char first[2] = {(char)toupper((unsigned char)name[0]), '\0'};
            // For an empty name, rest stays the empty name rather than pointing past its
            // terminator.
            const char* rest = name[0] ? name + 1 : name;
            std::string macro = Format("#define Zolvin%s%s a_%s\n", first, rest, name);
            macros += macro;
        }
        // All declarations come first, then a blank line, then all the macros.
        fExtensionAttributes += "\n";
        fExtensionAttributes += macros;
    }

    // Formats without instance data need no instance macros, and fInstanceID stays empty.
    if (!format.IsInstancedByID() && !format.HasInstanceRateData())
    {
        return;
    }
    if (instanceIndexUniform)
    {
        // highp: every vertex stage has it, and instance numbers are whole.
        fInstanceID = "\nuniform highp float u_InstanceIndex;\n#define ZolvinInstanceID int(u_InstanceIndex)\n\n"
                      "#define ZolvinInstanceFloat u_InstanceIndex\n\n";
        return;
    }
    // Without a suffix there is no instance id, so the instance number is the constant 0.
    if (!instanceIDSuffix)
    {
        fInstanceID = "\n#define ZolvinInstanceID 0\n\n#define ZolvinInstanceFloat 0.\n\n";
        return;
    }
    const char* suffix = instanceIDSuffix;
    // For example, the suffix "*EXT" puts "#extension GL_EXT_draw_instanced : enable" into the
    // vertex header and reads gl_InstanceIDEXT.
    if (suffix[0] == '*')
    {
        ++suffix;
        // #extension must precede every declaration but may not precede a
        // #version line, so it goes after the header's first line.
        size_t newline = fHeader.find('\n');
        std::string first = fHeader.substr(0, newline);
        // A header with no newline is kept whole as the first line, followed by a newline.
        std::string rest = newline == std::string::npos ? std::string("\n") : fHeader.substr(newline);
        fVertexHeader = first + Format("\n\n#extension GL_%s_draw_instanced : enable", suffix) + rest;
    }
    fInstanceID = Format("\n#define ZolvinInstanceID int(gl_InstanceID%s)\n\n#define ZolvinInstanceFloat "
                         "float(gl_InstanceID%s)\n\n",
                         suffix, suffix);
}

const char* GLProgramSource::GetString(Stage stage, const char* name) const
{
    // A null name finds nothing.
    for (uint32_t i = 0; name && i < fCounts[stage]; ++i)
    {
        if (0 == strcmp(fNames[stage][i], name))
        {
            return fStrings[stage][i];
        }
    }
    return nullptr;
}

std::string GLProgramSource::GetText(Stage stage) const
{
    std::string text;
    for (uint32_t i = 0; i < fCounts[stage]; ++i)
    {
        text += fStrings[stage][i];
    }
    return text;
}

uint32_t GLProgramSource::GetLinesBeforeSource(Stage stage) const
{
    uint32_t lines = 0;
    // Every string except the last is counted, because the stage's source is always its last
    // string.
    for (uint32_t i = 0; i + 1 < fCounts[stage]; ++i)
    {
        lines += Program::CountLines(fStrings[stage][i]);
    }
    return lines;
}

} // namespace Kel
