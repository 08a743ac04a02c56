// The null backend's GPU half of a program: keeps, per program version and
// uniform slot, the binding stamp of the value last sent, as a GPU program
// must for the recorder's uniform protocol.
#ifndef KEL_RENDERER_NULLPROGRAM_H
#define KEL_RENDERER_NULLPROGRAM_H

#include "Renderer/CommandBuffer.h"
#include "Renderer/Null/NullGPUResource.h"
#include "Renderer/Program.h"

namespace Kel {

class NullProgram : public NullGPUResource
{
public:
    NullProgram();

public:
    uint32_t GetUniformStamp(uint32_t slot, Program::Version version) const;
    void SetUniformStamp(uint32_t slot, Program::Version version, uint32_t stamp);

private:
    uint32_t fStamps[Program::kNumVersions][CommandBuffer::kNumUniformSlots]; // 0: none sent
};

} // namespace Kel

#endif // KEL_RENDERER_NULLPROGRAM_H
