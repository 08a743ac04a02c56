/*
 * Stores and reads uniform stamps per version and slot, with bounds checks.
 */
#include "Renderer/Null/NullProgram.h"

namespace Kel {

NullProgram::NullProgram() : fStamps()
{
}

uint32_t NullProgram::GetUniformStamp(uint32_t slot, Program::Version version) const
{
    // Out-of-range slots or versions read as 0, the same as no value sent, and writes to them are
    // dropped.
    if (slot >= CommandBuffer::kNumUniformSlots || version < 0 || version >= Program::kNumVersions)
    {
        return 0;
    }
    return fStamps[version][slot];
}

void NullProgram::SetUniformStamp(uint32_t slot, Program::Version version, uint32_t stamp)
{
    if (slot < CommandBuffer::kNumUniformSlots && version >= 0 && version < Program::kNumVersions)
    {
        fStamps[version][slot] = stamp;
    }
}

} // namespace Kel
