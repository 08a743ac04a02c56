/*
 * Builds and owns the GL program objects for one Program resource, one set per Program::Version,
 * created on the first Bind of that version. CreateVersion makes the names, and UpdateVersion
 * binds the attributes, composes the sources (optionally through a plugin shell transform),
 * compiles, links and looks up the fixed uniform slots. Update runs that again for every built
 * version when the sources change, then resends the last values. SendUniform records each value
 * per version, so a relink or the lazily built white-fill variant of a masked version can be
 * brought up to date through ResendUniforms.
 */
#include "Renderer/GL/GLProgram.h"

#include "Core/Log.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/GL/GLCapabilities.h"
#include "Renderer/GL/GLExtraUniforms.h"
#include "Renderer/GL/GLProgramSource.h"
#include "Renderer/GL/GLProgramUniformsCache.h"
#include "Renderer/ShaderResource.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Kel {

namespace {

// Maps a slot index to its uniform name. A null entry has no name, so its location stays -1 in
// every program and SendUniform drops any value for it.
const char* const kSlotNames[GLProgram::kNumUniformSlots] = {
    "u_ViewProjectionMatrix", "u_MaskMatrix0", "u_MaskMatrix1", "u_MaskMatrix2", "u_TotalTime",
    "u_DeltaTime",            "u_TexelSize",   "u_ContentScale", nullptr,        "u_UserData0",
    "u_UserData1",            "u_UserData2",   "u_UserData3",
};

// Marks a slot of SentValues::types that holds no value; the first send fills every type with it,
// and ResendUniforms skips such slots.
const uint8_t kNothingSent = 0xff;

bool IsVersion(Program::Version version)
{
    // Guards every index into fData and fSent; out-of-range versions make the accessors return -1
    // or 0, or do nothing.
    return version >= 0 && version < Program::kNumVersions;
}

std::vector<char> InfoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
    {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    else
    {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The extra byte keeps the buffer NUL-terminated even when the log is empty, so log.data() can
    // be printed with %s.
    std::vector<char> log((size_t)(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
    {
        if (isProgram)
        {
            glGetProgramInfoLog(object, length, nullptr, log.data());
        }
        else
        {
            glGetShaderInfoLog(object, length, nullptr, log.data());
        }
    }
    return log;
}

// Without verbose reporting a failed stage says nothing here: the link
// failure that follows tells the author how to see the details.
void CompileAndCheck(GLuint shader, const char* stage, uint32_t lineOffset, bool verbose)
{
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled || !verbose)
    {
        return;
    }
    std::vector<char> log = InfoLog(shader, false);
    Kel_Log("ERROR: An error occurred in the %s kernel.\n", stage);
    Kel_Log("%s", log.data());
    Kel_Log("\tNOTE: Kernel starts at line number (%d), so subtract that from the line numbers above.\n",
            (int)lineOffset);
}

void SendValues(GLint location, Uniform::DataType type, const float* values)
{
    // Types without a case send nothing; SendUniform already drops out-of-range types.
    switch (type)
    {
    case Uniform::kScalar:
        glUniform1f(location, values[0]);
        break;
    case Uniform::kVec2:
        glUniform2fv(location, 1, values);
        break;
    case Uniform::kVec3:
        glUniform3fv(location, 1, values);
        break;
    case Uniform::kVec4:
        glUniform4fv(location, 1, values);
        break;
    case Uniform::kMat3:
        glUniformMatrix3fv(location, 1, GL_FALSE, values);
        break;
    case Uniform::kMat4:
        glUniformMatrix4fv(location, 1, GL_FALSE, values);
        break;
    default:
        break;
    }
}

// The stock attributes' indices, the same in every program.
void BindStockAttributes(GLuint program)
{
    // Bindings take effect only at the next glLinkProgram, so this runs before every link; format
    // attributes start at 4 to stay clear of these.
    glBindAttribLocation(program, 0, "a_Position");
    glBindAttribLocation(program, 1, "a_TexCoord");
    glBindAttribLocation(program, 2, "a_ColorScale");
    glBindAttribLocation(program, 3, "a_UserData");
}

// The samplers' texture units, for the program in use.
void SetSamplerUnits(GLuint program)
{
    // glUniform1i acts on the program in use, so callers make the program current first; a sampler
    // the shader lacks gives location -1, which GL ignores.
    glUniform1i(glGetUniformLocation(program, "u_FillSampler0"), 0);
    glUniform1i(glGetUniformLocation(program, "u_FillSampler1"), 1);
    glUniform1i(glGetUniformLocation(program, "u_MaskSampler0"), 2);
    glUniform1i(glGetUniformLocation(program, "u_MaskSampler1"), 3);
    glUniform1i(glGetUniformLocation(program, "u_MaskSampler2"), 4);
}

} // namespace

const char* GLProgram::UniformNameForSlot(int slot)
{
    // Null both for out-of-range slots and for the slot without a name.
    return (slot >= 0 && slot < kNumUniformSlots) ? kSlotNames[slot] : nullptr;
}

void GLProgram::VersionData::Reset()
{
    program = vertexShader = fragmentShader = 0;
    for (int i = 0; i < kNumUniformSlots; ++i)
    {
        uniformLocations[i] = -1;
        uniformStamps[i] = 0;
    }
    headerNumLines = 0;
    instanceIndexLocation = -1;
    linked = false;
    // Clears the variant fields too. No GL object is deleted here, so callers delete the names
    // first.
    ResetWhiteFill();
}

void GLProgram::VersionData::ResetWhiteFill()
{
    whiteProgram = whiteVertexShader = whiteFragmentShader = 0;
    for (int i = 0; i < kNumUniformSlots; ++i)
    {
        whiteLocations[i] = -1;
    }
    whiteLinked = false;
    whiteCurrent = false;
}

GLProgram::GLProgram()
    : fSent(), fProgram(nullptr), fCleanupShellTransform(nullptr), fUniformsCache(nullptr), fWhiteFill(false)
{
    // Every version starts without a program; Bind builds it when first asked.
    for (VersionData& data : fData)
    {
        data.Reset();
    }
}

GLProgram::~GLProgram()
{
    // A version's SentValues is allocated on its first SendUniform.
    for (SentValues*& sent : fSent)
    {
        delete sent;
        sent = nullptr;
    }
    // No GL name is deleted here; only Destroy does that.
    DeleteUniformsCache();
}

void GLProgram::Create(CPUResource* resource)
{
    fProgram = static_cast<Program*>(resource);
    // Decides whether masked versions may use the white-fill variant; the cleanup hook is kept so
    // Destroy can call it.
    ReadWhiteFill();
    const ShaderResource* effect = fProgram ? fProgram->GetShaderResource() : nullptr;
    const ZolvinShellTransform* transform = effect ? effect->GetShellTransform() : nullptr;
    if (transform && transform->cleanup)
    {
        fCleanupShellTransform = transform->cleanup;
    }
}

void GLProgram::Update(CPUResource* resource)
{
    // A null resource keeps the Program already held.
    if (resource)
    {
        fProgram = static_cast<Program*>(resource);
    }
    if (!fProgram)
    {
        return;
    }
    ReadWhiteFill();
    // The sources may have changed: names looked up before may be gone,
    // moved or retyped.
    DeleteUniformsCache();
    // Versions never bound stay unbuilt and are built from the new sources on their first Bind.
    for (int v = 0; v < Program::kNumVersions; ++v)
    {
        VersionData& data = fData[v];
        // The variant is made again from the new sources on its next use.
        DeleteWhiteFill(data);
        if (!data.program)
        {
            continue;
        }
        // Relinks into the same program and shader names, then looks up the locations again.
        UpdateVersion((Program::Version)v, data);

        // Linking reset every uniform of the program object. Values that
        // frames recorded before this relink sent are sent again now; the
        // cleared stamps make the recorder send every binding again.
        for (uint32_t& stamp : data.uniformStamps)
        {
            stamp = 0;
        }
        if (!data.linked)
        {
            continue;
        }
        // glUniform writes to the program in use. Afterwards no program is current, so the next
        // draw must Bind again.
        glUseProgram(data.program);
        ResendUniforms((Program::Version)v, data);
        glUseProgram(0);
    }
}

void GLProgram::Destroy()
{
    for (int v = 0; v < Program::kNumVersions; ++v)
    {
        VersionData& data = fData[v];
        DeleteWhiteFill(data);
        if (data.program)
        {
            glDeleteShader(data.vertexShader);
            glDeleteShader(data.fragmentShader);
            glDeleteProgram(data.program);
            data.Reset();
        }
        // The recorded values go too, so a rebuilt version starts with nothing to resend.
        delete fSent[v];
        fSent[v] = nullptr;
    }
    if (fCleanupShellTransform)
    {
        ZolvinShellTransformCleanup cleanup = fCleanupShellTransform;
        cleanup(&fCleanupShellTransform);
        // Called once: a second Destroy must not free the plugin's data again.
        fCleanupShellTransform = nullptr;
    }
    DeleteUniformsCache();
}

void GLProgram::Bind(Program::Version version)
{
    if (!IsVersion(version))
    {
        Kel_Log("ERROR: program version %d does not exist; nothing is bound\n", (int)version);
        return;
    }
    if (!fProgram)
    {
        Kel_Log("ERROR: a GL program was bound before it was created\n");
        return;
    }
    VersionData& data = fData[version];
    if (!data.program)
    {
        // The first Bind compiles and links. On failure data.program stays non-zero, so later
        // Binds do not retry; they select program 0.
        CreateVersion(version, data);
    }
    // Using a program that failed to link is a GL error and would leave the
    // previous program drawing in its place: draw nothing instead.
    glUseProgram(data.linked ? data.program : 0);
}

void GLProgram::GetExtraUniformsInfo(Program::Version version, GLExtraUniforms& finder)
{
    // The finder gets the address of fUniformsCache rather than its value, so the deleting and
    // nulling done by Update and Destroy show through it. It also keeps raw pointers into this
    // object.
    finder.fCache = &fUniformsCache;
    finder.fData = fData;
    finder.fVersion = (uint32_t)version;
}

bool GLProgram::IsCreated(Program::Version version) const
{
    return IsVersion(version) && fData[version].program != 0;
}

const GLProgram::VersionData& GLProgram::GetVersionData(Program::Version version) const
{
    // An invalid version reads version 0 instead of going out of bounds.
    return fData[IsVersion(version) ? version : 0];
}

int32_t GLProgram::GetUniformLocation(int slot, Program::Version version) const
{
    if (!IsVersion(version) || slot < 0 || slot >= kNumUniformSlots)
    {
        return -1;
    }
    return fData[version].uniformLocations[slot];
}

int32_t GLProgram::GetInstanceIndexLocation(Program::Version version) const
{
    return IsVersion(version) ? fData[version].instanceIndexLocation : -1;
}

bool GLProgram::UsesInstanceIndexUniform(const FormatExtensionList* format)
{
    // Only formats with per-instance data, or instancing by ID, need an instance index at all.
    if (!format || (!format->IsInstancedByID() && !format->HasInstanceRateData()))
    {
        return false;
    }
    // With instancing but no divisors, a format with instance-rate data gets true, and the uniform
    // stands in for per-instance data. With both capabilities it gets false. Without instancing it
    // gets true whenever the format needs instances.
    return !GLCapabilities::SupportsInstancing() ||
           (format->HasInstanceRateData() && !GLCapabilities::SupportsDivisors());
}

uint32_t GLProgram::GetUniformStamp(int slot, Program::Version version) const
{
    if (!IsVersion(version) || slot < 0 || slot >= kNumUniformSlots)
    {
        return 0;
    }
    return fData[version].uniformStamps[slot];
}

void GLProgram::SetUniformStamp(int slot, Program::Version version, uint32_t stamp)
{
    if (IsVersion(version) && slot >= 0 && slot < kNumUniformSlots)
    {
        fData[version].uniformStamps[slot] = stamp;
    }
}

void GLProgram::SendUniform(int slot, Program::Version version, Uniform::DataType type, const float* values)
{
    // The type is range-checked because it selects GetNumValues and is stored in a uint8_t.
    if (!IsVersion(version) || slot < 0 || slot >= kNumUniformSlots || !values || type < 0 ||
        type >= Uniform::kNumDataTypes)
    {
        return;
    }
    GLint location = fData[version].uniformLocations[slot];
    // Slots the program lacks (unnamed, unused or unlinked) are not recorded either, so resends
    // skip them.
    if (location < 0)
    {
        return;
    }
    SentValues*& sent = fSent[version];
    if (!sent)
    {
        // The first value for this version; every slot is marked empty, so a resend covers only
        // the slots set since then.
        sent = new SentValues;
        memset(sent->types, kNothingSent, sizeof(sent->types));
    }
    sent->types[slot] = (uint8_t)type;
    // Copies as many floats as the type holds, e.g. 16 for kMat4.
    memcpy(sent->values[slot], values, Uniform::GetNumValues(type) * sizeof(float));
    // The location belongs to this version's main program, which must be the one in use.
    SendValues(location, type, values);
    // The white variant has its own locations and missed this value; the flag makes UseWhiteFill
    // resend everything on its next use.
    fData[version].whiteCurrent = false;
}

bool GLProgram::HasWhiteFillVariant(Program::Version version) const
{
    // Only versions kMaskCount0 through kMaskCount3 get a variant.
    return fWhiteFill && version >= Program::kMaskCount0 && version <= Program::kMaskCount3;
}

void GLProgram::ReadWhiteFill()
{
    // strstr finds FILL_IS_WHITE anywhere in the fragment text, including inside a shader comment,
    // and that is enough to enable the variant.
    const ShaderResource* effect = fProgram ? fProgram->GetShaderResource() : nullptr;
    const char* fragment = fProgram ? fProgram->GetFragmentShaderSource() : nullptr;
    // Plugin shell transforms see every string compiled: the variant would
    // show them a text they did not ask for.
    fWhiteFill = effect && kCategoryDefault == effect->GetCategory() && !effect->GetShellTransform() &&
                 fragment && strstr(fragment, "FILL_IS_WHITE");
}

bool GLProgram::UseWhiteFill(Program::Version version)
{
    if (!HasWhiteFillVariant(version))
    {
        return false;
    }
    VersionData& data = fData[version];
    // The variant is built only beside a linked version, which stays the fallback.
    if (!data.linked)
    {
        return false;
    }
    // Built once per version and reused until DeleteWhiteFill, which Update and Destroy call.
    if (!data.whiteProgram)
    {
        data.whiteVertexShader = glCreateShader(GL_VERTEX_SHADER);
        data.whiteFragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
        data.whiteProgram = glCreateProgram();
        glAttachShader(data.whiteProgram, data.whiteVertexShader);
        glAttachShader(data.whiteProgram, data.whiteFragmentShader);
        BindStockAttributes(data.whiteProgram);
        GLProgramSource source;
        const ShaderResource* effect = fProgram->GetShaderResource();
        const FormatExtensionList* format = effect ? effect->GetVertexExtension().Get() : nullptr;
        // Composed like UpdateShaderSource except for the final argument true. No shell transform
        // is applied, because ReadWhiteFill rules those effects out.
        source.Compose(*fProgram, version, format, GLCapabilities::Has(GLCapabilities::kFragmentHighp),
                       GLCapabilities::InstanceIDSuffix(), UsesInstanceIndexUniform(format), true);
        glShaderSource(data.whiteVertexShader, (GLsizei)source.GetCount(GLProgramSource::kVertex),
                       source.GetStrings(GLProgramSource::kVertex), nullptr);
        glShaderSource(data.whiteFragmentShader, (GLsizei)source.GetCount(GLProgramSource::kFragment),
                       source.GetStrings(GLProgramSource::kFragment), nullptr);
        // Compile errors are not logged; a failed link only leaves whiteLinked false.
        glCompileShader(data.whiteVertexShader);
        glCompileShader(data.whiteFragmentShader);
        glLinkProgram(data.whiteProgram);
        GLint linked = 0;
        glGetProgramiv(data.whiteProgram, GL_LINK_STATUS, &linked);
        data.whiteLinked = linked != 0;
        for (int slot = 0; slot < kNumUniformSlots; ++slot)
        {
            bool located = data.whiteLinked && kSlotNames[slot];
            data.whiteLocations[slot] = located ? glGetUniformLocation(data.whiteProgram, kSlotNames[slot]) : -1;
        }
        if (data.whiteLinked)
        {
            // Made current here so the sampler units can be set; the glUseProgram below keeps it
            // current.
            glUseProgram(data.whiteProgram);
            SetSamplerUnits(data.whiteProgram);
        }
        // A freshly linked program holds default uniform values, so a full resend is forced below.
        data.whiteCurrent = false;
    }
    if (!data.whiteLinked)
    {
        // Nothing else to try: the version itself draws from now on.
        glUseProgram(data.program);
        return false;
    }
    glUseProgram(data.whiteProgram);
    if (!data.whiteCurrent)
    {
        // The values SendUniform recorded for this version go to the variant's own locations.
        ResendUniforms(version, data.whiteLocations);
        data.whiteCurrent = true;
    }
    return true;
}

void GLProgram::UseVersion(Program::Version version)
{
    // Returns to the main program after a white-fill draw; an unlinked version leaves whatever
    // program is in use.
    if (IsVersion(version) && fData[version].linked)
    {
        glUseProgram(fData[version].program);
    }
}

void GLProgram::DeleteWhiteFill(VersionData& data)
{
    if (data.whiteProgram)
    {
        glDeleteShader(data.whiteVertexShader);
        glDeleteShader(data.whiteFragmentShader);
        glDeleteProgram(data.whiteProgram);
    }
    // Runs even when no variant existed, so whiteCurrent and whiteLinked always end false.
    data.ResetWhiteFill();
}

void GLProgram::CreateVersion(Program::Version version, VersionData& data)
{
    data.vertexShader = glCreateShader(GL_VERTEX_SHADER);
    data.fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    // These names are made only here; every later Update recompiles and relinks into them.
    data.program = glCreateProgram();
    glAttachShader(data.program, data.vertexShader);
    glAttachShader(data.program, data.fragmentShader);
    UpdateVersion(version, data);
}

void GLProgram::UpdateVersion(Program::Version version, VersionData& data)
{
    GLuint program = data.program;
    BindStockAttributes(program);

    const ShaderResource* effect = fProgram->GetShaderResource();
    const FormatExtensionList* format = effect ? effect->GetVertexExtension().Get() : nullptr;
    if (format)
    {
        GLint maxAttributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes);
        for (int32_t i = 0; i < format->GetAttributeCount(); ++i)
        {
            int32_t index = -1;
            const char* name = format->FindNameByAttribute(i, &index);
            if (!name)
            {
                continue;
            }
            char attribute[256];
            // A name too long for the buffer is cut short by snprintf.
            snprintf(attribute, sizeof(attribute), "a_%s", name);
            // Format attributes sit after the four stock ones. With 16 attributes, index 11 binds
            // at 15, while index 12 would need 16 and is refused.
            if (index + 4 >= maxAttributes)
            {
                Kel_Log("ERROR: vertex attribute `%s` needs attribute index %d; this GPU has %d\n", attribute,
                        (int)(index + 4), (int)maxAttributes);
                continue;
            }
            glBindAttribLocation(program, (GLuint)(index + 4), attribute);
        }
    }

    GLProgramSource source;
    UpdateShaderSource(fProgram, version, data, source);

    bool verbose = fProgram->IsCompilerVerbose();
    uint32_t vertexKernelLine = fProgram->GetVertexKernelLine();
    uint32_t fragmentKernelLine = fProgram->GetFragmentKernelLine();
    // The vertex stage's own strings (attribute declarations, instance
    // macros, the extension line) push its kernel further down than the
    // common header alone.
    CompileAndCheck(data.vertexShader, "vertex", source.GetLinesBeforeSource(GLProgramSource::kVertex) + vertexKernelLine,
                    verbose);
    CompileAndCheck(data.fragmentShader, "fragment",
                    source.GetLinesBeforeSource(GLProgramSource::kFragment) + fragmentKernelLine, verbose);

    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A failed link still leaves data.program set, so the version is not rebuilt until the next
    // Update.
    data.linked = linked != 0;
    if (!linked)
    {
        std::vector<char> log = InfoLog(program, true);
        if (verbose)
        {
            Kel_Log("%s", log.data());
        }
        else
        {
            Kel_Log("ERROR: A shader failed to compile. To see errors, add the following to the top of your "
                    "main.lua:\n\tdisplay.setDefault( 'isShaderCompilerVerbose', true )\n");
        }
    }

    if (fUniformsCache)
    {
        // Locations cached for this version belong to the previous link.
        fUniformsCache->ForgetLocations(version);
    }
    // An unlinked program has no uniforms to locate (GL refuses to look).
    for (int slot = 0; slot < kNumUniformSlots; ++slot)
    {
        bool located = data.linked && kSlotNames[slot];
        data.uniformLocations[slot] = located ? glGetUniformLocation(program, kSlotNames[slot]) : -1;
    }
    // -1 when the shader does not declare u_InstanceIndex.
    data.instanceIndexLocation = data.linked ? glGetUniformLocation(program, "u_InstanceIndex") : -1;
    if (!data.linked)
    {
        return;
    }

    glUseProgram(program);
    // Sampler units are uniforms, so a link resets them; they are set again after every link.
    SetSamplerUnits(program);
    glUseProgram(0);
}

void GLProgram::UpdateShaderSource(Program* program, Program::Version version, VersionData& data,
                                   GLProgramSource& source)
{
    const ShaderResource* effect = program->GetShaderResource();
    const FormatExtensionList* format = effect ? effect->GetVertexExtension().Get() : nullptr;
    source.Compose(*program, version, format, GLCapabilities::Has(GLCapabilities::kFragmentHighp),
                   GLCapabilities::InstanceIDSuffix(), UsesInstanceIndexUniform(format));
    if (program->IsCompilerVerbose())
    {
        // The header's line count is kept only when verbose reporting is on.
        data.headerNumLines = source.GetCommonLineCount();
    }

    const ZolvinShellTransform* transform = effect ? effect->GetShellTransform() : nullptr;
    // A transform without begin is treated as no transform.
    if (transform && !transform->begin)
    {
        transform = nullptr;
    }
    std::vector<const char*> details;
    ShaderResource::EffectDetail detail;
    for (int i = 0; effect && effect->GetEffectDetail(i, detail); ++i)
    {
        details.push_back(detail.name);
        details.push_back(detail.value);
    }
    void* workSpace = nullptr;
    // One zeroed work space is shared by both stages and freed after both; free(nullptr) does
    // nothing.
    if (transform && transform->workSpaceSize != 0)
    {
        workSpace = calloc(1, transform->workSpaceSize);
    }

    const GLProgramSource::Stage stages[] = {GLProgramSource::kVertex, GLProgramSource::kFragment};
    for (GLProgramSource::Stage stage : stages)
    {
        GLuint shader = stage == GLProgramSource::kVertex ? data.vertexShader : data.fragmentShader;
        GLsizei count = (GLsizei)source.GetCount(stage);
        const char** strings = source.GetStrings(stage);
        if (!transform)
        {
            glShaderSource(shader, count, strings, nullptr);
            continue;
        }
        ZolvinShellTransformParams params;
        params.stage = stage == GLProgramSource::kVertex ? "vertex" : "fragment";
        params.sources = strings;
        params.names = source.GetNames(stage);
        params.details = details.empty() ? nullptr : details.data();
        params.userData = transform->userData;
        params.count = (uint32_t)count;
        params.detailsCount = (uint32_t)(details.size() / 2);
        // The plugin gets the address of the cleanup hook that Destroy later calls.
        const char** replaced = transform->begin(&params, workSpace, &fCleanupShellTransform);
        for (GLsizei i = 0; replaced && i < count; ++i)
        {
            // One missing string voids the whole replacement, and the stage compiles its own
            // strings.
            if (!replaced[i])
            {
                Kel_Log("ERROR: a shell transform gave no text for the %s string '%s'; the effect's own text "
                        "is compiled\n", params.stage, params.names[i]);
                replaced = nullptr;
            }
        }
        // GL copies the strings here, so end may release the plugin's text afterwards.
        glShaderSource(shader, count, replaced ? replaced : strings, nullptr);
        if (transform->end)
        {
            transform->end(workSpace, &fCleanupShellTransform);
        }
    }
    free(workSpace);
}

void GLProgram::ResendUniforms(Program::Version version, const VersionData& data)
{
    ResendUniforms(version, data.uniformLocations);
}

void GLProgram::ResendUniforms(Program::Version version, const int32_t* locations)
{
    const SentValues* sent = fSent[version];
    // A version with no record has nothing to resend.
    for (int slot = 0; sent && slot < kNumUniformSlots; ++slot)
    {
        // Sends only slots that hold a value and have a location in the target program, whether
        // the main program's or the white variant's.
        if (sent->types[slot] != kNothingSent && locations[slot] >= 0)
        {
            SendValues(locations[slot], (Uniform::DataType)sent->types[slot], sent->values[slot]);
        }
    }
}

void GLProgram::DeleteUniformsCache()
{
    // Nulling the pointer lets Update, Destroy and the destructor all call this in any order.
    delete fUniformsCache;
    fUniformsCache = nullptr;
}

} // namespace Kel
