// Kel::CommandBuffer: the renderer never calls the GPU while the scene is
// drawn. It records every state change and draw into a command buffer, a
// growable byte stream of opcodes and payloads (layout in CommandStream.h),
// and replays that stream later in one pass. The renderer keeps two: the
// back buffer is recorded during a frame, the two are exchanged at the swap,
// and the front buffer is executed.
//
// This base class holds the byte stream, the process-wide uniform binding
// stamps and the time-transform bookkeeping. RecordingCommandBuffer writes
// the stream; a backend derives from it and replays (GL, or the null
// backend of the tests).
//
// Main thread only (the thread of the GL context).
#ifndef KEL_RENDERER_COMMANDBUFFER_H
#define KEL_RENDERER_COMMANDBUFFER_H

#include "Renderer/BlendMode.h"
#include "Renderer/Geometry.h"
#include "Renderer/Program.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/TimeTransform.h"
#include "ZolvinRendererTypes.h"

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class FormatExtensionList;
class FrameBufferObject;
class GPUResourceRegistry;
class ShaderResource;
class Texture;
class Uniform;
struct Rect;

// Vertex attribute limits and instancing support of a backend.
struct VertexAttributeSupport
{
    int32_t maxCount; // attributes available to effects
    bool hasInstancing;
    bool hasDivisors;
    bool hasPerInstance; // equal to hasDivisors
    // Appended to gl_InstanceID; a leading '*' asks the vertex shader to
    // enable the draw-instanced extension. Null: no instance id.
    const char* suffix;
};

class CommandBuffer
{
public:
    typedef enum _QueryableParams : int32_t
    {
        kMaxTextureSize = 0,

        kNumQueryableParams
    } QueryableParams;

    // Uniform slots, the same numbering programs use.
    enum
    {
        kViewProjectionMatrixSlot = 0,
        kMaskMatrix0Slot,
        kMaskMatrix1Slot,
        kMaskMatrix2Slot,
        kTotalTimeSlot,
        kDeltaTimeSlot,
        kTexelSizeSlot,
        kContentScaleSlot,
        kUnusedSlot,
        kUserData0Slot,
        kUserData1Slot,
        kUserData2Slot,
        kUserData3Slot,

        kNumUniformSlots
    };

    // A stamp from the process-wide binding counter, shared by all command
    // buffers. Programs remember the stamp of the value they last received
    // per slot and version, and start with 0; so the counter never hands out
    // 0, nor all bits set (a time transform's "never computed" mark), also
    // after it wraps.
    static uint32_t NextBindingStamp();
    static uint32_t GetLastBindingStamp();
    static void SetBindingCounter(uint32_t value); // tests: exercise the wrap

public:
    explicit CommandBuffer(Kel_Allocator* allocator);
    virtual ~CommandBuffer();

    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

public:
    virtual bool HasFramebufferBlit(bool* canScale) const = 0;
    virtual void GetVertexAttributes(VertexAttributeSupport& support) const = 0;
    // The device's own answers, for what a game may ask of its graphics: a
    // named implementation string ("GL_VENDOR", ...; "" for an unknown name
    // or a backend without one), high-precision fragment shaders, uniform
    // vectors and texture units. A backend without a device answers "",
    // false and 0.
    virtual const char* GetDeviceString(const char* name) const { return ""; }
    virtual bool GetDeviceHighPrecisionFragmentShaders() const { return false; }
    virtual int32_t GetDeviceMaxUniformVectors() const { return 0; }
    virtual int32_t GetDeviceMaxTextureUnits() const { return 0; }

    virtual void Initialize() = 0;
    virtual void Denitialize() = 0;
    virtual void ClearUserUniforms() = 0;

