// Kel::GLProgramSource: the strings handed to the GL compiler for one
// version of a program, composed from the program's header and sources and
// from its effect's custom vertex format.
//
// Each stage gets, in order, with these names:
//   "header"       the program's header (precision macros; TEX_COORD_Z)
//   "highpSupport" #define FRAGMENT_SHADER_SUPPORTS_HIGHP 0 or 1
//   "mask"         #define MASK_COUNT n (the version's mask count; 0 for
//                  the wireframe version)
//   "texCoordZ"    empty (the header carries that variant); in the fragment
//                  stage of a white-fill variant, #define FILL_IS_WHITE 1
// then, in the vertex stage only and only with a custom vertex format,
//   "extensionAttributes"  the format's attribute declarations and their
//                          Zolvin<Name> macros
//   "instanceID"           ZolvinInstanceID / ZolvinInstanceFloat, for
//                          formats with instance data (from gl_InstanceID,
//                          or from the uniform u_InstanceIndex)
// and last "vertexSource" or "fragmentSource". The wireframe version's
// fragment source is a plain white fill.
//
// GLSL ES 1.00 has no integer attributes: every custom attribute is declared
// float or vecN whatever its storage type (bytes arrive converted to float).
#ifndef KEL_GLPROGRAMSOURCE_H
#define KEL_GLPROGRAMSOURCE_H

#include "Renderer/Program.h"

#include <cstdint>
#include <string>

namespace Kel {

class FormatExtensionList;

class GLProgramSource
{
public:
    typedef enum _Stage
    {
        kVertex = 0,
        kFragment,

        kNumStages
    } Stage;

    enum
    {
        kMaxStrings = 7
    };

    static const char kWireframeFragmentSource[];

public:
    GLProgramSource();

    GLProgramSource(const GLProgramSource&) = delete;
    GLProgramSource& operator=(const GLProgramSource&) = delete;

    // format is the effect's custom vertex format or null; instanceIDSuffix
    // is what shaders append to gl_InstanceID (a leading "*" asks for the
    // draw-instanced extension line), null when they get no instance id.
    // With instanceIndexUniform the instance number comes instead from the
    // uniform u_InstanceIndex, which the backend sets while it draws the
    // instances one by one (no instanced drawing, or per-instance data
    // without attribute divisors).
    //
    // whiteFill composes the variant drawn while fill texture 0 is known to
    // be opaque white: its fragment stage has FILL_IS_WHITE defined, so that
    // a kernel which knows the macro can skip reading a texel that is 1.0
    // in every channel.
    void Compose(const Program& program, Program::Version version, const FormatExtensionList* format,
                 bool fragmentHighp, const char* instanceIDSuffix, bool instanceIndexUniform = false,
                 bool whiteFill = false);

    uint32_t GetCount(Stage stage) const { return fCounts[stage]; }

    // Arrays of GetCount strings and their names, valid until the next
    // Compose or the end of this object.
    const char** GetStrings(Stage stage) { return fStrings[stage]; }
    const char** GetNames(Stage stage) { return fNames[stage]; }

    // The string called name in the stage, or null.
    const char* GetString(Stage stage, const char* name) const;

    // The stage's strings joined, as the compiler reads them.
    std::string GetText(Stage stage) const;

    // Lines of the four strings every stage starts with.
    uint32_t GetCommonLineCount() const { return fCommonLines; }

    // Lines of everything in front of the stage's source (its own strings:
    // the vertex stage may have more of them, and a longer header).
    uint32_t GetLinesBeforeSource(Stage stage) const;

private:
    void ComposeFormat(const FormatExtensionList& format, const char* instanceIDSuffix,
                       bool instanceIndexUniform);

private:
    std::string fHeader;
    std::string fVertexHeader;
    std::string fHighp;
    std::string fMask;
    std::string fExtensionAttributes;
    std::string fInstanceID;
    const char* fStrings[kNumStages][kMaxStrings];
    const char* fNames[kNumStages][kMaxStrings];
    uint32_t fCounts[kNumStages];
    uint32_t fCommonLines;
};

} // namespace Kel

#endif // KEL_GLPROGRAMSOURCE_H
