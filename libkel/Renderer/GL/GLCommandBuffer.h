// Kel::GLCommandBuffer: records the command stream (through
// Kel::RecordingCommandBuffer) and replays it through OpenGL ES 2.
//
// Replay keeps the state the stream builds up: the bound geometry, program
// and version, the vertex format last given, a pending instance count, and
// which buffers the next clear covers. Attribute pointers always follow the
// geometry that is drawn: a geometry bound without a vertex format of its
// own gets the last format again before its first draw, so a geometry never
// draws through pointers set up for another one.
//
// Checks on the way (a bad stream draws less, never reads out of bounds):
// draws outside the bound geometry's vertices or indices, draws without a
// linked program, and null object pointers are skipped. Debug builds (or
// SetValidateOnExecute) also check every pointer of the stream against the
// renderer's registry of live GPU objects first and refuse the whole
// stream when one is stale.
//
// Instanced draws: with instanced drawing and, for per-instance attributes,
// attribute divisors, one instanced draw call; otherwise the instances are
// drawn one by one, each with its per-instance values as constant
// attributes and its number in u_InstanceIndex.
//
// Shortcuts that leave every pixel as it would be: while the fill texture
// (unit 0) is opaque white, programs that have one draw through their
// white-fill variant (no texel read, see GLProgram); and a draw whose every
// fragment is opaque (an opaque fill texture, every vertex colour's alpha
// 1, no mask) under a blend that then gives the source colour itself (an
// added source weighted 1 and destination weighted 0 at alpha 1, as the
// normal blend modes do) is drawn with blending off, which skips reading
// the destination.
//
// Main thread only: the thread of the GL context.
#ifndef KEL_GLCOMMANDBUFFER_H
#define KEL_GLCOMMANDBUFFER_H

#include "Renderer/GL/GLGeometry.h"
#include "Renderer/RecordingCommandBuffer.h"

#include <vector>

namespace Kel {

class GLExtraUniforms;
class GLProgram;

class GLCommandBuffer : public RecordingCommandBuffer
{
public:
    typedef RecordingCommandBuffer Super;

    // Capability queries of the current context.
    static int32_t GetMaxUniformVectorsCount(); // GL_MAX_VERTEX_UNIFORM_VECTORS - 20, every call
    static int32_t GetMaxVertexTextureUnits();  // GL_MAX_TEXTURE_IMAGE_UNITS, once
    static int32_t GetMaxTextureSize();         // GL_MAX_TEXTURE_SIZE, once (1024 without answer)
    // "GL_VENDOR", "GL_RENDERER", "GL_VERSION", "GL_SHADING_LANGUAGE_VERSION"
    // and "GL_EXTENSIONS"; "" for other names or without an answer.
    static const char* GetGlString(const char* name);
    static bool GetGpuSupportsHighPrecisionFragmentShaders();

public:
    explicit GLCommandBuffer(Kel_Allocator* allocator);
    ~GLCommandBuffer() override;

public:
    bool HasFramebufferBlit(bool* canScale) const override;
    void GetVertexAttributes(VertexAttributeSupport& support) const override;
    const char* GetDeviceString(const char* name) const override { return GetGlString(name); }
    bool GetDeviceHighPrecisionFragmentShaders() const override { return GetGpuSupportsHighPrecisionFragmentShaders(); }
    int32_t GetDeviceMaxUniformVectors() const override { return GetMaxUniformVectorsCount(); }
    int32_t GetDeviceMaxTextureUnits() const override { return GetMaxVertexTextureUnits(); }
    void Initialize() override;
    void Denitialize() override;
    int32_t GetCachedParam(QueryableParams param) override;
    bool WriteNamedUniform(const char* name, const void* data, uint32_t size) override;
    float Execute(bool measure) override;
    void InitializeFBO() override;
    void InitializeCachedParams() override;
    void CacheQueryParam(QueryableParams param) override;

public:
    // Check the stream against the live GPU objects before every replay
    // (on by default in debug builds); a refused stream is not replayed.
    void SetValidateOnExecute(bool value) { fValidate = value; }
    bool GetValidateOnExecute() const { return fValidate; }
    uint32_t GetRefusedStreamCount() const { return fRefusedStreams; }

    // Draw calls made by the last replay (instances drawn one by one count
    // one each), and commands skipped by its checks.
    uint32_t GetLastDrawCallCount() const { return fLastDrawCalls; }
    uint32_t GetLastSkippedCount() const { return fLastSkipped; }
    // Triangles of the last replay's strip draws left out as degenerate
    // (two vertices alike in every byte: they cover no pixel), such as the
    // ones joining the strips of a batch. The renderer's statistics count
    // the recorded draws, these included.
    uint32_t GetLastSkippedTriangleCount() const { return fLastSkippedTriangles; }