    virtual void BindFrameBufferObject(FrameBufferObject* fbo, bool asDrawBuffer) = 0;
    virtual void CaptureRect(FrameBufferObject* fbo, Texture& texture, const Rect& source,
                             const Rect& destination) = 0;
    virtual void BindGeometry(Geometry* geometry) = 0;
    virtual void BindTexture(Texture* texture, uint32_t unit) = 0;
    virtual void BindUniform(Uniform* uniform, uint32_t slot) = 0;
    virtual void BindProgram(Program* program, Program::Version version) = 0;
    virtual void BindInstancing(uint32_t count, Geometry::Vertex* instanceData) = 0;
    virtual void BindVertexFormat(const FormatExtensionList* list, uint16_t attributeCount,
                                  uint16_t stride, uint32_t firstVertex) = 0;
    virtual void SetBlendEnabled(bool enabled) = 0;
    virtual void SetBlendFunction(const BlendMode& mode) = 0;
    virtual void SetBlendEquation(RenderTypes::BlendEquation equation) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void SetScissorEnabled(bool enabled) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;
    virtual void SetMultisampleEnabled(bool enabled) = 0;
    virtual void ClearDepth(float depth) = 0;
    virtual void ClearStencil(uint32_t stencil) = 0;
    virtual void Clear(float r, float g, float b, float a) = 0;
    virtual void Draw(uint32_t first, uint32_t count, Geometry::Mode mode) = 0;
    virtual void DrawIndexed(uint32_t first, uint32_t count, Geometry::Mode mode) = 0;
    virtual int32_t GetCachedParam(QueryableParams param) = 0;

    virtual void AddCommand(const ZolvinCommand& command) = 0;
    // False when nothing was recorded (an unknown index, no room).
    virtual bool IssueCommand(uint16_t index, const void* data, uint32_t size) = 0;
    virtual const uint8_t* GetBaseAddress() const = 0;
    virtual bool WriteNamedUniform(const char* name, const void* data, uint32_t size) = 0;

    virtual void BeginDrawing() {}

    // Replays and empties the stream; the GPU time in milliseconds.
    virtual float Execute(bool measure) = 0;

    virtual void InitializeFBO() = 0;
    virtual void InitializeCachedParams() = 0;
    virtual void CacheQueryParam(QueryableParams param) = 0;

public:
    // Appends n bytes; false, with nothing written, when the heap refuses.
    bool WriteBytes(const void* source, uint32_t n);
    // Copies n bytes from the read position and advances it.
    void ReadBytes(void* destination, uint32_t n);

    // Refreshed at every frame start from the process-wide default.
    void PrepareTimeTransforms(const TimeTransform* defaultTransform);
    // Called for every program bind: the effect's own transform, or the
    // frame's default one, applies to the program's total time.
    void AcquireTimeTransform(const ShaderResource* resource);

    uint32_t GetCommandCount() const { return fCommandCount; }
    uint32_t GetLength() const { return fLength; }
    uint32_t GetCapacity() const { return fCapacity; }
    const uint8_t* GetBytes() const { return fBuffer; }

    // The registry of live GPU objects that the stream's pointers are
    // checked against before replay (debug builds); set by the renderer.
    void SetResourceRegistry(const GPUResourceRegistry* registry) { fRegistry = registry; }
    const GPUResourceRegistry* GetResourceRegistry() const { return fRegistry; }

    const TimeTransform& GetOwnTimeTransform() const { return fOwnTimeTransform; }
    TimeTransform* GetCurrentTimeTransform() const { return fCurrentTimeTransform; }
    TimeTransform* GetPreviousTimeTransform() const { return fPreviousTimeTransform; }
    bool IsTimeDependent() const { return 0 != fTimeDependent; }

protected:
    // Room for one command of n bytes (opcode included) at the end of the
    // stream, counted as a command; null, with a log line, when the heap
    // refuses (the command is dropped whole).
    uint8_t* ReserveCommand(uint32_t n);
    // Room for n more bytes of the command just reserved (a plugin payload).
    // The buffer may move.
    uint8_t* Reserve(uint32_t n);

    // Forgets the recorded commands, keeping the storage.
    void ResetStream();

    uint8_t* GetReadPosition() const { return fReadPosition; }
    void SetReadPosition(uint8_t* position) { fReadPosition = position; }

private:
    bool Grow(uint32_t needed);

protected:
    Kel_Allocator* fAllocator;

private:
    uint8_t* fBuffer;
    uint8_t* fReadPosition;
    uint32_t fCommandCount;
    uint32_t fCapacity;
    uint32_t fLength;
    TimeTransform fOwnTimeTransform;
    TimeTransform* fCurrentTimeTransform;
    TimeTransform* fPreviousTimeTransform;
    uint8_t fTimeDependent;
    bool fGrowthRefused; // logged once until a frame records fine again
    const GPUResourceRegistry* fRegistry;
};

} // namespace Kel

#endif // KEL_RENDERER_COMMANDBUFFER_H
