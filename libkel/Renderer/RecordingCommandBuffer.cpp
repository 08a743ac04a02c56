/*
 * Records rendering calls into a stream reserved through ReserveCommand, as byte-packed commands
 * that each start with a 4-byte opcode followed by fixed fields; resources appear as pointers to
 * their GPU halves. Binding a uniform only fills a slot with a stamp. Just before each draw,
 * ApplyUniforms turns bound slots into uniform commands, sending a slot only when the bound
 * program last saw a different stamp. Custom commands are registered with AddCommand, recorded by
 * IssueCommand through an onIssue callback and replayed through ExecuteCommand's onExecute
 * callback, and FinishExecute resets the stream. ValidateStream walks the recorded bytes and
 * checks the pointer fields of resource commands against a registry.
 */
#include "Renderer/RecordingCommandBuffer.h"

#include "Renderer/FormatExtensionList.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/GPUResource.h"
#include "Renderer/GPUResourceRegistry.h"
#include "Renderer/Texture.h"
#include "Renderer/Uniform.h"

#include "Core/HandleScope.h"
#include "Core/Log.h"
#include "Core/Rect.h"

#include <cstring>

namespace Kel {

namespace {

const uint32_t kOpcodeSize = 4;
const uint32_t kPointerSize = CommandStream::kPointerSize;

// Writes byte-packed fields into reserved stream bytes.
class FieldWriter
{
public:
    explicit FieldWriter(uint8_t* p) : fP(p) {}

    template <typename T>
    void Put(T value)
    {
        // memcpy writes the field at any byte offset, since fields are packed with no padding.
        // Each Put advances by sizeof(T), so every reservation must add up the same widths in the
        // same order.
        memcpy(fP, &value, sizeof(T));
        fP += sizeof(T);
    }

    void PutPointer(const void* pointer) { Put(pointer); }

    void PutBytes(const void* bytes, uint32_t n)
    {
        if (n > 0)
        {
            memcpy(fP, bytes, n);
        }
        // The position advances by n even when nothing is copied, which keeps the layout fixed.
        fP += n;
    }

    uint8_t* Position() const { return fP; }

private:
    uint8_t* fP;
};

const GPUResource* GPUHalf(const CPUResource* resource)
{
    // Commands refer to the GPU half of a resource; a null resource gives a null pointer field.
    return resource ? resource->GetGPUResource() : nullptr;
}

} // anonymous namespace

RecordingCommandBuffer::RecordingCommandBuffer(Kel_Allocator* allocator)
    : Super(allocator),
      fUniformSlots(fOwnSlots),
      fRecordingVersion(Program::kMaskCount0),
      fRecordingProgram(nullptr),
      fCommands(allocator)
{
    // fUniformSlots is pointed at the object's own slots in the initializer, and those slots are
    // cleared here before any binding.
    for (UniformSlot& slot : fOwnSlots)
    {
        slot.uniform = nullptr;
        slot.stamp = 0;
    }
}

RecordingCommandBuffer::~RecordingCommandBuffer()
{
}

int32_t RecordingCommandBuffer::GetProgramUniformLocation(const GPUResource&, uint32_t,
                                                          Program::Version) const
{
    // Because this lookup always returns -1, ApplyUniform records nothing for a program that has a
    // handle.
    return -1;
}

void RecordingCommandBuffer::RecordOpcode(CommandStream::Opcode opcode)
{
    // A failed reservation records nothing; every recorder below follows the same rule.
    if (uint8_t* p = ReserveCommand(kOpcodeSize))
    {
        FieldWriter(p).Put((uint32_t)opcode);
    }
}

void RecordingCommandBuffer::ClearUserUniforms()
{
    static const uint32_t kUserSlots[] = {kMaskMatrix0Slot, kMaskMatrix1Slot, kMaskMatrix2Slot,
                                          kUserData0Slot,   kUserData1Slot,   kUserData2Slot,
                                          kUserData3Slot};
    for (uint32_t slot : kUserSlots)
    {
        // Only the uniform pointers are cleared and the stamps stay. Slots outside this list, such
        // as the total time, keep their bindings.
        fUniformSlots[slot].uniform = nullptr;
    }
}

void RecordingCommandBuffer::BindFrameBufferObject(FrameBufferObject* fbo, bool asDrawBuffer)
{
    if (!fbo)
    {
        // A null object is recorded as a bare opcode: 4 bytes with no pointer.
        RecordOpcode(CommandStream::kBindDefaultFrameBuffer);
        return;
    }
    if (uint8_t* p = ReserveCommand(kOpcodeSize + kPointerSize + 1))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBindFrameBufferObject);
        out.PutPointer(GPUHalf(fbo));
        // The flag is one byte, matching the 1 added to the reservation.
        out.Put((uint8_t)(asDrawBuffer ? 1 : 0));
    }
}

