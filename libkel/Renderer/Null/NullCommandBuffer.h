// Kel::NullCommandBuffer: a command buffer without a GPU. It records the
// stream like any backend; Execute checks the stream (debug builds, or when
// asked), runs the plugin commands' readers with their payloads, counts the
// draws and empties the stream.
#ifndef KEL_RENDERER_NULLCOMMANDBUFFER_H
#define KEL_RENDERER_NULLCOMMANDBUFFER_H

#include "Renderer/RecordingCommandBuffer.h"

namespace Kel {

class NullCommandBuffer : public RecordingCommandBuffer
{
public:
    typedef RecordingCommandBuffer Super;

public:
    explicit NullCommandBuffer(Kel_Allocator* allocator);

public:
    bool HasFramebufferBlit(bool* canScale) const override;
    void GetVertexAttributes(VertexAttributeSupport& support) const override;
    void Initialize() override;
    void Denitialize() override;
    int32_t GetCachedParam(QueryableParams param) override;
    bool WriteNamedUniform(const char* name, const void* data, uint32_t size) override;
    float Execute(bool measure) override;
    void InitializeFBO() override;
    void InitializeCachedParams() override;
    void CacheQueryParam(QueryableParams param) override;

public:
    // Tests: pretend the backend blits between frame buffers.
    void SetHasFramebufferBlit(bool value) { fHasBlit = value; }

    // Check the stream against the live GPU objects before every replay
    // (on by default in debug builds); a refused stream is not replayed.
    void SetValidateOnExecute(bool value) { fValidate = value; }

    uint32_t GetExecutedDrawCount() const { return fExecutedDraws; }
    uint32_t GetRefusedStreamCount() const { return fRefusedStreams; }

protected:
    uint32_t GetProgramStamp(const GPUResource& program, uint32_t slot,
                             Program::Version version) const override;
    void SetProgramStamp(GPUResource& program, uint32_t slot, Program::Version version,
                         uint32_t stamp) override;

private:
    bool fHasBlit;
    bool fValidate;
    bool fExecuting;
    bool fProgramBound;
    uint32_t fExecutedDraws;
    uint32_t fRefusedStreams;
};

} // namespace Kel

#endif // KEL_RENDERER_NULLCOMMANDBUFFER_H
