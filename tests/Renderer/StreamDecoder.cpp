/*
 * Decodes a recorded command byte stream into Op records. Each command is a 4-byte opcode followed
 * by a payload whose layout is chosen by opcode, read through a bounds-checked cursor that flags a
 * short read instead of reading past the end. Decode walks the requested number of commands, and
 * Stream::ok is set only when nothing ran short, every byte was consumed and exactly count ops
 * came out. Name and Text turn an op into the short strings used for golden sequences, Texts can
 * drop uniform writes, and CountOps counts one opcode.
 */
#include "StreamDecoder.h"

#include <sstream>

namespace KelTest {

namespace {

// Indexed by opcode, with 35 entries for opcodes 0 to 34.
const char* const kNames[] = {
    "BindFBO",        "BindDefaultFBO", "Capture",        "BindGeometry",  "BindTexture",
    "BindProgram",    "BindInstancing", "VertexFormat",   "Uniform1f",     "Uniform2f",
    "Uniform3f",      "Uniform4f",      "UniformMat3",    "UniformMat4",   "ProgramUniform1f",
    "ProgramUniform2f", "ProgramUniform3f", "ProgramUniform4f", "ProgramUniformMat3",
    "ProgramUniformMat4", "BlendOn",     "BlendOff",       "BlendFunc",     "BlendEquation",
    "Viewport",       "ScissorOn",      "ScissorOff",     "Scissor",       "MultisampleOn",
    "MultisampleOff", "ClearDepth",     "ClearStencil",   "Clear",         "Draw",
    "DrawIndexed",
};

// Floats per uniform data type 0 to 5, in the order of the Uniform1f to UniformMat4 names. For
// example, data type 5 reads 16 floats.
const uint32_t kFloatsByType[] = {1, 2, 3, 4, 9, 16};

// A read cursor over the stream. fBad is never reset once set, and fP stays where the failed read
// began.
class In
{
public:
    In(const uint8_t* b, uint32_t n) : fB(b), fN(n) {}

    template <typename T>
    T Get()
    {
        T v{};
        // With fN 10 and fP 8, a uint32_t needs bytes 8 to 11, which is more than 10, so the read
        // fails and returns a zero value.
        if (fP + sizeof(T) > fN)
        {
            fBad = true;
            return v;
        }
        // memcpy reads a value at any offset, since payloads can start at odd addresses.
        memcpy(&v, fB + fP, sizeof(T));
        fP += sizeof(T);
        return v;
    }

    void Skip(uint32_t n)
    {
        if (fP + n > fN)
        {
            fBad = true;
            return;
        }
        fP += n;
    }