void RecordingCommandBuffer::CaptureRect(FrameBufferObject* fbo, Texture& texture,
                                         const Rect& source, const Rect& destination)
{
    // The 8 floats of the two rectangles take 32 bytes, and the width and height take 8 more.
    if (uint8_t* p = ReserveCommand(kOpcodeSize + kPointerSize + 16 + 16 + 8))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kCaptureRect);
        // When a frame buffer object is given, the pointer field is null rather than the
        // texture's.
        out.PutPointer(fbo ? nullptr : GPUHalf(&texture));
        out.Put((float)source.xMin);
        out.Put((float)source.yMin);
        out.Put((float)source.xMax);
        out.Put((float)source.yMax);
        out.Put((float)destination.xMin);
        out.Put((float)destination.yMin);
        out.Put((float)destination.xMax);
        out.Put((float)destination.yMax);
        out.Put((uint32_t)texture.GetWidth());
        out.Put((uint32_t)texture.GetHeight());
    }
}

void RecordingCommandBuffer::BindGeometry(Geometry* geometry)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + kPointerSize))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBindGeometry);
        out.PutPointer(GPUHalf(geometry));
    }
}

void RecordingCommandBuffer::BindTexture(Texture* texture, uint32_t unit)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 4 + kPointerSize))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBindTexture);
        out.Put(unit);
        out.PutPointer(GPUHalf(texture));
    }
}

void RecordingCommandBuffer::BindUniform(Uniform* uniform, uint32_t slot)
{
    if (slot >= kNumUniformSlots)
    {
        return;
    }
    // Binding only notes the uniform and a fresh stamp; no bytes are recorded until ApplyUniforms
    // runs before a draw.
    fUniformSlots[slot].uniform = uniform;
    fUniformSlots[slot].stamp = NextBindingStamp();
}

void RecordingCommandBuffer::BindProgram(Program* program, Program::Version version)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 4 + kPointerSize))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBindProgram);
        out.Put((uint32_t)version);
        out.PutPointer(GPUHalf(program));
    }
    // The program and version are kept even when the reservation fails, because ApplyUniforms and
    // ApplyUniform read them for every later draw.
    fRecordingProgram = program;
    fRecordingVersion = version;
    AcquireTimeTransform(program ? program->GetShaderResource() : nullptr);
}

void RecordingCommandBuffer::BindInstancing(uint32_t count, Geometry::Vertex* instanceData)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 4 + kPointerSize))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBindInstancing);
        out.Put(count);
        out.PutPointer(instanceData);
    }
}

void RecordingCommandBuffer::BindVertexFormat(const FormatExtensionList* list,
                                              uint16_t attributeCount, uint16_t stride,
                                              uint32_t firstVertex)
{
    uint16_t n = list ? list->GetAttributeCount() : 0;
    uint16_t m = list ? list->GetGroupCount() : 0;
    // The layout is opcode, attribute count, stride and first vertex, then each list with a 2-byte
    // count and 8 bytes per entry: 3 attributes and 1 group take 4+2+2+4+2+24+2+8 = 48 bytes.
    uint32_t bytes = kOpcodeSize + 2 + 2 + 4 + 2 + 8 * (uint32_t)n + 2 + 8 * (uint32_t)m;
    if (uint8_t* p = ReserveCommand(bytes))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBindVertexFormat);
        out.Put(attributeCount);
        out.Put(stride);
        out.Put(firstVertex);
        out.Put(n);
        // With an empty or null list the count is 0 and no bytes follow it.
        out.PutBytes(n > 0 ? list->GetAttributes() : nullptr, 8 * (uint32_t)n);
        out.Put(m);
        out.PutBytes(m > 0 ? list->GetGroups() : nullptr, 8 * (uint32_t)m);
    }
}

void RecordingCommandBuffer::SetBlendEnabled(bool enabled)
{
    RecordOpcode(enabled ? CommandStream::kEnableBlend : CommandStream::kDisableBlend);
}

