/*
 * Answers backend queries with fixed values and replays a recorded stream without a GPU. Execute
 * optionally validates the stream, then walks its commands, tracking program binds, counting draws
 * and passing plugin commands to ExecuteCommand. WriteNamedUniform accepts a name only during that
 * walk after a bind.
 */
#include "Renderer/Null/NullCommandBuffer.h"

#include "Renderer/Null/NullProgram.h"

#include "Core/Log.h"

#include <cstring>

namespace Kel {

namespace {

const int32_t kMaxTextureSizeAnswer = 4096;

} // anonymous namespace

NullCommandBuffer::NullCommandBuffer(Kel_Allocator* allocator)
    : Super(allocator),
      fHasBlit(false),
#ifdef KEL_DEBUG
      fValidate(true),
#else
      fValidate(false),
#endif
      fExecuting(false),
      fProgramBound(false),
      fExecutedDraws(0),
      fRefusedStreams(0)
{
}

bool NullCommandBuffer::HasFramebufferBlit(bool* canScale) const
{
    if (canScale)
    {
        *canScale = false;
    }
    return fHasBlit;
}

void NullCommandBuffer::GetVertexAttributes(VertexAttributeSupport& support) const
{
    support.maxCount = 12;
    support.hasInstancing = true;
    support.hasDivisors = true;
    support.hasPerInstance = true;
    support.suffix = nullptr;
}

void NullCommandBuffer::Initialize()
{
}

void NullCommandBuffer::Denitialize()
{
}

int32_t NullCommandBuffer::GetCachedParam(QueryableParams param)
{
    // Only the maximum texture size has an answer, 4096; every other parameter reads -1.
    return kMaxTextureSize == param ? kMaxTextureSizeAnswer : -1;
}

void NullCommandBuffer::InitializeFBO()
{
}

void NullCommandBuffer::InitializeCachedParams()
{
}

void NullCommandBuffer::CacheQueryParam(QueryableParams)
{
}

bool NullCommandBuffer::WriteNamedUniform(const char* name, const void* data, uint32_t size)
{
    (void)data;
    (void)size;
    // Both flags are set only inside Execute, so a uniform written outside a replay, or before the
    // stream's first program bind, is refused.
    if (!fExecuting || !fProgramBound)
    {
        Kel_LogDiagnostic("No shader bound yet\n");
        return false;
    }
    // A null name counts as length 0 and is accepted; names of 64 or more characters are refused.
    size_t length = name ? strlen(name) : 0;
    if (length >= 64)
    {
        Kel_LogDiagnostic("ERROR: Uniform name is %i characters long, maximum length is %i\n",
                          (int)length, 63);
        return false;
    }
    return true; // a null program has every uniform and keeps none
}

uint32_t NullCommandBuffer::GetProgramStamp(const GPUResource& program, uint32_t slot,
                                            Program::Version version) const
{
    // The cast holds because NullRenderer::Create gives every program a NullProgram as its GPU
    // half.
    return static_cast<const NullProgram&>(program).GetUniformStamp(slot, version);
}

void NullCommandBuffer::SetProgramStamp(GPUResource& program, uint32_t slot,
                                        Program::Version version, uint32_t stamp)
{
    static_cast<NullProgram&>(program).SetUniformStamp(slot, version, stamp);
}

float NullCommandBuffer::Execute(bool measure)
{
    (void)measure;
    // A refused stream still goes through FinishExecute, and the refusal is counted for tests.
    if (fValidate && !ValidateStream())
    {
        ++fRefusedStreams;
        FinishExecute();
        return 0.f;
    }

    fExecuting = true;
    fProgramBound = false;
    CommandStream::Reader in(GetBytes(), GetLength());
    CommandStream::Command command;
    // Stops at the recorded command count or at the first command that cannot be read, whichever
    // comes first.
    for (uint32_t i = 0; i < GetCommandCount() && CommandStream::ReadCommand(in, command); i++)
    {
        switch (command.opcode)
        {
            case CommandStream::kBindProgram: fProgramBound = true; break;
            case CommandStream::kDraw:
            case CommandStream::kDrawIndexed: ++fExecutedDraws; break;
            default:
                if (command.opcode >= CommandStream::kFirstCustomCommand)
                {
                    // Plugin opcodes are rebased, so the first custom command reaches
                    // ExecuteCommand as 0.
                    ExecuteCommand((uint16_t)(command.opcode - CommandStream::kFirstCustomCommand),
                                   command.payload, command.payloadSize);
                }
                break;
        }
    }
    fExecuting = false;
    fProgramBound = false;
    FinishExecute();
    return 0.f;
}

} // namespace Kel