    uint32_t GetDefaultFrameBuffer() const { return fDefaultFrameBuffer; }

    // Turns the shortcuts above on (the default) or off, for every command
    // buffer of the process: tests draw both ways and compare.
    static void SetDrawShortcutsEnabled(bool value);
    // Draws made so far, by every command buffer of the process, through a
    // white-fill variant and with blending left off.
    static uint64_t GetWhiteFillDrawCount();
    static uint64_t GetUnblendedDrawCount();
    // Whether draws from client memory are streamed through GL buffers
    // (the default while the driver runs its own GL thread, which would
    // wait for that thread at each draw reading client memory), for every
    // command buffer of the process: tests draw both ways and compare.
    static void SetStreamsClientVertices(bool value);
    // Draws streamed so far, by every command buffer of the process.
    static uint64_t GetStreamedDrawCount();

protected:
    uint32_t GetProgramStamp(const GPUResource& program, uint32_t slot,
                             Program::Version version) const override;
    void SetProgramStamp(GPUResource& program, uint32_t slot, Program::Version version,
                         uint32_t stamp) override;

private:
    struct ReplayState;

    void Play(ReplayState& state);
    void PlayCapture(ReplayState& state, const uint8_t* payload);
    void PlayVertexFormat(ReplayState& state, const uint8_t* payload, uint32_t size);
    void ApplyFormat(ReplayState& state);
    void PlayDraw(ReplayState& state, uint32_t primitive, uint32_t first, uint32_t count,
                  bool indexed);
    // A strip in client memory as the index list of its triangles, leaving
    // out those with two vertices alike in every byte (they cover no
    // pixel), such as the ones that join the strips of a batch: 2 triangles
    // a quad where the joined strip has 6. False where that cannot be done
    // (the plain strip is drawn). DrawStripTriangles draws the list.
    struct StripTriangles
    {
        size_t count; // indices
        bool wide;    // 32-bit indices
        bool opaque;  // every vertex's colour alpha is 1
    };
    bool MakeStripTriangles(const ReplayState& state, uint32_t first, uint32_t count, uint32_t stride,
                            uint32_t firstVertex, StripTriangles& out);
    // With streamed the indices go through the next stream index buffer.
    void DrawStripTriangles(const StripTriangles& triangles, bool streamed);
    // Fills the stream copy of every client-memory geometry the stream
    // binds, before the execution's first draw (see Execute).
    void StreamBoundGeometries();
    void DeleteStreamBuffers();
    // Whether every vertex of the draw (first counted from the geometry's
    // start, in stock vertices) is in client memory with a colour alpha of 1.
    bool AllVerticesOpaque(const ReplayState& state, uint32_t first, uint32_t count, bool indexed) const;
    // Counts a command the checks refused; logs the first of each replay.
    void Skip(const char* what);

private:
    uint32_t fDefaultFrameBuffer;
    int32_t fCachedParams[kNumQueryableParams];
    GLExtraUniforms* fExtraUniforms; // the bound program's; only while executing
    bool fProgramBound;              // a program opcode was replayed in this execution
    bool fUniformsByLocation;        // the program in use got uniforms by GL location
    bool fValidate;
    uint32_t fRefusedStreams;
    uint32_t fLastDrawCalls;
    uint32_t fLastSkipped;
    uint32_t fLastSkippedTriangles;
    // The triangle list of a strip, made again for each strip draw; grows
    // to the largest strip and is kept.
    std::vector<uint32_t> fStripIndices;
    std::vector<uint16_t> fShortStripIndices;
    // One index buffer per strip drawn streamed in an execution, each kept
    // with its storage for the same strip of later executions (a buffer is
    // filled once per execution, so never while the driver may still draw
    // from it). The bytes last put in it are kept too: the same strip of a
    // scene whose objects only move has the same triangles every frame,
    // and its buffer is then not filled again.
    struct StreamIndexBuffer
    {
        uint32_t name;
        uint32_t capacity; // bytes
        std::vector<uint8_t> filled;
    };
    std::vector<StreamIndexBuffer> fStreamIndexBuffers;
    uint32_t fStreamIndexUsed; // buffers used by this execution
    uint32_t fExecution;       // this execution's number, process-wide
    GLGeometry::InstanceAttributes fInstanceAttributes;
};

} // namespace Kel

#endif // KEL_GLCOMMANDBUFFER_H