void RecordingCommandBuffer::SetBlendFunction(const BlendMode& mode)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 16))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBlendFunction);
        // The four factors fill the 16 reserved bytes, so each must be 4 bytes wide.
        out.Put(CommandStream::GLBlendFactor(mode.srcColor));
        out.Put(CommandStream::GLBlendFactor(mode.dstColor));
        out.Put(CommandStream::GLBlendFactor(mode.srcAlpha));
        out.Put(CommandStream::GLBlendFactor(mode.dstAlpha));
    }
}

void RecordingCommandBuffer::SetBlendEquation(RenderTypes::BlendEquation equation)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 4))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kBlendEquation);
        out.Put(CommandStream::GLBlendEquation(equation));
    }
}

void RecordingCommandBuffer::SetViewport(int x, int y, int width, int height)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 16))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kViewport);
        out.Put((int32_t)x);
        out.Put((int32_t)y);
        out.Put((int32_t)width);
        out.Put((int32_t)height);
    }
}

void RecordingCommandBuffer::SetScissorEnabled(bool enabled)
{
    RecordOpcode(enabled ? CommandStream::kEnableScissor : CommandStream::kDisableScissor);
}

void RecordingCommandBuffer::SetScissorRegion(int x, int y, int width, int height)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 16))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kScissorRegion);
        out.Put((int32_t)x);
        out.Put((int32_t)y);
        out.Put((int32_t)width);
        out.Put((int32_t)height);
    }
}

void RecordingCommandBuffer::SetMultisampleEnabled(bool enabled)
{
    RecordOpcode(enabled ? CommandStream::kEnableMultisample : CommandStream::kDisableMultisample);
}

void RecordingCommandBuffer::ClearDepth(float depth)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 4))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kClearDepth);
        out.Put(depth);
    }
}

void RecordingCommandBuffer::ClearStencil(uint32_t stencil)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 4))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kClearStencil);
        out.Put(stencil);
    }
}

void RecordingCommandBuffer::Clear(float r, float g, float b, float a)
{
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 16))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kClear);
        out.Put(r);
        out.Put(g);
        out.Put(b);
        out.Put(a);
    }
}

void RecordingCommandBuffer::Draw(uint32_t first, uint32_t count, Geometry::Mode mode)
{
    uint32_t primitive = CommandStream::GLPrimitive(mode);
    if (0xFFFFFFFFu == primitive)
    {
        // Indexed geometry draws through DrawIndexed; nothing valid to record.
        Kel_Log("ERROR: Draw called with geometry mode %d; the draw is dropped\n", (int)mode);
        return;
    }
    // Uniform commands are recorded before the draw, so they come ahead of it at replay.
    ApplyUniforms();
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 12))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kDraw);
        out.Put(primitive);
        out.Put(first);
        out.Put(count);
    }
}

void RecordingCommandBuffer::DrawIndexed(uint32_t first, uint32_t count, Geometry::Mode mode)
{
    (void)first; // indexed draws always start at index 0
    (void)mode;  // always triangles
    // Indexed draws still flush the uniforms first; only the count varies in the recorded command.
    ApplyUniforms();
    if (uint8_t* p = ReserveCommand(kOpcodeSize + 8))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kDrawIndexed);
        out.Put((uint32_t)4);
        out.Put(count);
    }
}

void RecordingCommandBuffer::AddCommand(const ZolvinCommand& command)
{
    fCommands.Append(command);
}

const ZolvinCommand* RecordingCommandBuffer::GetCommandType(uint32_t index) const
{
    // An out-of-range index gives null instead of an entry.
    return index < (uint32_t)fCommands.Length() ? &fCommands[(int32_t)index] : nullptr;
}

bool RecordingCommandBuffer::IssueCommand(uint16_t index, const void* data, uint32_t size)
{
    if (index >= (uint32_t)fCommands.Length())
    {
        return false;
    }
    const ZolvinCommand command = fCommands[index];

    // The check keeps the 8 bytes of opcode and size from wrapping the 32-bit reservation;
    // 0xFFFFFFF8 + 8 would wrap to 0.
    if (size > 0xFFFFFFFFu - 8)
    {
        return false;
    }
    uint8_t* p = ReserveCommand(kOpcodeSize + 4 + size);
    if (!p)
    {
        return false;
    }
    FieldWriter out(p);
    // A custom opcode is kFirstCustomCommand plus the table index, which is the form
    // ValidateStream checks against the table length.
    out.Put((uint32_t)CommandStream::kFirstCustomCommand + index);
    out.Put(size);
    uint8_t* payload = out.Position();
    // The payload is zeroed so that any bytes onIssue leaves unwritten have a fixed value.
    memset(payload, 0, size);

    HandleScope scope;
    // The handle comes from a scope local to this call.
    ZolvinHandle handle = scope.Add(static_cast<CommandBuffer*>(this), CommandBufferHandleType());
    if (command.onIssue)
    {
        command.onIssue(handle, payload, data, size);
    }
    else if (data && size > 0)
    {
        memcpy(payload, data, size);
    }
    return true;
}