    uint32_t fP = 0;
    bool fBad = false;

private:
    const uint8_t* fB;
    uint32_t fN;
};

} // anonymous namespace

std::string Op::Name() const
{
    if (opcode < sizeof(kNames) / sizeof(kNames[0]))
    {
        return kNames[opcode];
    }
    // The first opcode past the table is 35, which is named "Command0".
    return "Command" + std::to_string(opcode - 35);
}

std::string Op::Text() const
{
    std::ostringstream out;
    out << Name();
    // Program-uniform writes (14-19) show their slot, as in "ProgramUniform4f[6]". Other ops show
    // their integer fields, as in "Draw(5,0,5)", or just the name when they have none.
    if (opcode >= 14 && opcode <= 19)
    {
        out << "[" << slot << "]";
    }
    else if (!ints.empty())
    {
        out << "(";
        for (size_t i = 0; i < ints.size(); i++)
        {
            out << (i ? "," : "") << ints[i];
        }
        out << ")";
    }
    return out.str();
}

Stream Decode(const uint8_t* bytes, uint32_t length, uint32_t count)
{
    Stream stream;
    stream.length = length;
    In in(bytes, length);
    for (uint32_t i = 0; i < count && !in.fBad; i++)
    {
        Op op;
        // The offset is taken before the opcode is read, so it points at the opcode itself.
        op.offset = in.fP;
        op.opcode = in.Get<uint32_t>();
        uint32_t o = op.opcode;
        if (0 == o)
        {
            op.pointer = in.Get<const void*>();
            op.ints.push_back(in.Get<uint8_t>());
        }
        else if (2 == o)
        {
            op.pointer = in.Get<const void*>();
            for (int k = 0; k < 8; k++)
            {
                op.floats.push_back(in.Get<float>());
            }
            op.ints.push_back(in.Get<uint32_t>());
            op.ints.push_back(in.Get<uint32_t>());
        }
        else if (3 == o)
        {
            op.pointer = in.Get<const void*>();
        }
        else if (4 == o || 5 == o || 6 == o)
        {
            // The unit or index comes before the pointer, giving texts like "BindTexture(0)".
            op.ints.push_back(in.Get<uint32_t>());
            op.pointer = in.Get<const void*>();
        }
        else if (7 == o)
        {
            op.ints.push_back(in.Get<uint16_t>()); // attribute count
            op.ints.push_back(in.Get<uint16_t>()); // stride
            op.ints.push_back(in.Get<uint32_t>()); // first vertex
            // Each of the two lists is a count followed by 8 bytes per entry. The entries are
            // skipped and only the counts are kept.
            uint16_t n = in.Get<uint16_t>();
            op.ints.push_back(n);
            in.Skip(8u * n);
            uint16_t m = in.Get<uint16_t>();
            op.ints.push_back(m);
            in.Skip(8u * m);
        }
        else if (o >= 8 && o <= 13)
        {
            // For example, opcode 13 gives data type 5, which reads one integer and then 16
            // floats.
            op.dataType = o - 8;
            op.ints.push_back(in.Get<uint32_t>());
            for (uint32_t k = 0; k < kFloatsByType[op.dataType]; k++)
            {
                op.floats.push_back(in.Get<float>());
            }
        }
        else if (o >= 14 && o <= 19)
        {
            op.dataType = o - 14;
            op.pointer = in.Get<const void*>();
            op.slot = in.Get<uint32_t>();
            for (uint32_t k = 0; k < kFloatsByType[op.dataType]; k++)
            {
                op.floats.push_back(in.Get<float>());
            }
        }
        else if (22 == o)
        {
            for (int k = 0; k < 4; k++)
            {
                op.ints.push_back(in.Get<uint32_t>());
            }
        }
        else if (23 == o || 31 == o)
        {
            op.ints.push_back(in.Get<uint32_t>());
        }
        else if (24 == o || 27 == o)
        {
            for (int k = 0; k < 4; k++)
            {
                // These fields are signed in the stream and kept as their uint32_t bit pattern.
                op.ints.push_back((uint32_t)in.Get<int32_t>());
            }
        }
        else if (30 == o)
        {
            op.floats.push_back(in.Get<float>());
        }
        else if (32 == o)
        {
            for (int k = 0; k < 4; k++)
            {
                op.floats.push_back(in.Get<float>());
            }
        }
        else if (33 == o)
        {
            for (int k = 0; k < 3; k++)
            {
                op.ints.push_back(in.Get<uint32_t>());
            }
        }
        else if (34 == o)
        {
            for (int k = 0; k < 2; k++)
            {
                op.ints.push_back(in.Get<uint32_t>());
            }
        }
        else if (o >= 35)
        {
            // The payload is copied only if it fits entirely within length. Otherwise Skip flags
            // the stream as short. The payload starts 8 bytes after the op's offset.
            uint32_t size = in.Get<uint32_t>();
            op.ints.push_back(size);
            if (!in.fBad && in.fP + size <= length)
            {
                op.payload.assign(bytes + in.fP, bytes + in.fP + size);
            }
            in.Skip(size);
        }
        // 1, 20, 21, 25, 26, 28, 29: no payload
        stream.ops.push_back(op);
    }
    // A stream with trailing bytes, a short read or fewer ops than count is not ok.
    stream.ok = !in.fBad && in.fP == length && stream.ops.size() == count;
    return stream;
}

std::vector<std::string> Texts(const Stream& stream, bool withUniforms)
{
    std::vector<std::string> texts;
    for (const Op& op : stream.ops)
    {
        // Without uniforms, opcodes 8 to 19 are left out.
        if (withUniforms || op.opcode < 8 || op.opcode > 19)
        {
            texts.push_back(op.Text());
        }
    }
    return texts;
}

size_t CountOps(const Stream& stream, uint32_t opcode)
{
    size_t n = 0;
    for (const Op& op : stream.ops)
    {
        n += op.opcode == opcode ? 1 : 0;
    }
    return n;
}

} // namespace KelTest
