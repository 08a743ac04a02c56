/*
 * Replays a recorded command stream onto the OpenGL ES context. Execute copies the blend and
 * viewport state GL holds into a stack ReplayState, optionally fills stream buffers for every
 * geometry the stream binds, and then Play decodes each command in order. Each command either
 * changes GL state at once or updates ReplayState for later commands: a vertex format or
 * instancing command waits for a draw, and a clear uses the depth and stencil values set before
 * it. PlayDraw applies the pending format, checks bounds, then takes a draw path: instanced, one
 * instance at a time, strips rewritten as triangles, or shortcuts that use a white-fill program
 * variant or turn blending off when the result is the same. Afterwards Execute leaves GL with the
 * default vertex array, no bound buffers and no program.
 */
#include "Renderer/GL/GLCommandBuffer.h"

#include "Renderer/CommandStream.h"
#include "Renderer/GL/GLCapabilities.h"
#include "Renderer/GL/GLDriverThread.h"
#include "Renderer/GL/GLObjectCounts.h"
#include "Renderer/GL/GLExtraUniforms.h"
#include "Renderer/GL/GLFrameBufferObject.h"
#include "Renderer/GL/GLProgram.h"
#include "Renderer/GL/GLTexture.h"

#include "Core/Log.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace Kel {

namespace {

// Equal to the size of the stack arrays in ReconcileFormats, so any format that reconciles fits
// the ReplayState arrays.
const uint32_t kMaxFormatRecords = FormatExtensionList::kMaxReconciled;

// Process-wide caches: -1 or 0 mark a value not yet queried. Nothing here resets them, so a value
// queried from one context serves later ones too.
int32_t sMaxVertexTextureUnits = -1;
int32_t sMaxTextureSize = 0;
int32_t sMaxCustomAttributes = -1;

// Float fields of a capture: negative and NaN give 0, huge values saturate.
uint32_t ToUnsigned(float value)
{
    // The negated comparison also catches NaN, for which every comparison is false.
    if (!(value > 0.f))
    {
        return 0;
    }
    // 4294967040 is the largest float below 2^32, so the cast is defined for every value that
    // reaches it.
    return value >= 4294967040.f ? 0xFFFFFF00u : (uint32_t)value;
}

// Test switches and draw counters, shared by all command buffers and growing across executions.
bool sDrawShortcuts = true;
bool sStreamClientVertices = true;
uint64_t sStreamedDraws = 0;
uint64_t sWhiteFillDraws = 0;
uint64_t sUnblendedDraws = 0;

// Whether vertices in client memory go through stream buffers: while the
// driver runs its own GL thread, unless a test turned it off.
bool StreamsClientVertices()
{
    // GLDriverThread::IsOn is read once, on the first call; later changes are not seen.
    static const bool sDriverThread = GLDriverThread::IsOn();
    return sDriverThread && sStreamClientVertices;
}

template <typename T>
T Field(CommandStream::Reader& in)
{
    // Fields are read in payload order; each read moves the reader on.
    return in.Get<T>();
}

void* PointerField(CommandStream::Reader& in)
{
    return in.Get<void*>();
}

void BindVertexArrayZero()
{
    // Null when vertex array objects are absent or forced off; the default vertex array is then
    // already the one in use.
    if (PFNGLBINDVERTEXARRAYOESPROC bind = GLCapabilities::BindVertexArray())
    {
        bind(0);
    }
}

} // anonymous namespace

// Lives on Execute's stack for one replay and mirrors GL state so that later commands and draws
// can read it without querying GL.
struct GLCommandBuffer::ReplayState
{
    // The last bound geometry; draws without one are skipped.
    GLGeometry* geometry;
    GLProgram* program;
    Program::Version version;
    // True only when the bound program version is created and linked; uniforms and draws are
    // dropped otherwise.
    bool programUsable;
    // Consumed and reset by the next draw, so an instancing command applies to one draw only.
    uint32_t instanceCount;
    // Consumed by ApplyFormat, which clears it.
    const Geometry::Vertex* instanceData;
    // Set by the clear-value commands and folded into the mask of the next kClear only.
    bool clearDepth;
    bool clearStencil;
    // Used by captures to turn top-down rectangles into GL's bottom-up window rows.
    int32_t viewportHeight;

    // Texture unit 0's texture (the fill), null when unknown or none.
    const GLTexture* fillTexture;
    // The blend state, as GL has it.
    bool blendEnabled;
    uint32_t blendSourceRGB;
    uint32_t blendDestinationRGB;
    uint32_t blendSourceAlpha;
    uint32_t blendDestinationAlpha;
    uint32_t blendEquationRGB;
    uint32_t blendEquationAlpha;

    // The last vertex format, applied to every geometry drawn until the
    // next one.
    bool hasFormat;
    // Cleared by each geometry bind and each new format; the next format command or draw applies
    // the format again.
    bool formatApplied;
    uint16_t stride;
    uint32_t firstVertex;
    uint16_t attributeCount;
    uint16_t groupCount;
    FormatExtensionList::Attribute attributes[kMaxFormatRecords];
    FormatExtensionList::Group groups[kMaxFormatRecords];
};

// ---------------------------------------------------------------------------
// Capability queries

int32_t GLCommandBuffer::GetMaxUniformVectorsCount()
{
    GLint vectors = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    // The GL maximum less 20, queried on each call without caching.
    return vectors - 20;
}

int32_t GLCommandBuffer::GetMaxVertexTextureUnits()
{
    // Cached only once GL writes a value; if the query leaves it at -1, the next call queries
    // again.
    if (sMaxVertexTextureUnits < 0)
    {
        GLint units = -1;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        sMaxVertexTextureUnits = units;
    }
    return sMaxVertexTextureUnits;
}

int32_t GLCommandBuffer::GetMaxTextureSize()
{
    if (0 == sMaxTextureSize)
    {
        // 1024 stands in only if GL does not write the value; a stored 0 would make the next call
        // query again.
        GLint size = 1024;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        sMaxTextureSize = size;
    }
    return sMaxTextureSize;
}

const char* GLCommandBuffer::GetGlString(const char* name)
{
    static const struct
    {
        const char* name;
        GLenum value;
    } kNames[] = {
        {"GL_VENDOR", GL_VENDOR},
        {"GL_RENDERER", GL_RENDERER},
        {"GL_VERSION", GL_VERSION},
        {"GL_SHADING_LANGUAGE_VERSION", GL_SHADING_LANGUAGE_VERSION},
        {"GL_EXTENSIONS", GL_EXTENSIONS},
    };
    for (const auto& entry : kNames)
    {
        // A null name matches no entry; unknown names and null GL strings give "", never null.
        if (name && 0 == strcmp(name, entry.name))
        {
            const GLubyte* text = glGetString(entry.value);
            return text ? reinterpret_cast<const char*>(text) : "";
        }
    }
    return "";
}

