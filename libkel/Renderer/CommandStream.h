// The layout of the renderer's command stream: opcodes, payloads and the GL
// encodings of the values recorded. The layout is binding: native plugins
// address their payloads through the buffer's base address.
//
// Every command is a 4-byte opcode followed by its payload, byte-packed
// without alignment gaps, so a command may start at any offset; read and
// write fields with memcpy only. Pointers are native pointers to backend
// objects (the GPU half of a CPU resource) or raw vertex data.
//
// Opcode   payload
//  0       ptr frame buffer object; uint8 flag
//  1       -
//  2       ptr texture (0 for a frame buffer object); 4 floats source rect;
//          4 floats destination rect; uint32 width; uint32 height
//  3       ptr geometry
//  4       uint32 unit; ptr texture
//  5       uint32 version; ptr program
//  6       uint32 instance count; ptr instance data (may be 0)
//  7       uint16 attribute count; uint16 stride; uint32 first vertex;
//          uint16 n; n x 8-byte attributes; uint16 m; m x 8-byte groups
//  8-13    uint32 location; value (1, 2, 3, 4, 9 or 16 floats)
//  14-19   ptr program; uint32 slot; value as in 8-13
//  20/21   - (blending on/off)
//  22      4 x uint32 GL blend factors
//  23      uint32 GL blend equation
//  24      4 x int32 viewport
//  25/26   - (scissor on/off)
//  27      4 x int32 scissor region
//  28/29   - (multisample on/off)
//  30      float depth
//  31      uint32 stencil
//  32      4 floats colour
//  33      uint32 GL primitive; uint32 first; uint32 count
//  34      uint32 GL primitive; uint32 count
//  35 + i  uint32 size; size bytes (plugin command i)
#ifndef KEL_RENDERER_COMMANDSTREAM_H
#define KEL_RENDERER_COMMANDSTREAM_H

#include "Renderer/BlendMode.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/Uniform.h"

#include <cstdint>
#include <cstring>

namespace Kel {

class CommandStream
{
public:
    typedef enum _Opcode : uint32_t
    {
        kBindFrameBufferObject = 0,
        kBindDefaultFrameBuffer,
        kCaptureRect,
        kBindGeometry,
        kBindTexture,
        kBindProgram,
        kBindInstancing,
        kBindVertexFormat,

        kUniformScalar, // by location; + Uniform::DataType
        kUniformVec2,
        kUniformVec3,
        kUniformVec4,
        kUniformMat3,
        kUniformMat4,

        kProgramUniformScalar, // by program slot; + Uniform::DataType
        kProgramUniformVec2,
        kProgramUniformVec3,
        kProgramUniformVec4,
        kProgramUniformMat3,
        kProgramUniformMat4,

        kEnableBlend,
        kDisableBlend,
        kBlendFunction,
        kBlendEquation,
        kViewport,
        kEnableScissor,
        kDisableScissor,
        kScissorRegion,
        kEnableMultisample,
        kDisableMultisample,
        kClearDepth,
        kClearStencil,
        kClear,
        kDraw,
        kDrawIndexed,

        kFirstCustomCommand, // 35 + command index
    } Opcode;

    enum
    {
        kPointerSize = sizeof(void*),
        kMaxCustomCommands = 65535,
    };

    // GL enums as the stream carries them.
    static uint32_t GLBlendFactor(BlendMode::Param param);
    static uint32_t GLBlendEquation(RenderTypes::BlendEquation equation);
    // -1 (all bits) for kIndexedTriangles and modes outside the table.
    static uint32_t GLPrimitive(Geometry::Mode mode);

    // Bytes of the value of a uniform opcode (8-19); 0 for other types.
    static uint32_t UniformValueSize(Uniform::DataType type);

    // Forward-only reader over recorded bytes; every read is bounds-checked
    // and copies, so fields may be unaligned. A read past the end marks the
    // reader failed and yields zeros.
    class Reader
    {
    public:
        Reader(const uint8_t* bytes, uint32_t length)
            : fBytes(bytes), fLength(length), fPosition(0), fFailed(false)
        {
        }

        bool Read(void* out, uint32_t n)
        {
            if (fFailed || n > fLength - fPosition)
            {
                fFailed = true;
                memset(out, 0, n);
                return false;
            }
            memcpy(out, fBytes + fPosition, n);
            fPosition += n;
            return true;
        }

        template <typename T>
        T Get()
        {
            T value;
            Read(&value, sizeof(T));
            return value;
        }

        bool Skip(uint32_t n)
        {
            if (fFailed || n > fLength - fPosition)
            {
                fFailed = true;
                return false;
            }
            fPosition += n;
            return true;
        }

        const uint8_t* Current() const { return fBytes + fPosition; }
        uint32_t GetPosition() const { return fPosition; }
        bool AtEnd() const { return fPosition >= fLength; }
        bool Failed() const { return fFailed; }

    private:
        const uint8_t* fBytes;
        uint32_t fLength;
        uint32_t fPosition;
        bool fFailed;
    };

    // One command as it lies in the stream. For plugin commands the payload
    // is the plugin's bytes (after the size field).
    struct Command
    {
        uint32_t offset; // of the opcode
        uint32_t opcode;
        const uint8_t* payload;
        uint32_t payloadSize;
    };

    // Reads the next command and steps over its payload; false when the
    // stream ends inside it. Opcodes are not checked against the commands
    // registered.
    static bool ReadCommand(Reader& in, Command& out);
};

} // namespace Kel

#endif // KEL_RENDERER_COMMANDSTREAM_H
