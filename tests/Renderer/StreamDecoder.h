// A decoder of the renderer's command stream written from the opcode table
// alone (not from the recorder), so the tests check the recorded bytes
// against the format that native plugins and the GL replay rely on.
#ifndef KEL_TESTS_RENDERER_STREAM_DECODER_H
#define KEL_TESTS_RENDERER_STREAM_DECODER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KelTest {

struct Op
{
    uint32_t offset = 0; // of the opcode
    uint32_t opcode = 0;
    const void* pointer = nullptr; // the payload's pointer field, when it has one
    std::vector<uint32_t> ints;    // integer fields in order
    std::vector<float> floats;     // float fields in order
    std::vector<uint8_t> payload;  // plugin command payload
    uint32_t slot = 0;             // uniform slot (14-19)
    uint32_t dataType = 0;         // uniform data type (8-19)

    std::string Name() const;
    // A compact text for golden sequences: name and integer fields.
    std::string Text() const;
};

struct Stream
{
    std::vector<Op> ops;
    bool ok = true;          // decoded whole, no bytes left over
    uint32_t length = 0;
};

// Decodes count commands of length bytes.
Stream Decode(const uint8_t* bytes, uint32_t length, uint32_t count);

// Only the ops whose text is not a uniform write (8-19), for sequences that
// the uniform protocol does not concern.
std::vector<std::string> Texts(const Stream& stream, bool withUniforms = true);

// Count of ops with the opcode.
size_t CountOps(const Stream& stream, uint32_t opcode);

} // namespace KelTest

#endif