void RecordingCommandBuffer::ExecuteCommand(uint32_t index, const uint8_t* payload, uint32_t size)
{
    if (index >= (uint32_t)fCommands.Length())
    {
        return;
    }
    const ZolvinCommand& command = fCommands[(int32_t)index];
    // Unknown indices and commands without onExecute are skipped silently.
    if (!command.onExecute)
    {
        return;
    }
    HandleScope scope;
    ZolvinHandle handle = scope.Add(static_cast<CommandBuffer*>(this), CommandBufferHandleType());
    command.onExecute(handle, payload, size);
}

void RecordingCommandBuffer::FinishExecute()
{
    ResetStream();
}

void RecordingCommandBuffer::ApplyUniform(GPUResource& program, uint32_t slot)
{
    const UniformSlot& binding = fUniformSlots[slot];
    // The program's stamp is updated before the early returns below, so a uniform with no data or
    // no location is not retried until it is bound again.
    SetProgramStamp(program, slot, fRecordingVersion, binding.stamp);

    Uniform::DataType type = binding.uniform->GetDataType();
    uint32_t valueSize = CommandStream::UniformValueSize(type);
    const float* values = binding.uniform->GetData();
    if (0 == valueSize || !values)
    {
        return;
    }

    if (program.GetHandle())
    {
        int32_t location = GetProgramUniformLocation(program, slot, fRecordingVersion);
        if (location < 0)
        {
            return;
        }
        if (uint8_t* p = ReserveCommand(kOpcodeSize + 4 + valueSize))
        {
            FieldWriter out(p);
            // The typed opcodes follow kUniformScalar, and likewise kProgramUniformScalar, in
            // Uniform::DataType order, so adding the type picks the opcode.
            out.Put((uint32_t)CommandStream::kUniformScalar + (uint32_t)type);
            out.Put((uint32_t)location);
            out.PutBytes(values, valueSize);
        }
        return;
    }

    // Programs without a handle are located at replay, per version.
    if (uint8_t* p = ReserveCommand(kOpcodeSize + kPointerSize + 4 + valueSize))
    {
        FieldWriter out(p);
        out.Put((uint32_t)CommandStream::kProgramUniformScalar + (uint32_t)type);
        // Records the program's address and slot instead of a location; ValidateStream checks this
        // address against the registry.
        out.PutPointer(&program);
        out.Put(slot);
        out.PutBytes(values, valueSize);
    }
}

void RecordingCommandBuffer::ApplyUniforms()
{
    GPUResource* program = fRecordingProgram ? fRecordingProgram->GetGPUResource() : nullptr;
    if (!program)
    {
        return; // nothing bound: no program to send values to
    }

    // The time the kernel sees is the bound effect's transform of the total
    // time. A transform is computed once per binding stamp, but programs
    // with different transforms share the uniform, so a transformed value
    // is always written and the raw time put back afterwards.
    Uniform* time = fUniformSlots[kTotalTimeSlot].uniform;
    uint32_t timeStamp = fUniformSlots[kTotalTimeSlot].stamp;
    bool restoreTime = false;
    float rawTime = 0.f;
    // Only time-dependent programs get the transformed time. The raw value is read first so it can
    // be put back after the loop.
    if (IsTimeDependent() && time)
    {
        if (TimeTransform* transform = GetCurrentTimeTransform())
        {
            time->GetValue(rawTime);
            if (TimeTransform::Apply(transform, time, nullptr, timeStamp))
            {
                restoreTime = true;
                // Storing the stamp minus one forces a mismatch: with stamp 7 the program holds 6,
                // so the loop below re-sends the time and ApplyUniform stores 7 again.
                SetProgramStamp(*program, kTotalTimeSlot, fRecordingVersion, timeStamp - 1);
            }
        }
        else if (!TimeTransform::Equivalent(GetCurrentTimeTransform(), GetPreviousTimeTransform()))
        {
            // With no current transform but a change from the previous one, the raw time is
            // re-sent in the same way.
            SetProgramStamp(*program, kTotalTimeSlot, fRecordingVersion, timeStamp - 1);
        }
    }

    for (uint32_t slot = 0; slot < kNumUniformSlots; slot++)
    {
        const UniformSlot& binding = fUniformSlots[slot];
        // Only bound slots whose stamp differs from the one this program and version last received
        // are sent.
        if (binding.uniform &&
            binding.stamp != GetProgramStamp(*program, slot, fRecordingVersion))
        {
            ApplyUniform(*program, slot);
        }
    }

    if (restoreTime)
    {
        // The raw time is put back after all slots are applied, so the uniform holds it for the
        // next program.
        time->SetValue(rawTime);
    }
}

