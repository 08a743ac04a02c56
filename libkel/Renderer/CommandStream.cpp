/*
 * Encodes renderer enums as the GL values the stream carries, and works out the size of each
 * command so a reader can step over it. ReadCommand takes the payload size from one of three
 * places: a fixed size per opcode, the counts inside a vertex-format payload, or, for plugin
 * opcodes, the size field that follows the opcode.
 */
#include "Renderer/CommandStream.h"

namespace Kel {

uint32_t CommandStream::GLBlendFactor(BlendMode::Param param)
{
    switch (param)
    {
        case BlendMode::kZero: return 0;
        case BlendMode::kOne: return 1;
        case BlendMode::kSrcColor: return 0x300;
        case BlendMode::kOneMinusSrcColor: return 0x301;
        case BlendMode::kDstColor: return 0x306;
        case BlendMode::kOneMinusDstColor: return 0x307;
        case BlendMode::kSrcAlpha: return 0x302;
        case BlendMode::kOneMinusSrcAlpha: return 0x303;
        case BlendMode::kDstAlpha: return 0x304;
        case BlendMode::kOneMinusDstAlpha: return 0x305;
        case BlendMode::kSrcAlphaSaturate: return 0x308;
        // Unknown factors record as srcAlpha, the same fallback as BlendMode::GLenumForParam.
        default: return 0x302;
    }
}

uint32_t CommandStream::GLBlendEquation(RenderTypes::BlendEquation equation)
{
    switch (equation)
    {
        case RenderTypes::kSubtractEquation: return 0x800A;
        case RenderTypes::kReverseSubtractEquation: return 0x800B;
        default: return 0x8006; // add; "disabled" switches blending off instead
    }
}

uint32_t CommandStream::GLPrimitive(Geometry::Mode mode)
{
    switch (mode)
    {
        case Geometry::kTriangleStrip: return 5;
        case Geometry::kTriangleFan: return 6;
        case Geometry::kTriangles: return 4;
        case Geometry::kLineLoop: return 2;
        case Geometry::kLines: return 1;
        default: return 0xFFFFFFFFu;
    }
}

uint32_t CommandStream::UniformValueSize(Uniform::DataType type)
{
    // Four bytes per float; by the layout, a vec3 takes 12 bytes.
    return type >= 0 && type < Uniform::kNumDataTypes ? Uniform::GetNumValues(type) * 4 : 0;
}

bool CommandStream::ReadCommand(Reader& in, Command& out)
{
    // offset marks the opcode, and payload starts right after it; for plugin opcodes, payload and
    // payloadSize both leave out the size field.
    out.offset = in.GetPosition();
    out.opcode = in.Get<uint32_t>();
    if (in.Failed())
    {
        return false;
    }
    out.payload = in.Current();

    uint32_t size = 0;
    switch (out.opcode)
    {
        case kBindFrameBufferObject: size = kPointerSize + 1; break;
        // The pointer, then two rects of four floats (32 bytes), then width and height (8 bytes).
        case kCaptureRect: size = kPointerSize + 40; break;
        case kBindGeometry: size = kPointerSize; break;
        case kBindTexture:
        case kBindProgram:
        case kBindInstancing: size = 4 + kPointerSize; break;
        case kBindVertexFormat:
        {
            // Skips the attribute count, stride and first vertex. Example: n = 2 and m = 1 give 8
            // + 2 + 16 + 2 + 8 = 36 payload bytes, the opcode excluded.
            in.Skip(8);
            uint16_t n = in.Get<uint16_t>();
            in.Skip(8 * (uint32_t)n);
            uint16_t m = in.Get<uint16_t>();
            in.Skip(8 * (uint32_t)m);
            out.payloadSize = in.GetPosition() - out.offset - 4;
            return !in.Failed();
        }
        case kUniformScalar:
        case kUniformVec2:
        case kUniformVec3:
        case kUniformVec4:
        case kUniformMat3:
        case kUniformMat4:
            // Relies on these opcodes following the order of Uniform::DataType; by the layout, a
            // mat4 by location takes 4 + 64 = 68 bytes.
            size = 4 + UniformValueSize((Uniform::DataType)(out.opcode - kUniformScalar));
            break;
        case kProgramUniformScalar:
        case kProgramUniformVec2:
        case kProgramUniformVec3:
        case kProgramUniformVec4:
        case kProgramUniformMat3:
        case kProgramUniformMat4:
            size = kPointerSize + 4 +
                   UniformValueSize((Uniform::DataType)(out.opcode - kProgramUniformScalar));
            break;
        case kBindDefaultFrameBuffer:
        case kEnableBlend:
        case kDisableBlend:
        case kEnableScissor:
        case kDisableScissor:
        case kEnableMultisample:
        case kDisableMultisample: size = 0; break;
        case kBlendFunction:
        case kViewport:
        case kScissorRegion:
        case kClear: size = 16; break;
        case kBlendEquation:
        case kClearDepth:
        case kClearStencil: size = 4; break;
        case kDraw: size = 12; break;
        case kDrawIndexed: size = 8; break;
        default:
            // Every opcode from 35 up is a plugin command; Skip fails when the stream ends before
            // size bytes.
            size = in.Get<uint32_t>();
            out.payload = in.Current();
            break;
    }
    out.payloadSize = size;
    return in.Skip(size);
}

} // namespace Kel
