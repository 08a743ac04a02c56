// Kel::RecordingCommandBuffer: writes the command stream (CommandStream.h)
// for every recording operation of Kel::CommandBuffer, and decides which
// uniform values reach which program. Replay is the backend's: a backend
// derives from this class and implements Execute and the queries (the GL
// backend, and Kel::NullCommandBuffer for headless runs and tests).
//
// Uniforms: BindUniform records nothing; it puts the uniform in its slot
// with a new binding stamp. Before every draw, each slot whose stamp differs
// from the stamp the bound program version last received is written into
// the stream, and the program remembers the stamp. A value therefore
// reaches each program once per binding, however many draws follow. The
// backend keeps those per-program stamps with its GPU program (the hooks
// below), since the GPU half lives as long as the program does.
#ifndef KEL_RENDERER_RECORDINGCOMMANDBUFFER_H
#define KEL_RENDERER_RECORDINGCOMMANDBUFFER_H

#include "Renderer/CommandBuffer.h"
#include "Renderer/CommandStream.h"

#include "Core/Array.h"

namespace Kel {

class GPUResource;

class RecordingCommandBuffer : public CommandBuffer
{
public:
    typedef CommandBuffer Super;

    struct UniformSlot
    {
        Uniform* uniform; // not owned
        uint32_t stamp;   // of the binding
    };

public:
    explicit RecordingCommandBuffer(Kel_Allocator* allocator);
    ~RecordingCommandBuffer() override;

public:
    void ClearUserUniforms() override;
    void BindFrameBufferObject(FrameBufferObject* fbo, bool asDrawBuffer) override;
    void CaptureRect(FrameBufferObject* fbo, Texture& texture, const Rect& source,
                     const Rect& destination) override;
    void BindGeometry(Geometry* geometry) override;
    void BindTexture(Texture* texture, uint32_t unit) override;
    void BindUniform(Uniform* uniform, uint32_t slot) override;
    void BindProgram(Program* program, Program::Version version) override;
    void BindInstancing(uint32_t count, Geometry::Vertex* instanceData) override;
    void BindVertexFormat(const FormatExtensionList* list, uint16_t attributeCount,
                          uint16_t stride, uint32_t firstVertex) override;
    void SetBlendEnabled(bool enabled) override;
    void SetBlendFunction(const BlendMode& mode) override;
    void SetBlendEquation(RenderTypes::BlendEquation equation) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissorEnabled(bool enabled) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    void SetMultisampleEnabled(bool enabled) override;
    void ClearDepth(float depth) override;
    void ClearStencil(uint32_t stencil) override;
    void Clear(float r, float g, float b, float a) override;
    void Draw(uint32_t first, uint32_t count, Geometry::Mode mode) override;
    void DrawIndexed(uint32_t first, uint32_t count, Geometry::Mode mode) override;

    void AddCommand(const ZolvinCommand& command) override;
    bool IssueCommand(uint16_t index, const void* data, uint32_t size) override;
    const uint8_t* GetBaseAddress() const override { return GetBytes(); }

public:
    // Walks the recorded stream and checks that every command is whole and
    // every pointer names a live GPU object of the registry (or, for
    // instance data, lies in registered pool memory). Logs the first
    // problem and answers false; a replay must then not run the stream.
    bool ValidateStream(const GPUResourceRegistry& registry) const;
    // With the registry the renderer gave; true when none was given.
    bool ValidateStream() const;

    uint32_t GetCommandTypeCount() const { return (uint32_t)fCommands.Length(); }
    const ZolvinCommand* GetCommandType(uint32_t index) const;

    const UniformSlot& GetUniformSlot(uint32_t slot) const { return fUniformSlots[slot]; }

    // The renderer's two buffers record one frame after the other, and the
    // frames execute in that order: sharing the slot bindings lets a value
    // sent in one frame count as sent in the next, instead of each buffer
    // seeing the bindings of the frame before last (and sending them all
    // again). The other buffer must outlive this one's use of its slots.
    void ShareUniformSlots(RecordingCommandBuffer& other) { fUniformSlots = other.fUniformSlots; }
    Program* GetRecordingProgram() const { return fRecordingProgram; }
    Program::Version GetRecordingVersion() const { return fRecordingVersion; }

protected:
    // What a program version last received per slot; kept by the backend's
    // GPU program. A new program starts at 0 for every slot.
    virtual uint32_t GetProgramStamp(const GPUResource& program, uint32_t slot,
                                     Program::Version version) const = 0;
    virtual void SetProgramStamp(GPUResource& program, uint32_t slot, Program::Version version,
                                 uint32_t stamp) = 0;
    // Used only for programs whose GPU half has a handle (located at record
    // time); -1 when the version does not use the slot.
    virtual int32_t GetProgramUniformLocation(const GPUResource& program, uint32_t slot,
                                              Program::Version version) const;

    // Runs a plugin command's reader with a command-buffer handle; unknown
    // indices are skipped.
    void ExecuteCommand(uint32_t index, const uint8_t* payload, uint32_t size);

    // Empties the stream after a replay.
    void FinishExecute();

private:
    void ApplyUniforms();
    void ApplyUniform(GPUResource& program, uint32_t slot);
    void RecordOpcode(CommandStream::Opcode opcode);

private:
    UniformSlot fOwnSlots[kNumUniformSlots];
    UniformSlot* fUniformSlots; // fOwnSlots, or the other buffer's
    Program::Version fRecordingVersion;
    Program* fRecordingProgram;
    Array<ZolvinCommand> fCommands; // index = command id - 1
};

} // namespace Kel

#endif // KEL_RENDERER_RECORDINGCOMMANDBUFFER_H