bool RecordingCommandBuffer::ValidateStream() const
{
    const GPUResourceRegistry* registry = GetResourceRegistry();
    // Without a registry there is nothing to check against, so the stream is accepted.
    return registry ? ValidateStream(*registry) : true;
}

bool RecordingCommandBuffer::ValidateStream(const GPUResourceRegistry& registry) const
{
    CommandStream::Reader in(GetBytes(), GetLength());
    CommandStream::Command command = {0, 0, nullptr, 0};
    const char* problem = nullptr;
    const void* pointer = nullptr;

    // Exactly GetCommandCount commands are read, stopping at the first problem.
    for (uint32_t i = 0; i < GetCommandCount() && !problem; i++)
    {
        if (!CommandStream::ReadCommand(in, command))
        {
            problem = "truncated command";
            break;
        }
        // Pointer fields lead the payload except where a 32-bit field
        // comes first.
        const uint8_t* field = command.payload;
        switch (command.opcode)
        {
            case CommandStream::kBindTexture:
            case CommandStream::kBindProgram:
            // These three commands write a 32-bit field before the pointer, so reading skips 4
            // bytes.
            case CommandStream::kBindInstancing: field += 4; break;
            default: break;
        }
        // A payload shorter than a pointer copies nothing.
        memcpy(&pointer, field, command.payloadSize >= kPointerSize ? kPointerSize : 0);

        switch (command.opcode)
        {
            case CommandStream::kBindFrameBufferObject:
                problem = registry.Contains(pointer) ? nullptr : "frame buffer object";
                break;
            case CommandStream::kCaptureRect:
                // Null is allowed here, as CaptureRect records null when given a frame buffer
                // object.
                problem = !pointer || registry.Contains(pointer) ? nullptr : "capture texture";
                break;
            case CommandStream::kBindGeometry:
                problem = registry.Contains(pointer) ? nullptr : "geometry";
                break;
            case CommandStream::kBindTexture:
                problem = registry.Contains(pointer) ? nullptr : "texture";
                break;
            case CommandStream::kBindProgram:
            case CommandStream::kProgramUniformScalar:
            case CommandStream::kProgramUniformVec2:
            case CommandStream::kProgramUniformVec3:
            case CommandStream::kProgramUniformVec4:
            case CommandStream::kProgramUniformMat3:
            case CommandStream::kProgramUniformMat4:
                problem = registry.Contains(pointer) ? nullptr : "program";
                break;
            case CommandStream::kBindInstancing:
                // Instance data is checked with ContainsData rather than Contains, and null
                // passes.
                problem = !pointer || registry.ContainsData(pointer) ? nullptr : "instance data";
                break;
            default:
                pointer = nullptr;
                // A custom opcode must index a registered command; other opcodes pass.
                if (command.opcode >= CommandStream::kFirstCustomCommand &&
                    command.opcode - CommandStream::kFirstCustomCommand >=
                        (uint32_t)fCommands.Length())
                {
                    problem = "unknown command";
                }
                break;
        }
    }
    // After the counted commands the reader must sit exactly at the end. Leftover bytes refuse the
    // stream, and the log reports their offset.
    if (!problem && in.GetPosition() != GetLength())
    {
        problem = "bytes after the last command";
        command.offset = in.GetPosition();
        command.opcode = 0;
        pointer = nullptr;
    }

    if (problem)
    {
        Kel_Log("ERROR: Command stream refused: %s (opcode %u at byte %u, pointer %p)\n", problem,
                command.opcode, command.offset, pointer);
        return false;
    }
    return true;
}

} // namespace Kel