bool GLCommandBuffer::GetGpuSupportsHighPrecisionFragmentShaders()
{
    // The probe of the capabilities, so forcing highp off answers here too.
    return GLCapabilities::Has(GLCapabilities::kFragmentHighp);
}

// ---------------------------------------------------------------------------

GLCommandBuffer::GLCommandBuffer(Kel_Allocator* allocator)
    : Super(allocator),
      fDefaultFrameBuffer(0),
      fExtraUniforms(nullptr),
      fProgramBound(false),
      fUniformsByLocation(false),
#ifdef KEL_DEBUG
      fValidate(true),
#else
      fValidate(false),
#endif
      fRefusedStreams(0),
      fLastDrawCalls(0),
      fLastSkipped(0),
      fLastSkippedTriangles(0),
      fStreamIndexUsed(0),
      fExecution(0)
{
    // No per-instance attribute set until a format is applied.
    fInstanceAttributes.count = 0;
    fInstanceAttributes.end = nullptr;
    InitializeCachedParams();
}

GLCommandBuffer::~GLCommandBuffer()
{
    DeleteStreamBuffers();
}

bool GLCommandBuffer::HasFramebufferBlit(bool* canScale) const
{
    return GLFrameBufferObject::HasFramebufferBlit(canScale);
}

void GLCommandBuffer::GetVertexAttributes(VertexAttributeSupport& support) const
{
    if (sMaxCustomAttributes < 0)
    {
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        // Custom attributes are the GL maximum less the stock attributes every vertex uses,
        // queried once per process.
        sMaxCustomAttributes = attributes - GLGeometry::kStockAttributeCount;
    }
    support.maxCount = sMaxCustomAttributes;
    support.hasInstancing = GLGeometry::SupportsInstancing();
    support.hasDivisors = GLGeometry::SupportsDivisors();
    // Per-instance attributes are offered exactly when divisors are.
    support.hasPerInstance = support.hasDivisors;
    support.suffix = GLGeometry::InstanceIDSuffix();
}

void GLCommandBuffer::Initialize()
{
    // Puts GL in the state the replay starts from: depth, stencil, scissor and culling off, and
    // alpha blending on.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The default vertex array is bound first so that the stock arrays are enabled on it, the one
    // client geometry draws with.
    BindVertexArrayZero();
    for (GLuint i = 0; i < GLGeometry::kStockAttributeCount; i++)
    {
        glEnableVertexAttribArray(i);
    }
    // Records the framebuffer bound now as the one kBindDefaultFrameBuffer rebinds, so Initialize
    // must run while that framebuffer is bound.
    InitializeFBO();
    // Clears every cached parameter to -1, then queries the maximum texture size again.
    InitializeCachedParams();
    CacheQueryParam(kMaxTextureSize);
    // Made again on first use: a renderer initializes again after giving
    // back its GPU resources.
    DeleteStreamBuffers();
}

void GLCommandBuffer::DeleteStreamBuffers()
{
    for (StreamIndexBuffer& buffer : fStreamIndexBuffers)
    {
        // Deleted through GLObjectCounts, which also made them.
        GLObjectCounts::DeleteBuffers(1, &buffer.name);
    }
    fStreamIndexBuffers.clear();
}

void GLCommandBuffer::Denitialize()
{
}

void GLCommandBuffer::InitializeFBO()
{
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    // GL returns the name as a signed integer; it is kept as an unsigned one for
    // glBindFramebuffer.
    fDefaultFrameBuffer = (uint32_t)name;
}

void GLCommandBuffer::InitializeCachedParams()
{
    // -1 marks every parameter as unknown.
    for (int32_t& value : fCachedParams)
    {
        value = -1;
    }
}

void GLCommandBuffer::CacheQueryParam(QueryableParams param)
{
    if (kMaxTextureSize == param)
    {
        GLint size = -1;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        fCachedParams[param] = size;
    }
}

int32_t GLCommandBuffer::GetCachedParam(QueryableParams param)
{
    // Only the maximum texture size is ever cached; other parameters give -1.
    return kMaxTextureSize == param ? fCachedParams[param] : -1;
}

uint32_t GLCommandBuffer::GetProgramStamp(const GPUResource& program, uint32_t slot,
                                          Program::Version version) const
{
    // The resource must be a GLProgram: the cast is unchecked.
    return static_cast<const GLProgram&>(program).GetUniformStamp((int)slot, version);
}

void GLCommandBuffer::SetProgramStamp(GPUResource& program, uint32_t slot,
                                      Program::Version version, uint32_t stamp)
{
    static_cast<GLProgram&>(program).SetUniformStamp((int)slot, version, stamp);
}

// ---------------------------------------------------------------------------
// Named uniforms, written by plugin commands while the stream plays

bool GLCommandBuffer::WriteNamedUniform(const char* name, const void* data, uint32_t size)
{
    // False only here and for an over-long name; an unknown name or an unsupported type still
    // returns true.
    if (!fExtraUniforms || !fProgramBound)
    {
        Kel_LogDiagnostic("No shader bound yet\n");
        return false;
    }
    size_t length = name ? strlen(name) : 0;
    // Names of up to 63 characters are accepted.
    if (length >= 64)
    {
        Kel_LogDiagnostic("ERROR: Uniform name is %i characters long, maximum length is %i\n",
                          (int)length, 63);
        return false;
    }
    int32_t count = 0;
    uint32_t type = 0;
    // Find fills the element count and the GL type along with the location.
    int32_t location = name ? fExtraUniforms->Find(name, count, type) : -1;
    // Set before the location check, so any named write, even one that finds nothing, turns the
    // draw shortcuts off until the next program bind.
    fUniformsByLocation = true;
    if (location < 0)
    {
        Kel_LogDiagnostic("WARNING: Unable to write to uniform `%s`'s range\n", name ? name : "");
        return true;
    }

    uint32_t elementSize = 0;
    switch (type)
    {
        case GL_FLOAT: elementSize = 4; break;
        case GL_FLOAT_VEC2: elementSize = 8; break;
        case GL_FLOAT_VEC3: elementSize = 12; break;
        case GL_FLOAT_VEC4:
        case GL_FLOAT_MAT2: elementSize = 16; break;
        case GL_FLOAT_MAT3: elementSize = 36; break;
        case GL_FLOAT_MAT4: elementSize = 64; break;
        // Types outside float scalars, vectors and matrices are ignored without a message.
        default: return true;
    }
    // Only whole elements are written: 100 bytes for a vec3 give 8 elements and the last 4 bytes
    // are ignored. Null data writes nothing.
    uint32_t n = data ? size / elementSize : 0;
    // A negative count means the uniform's size is not known, and then nothing caps n.
    if (count >= 0 && n > (uint32_t)count)
    {
        n = (uint32_t)count;
    }
    if (0 == n)
    {
        return true;
    }
    // The plugin's bytes need not be float-aligned.
    float values[64];
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The 256-byte buffer holds 4 mat4 elements, or 7 mat3 elements in 252 bytes, per chunk.
    uint32_t perChunk = (uint32_t)sizeof(values) / elementSize;
    for (uint32_t done = 0; done < n; done += perChunk)
    {
        uint32_t chunk = n - done < perChunk ? n - done : perChunk;
        memcpy(values, bytes + done * elementSize, chunk * elementSize);
        // Each chunk starts at the location plus the number of elements already written.
        GLint at = location + (GLint)done;
        GLsizei c = (GLsizei)chunk;
        switch (type)
        {
            case GL_FLOAT: glUniform1fv(at, c, values); break;
            case GL_FLOAT_VEC2: glUniform2fv(at, c, values); break;
            case GL_FLOAT_VEC3: glUniform3fv(at, c, values); break;
            case GL_FLOAT_VEC4: glUniform4fv(at, c, values); break;
            case GL_FLOAT_MAT2: glUniformMatrix2fv(at, c, GL_FALSE, values); break;
            case GL_FLOAT_MAT3: glUniformMatrix3fv(at, c, GL_FALSE, values); break;
            case GL_FLOAT_MAT4: glUniformMatrix4fv(at, c, GL_FALSE, values); break;
            default: break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Replay

float GLCommandBuffer::Execute(bool measure)
{
    (void)measure; // GPU time is not measured by this backend
    // Shared by every command buffer, so each execution in the process gets its own number.
    static uint32_t sExecutions = 0;
    // When the counter wraps to 0 it is stepped again, so fExecution is never 0.
    fExecution = ++sExecutions ? sExecutions : ++sExecutions; // 0 stands for none
    fStreamIndexUsed = 0;
    fLastDrawCalls = 0;
    fLastSkipped = 0;
    fLastSkippedTriangles = 0;
    // An empty stream finishes without touching GL.
    if (0 == GetCommandCount())
    {
        FinishExecute();
        return 0.f;
    }
    // Validation is on by default in debug builds; a refused stream is counted and nothing from it
    // runs.
    if (fValidate && !ValidateStream())
    {
        ++fRefusedStreams;
        FinishExecute();
        return 0.f;
    }

    // The finder lives only during this call: fExtraUniforms is cleared before returning, so
    // WriteNamedUniform fails outside a replay.
    GLExtraUniforms finder;
    fExtraUniforms = &finder;
    fProgramBound = false;

    ReplayState state;
    state.geometry = nullptr;
    state.program = nullptr;
    state.version = Program::kMaskCount0;
    state.programUsable = false;
    state.instanceCount = 0;
    state.instanceData = nullptr;
    state.clearDepth = false;
    state.clearStencil = false;
    state.fillTexture = nullptr;
    // Blend state is read from GL instead of assumed, so the shortcuts compare against what GL
    // really has.
    GLint blend[6] = {0, 0, 0, 0, 0, 0};
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend[4]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend[5]);
    state.blendEnabled = GL_TRUE == glIsEnabled(GL_BLEND);
    state.blendSourceRGB = (uint32_t)blend[0];
    state.blendDestinationRGB = (uint32_t)blend[1];
    state.blendSourceAlpha = (uint32_t)blend[2];
    state.blendDestinationAlpha = (uint32_t)blend[3];
    state.blendEquationRGB = (uint32_t)blend[4];
    state.blendEquationAlpha = (uint32_t)blend[5];
    // Cleared here and at each program bind; location writes set it and turn the shortcuts off.
    fUniformsByLocation = false;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    state.viewportHeight = viewport[3];
    state.hasFormat = false;
    state.formatApplied = false;
    // Without a format, draws use the stock vertex stride.
    state.stride = (uint16_t)sizeof(Geometry::Vertex);
    state.firstVertex = 0;
    state.attributeCount = 0;
    state.groupCount = 0;
    // No per-instance constant attributes until a format is applied.
    fInstanceAttributes.count = 0;

    // Must come before Play; see StreamBoundGeometries.
    if (StreamsClientVertices())
    {
        StreamBoundGeometries();
    }
    Play(state);

    // Leave the default vertex array with the stock arrays only.
    BindVertexArrayZero();
    // Disables every custom array up to GLGeometry's mark, leaving the stock arrays Initialize
    // enabled.
    for (uint32_t i = 0; i < GLGeometry::GetCustomArrayMark(); i++)
    {
        glDisableVertexAttribArray(GLGeometry::kStockAttributeCount + i);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // A program in use outlives its deletion: none stays in use, so one
    // destroyed at the next swap is gone then.
    glUseProgram(0);

    fExtraUniforms = nullptr;
    fProgramBound = false;
    FinishExecute();
    return 0.f;
}

// Only the first skip of each execution is logged; fLastSkipped counts them all.
void GLCommandBuffer::Skip(const char* what)
{
    if (0 == fLastSkipped++)
    {
        Kel_Log("WARNING: command stream: %s; the command is skipped\n", what);
    }
}

void GLCommandBuffer::StreamBoundGeometries()
{
    // With the driver's own GL thread, a buffer fill larger than its queue
    // takes makes this thread wait until the driver has run every call
    // queued before it, running the last ones (say, the previous batch's
    // draw) itself. Filled here, before the first draw, the fills wait for
    // nothing: the queries above have already waited for the queue.
    CommandStream::Reader stream(GetBytes(), GetLength());
    CommandStream::Command command;
    // Stops quietly at a read failure; Play reports it.
    for (uint32_t i = 0; i < GetCommandCount() && CommandStream::ReadCommand(stream, command); i++)
    {
        if (CommandStream::kBindGeometry == command.opcode)
        {
            CommandStream::Reader in(command.payload, command.payloadSize);
            if (GLGeometry* geometry = static_cast<GLGeometry*>(PointerField(in)))
            {
                geometry->BindStream(fExecution, 0);
            }
        }
    }
    // Leaves no array buffer bound for the replay that follows.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLCommandBuffer::Play(ReplayState& state)
{
    CommandStream::Reader stream(GetBytes(), GetLength());
    CommandStream::Command command;
    // Sixteen floats hold the largest uniform value, a 4x4 matrix.
    float values[16];

    for (uint32_t i = 0; i < GetCommandCount(); i++)
    {
        // A truncated stream ends the replay; the commands after it never run.
        if (!CommandStream::ReadCommand(stream, command))
        {
            Skip("the stream ends inside a command");
            break;
        }
        CommandStream::Reader in(command.payload, command.payloadSize);

        switch (command.opcode)
        {
            case CommandStream::kBindFrameBufferObject:
            {
                GLFrameBufferObject* fbo = static_cast<GLFrameBufferObject*>(PointerField(in));
                // Bit 0 of the flag byte is passed on to Bind.
                uint8_t flag = Field<uint8_t>(in);
                if (fbo)
                {
                    fbo->Bind(0 != (flag & 1));
                }
                else
                {
                    Skip("a render target without a GPU object");
                }
                break;
            }
            case CommandStream::kBindDefaultFrameBuffer:
                glBindFramebuffer(GL_FRAMEBUFFER, fDefaultFrameBuffer);
                break;
            case CommandStream::kCaptureRect: PlayCapture(state, command.payload); break;
            case CommandStream::kBindGeometry:
            {
                state.geometry = static_cast<GLGeometry*>(PointerField(in));
                // A new geometry needs the format applied again before its next draw.
                state.formatApplied = false;
                if (state.geometry)
                {
                    state.geometry->Bind();
                }
                break;
            }
            case CommandStream::kBindTexture:
            {
                uint32_t unit = Field<uint32_t>(in);
                GLTexture* texture = static_cast<GLTexture*>(PointerField(in));
                // Units beyond the cached maximum are skipped.
                if (unit >= (uint32_t)GetMaxVertexTextureUnits())
                {
                    Skip("a texture unit the GPU does not have");
                }
                else if (texture)
                {
                    texture->Bind(unit);
                }
                else
                {
                    // A null texture unbinds the unit.
                    glActiveTexture(GL_TEXTURE0 + unit);
                    glBindTexture(GL_TEXTURE_2D, 0);
                }
                if (0 == unit)
                {
                    // Unit 0 is tracked, null included, because the draw shortcuts read the fill
                    // texture.
                    state.fillTexture = texture;
                }
                break;
            }
            case CommandStream::kBindProgram:
            {
                // The version comes first in the payload, then the program.
                state.version = (Program::Version)Field<uint32_t>(in);
                state.program = static_cast<GLProgram*>(PointerField(in));
                state.programUsable = false;
                // A new program starts with its own uniforms only, so the shortcuts may apply
                // again.
                fUniformsByLocation = false;
                if (state.program)
                {
                    state.program->Bind(state.version);
                    state.programUsable = state.program->IsCreated(state.version) &&
                                          state.program->GetVersionData(state.version).linked;
                    // Loads the program's extra uniforms into the finder for WriteNamedUniform.
                    state.program->GetExtraUniformsInfo(state.version, *fExtraUniforms);
                    fProgramBound = true;
                }
                else
                {
                    glUseProgram(0);
                }
                break;
            }
            case CommandStream::kBindInstancing:
                state.instanceCount = Field<uint32_t>(in);
                state.instanceData = static_cast<const Geometry::Vertex*>(PointerField(in));
                break;
            case CommandStream::kBindVertexFormat:
                PlayVertexFormat(state, command.payload, command.payloadSize);
                break;

            case CommandStream::kUniformScalar:
            case CommandStream::kUniformVec2:
            case CommandStream::kUniformVec3:
            case CommandStream::kUniformVec4:
            case CommandStream::kUniformMat3:
            case CommandStream::kUniformMat4:
            {
                GLint location = (GLint)Field<uint32_t>(in);
                // The data type is the offset from kUniformScalar, so these opcodes must stay in
                // Uniform::DataType order; the value is read even when it will not be sent.
                uint32_t type = command.opcode - CommandStream::kUniformScalar;
                in.Read(values, CommandStream::UniformValueSize((Uniform::DataType)type));
                if (!state.programUsable)
                {
                    break;
                }
                // A write by location turns off the shortcuts that depend on the program's own
                // uniforms.
                fUniformsByLocation = true;
                switch (type)
                {
                    case Uniform::kScalar: glUniform1f(location, values[0]); break;
                    case Uniform::kVec2: glUniform2fv(location, 1, values); break;
                    case Uniform::kVec3: glUniform3fv(location, 1, values); break;
                    case Uniform::kVec4: glUniform4fv(location, 1, values); break;
                    case Uniform::kMat3: glUniformMatrix3fv(location, 1, GL_FALSE, values); break;
                    // The last of the six types, the 4x4 matrix.
                    default: glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
                }
                break;
            }
            case CommandStream::kProgramUniformScalar:
            case CommandStream::kProgramUniformVec2:
            case CommandStream::kProgramUniformVec3:
            case CommandStream::kProgramUniformVec4:
            case CommandStream::kProgramUniformMat3:
            case CommandStream::kProgramUniformMat4:
            {
                GLProgram* program = static_cast<GLProgram*>(PointerField(in));
                uint32_t slot = Field<uint32_t>(in);
                Uniform::DataType type =
                    (Uniform::DataType)(command.opcode - CommandStream::kProgramUniformScalar);
                // Only the bound, usable program can take the value; any other program's value is
                // dropped.
                in.Read(values, CommandStream::UniformValueSize(type));
                // GL writes into the program in use: a value for another
                // program cannot be sent now.
                if (program && program == state.program && state.programUsable)
                {
                    program->SendUniform((int)slot, state.version, type, values);
                }
                break;
            }

            case CommandStream::kEnableBlend:
                glEnable(GL_BLEND);
                state.blendEnabled = true;
                break;
            case CommandStream::kDisableBlend:
                glDisable(GL_BLEND);
                state.blendEnabled = false;
                break;
            case CommandStream::kBlendFunction:
            {
                GLenum sc = Field<uint32_t>(in);
                GLenum dc = Field<uint32_t>(in);
                GLenum sa = Field<uint32_t>(in);
                GLenum da = Field<uint32_t>(in);
                // Applied separately for colour and alpha, and mirrored for the unblended
                // shortcut's check.
                glBlendFuncSeparate(sc, dc, sa, da);
                state.blendSourceRGB = sc;
                state.blendDestinationRGB = dc;
                state.blendSourceAlpha = sa;
                state.blendDestinationAlpha = da;
                break;
            }
            case CommandStream::kBlendEquation:
            {
                GLenum equation = Field<uint32_t>(in);
                glBlendEquation(equation);
                // One equation for both colour and alpha, mirrored as such.
                state.blendEquationRGB = state.blendEquationAlpha = equation;
                break;
            }
            case CommandStream::kViewport:
            {
                GLint x = Field<int32_t>(in);
                GLint y = Field<int32_t>(in);
                GLsizei w = Field<int32_t>(in);
                GLsizei h = Field<int32_t>(in);
                // A negative size is skipped, leaving the viewport and the recorded height
                // unchanged.
                if (w >= 0 && h >= 0)
                {
                    glViewport(x, y, w, h);
                    state.viewportHeight = h;
                }
                else
                {
                    Skip("a viewport of negative size");
                }
                break;
            }
            case CommandStream::kEnableScissor: glEnable(GL_SCISSOR_TEST); break;
            case CommandStream::kDisableScissor: glDisable(GL_SCISSOR_TEST); break;
            case CommandStream::kScissorRegion:
            {
                GLint x = Field<int32_t>(in);
                GLint y = Field<int32_t>(in);
                GLsizei w = Field<int32_t>(in);
                GLsizei h = Field<int32_t>(in);
                // Negative scissor sizes are clamped to 0 rather than skipped.
                glScissor(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
                break;
            }
            case CommandStream::kEnableMultisample:
            // Multisample commands are accepted and have no effect here.
            case CommandStream::kDisableMultisample: break;
            case CommandStream::kClearDepth:
                // The value is set at once, but the depth buffer is cleared only by the next
                // kClear.
                glClearDepthf(Field<float>(in));
                state.clearDepth = true;
                break;
            case CommandStream::kClearStencil:
                glClearStencil((GLint)Field<uint32_t>(in));
                state.clearStencil = true;
                break;
            case CommandStream::kClear:
            {
                float r = Field<float>(in);
                float g = Field<float>(in);
                float b = Field<float>(in);
                float a = Field<float>(in);
                glClearColor(r, g, b, a);
                // Colour is always cleared, depth and stencil only when their values were set
                // since the last clear; both flags then reset.
                GLbitfield mask = GL_COLOR_BUFFER_BIT;
                mask |= state.clearDepth ? GL_DEPTH_BUFFER_BIT : 0;
                mask |= state.clearStencil ? GL_STENCIL_BUFFER_BIT : 0;
                glClear(mask);
                state.clearDepth = false;
                state.clearStencil = false;
                break;
            }
            case CommandStream::kDraw:
            {
                uint32_t primitive = Field<uint32_t>(in);
                uint32_t first = Field<uint32_t>(in);
                uint32_t count = Field<uint32_t>(in);
                PlayDraw(state, primitive, first, count, false);
                break;
            }
            case CommandStream::kDrawIndexed:
            {
                uint32_t primitive = Field<uint32_t>(in);
                uint32_t count = Field<uint32_t>(in);
                // Indexed draws start at index 0 of the bound element buffer.
                PlayDraw(state, primitive, 0, count, true);
                break;
            }
            default:
                // Custom commands go to ExecuteCommand, numbered from kFirstCustomCommand; other
                // unknown opcodes are ignored without a message.
                if (command.opcode >= CommandStream::kFirstCustomCommand)
                {
                    ExecuteCommand((uint16_t)(command.opcode - CommandStream::kFirstCustomCommand),
                                   command.payload, command.payloadSize);
                }
                break;
        }
    }
}

void GLCommandBuffer::PlayCapture(ReplayState& state, const uint8_t* payload)
{
    // The payload is a pointer followed by 40 bytes: two rectangles of 4 floats and the texture's
    // width and height.
    CommandStream::Reader in(payload, CommandStream::kPointerSize + 40);
    GLTexture* texture = static_cast<GLTexture*>(PointerField(in));
    float src[4];
    float dst[4];
    for (float& v : src)
    {
        v = Field<float>(in);
    }
    for (float& v : dst)
    {
        v = Field<float>(in);
    }
    uint32_t textureWidth = Field<uint32_t>(in);
    uint32_t textureHeight = Field<uint32_t>(in);
    // A null texture means a capture into a render target, which this path cannot copy.
    if (!texture)
    {
        // Copying into a frame buffer object needs a frame buffer blit.
        Skip("a capture into a render target, which needs a frame buffer blit");
        return;
    }

    // Width and height come from the source rectangle; inverted or NaN extents give 0.
    uint32_t w = ToUnsigned(src[2] - src[0]);
    uint32_t h = ToUnsigned(src[3] - src[1]);
    // A destination left of 0 skips that many texture columns; a destination bottom below the
    // source's skips texture rows.
    uint32_t xOffset = dst[0] < 0.f ? ToUnsigned(-dst[0]) : 0;
    uint32_t yOffset = dst[3] > src[3] ? ToUnsigned(dst[3] - src[3]) : 0;
    // Frame buffer rows count from the bottom.
    GLint x = std::isfinite(src[0]) ? (GLint)src[0] : 0;
    // With a viewport 600 high, h 100 and src[1] 50, the rectangle's bottom window row is 600 -
    // 100 - 50 = 450.
    float windowY = (float)(state.viewportHeight - (int32_t)h) - src[1];
    GLint y = std::isfinite(windowY) ? (GLint)windowY : 0;
    // An offset past the texture leaves nothing to copy.
    if (xOffset >= textureWidth || yOffset >= textureHeight)
    {
        return;
    }
    // Clamped so that the copy stays inside the texture past the offsets.
    w = w < textureWidth - xOffset ? w : textureWidth - xOffset;
    h = h < textureHeight - yOffset ? h : textureHeight - yOffset;

    // Bound on unit 0, so the recorded fill texture is updated to match.
    texture->Bind(0);
    texture->MarkDrawnInto();
    state.fillTexture = texture;
    // Frame buffer rows count from the bottom while textures drawn by the
    // paints keep their first row at the top: copy row by row, mirrored, so
    // that a captured picture draws the right way up.
    for (uint32_t k = 0; k < h; ++k)
    {
        // With a texture 256 high and yOffset 0, window row y (k 0) goes to texture row 255, and
        // each next row up goes one texture row lower.
        const GLint row = (GLint)(textureHeight - 1u - (yOffset + k));
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, (GLint)xOffset, row, x, y + (GLint)k, (GLsizei)w, 1);
    }
}

void GLCommandBuffer::PlayVertexFormat(ReplayState& state, const uint8_t* payload, uint32_t size)
{
    CommandStream::Reader in(payload, size);
    // Payload order: the geometry's attribute count (unused), stride, first vertex, n attribute
    // records, then m group records.
    Field<uint16_t>(in); // the geometry format's attribute count
    uint16_t stride = Field<uint16_t>(in);
    uint32_t firstVertex = Field<uint32_t>(in);
    uint16_t n = Field<uint16_t>(in);
    // Counts are checked before reading, so the records never overrun the state arrays.
    if (n > kMaxFormatRecords)
    {
        Skip("a vertex format with too many attributes");
        return;
    }
    // Records are 8 bytes each and copied as they are.
    in.Read(state.attributes, 8 * (uint32_t)n);
    uint16_t m = Field<uint16_t>(in);
    if (m > kMaxFormatRecords)
    {
        Skip("a vertex format with too many groups");
        return;
    }
    in.Read(state.groups, 8 * (uint32_t)m);

    // Groups must cover the attributes exactly: the binding walks them.
    uint32_t covered = 0;
    // The group counts must sum to n: groups of 2 and 3 cover 5 attributes, while 2 and 2 do not.
    // A group of 0 makes the format malformed.
    for (uint16_t g = 0; g < m; g++)
    {
        covered += state.groups[g].count;
        if (0 == state.groups[g].count)
        {
            covered = 0xFFFFFFFFu;
            break;
        }
    }
    // Failed catches a payload shorter than its counts.
    if (in.Failed() || covered != n)
    {
        Skip("a malformed vertex format");
        return;
    }

    state.hasFormat = true;
    state.stride = stride;
    state.firstVertex = firstVertex;
    state.attributeCount = n;
    state.groupCount = m;
    state.formatApplied = false;
    // Applied now if a geometry is bound; otherwise the first draw after a geometry bind applies
    // it.
    if (state.geometry)
    {
        ApplyFormat(state);
    }
}

void GLCommandBuffer::ApplyFormat(ReplayState& state)
{
    // The list borrows the state arrays and lasts only for this call.
    FormatExtensionList list;
    FormatExtensionList::FromArrays(state.groups, state.groupCount, state.attributes,
                                    state.attributeCount, list);
    // Without a format the geometry gets null and uses its stock layout. The call also fills
    // fInstanceAttributes, which makes later draws go one instance at a time.
    state.geometry->ResolveVertexFormat(state.hasFormat ? &list : nullptr, state.stride,
                                        state.firstVertex, state.instanceData,
                                        state.instanceCount, fInstanceAttributes);
    // The instance data is consumed here, while PlayDraw still needs the count.
    state.instanceData = nullptr; // the count stays for the draw
    state.formatApplied = true;
}

namespace {

// A strip this long may be a batch of joined strips (two quads joined take
// 10 vertices); shorter ones are drawn as they are.
const uint32_t kJoinedStripMinimum = 10;

// Whether two vertices are the same in every byte: such a pair comes out of
// any vertex program at one place, so a triangle holding it covers no pixel
// whatever the program does with the attributes. The joins of a batch's
// strips are whole copies of their neighbours.
inline bool SameVertex(const uint8_t* a, const uint8_t* b, uint32_t stride)
{
    // Vertices apart nearly always differ in their position, the first
    // bytes: those settle most pairs without a call.
    uint64_t x;
    uint64_t y;
    memcpy(&x, a, sizeof(x));
    memcpy(&y, b, sizeof(y));
    // The first 8 bytes are compared before the length of the stride is checked.
    if (x != y)
    {
        return false;
    }
    // Custom strides are compared with memcmp.
    if (sizeof(Geometry::Vertex) != stride)
    {
        return 0 == memcmp(a, b, stride);
    }
    // The stock vertex, nearly every strip's, compared here in words: the
    // library call costs more than the comparison.
    uint64_t differ = 0;
    size_t at = sizeof(x);
    // For a 44-byte vertex, say: the 8 bytes above, four more words up to byte 40, then four
    // single bytes.
    for (; at + sizeof(x) <= sizeof(Geometry::Vertex); at += sizeof(x))
    {
        memcpy(&x, a + at, sizeof(x));
        memcpy(&y, b + at, sizeof(y));
        differ |= x ^ y;
    }
    for (; at < sizeof(Geometry::Vertex); ++at)
    {
        differ |= (uint64_t)(a[at] ^ b[at]);
    }
    return 0 == differ;
}

// Whether, for a fragment whose alpha is 1, the blend gives the fragment's
// own colour: the source added at weight 1 to the destination at weight 0.
bool BlendKeepsOpaqueSource(uint32_t source, uint32_t destination)
{
    // With alpha 1, GL_SRC_ALPHA weighs 1 and GL_ONE_MINUS_SRC_ALPHA weighs 0, just as GL_ONE and
    // GL_ZERO do.
    return (GL_ONE == source || GL_SRC_ALPHA == source) &&
           (GL_ZERO == destination || GL_ONE_MINUS_SRC_ALPHA == destination);
}

} // anonymous namespace

bool GLCommandBuffer::MakeStripTriangles(const ReplayState& state, uint32_t first, uint32_t count,
                                         uint32_t stride, uint32_t firstVertex, StripTriangles& out)
{
    // Only vertices in client memory can be read; with none the caller draws the strip as it is.
    const uint8_t* base = state.geometry->GetClientVertices();
    // Whether 32-bit indices exist is asked once per process.
    static const bool sWideIndices = GLCapabilities::HasExtension("GL_OES_element_index_uint");
    // Wide when an index would pass 65535: first 65530 with count 10 reaches 65540 and needs
    // 32-bit indices.
    const bool wide = (uint64_t)first + count > 0x10000u;
    if (!base || (wide && !sWideIndices))
    {
        return false;
    }
    // The first vertex is placed by the stock vertex size, as in the caller's other uses of
    // firstVertex.
    const uint8_t* vertices = base + sizeof(Geometry::Vertex) * firstVertex;
    // count - 2 triangles of 3 indices each, 24 for count 10; the caller passes at least
    // kJoinedStripMinimum vertices, so this cannot wrap.
    const size_t most = 3 * (size_t)(count - 2);
    if (wide)
    {
        // The index arrays only grow and are reused across draws.
        if (fStripIndices.size() < most)
        {
            fStripIndices.resize(most);
        }
    }
    else if (fShortStripIndices.size() < most)
    {
        fShortStripIndices.resize(most);
    }

    // Triangle i of a strip is (i, i+1, i+2), its odd ones turned round to
    // (i+1, i, i+2) so that every triangle keeps the strip's winding.
    size_t n = 0;
    const uint8_t* a = vertices + (size_t)first * stride;
    const uint8_t* b = a + stride;
    bool sameAB = SameVertex(a, b, stride);
    const size_t alphaOffset = offsetof(Geometry::Vertex, as);
    // The alpha bytes are ANDed across the strip, so the result is 0xFF only when every vertex is
    // fully opaque.
    uint8_t alpha = a[alphaOffset] & b[alphaOffset];
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint8_t* c = b + stride;
        alpha &= c[alphaOffset];
        const bool sameBC = SameVertex(b, c, stride);
        // A triangle is dropped when any two of its vertices are byte-equal.
        const bool keep = !sameAB && !sameBC && !SameVertex(a, c, stride);
        // Carried forward, so each step compares only two new pairs.
        sameAB = sameBC; // the next triangle's first pair
        if (keep)
        {
            const uint32_t v = first + i;
            // For i 1, v is first + 1 and the triangle is (first + 2, first + 1, first + 3).
            const uint32_t p = (i & 1) ? v + 1 : v;
            const uint32_t q = (i & 1) ? v : v + 1;
            if (wide)
            {
                fStripIndices[n] = p;
                fStripIndices[n + 1] = q;
                fStripIndices[n + 2] = v + 2;
            }
            else
            {
                fShortStripIndices[n] = (uint16_t)p;
                fShortStripIndices[n + 1] = (uint16_t)q;
                fShortStripIndices[n + 2] = (uint16_t)(v + 2);
            }
            n += 3;
        }
        a = b;
        b = c;
    }
    // Counts the dropped triangles.
    fLastSkippedTriangles += (uint32_t)((most - n) / 3);
    out.count = n;
    out.wide = wide;
    out.opaque = 0xFF == alpha;
    return true;
}

void GLCommandBuffer::DrawStripTriangles(const StripTriangles& triangles, bool streamed)
{
    // No triangles means no draw, and no stream index buffer is used.
    if (0 == triangles.count)
    {
        return;
    }
    const GLenum type = triangles.wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const void* indices = triangles.wide ? static_cast<const void*>(fStripIndices.data())
                                         : static_cast<const void*>(fShortStripIndices.data());
    if (!streamed)
    {
        // Without streaming the indices are read from client memory.
        glDrawElements(GL_TRIANGLES, (GLsizei)triangles.count, type, indices);
        return;
    }
    // Each streamed draw of an execution uses the next buffer by position, and Execute resets the
    // position, so the buffers are reused from one execution to the next.
    const uint32_t k = fStreamIndexUsed++;
    if (k == fStreamIndexBuffers.size())
    {
        StreamIndexBuffer buffer;
        buffer.name = 0;
        buffer.capacity = 0;
        GLObjectCounts::GenBuffers(1, &buffer.name);
        fStreamIndexBuffers.push_back(std::move(buffer));
    }
    StreamIndexBuffer& buffer = fStreamIndexBuffers[k];
    const uint32_t bytes = (uint32_t)triangles.count * (triangles.wide ? 4u : 2u);
    // Client geometry draws with the default vertex array object bound,
    // whose element binding is otherwise none: it is put back.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.name);
    if (buffer.capacity < bytes)
    {
        // Grows to double the need, at least 4096 bytes: 48 bytes get 4096 and 3000 get 6000. From
        // 1 GiB up the size is exact so the doubling cannot overflow.
        const uint32_t grown = bytes < 0x40000000u ? (bytes * 2 > 4096 ? bytes * 2 : 4096) : bytes;
        GLObjectCounts::BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)grown, nullptr, GL_STREAM_DRAW);
        buffer.capacity = grown;
        // The new storage holds nothing, so the check below sends the indices.
        buffer.filled.clear(); // the new storage holds nothing yet
    }
    // A fill larger than the driver thread's queue takes makes this thread
    // wait for every call queued before it, so an unchanged list is not
    // sent again.
    if (buffer.filled.size() != bytes || 0 != memcmp(buffer.filled.data(), indices, bytes))
    {
        GLObjectCounts::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)bytes, indices);
        buffer.filled.assign(static_cast<const uint8_t*>(indices), static_cast<const uint8_t*>(indices) + bytes);
    }
    // A null pointer is offset 0 into the bound element buffer.
    glDrawElements(GL_TRIANGLES, (GLsizei)triangles.count, type, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLCommandBuffer::SetStreamsClientVertices(bool value)
{
    sStreamClientVertices = value;
}

uint64_t GLCommandBuffer::GetStreamedDrawCount()
{
    return sStreamedDraws;
}

bool GLCommandBuffer::AllVerticesOpaque(const ReplayState& state, uint32_t first, uint32_t count,
                                        bool indexed) const
{
    const uint8_t* base = state.geometry->GetClientVertices();
    if (!base || indexed)
    {
        // An indexed draw may use any vertex, so it is never treated as all opaque.
        return false; // vertices in a GL buffer are not read back
    }
    const size_t alphaOffset = offsetof(Geometry::Vertex, as);
    // Steps by the stock vertex size; the caller asks only for stock-format draws.
    const uint8_t* alpha = base + (size_t)first * sizeof(Geometry::Vertex) + alphaOffset;
    for (uint32_t i = 0; i < count; ++i, alpha += sizeof(Geometry::Vertex))
    {
        if (0xFF != *alpha)
        {
            return false;
        }
    }
    return true;
}

void GLCommandBuffer::SetDrawShortcutsEnabled(bool value)
{
    sDrawShortcuts = value;
}

uint64_t GLCommandBuffer::GetWhiteFillDrawCount()
{
    return sWhiteFillDraws;
}

uint64_t GLCommandBuffer::GetUnblendedDrawCount()
{
    return sUnblendedDraws;
}

void GLCommandBuffer::PlayDraw(ReplayState& state, uint32_t primitive, uint32_t first,
                               uint32_t count, bool indexed)
{
    // Taken and cleared at once, so the count applies to this draw only, even one that is skipped.
    uint32_t instances = state.instanceCount;
    state.instanceCount = 0;
    if (!state.geometry)
    {
        Skip("a draw without geometry");
        return;
    }
    if (!state.programUsable)
    {
        // Dropped without a message: the failure was reported when the program was made.
        return; // no program, or one that failed to link (reported then)
    }
    // GL_TRIANGLE_FAN has the highest value of the ES 2 primitive types.
    if (primitive > GL_TRIANGLE_FAN)
    {
        Skip("a draw of an unknown primitive");
        return;
    }
    if (!state.formatApplied)
    {
        // ApplyFormat reads the instance count, so it is restored for that call and cleared again.
        state.instanceCount = instances;
        ApplyFormat(state);
        state.instanceCount = 0;
    }
    uint32_t stride = state.hasFormat ? state.stride : (uint32_t)sizeof(Geometry::Vertex);
    uint32_t firstVertex = state.hasFormat ? state.firstVertex : 0;
    // Each draw is checked against its geometry's bounds before anything reaches GL.
    if (indexed ? !state.geometry->HoldsIndices(count)
                : !state.geometry->HoldsVertices(firstVertex, stride, first, count))
    {
        Skip("a draw past the end of its geometry");
        return;
    }
    // The GL calls take signed sizes and offsets.
    if (count > 0x7FFFFFFFu || first > 0x7FFFFFFFu)
    {
        Skip("a draw of too many vertices");
        return;
    }

    if (0 == instances)
    {
        // Stock vertices in client memory go from their stream copy while
        // the driver runs its own GL thread.
        const bool stockFormat = (!state.hasFormat || 0 == state.attributeCount) &&
                                 sizeof(Geometry::Vertex) == stride;
        const uint8_t* client = state.geometry->GetClientVertices();
        // Streaming also needs BindStream to succeed up to the draw's last vertex, firstVertex +
        // first + count.
        const bool streamed = StreamsClientVertices() && !indexed && client && stockFormat &&
                              state.geometry->BindStream(fExecution, firstVertex + first + count);
        const uint32_t startByte = (uint32_t)sizeof(Geometry::Vertex) * firstVertex;
        if (streamed)
        {
            // Points the stock attributes into the bound stream buffer at the format's first
            // vertex; the pointers keep that buffer after the array binding is cleared.
            GLGeometry::PointStockAttributes(nullptr, stride, startByte);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }

        // A long strip in client memory goes as its triangles; finding
        // them also tells whether every vertex is opaque.
        StripTriangles strip;
        // Only plain, non-indexed strips of at least kJoinedStripMinimum vertices whose triangles
        // can be built.
        const bool asTriangles = !indexed && GL_TRIANGLE_STRIP == primitive && count >= kJoinedStripMinimum &&
                                 MakeStripTriangles(state, first, count, stride, firstVertex, strip);

        // The shortcuts (see the header): only with the program's own
        // uniforms, which its white-fill variant gets too.
        bool white = false;
        bool unblended = false;
        const GLTexture* fill = state.fillTexture;
        const Program* program = state.program->GetProgram();
        // Both shortcuts need a known fill texture, the stock format and no uniform written by
        // location, since the white-fill variant gets only the program's own uniforms.
        if (sDrawShortcuts && fill && program && stockFormat && !fUniformsByLocation)
        {
            // Switches to the white-fill variant only when the fill is opaque white and the switch
            // succeeds; the version is restored after the draw.
            white = fill->IsOpaqueWhite() && state.program->HasWhiteFillVariant(state.version) &&
                    state.program->UseWhiteFill(state.version);
            // Blending is turned off only when every factor, equation, the fill, the program and
            // the vertex alphas make the blend return the source unchanged.
            unblended = state.blendEnabled && program->IsOpaqueWithFill() && fill->IsOpaque() &&
                        Program::kMaskCount0 == state.version && GL_FUNC_ADD == state.blendEquationRGB &&
                        GL_FUNC_ADD == state.blendEquationAlpha &&
                        BlendKeepsOpaqueSource(state.blendSourceRGB, state.blendDestinationRGB) &&
                        BlendKeepsOpaqueSource(state.blendSourceAlpha, state.blendDestinationAlpha) &&
                        (asTriangles ? strip.opaque : AllVerticesOpaque(state, firstVertex + first, count, indexed));
            if (unblended)
            {
                glDisable(GL_BLEND);
            }
        }
        if (indexed)
        {
            // Indexed draws read 16-bit indices from the geometry's bound element buffer.
            glDrawElements(primitive, (GLsizei)count, GL_UNSIGNED_SHORT, nullptr);
        }
        else if (asTriangles)
        {
            DrawStripTriangles(strip, streamed);
        }
        else
        {
            glDrawArrays(primitive, (GLint)first, (GLsizei)count);
        }
        if (streamed)
        {
            // Back to client memory, where the applied format points.
            GLGeometry::PointStockAttributes(client, stride, startByte);
            ++sStreamedDraws;
        }
        if (white)
        {
            state.program->UseVersion(state.version);
            ++sWhiteFillDraws;
        }
        if (unblended)
        {
            glEnable(GL_BLEND);
            ++sUnblendedDraws;
        }
        ++fLastDrawCalls;
        return;
    }

    // One by one when the context cannot draw instanced, or when the applied format gave
    // per-instance constant attributes.
    bool oneByOne = !GLGeometry::SupportsInstancing() || fInstanceAttributes.count > 0;
    if (!oneByOne)
    {
        if (indexed)
        {
            GLGeometry::DrawElementsInstanced(primitive, (int32_t)count, GL_UNSIGNED_SHORT, nullptr,
                                              (int32_t)instances);
        }
        else
        {
            GLGeometry::DrawArraysInstanced(primitive, (int32_t)first, (int32_t)count,
                                            (int32_t)instances);
        }
        ++fLastDrawCalls;
        return;
    }

    // Instances one by one: the per-instance values as constant attributes,
    // the instance number in the uniform the program reads it from.
    GLint indexLocation = state.program->GetInstanceIndexLocation(state.version);
    for (uint32_t instance = 0; instance < instances; instance++)
    {
        // Stops at the first instance the data does not cover.
        if (!fInstanceAttributes.Apply(instance))
        {
            Skip("an instance past the end of its data");
            break;
        }
        if (indexLocation >= 0)
        {
            glUniform1f(indexLocation, (float)instance);
        }
        if (indexed)
        {
            glDrawElements(primitive, (GLsizei)count, GL_UNSIGNED_SHORT, nullptr);
        }
        else
        {
            glDrawArrays(primitive, (GLint)first, (GLsizei)count);
        }
        ++fLastDrawCalls;
    }
    if (indexLocation >= 0)
    {
        // Resets the instance uniform after the loop so that later non-instanced draws of the
        // program see instance 0.
        glUniform1f(indexLocation, 0.f); // plain draws of the program are instance 0
    }
}

} // namespace Kel
