/*
 * Turns display objects' RenderData into commands recorded on the back command buffer, batching
 * CPU-side geometry into pooled vertex buffers and binding only state that differs from the
 * previous draw. Resource creation, updates and destruction are queued while recording and carried
 * out at Swap, which also exchanges front and back buffers so Render replays one frame while the
 * next records. Inserts accumulate in a pending batch that CheckAndInsertDrawCommand turns into
 * one Draw before any state change. Masks, plugin commands, plugin state blocks and per-component
 * vertex writers all work through this same draw path. BeginFrame must come before the frame's
 * inserts, and EndFrame must come before Swap.
 */
#include "Renderer/Renderer.h"

#include "Renderer/CommandBuffer.h"
#include "Renderer/CPUResource.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/GeometryPool.h"
#include "Renderer/GPUResource.h"
#include "Renderer/MatrixHelpers.h"
#include "Renderer/MCPUResourceObserver.h"
#include "Renderer/PreciseTime.h"
#include "Renderer/Program.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/Texture.h"
#include "Renderer/Uniform.h"

#include "Core/HandleScope.h"
#include "Core/Log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace Kel {

namespace {

const uint32_t kVertexSize = sizeof(Geometry::Vertex);
// Writer masks for the stock vertex components and for the extension-slot components;
// WriteGeometry runs only the writers whose mask shares a bit with the one passed.
const uint16_t kVertexMask = GeometryWriter::kVertexComponents;
const uint16_t kExtensionMask = GeometryWriter::kExtension;
const uint16_t kRestoreMask = 0x7FFF; // flag bits 0-14 hold the mask to restore

void IdentityMatrix(float* m)
{
    for (int i = 0; i < 16; i++)
    {
        // In a 16-float 4x4 matrix the diagonal elements sit at indices 0, 5, 10 and 15, which are
        // exactly the indices divisible by 5.
        m[i] = (0 == i % 5) ? 1.f : 0.f;
    }
}

// Yields null when there is no program, no shader resource or no vertex extension, so callers can
// pass a previous program that may not be set yet.
const FormatExtensionList* EffectFormat(const Program* program)
{
    const ShaderResource* resource = program ? program->GetShaderResource() : nullptr;
    return resource ? resource->GetVertexExtension().Get() : nullptr;
}

// Accepts null, so the previous draw's geometry can be tested before any draw has set it.
bool StoredOnGPU(const Geometry* geometry)
{
    return geometry && geometry->GetStoredOnGPU();
}

} // anonymous namespace

// ---------------------------------------------------------------------------
// Statistics

void Renderer::Statistics::Log() const
{
    // Times come from StopTiming in milliseconds and stay zero while statistics are disabled.
    Kel_Log("PrepTime(%3.2f) CPUTime(%3.2f) GPUTime(%3.2f)\tDrawCount(%d) TriangleCount(%d) "
            "LineCount(%d)\n",
            preparationTime, renderTimeCPU, renderTimeGPU, (int)drawCallCount, (int)triangleCount,
            (int)lineCount);
    Kel_Log("\tResourceTimes (create, update, destroy) = (%3.2f, %3.2f, %3.2f)\n",
            resourceCreateTime, resourceUpdateTime, resourceDestroyTime);
}

// ---------------------------------------------------------------------------
// Construction

Renderer::Renderer(Kel_Allocator* allocator)
    : fAllocator(allocator),
      fObserver(nullptr),
      fCreateQueue(allocator),
      fUpdateQueue(allocator),
      fDestroyQueue(allocator),
      fRegistry(allocator),
      fVertexPool(new GeometryPool(allocator, kPoolMinimumSize)),
      fInstancePool(new GeometryPool(allocator, kPoolMinimumSize)),
      fFrontCommandBuffer(nullptr),
      fBackCommandBuffer(nullptr),
      fViewProjectionUniform(new Uniform(allocator, Uniform::kMat4)),
      fTotalTimeUniform(new Uniform(allocator, Uniform::kScalar)),
      fDeltaTimeUniform(new Uniform(allocator, Uniform::kScalar)),
      fTexelSizeUniform(new Uniform(allocator, Uniform::kVec4)),
      fContentScaleUniform(new Uniform(allocator, Uniform::kVec2)),
      fMaskLevel(0),
      fMaskCounts(allocator),
      fMasks(allocator),
      fBoundMaskCount(0),
      fPreviousMaskCount(0),
      fMaskHiddenDraws(0),
      fWireframe(false),
      fStatisticsEnabled(false),
      fStatistics(),
      fFrameStart(0),
      fScissorEnabled(false),
      fMultisampleEnabled(false),
      fFrameBufferObject(nullptr),
      fPrevious(),
      fContentScaleX(1.f),
      fContentScaleY(1.f),
      fTimeDependencyCount(0),
      fBatchFirst(0),
      fBatchCount(0),
      fExtraSlots(0),
      fIndexOffset(0),
      fIndexCount(0),
      fPendingDraws(0),
      fInsertCount(0),
      fMaximumRenderDataCount(kUnlimitedRenderData),
      fTrailingDuplicate(0),
      fSavedFirst(0),
      fSavedCount(0),
      fSavedExtra(0),
      fFormatBase(0),
      fBatchMode(Geometry::kTriangleStrip),
      fWritePosition(nullptr),
      fBatchGeometry(nullptr),
      fInstanceWritePosition(nullptr),
      fInstanceGeometry(nullptr),
      fBatchSizeHint(kPoolMinimumSize),
      fFrameBatchSlots(0),
      fCaptures(allocator),
      fCaptureRects(allocator),
      fCommands(allocator),
      fBackCommandsGiven(0),
      fFrontCommandsGiven(0),
      fStateBlocks(allocator),
      fBlockDefaults(allocator),
      fBlockCommitted(allocator),
      fBlockCurrent(allocator),
      fStateWritten(false),
      fDirtyBlocks(allocator),
      fScratchNew(allocator),
      fScratchOld(allocator),
      fWriters(allocator),
      fLastWriters(nullptr),
      fWritersOpen(false),
      fWritersPlain(false)
{
    // Level 0 of the mask-count stack exists from the start, so fMaskCounts[fMaskLevel] can be
    // indexed without checks.
    fMaskCounts.Append(0);
    IdentityMatrix(fViewMatrix);
    IdentityMatrix(fProjectionMatrix);
    for (int i = 0; i < 4; i++)
    {
        fViewport[i] = 0;
        fScissor[i] = 0;
    }
    // Installs the default copy writer so vertex copying works before any paint sets its own
    // writers.
    ResetGeometryWriters();
}

Renderer::~Renderer()
{
    delete fVertexPool;
    delete fInstancePool;
    // GPU resources queued for destruction since the last swap are destroyed, unregistered and
    // deleted here rather than left behind.
    ProcessDestroyQueue();
    delete fBackCommandBuffer;
    delete fFrontCommandBuffer;
    delete fViewProjectionUniform;
    delete fTotalTimeUniform;
    delete fDeltaTimeUniform;
    delete fTexelSizeUniform;
    delete fContentScaleUniform;
    delete fObserver;
}

// Takes ownership of both buffers and deletes any earlier pair. Each non-null buffer gets the
// registry and every plugin command registered so far, in registration order, so command ids agree
// between the two.
void Renderer::SetCommandBuffers(CommandBuffer* front, CommandBuffer* back)
{
    delete fFrontCommandBuffer;
    delete fBackCommandBuffer;
    fFrontCommandBuffer = front;
    fBackCommandBuffer = back;
    fFrontCommandsGiven = 0;
    fBackCommandsGiven = 0;
    for (CommandBuffer* buffer : {front, back})
    {
        if (buffer)
        {
            buffer->SetResourceRegistry(&fRegistry);
            for (int32_t i = 0; i < fCommands.Length(); i++)
            {
                buffer->AddCommand(fCommands[i]);
            }
        }
    }
    // Both given counts equal the registered count, so Swap hands neither buffer a command it
    // already has.
    fFrontCommandsGiven = fBackCommandsGiven = (uint32_t)fCommands.Length();
}

void Renderer::Initialize()
{
    if (fBackCommandBuffer)
    {
        fBackCommandBuffer->Initialize();
    }
    if (fFrontCommandBuffer)
    {
        fFrontCommandBuffer->Initialize();
    }
}

void Renderer::SetCPUResourceObserver(MCPUResourceObserver* observer)
{
    // The renderer owns the observer; passing the current one again keeps it instead of deleting
    // it.
    if (observer != fObserver)
    {
        delete fObserver;
        fObserver = observer;
    }
}

// ---------------------------------------------------------------------------
// Resource queues

void Renderer::QueueCreate(CPUResource* resource)
{
    // When the backend's Create gives no GPU half, nothing is linked or queued, and callers that
    // check GetGPUResource will try again at the next bind.
    GPUResource* gpuResource = Create(resource);
    if (!gpuResource)
    {
        return;
    }
    resource->SetGPUResource(gpuResource);
    resource->SetRenderer(this);
    resource->AttachObserver(fObserver);
    // Registered at queue time, before the GPU object is created at Swap, so this frame's stream
    // can already refer to it.
    fRegistry.Add(gpuResource);
    fCreateQueue.AppendGrowing(resource);
}

// Entries are not checked for duplicates; a resource queued twice is updated twice at Swap.
void Renderer::QueueUpdate(CPUResource* resource)
{
    fUpdateQueue.AppendGrowing(resource);
}

void Renderer::RemoveFromQueues(const GPUResource* resource)
{
    // The dying CPU half must not be visited at the swap.
    for (Array<CPUResource*>* queue : {&fCreateQueue, &fUpdateQueue})
    {
        // Walked backwards so removing an entry does not shift the next one into the index just
        // checked.
        for (int32_t i = queue->Length() - 1; i >= 0; i--)
        {
            if ((*queue)[i]->GetGPUResource() == resource)
            {
                queue->Remove(i, 1);
            }
        }
    }
}

void Renderer::QueueDestroy(GPUResource* resource)
{
    if (!resource)
    {
        return;
    }
    // The removal scan runs only when either queue holds entries.
    if (fCreateQueue.Length() > 0 || fUpdateQueue.Length() > 0)
    {
        RemoveFromQueues(resource);
    }
    fDestroyQueue.AppendGrowing(resource);
}

// Only unregisters the resource; destroying and deleting it is left to the caller.
void Renderer::ForgetGPUResource(const GPUResource* resource)
{
    fRegistry.Remove(resource);
}

void Renderer::ProcessCreateQueue()
{
    for (int32_t i = 0; i < fCreateQueue.Length(); i++)
    {
        // A release (context loss) between queueing and the swap leaves
        // nothing to create.
        CPUResource* resource = fCreateQueue[i];
        if (GPUResource* gpuResource = resource->GetGPUResource())
        {
            gpuResource->Create(resource);
        }
    }
    fCreateQueue.Empty();
}

void Renderer::ProcessUpdateQueue()
{
    for (int32_t i = 0; i < fUpdateQueue.Length(); i++)
    {
        CPUResource* resource = fUpdateQueue[i];
        if (GPUResource* gpuResource = resource->GetGPUResource())
        {
            gpuResource->Update(resource);
        }
    }
    fUpdateQueue.Empty();
}

void Renderer::ProcessDestroyQueue()
{
    for (int32_t i = 0; i < fDestroyQueue.Length(); i++)
    {
        GPUResource* resource = fDestroyQueue[i];
        // Removed from the registry before it is destroyed and deleted, so the registry holds no
        // pointer to a freed object.
        fRegistry.Remove(resource);
        resource->Destroy();
        delete resource;
    }
    fDestroyQueue.Empty();
}

void Renderer::ProcessResourceQueues()
{
    // Create, then update, then destroy: an update finds its object created, and a resource both
    // queued and then destroyed in the same frame is created before it goes.
    ProcessCreateQueue();
    ProcessUpdateQueue();
    ProcessDestroyQueue();
}

void Renderer::ReleaseGPUResources()
{
    if (fObserver)
    {
        // The observer is asked to release every GPU half; whatever that queues for destruction is
        // then destroyed at once instead of at the next Swap.
        fObserver->ReleaseAllGPUResources();
    }
    ProcessDestroyQueue();
}

// ---------------------------------------------------------------------------
// Frame

uint64_t Renderer::StartTiming() const
{
    // Zero when statistics are off, and StopTiming then answers 0 without reading the clock.
    return fStatisticsEnabled ? Kel_GetPreciseAbsoluteTime() : 0;
}

float Renderer::StopTiming(uint64_t start) const
{
    return fStatisticsEnabled ? Kel_PreciseAbsoluteToMilliseconds(Kel_GetPreciseAbsoluteTime() - start)
                              : 0.f;
}

void Renderer::BeginFrame(float totalTime, float deltaTime,
                          const TimeTransform* defaultTimeTransform, float contentScaleX,
                          float contentScaleY, bool isCapture)
{
    (void)isCapture;

    fContentScaleX = contentScaleX;
    fContentScaleY = contentScaleY;

    // The previous-draw record is reset, so the frame's first draw compares against null pointers
    // and the default blend state written below, and binds everything it uses.
    fPrevious = RenderData();

    fMaskLevel = 0;
    fMaskCounts[0] = 0;
    fMasks.Empty();
    fPreviousMaskCount = 0;
    fMaskHiddenDraws = 0;

    fBatchFirst = 0;
    fBatchCount = 0;
    fExtraSlots = 0;
    fIndexOffset = 0;
    fIndexCount = 0;
    fPendingDraws = 0;
    fInsertCount = 0;
    fTrailingDuplicate = 0;
    fSavedFirst = 0;
    fSavedCount = 0;
    fSavedExtra = 0;
    fFormatBase = 0;
    fBatchMode = Geometry::kTriangleStrip;
    fWritePosition = nullptr;
    fBatchGeometry = nullptr;
    fInstanceWritePosition = nullptr;
    fInstanceGeometry = nullptr;
    // A frame's batch usually matches the last one: size the first batch
    // geometry for all of it, so a frame of one atlas stays one draw.
    fBatchSizeHint = fFrameBatchSlots < kPoolMinimumSize ? kPoolMinimumSize
                     : fFrameBatchSlots > kMaxBatchHint ? kMaxBatchHint
                                                        : fFrameBatchSlots;
    // Recounted by this frame's batched draws to size the next frame's first batch; e.g. a frame
    // that writes 5000 slots gives a hint of 5000 next frame, when 5000 lies between the minimum
    // and kMaxBatchHint.
    fFrameBatchSlots = 0;
    fCaptures.Empty();
    fCaptureRects.Empty();
    ResetGeometryWriters();

    fStatistics = Statistics();
    fFrameStart = StartTiming();

    // The frame uniforms go through the renderer's BindUniform so they get a binding stamp and
    // count in the statistics; each program then receives them once per binding.
    fTotalTimeUniform->SetValue(totalTime);
    BindUniform(fTotalTimeUniform, CommandBuffer::kTotalTimeSlot);
    fContentScaleUniform->SetValue(contentScaleX, contentScaleY);
    BindUniform(fContentScaleUniform, CommandBuffer::kContentScaleSlot);
    fDeltaTimeUniform->SetValue(deltaTime);
    BindUniform(fDeltaTimeUniform, CommandBuffer::kDeltaTimeSlot);

    // Blend state is written from the freshly reset fPrevious, so the stream starts in the state
    // the draw comparisons assume: blending enabled, since the default equation is add.
    CommandBuffer* buffer = fBackCommandBuffer;
    buffer->ClearUserUniforms();
    buffer->PrepareTimeTransforms(defaultTimeTransform);
    buffer->SetBlendEnabled(RenderTypes::kDisabledEquation != fPrevious.fBlendEquation);
    buffer->SetBlendFunction(fPrevious.fBlendMode);
    buffer->SetBlendEquation(fPrevious.fBlendEquation);

    // Counts draws in this frame that need the next frame drawn even without changes, such as
    // video fill textures.
    fTimeDependencyCount = 0;
}

void Renderer::EndFrame()
{
    // The last pending batch is recorded before plugin state blocks are put back to their
    // defaults, so it still draws with the blocks as written.
    CheckAndInsertDrawCommand();
    RestoreDefaultBlocks();
    fStatistics.preparationTime = StopTiming(fFrameStart);
}

void Renderer::Swap()
{
    uint64_t start = StartTiming();
    // Resource work runs between frames, after the back buffer's recording has ended; each queue
    // is timed on its own.
    ProcessCreateQueue();
    fStatistics.resourceCreateTime = StopTiming(start);

    start = StartTiming();
    ProcessUpdateQueue();
    fStatistics.resourceUpdateTime = StopTiming(start);

    start = StartTiming();
    ProcessDestroyQueue();
    fStatistics.resourceDestroyTime = StopTiming(start);

    // The buffer just recorded becomes the front for Render, and each given count moves with its
    // buffer.
    CommandBuffer* front = fFrontCommandBuffer;
    fFrontCommandBuffer = fBackCommandBuffer;
    fBackCommandBuffer = front;
    uint32_t given = fFrontCommandsGiven;
    fFrontCommandsGiven = fBackCommandsGiven;
    fBackCommandsGiven = given;

    fVertexPool->Swap();
    fInstancePool->Swap();

    // Both buffers know every command type in registration order, so ids
    // mean the same in both.
    while (fBackCommandsGiven < (uint32_t)fCommands.Length())
    {
        // Plugin commands registered while this buffer was the front are handed to it now, before
        // it starts recording.
        fBackCommandBuffer->AddCommand(fCommands[(int32_t)fBackCommandsGiven++]);
    }
}

void Renderer::Render()
{
    uint64_t start = StartTiming();
    // Execute answers the GPU time; the CPU time covers the whole replay call.
    fStatistics.renderTimeGPU = fFrontCommandBuffer->Execute(fStatisticsEnabled);
    fStatistics.renderTimeCPU = StopTiming(start);
}

void Renderer::BeginDrawing()
{
    fBackCommandBuffer->BeginDrawing();
}

// ---------------------------------------------------------------------------
// Pipeline state

void Renderer::SetViewport(int x, int y, int width, int height)
{
    // Pending draws were made under the old viewport, so they are recorded before the change; each
    // state setter below starts the same way.
    CheckAndInsertDrawCommand();
    fViewport[0] = x;
    fViewport[1] = y;
    fViewport[2] = width;
    fViewport[3] = height;
    fBackCommandBuffer->SetViewport(x, y, width, height);
}

void Renderer::GetViewport(int& x, int& y, int& width, int& height) const
{
    x = fViewport[0];
    y = fViewport[1];
    width = fViewport[2];
    height = fViewport[3];
}

void Renderer::SetFrustum(const float* viewMatrix, const float* projectionMatrix)
{
    CheckAndInsertDrawCommand();
    memcpy(fViewMatrix, viewMatrix, sizeof(fViewMatrix));
    memcpy(fProjectionMatrix, projectionMatrix, sizeof(fProjectionMatrix));
    // Projection times view is written straight into the uniform's own data, so Invalidate is
    // called in place of SetValue.
    Multiply4x4(fProjectionMatrix, fViewMatrix, fViewProjectionUniform->GetData());
    fViewProjectionUniform->Invalidate();
    // Binding again gives the slot a new stamp, so every program receives the new matrix once.
    BindUniform(fViewProjectionUniform, CommandBuffer::kViewProjectionMatrixSlot);
}

void Renderer::GetFrustum(float* viewMatrix, float* projectionMatrix) const
{
    memcpy(viewMatrix, fViewMatrix, sizeof(fViewMatrix));
    memcpy(projectionMatrix, fProjectionMatrix, sizeof(fProjectionMatrix));
}

void Renderer::SetScissor(int x, int y, int width, int height)
{
    CheckAndInsertDrawCommand();
    fScissor[0] = x;
    fScissor[1] = y;
    fScissor[2] = width;
    fScissor[3] = height;

    // The scissor rectangle is given in content coordinates: both corners pass through the
    // view-projection matrix to clip space and then to window pixels of the current viewport.
    const float* viewProjection = fViewProjectionUniform->GetData();
    float corners[2][4] = {{(float)x, (float)y, 0.f, 1.f},
                           {(float)(x + width), (float)(y + height), 0.f, 1.f}};
    int window[2][2];
    for (int i = 0; i < 2; i++)
    {
        float clip[4];
        float point[2];
        MultiplyVec4Mat4(corners[i], viewProjection, clip);
        ClipToWindow(clip, fViewport[2], fViewport[3], point);
        window[i][0] = (int)point[0];
        window[i][1] = (int)point[1];
    }
    // A flipped y axis can put the second corner below the first, so the smaller y and the
    // absolute height are used; e.g. window y values 300 and 100 give y 100 and height 200.
    int regionY = window[0][1] < window[1][1] ? window[0][1] : window[1][1];
    int regionHeight = std::abs(window[1][1] - window[0][1]);
    fBackCommandBuffer->SetScissorRegion(window[0][0], regionY, window[1][0] - window[0][0],
                                         regionHeight);
}

void Renderer::GetScissor(int& x, int& y, int& width, int& height) const
{
    x = fScissor[0];
    y = fScissor[1];
    width = fScissor[2];
    height = fScissor[3];
}

void Renderer::SetScissorEnabled(bool enabled)
{
    CheckAndInsertDrawCommand();
    fScissorEnabled = enabled;
    fBackCommandBuffer->SetScissorEnabled(enabled);
}

void Renderer::SetMultisampleEnabled(bool enabled)
{
    CheckAndInsertDrawCommand();
    fMultisampleEnabled = enabled;
    fBackCommandBuffer->SetMultisampleEnabled(enabled);
}

void Renderer::SetFrameBufferObject(FrameBufferObject* fbo)
{
    // The target is stored before the flush, and the flush records pending draws before the new
    // binding, so they land on the previous target. A texture or object lacking a GPU half has one
    // queued.
    fFrameBufferObject = fbo;
    FlushBatch();
    if (fbo)
    {
        Texture* texture = fbo->GetTexture();
        if (texture && !texture->GetGPUResource())
        {
            QueueCreate(texture);
        }
        if (!fbo->GetGPUResource())
        {
            QueueCreate(fbo);
        }
    }
    fBackCommandBuffer->BindFrameBufferObject(fbo, false);
}

void Renderer::Clear(float r, float g, float b, float a, const ExtraClearOptions* options)
{
    CheckAndInsertDrawCommand();
    if (options)
    {
        // Only a flag value of exactly 1 requests the extra clear; depth and stencil clears are
        // recorded before the colour clear.
        if (1 == options->clearDepth)
        {
            fBackCommandBuffer->ClearDepth(options->depthValue);
        }
        if (1 == options->clearStencil)
        {
            fBackCommandBuffer->ClearStencil(options->stencilValue);
        }
    }
    fBackCommandBuffer->Clear(r, g, b, a);
}

// ---------------------------------------------------------------------------
// Masks and bindings

uint32_t Renderer::GetMaskCount() const
{
    return fMaskCounts[fMaskLevel];
}

void Renderer::PushMask(Texture* maskTexture, Uniform* maskUniform)
{
    CheckAndInsertDrawCommand();
    MaskBinding binding = {maskTexture, maskUniform};
    fMasks.AppendGrowing(binding);
    // The count at the current level includes this mask; e.g. with two masks already pushed this
    // one is count 3, bound to uniform slot 3 and texture unit 4.
    uint32_t count = ++fMaskCounts[fMaskLevel];
    if (count > kMaxVersionedMaskCount)
    {
        // No program version draws under this many masks, and slot 4 is the
        // time: keep the count balanced for PopMask, bind nothing.
        return;
    }
    BindMask(binding, count);
}

void Renderer::BindMask(const MaskBinding& mask, uint32_t count)
{
    // Mask k uses texture unit k + 1 and uniform slot k, which keeps units 0 and 1 for the two
    // fill textures.
    BindTexture(mask.texture, count + 1);
    BindUniform(mask.uniform, count);
    // A following draw with the same mask at this count binds nothing.
    fPrevious.fMaskTexture = mask.texture;
    fPrevious.fMaskUniform = mask.uniform;
    fPreviousMaskCount = count;
}

void Renderer::PopMask()
{
    uint32_t& count = fMaskCounts[fMaskLevel];
    if (0 == count)
    {
        Kel_Log("WARNING: Mask popped without a matching push\n");
        return;
    }
    --count;
    if (fMasks.Length() > 0)
    {
        fMasks.Remove(fMasks.Length() - 1, 1);
    }
    // If the bound program version expected more masks than remain, the bound count becomes all
    // bits, which no draw's count equals, so the next draw rebinds its program for the smaller
    // version.
    if (fBoundMaskCount != 0xFFFFFFFFu && fBoundMaskCount > count)
    {
        fBoundMaskCount = 0xFFFFFFFFu;
    }
}

void Renderer::PushMaskCount()
{
    // Opens a new mask level starting from zero masks; an entry left by an earlier, deeper level
    // is reused and reset.
    ++fMaskLevel;
    if (fMaskLevel >= fMaskCounts.Length())
    {
        fMaskCounts.Append(0);
    }
    fMaskCounts[fMaskLevel] = 0;
}

void Renderer::PopMaskCount()
{
    // Level 0 is never popped.
    if (0 == fMaskLevel)
    {
        return;
    }
    // The inner target's last draw goes with the inner masks.
    CheckAndInsertDrawCommand();

    // Masks the inner level left pushed go with it.
    int32_t left = (int32_t)fMaskCounts[fMaskLevel];
    // Clamped to the binding stack's length so Remove never takes more entries than it holds.
    left = left < fMasks.Length() ? left : fMasks.Length();
    fMasks.Remove(fMasks.Length() - left, left);
    --fMaskLevel;

    // The inner level bound its masks (and draws their own masks) to the
    // texture units and uniform slots of the enclosing level's: bind the
    // enclosing level's masks again, innermost last. A level holding more
    // masks than a program has versions for had only its first ones bound:
    // objects after its deeper masks are popped draw under those.
    const uint32_t count = fMaskCounts[fMaskLevel];
    const int32_t first = fMasks.Length() - (int32_t)count;
    // The binding stack holds fewer entries than the enclosing count claims, so nothing is
    // rebound.
    if (first < 0)
    {
        return;
    }
    // Only versioned counts are rebound; e.g. were the maximum 3, a level holding 5 masks rebinds
    // its first three as masks 1 to 3.
    const uint32_t bound = count < kMaxVersionedMaskCount ? count : (uint32_t)kMaxVersionedMaskCount;
    for (uint32_t k = 1; k <= bound; k++)
    {
        BindMask(fMasks[first + (int32_t)k - 1], k);
    }
}

int32_t Renderer::GetVersionCode(bool addOne) const
{
    // Wireframe has one version of its own whatever the masks.
    if (fWireframe)
    {
        return Program::kWireframe;
    }
    // The masks in effect for the next draw; the bound count may be stale
    // (all bits after a pop).
    uint32_t version = fMaskCounts[fMaskLevel] + (addOne ? 1 : 0);
    // Yields -1 when no program version covers that many masks; with addOne for a draw bringing
    // its own mask, e.g. two pushed masks give version 3.
    return version <= kMaxVersionedMaskCount ? (int32_t)version : -1;
}

void Renderer::BindTexture(Texture* texture, uint32_t unit)
{
    // A null texture is ignored, so callers can pass optional textures straight through.
    if (!texture)
    {
        return;
    }
    if (!texture->GetGPUResource())
    {
        QueueCreate(texture);
    }
    fBackCommandBuffer->BindTexture(texture, unit);
    if (fStatisticsEnabled)
    {
        ++fStatistics.textureBindCount;
    }
}

void Renderer::BindUniform(Uniform* uniform, uint32_t slot)
{
    if (!uniform)
    {
        return;
    }
    if (!uniform->GetGPUResource())
    {
        QueueCreate(uniform); // uniforms get none; the backend refuses cheaply
    }
    fBackCommandBuffer->BindUniform(uniform, slot);
    if (fStatisticsEnabled)
    {
        ++fStatistics.uniformBindCount;
    }
}

// ---------------------------------------------------------------------------
// Captures

void Renderer::InsertCaptureRect(FrameBufferObject* fbo, Texture* texture, const Rect& source,
                                 const Rect& destination)
{
    if (!texture)
    {
        return;
    }
    // Rects for the same framebuffer object or the same texture share one capture entry, so each
    // capture is issued once with all its rects; e.g. two rects into texture T give one entry and
    // two pairs indexing it.
    int32_t index = -1;
    for (int32_t i = 0; i < fCaptures.Length(); i++)
    {
        const PendingCapture& capture = fCaptures[i];
        if ((fbo && capture.fbo == fbo) || capture.texture == texture)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        if (!texture->GetGPUResource())
        {
            QueueCreate(texture);
        }
        if (fbo && !fbo->GetGPUResource())
        {
            QueueCreate(fbo);
        }
        PendingCapture capture = {fbo, texture};
        fCaptures.Append(capture);
        index = fCaptures.Length() - 1;
    }
    CaptureRectPair pair = {index, source, destination};
    fCaptureRects.Append(pair);
}

bool Renderer::HasFramebufferBlit(bool* canScale) const
{
    return fBackCommandBuffer->HasFramebufferBlit(canScale);
}

int32_t Renderer::GetMaxTextureSize() const
{
    return fBackCommandBuffer->GetCachedParam(CommandBuffer::kMaxTextureSize);
}

void Renderer::GetVertexAttributes(VertexAttributeSupport& support) const
{
    fBackCommandBuffer->GetVertexAttributes(support);
}

const char* Renderer::GetDeviceString(const char* name) const
{
    return fBackCommandBuffer->GetDeviceString(name);
}

bool Renderer::GetSupportsHighPrecisionFragmentShaders() const
{
    return fBackCommandBuffer->GetDeviceHighPrecisionFragmentShaders();
}

int32_t Renderer::GetMaxUniformVectorsCount() const
{
    return fBackCommandBuffer->GetDeviceMaxUniformVectors();
}

int32_t Renderer::GetMaxVertexTextureUnits() const
{
    return fBackCommandBuffer->GetDeviceMaxTextureUnits();
}

void Renderer::IssueCaptures(Texture* fillTexture)
{
    CommandBuffer* buffer = fBackCommandBuffer;
    // With a framebuffer blit, each capture's object is bound with the draw-buffer flag before its
    // rects are copied, and the renderer's current target is bound again afterwards.
    bool blit = buffer->HasFramebufferBlit(nullptr);
    int32_t last = fCaptures.Length() - 1;

    if (!blit && fillTexture)
    {
        // A capture's replay leaves its own texture bound to unit 0: the
        // fill texture's capture goes last so the draw sees its texture.
        for (int32_t i = 0; i < last; i++)
        {
            if (fCaptures[i].texture == fillTexture)
            {
                PendingCapture swap = fCaptures[i];
                fCaptures[i] = fCaptures[last];
                fCaptures[last] = swap;
                // Rect pairs refer to captures by index, so the two swapped indices are exchanged
                // in every pair; e.g. with captures 0 to 2 and the fill texture at 0, pairs naming
                // 0 now name 2 and those naming 2 name 0.
                for (int32_t k = 0; k < fCaptureRects.Length(); k++)
                {
                    int32_t& capture = fCaptureRects[k].capture;
                    capture = (capture == i) ? last : (capture == last ? i : capture);
                }
                break;
            }
        }
    }

    for (int32_t i = 0; i < fCaptures.Length(); i++)
    {
        const PendingCapture& capture = fCaptures[i];
        if (blit)
        {
            buffer->BindFrameBufferObject(capture.fbo, true);
        }
        // Rects are issued grouped by capture, and within a capture in the order they were
        // inserted.
        for (int32_t k = 0; k < fCaptureRects.Length(); k++)
        {
            const CaptureRectPair& pair = fCaptureRects[k];
            if (pair.capture == i)
            {
                buffer->CaptureRect(capture.fbo, *capture.texture, pair.source, pair.destination);
            }
        }
    }

    if (blit)
    {
        buffer->BindFrameBufferObject(fFrameBufferObject, false);
    }
    else if (fillTexture && last >= 0 && fillTexture != fCaptures[last].texture)
    {
        // Without a blit the last capture left its own texture on unit 0; when that is not the
        // fill texture, the fill is bound again for the draw.
        BindTexture(fillTexture, 0);
    }

    fCaptures.Empty();
    fCaptureRects.Empty();
}

// ---------------------------------------------------------------------------
// Batching

void Renderer::TallyTimeDependency(bool usesTime)
{
    if (usesTime)
    {
        ++fTimeDependencyCount;
    }
}

void Renderer::CheckAndInsertDrawCommand()
{
    // All inserts pending since the last flush are recorded as a single draw.
    if (fPendingDraws > 0)
    {
        CommandBuffer* buffer = fBackCommandBuffer;
        // A strip's doubled last vertex has nothing after it to join, so it is left out of the
        // count; e.g. two 4-vertex strips store 6 + 6 = 12 vertices and draw 11.
        uint32_t count = fBatchCount - fTrailingDuplicate;
        if (Geometry::kIndexedTriangles == fBatchMode)
        {
            // The batch mode is indexed only after a GPU geometry, so the geometry's own index
            // range is drawn; batched indexed geometry was expanded to a triangle list.
            buffer->DrawIndexed(fIndexOffset, fIndexCount, fBatchMode);
        }
        else
        {
            // The format bound at the format base reads whole vertices with
            // their extension slots: the first vertex is counted in those.
            uint32_t first = fBatchFirst - fFormatBase;
            if (fExtraSlots > 0)
            {
                // The offset is in slots but the draw counts whole vertices; e.g. batch first 24,
                // format base 0 and two extra slots start the draw at vertex 8.
                first /= fExtraSlots + 1;
            }
            buffer->Draw(first, count, fBatchMode);
        }
        if (fStatisticsEnabled)
        {
            ++fStatistics.drawCallCount;
            switch (fBatchMode)
            {
                case Geometry::kTriangleStrip:
                case Geometry::kTriangleFan:
                    // A strip or fan of n vertices holds n - 2 triangles, including the degenerate
                    // ones that join batched strips.
                    fStatistics.triangleCount += count >= 2 ? count - 2 : 0;
                    break;
                case Geometry::kTriangles: fStatistics.triangleCount += fBatchCount / 3; break;
                case Geometry::kIndexedTriangles: fStatistics.triangleCount += fIndexCount / 3; break;
                case Geometry::kLineLoop: fStatistics.lineCount += fBatchCount; break;
                case Geometry::kLines: fStatistics.lineCount += fBatchCount / 2; break;
                default: break;
            }
        }
        fPendingDraws = 0;
    }
    // What was drawn is done with: a later strip must not join it and draw
    // its vertices a second time (after a viewport, frustum or target
    // change, for one).
    fBatchFirst += fBatchCount * (fExtraSlots + 1);
    fBatchCount = 0;
    fIndexCount = 0;
}

void Renderer::FlushBatch()
{
    CheckAndInsertDrawCommand();
}

void Renderer::UpdateBatch(bool fits, bool restoreSaved, uint32_t slots)
{
    // The pending draw is recorded first, so nothing already inserted mixes with the new batch
    // position.
    CheckAndInsertDrawCommand();

    if (restoreSaved && !fWireframe)
    {
        // A GPU geometry was drawn in between: continue the batch where it
        // was left, bound again.
        fBatchFirst = fSavedFirst;
        fBatchCount = fSavedCount;
        fExtraSlots = fSavedExtra;
        // The batch geometry is bound again only when it still has room; otherwise a new one is
        // taken and bound below.
        if (fits)
        {
            fBackCommandBuffer->BindGeometry(fBatchGeometry);
        }
    }

    // Moves past the vertices just drawn or restored, each taking its own slot plus its extra
    // slots; e.g. 10 vertices with 1 extra slot advance the first slot by 20.
    fBatchFirst += fBatchCount * (fExtraSlots + 1);
    fBatchCount = 0;
    fIndexCount = 0;

    if (!fits)
    {
        // A frame that outgrows its batch geometry gets a larger one next.
        if (fBatchGeometry && fBatchSizeHint < kMaxBatchHint)
        {
            // The next size doubles the outgrown allocation, capped at kMaxBatchHint; e.g. an
            // outgrown 4096-vertex geometry asks for 8192.
            fBatchSizeHint = 2 * fBatchGeometry->GetVerticesAllocated();
            fBatchSizeHint = fBatchSizeHint > kMaxBatchHint ? kMaxBatchHint : fBatchSizeHint;
        }
        // A single draw needing more slots than the hint gets a geometry sized for that draw.
        fBatchGeometry = fVertexPool->GetOrCreate(slots > fBatchSizeHint ? slots : fBatchSizeHint);
        if (!fBatchGeometry)
        {
            Kel_Log("ERROR: No batch geometry for %u vertices; the draw is dropped\n",
                    (unsigned)slots);
            // A null write position tells InsertDraw to drop this draw.
            fWritePosition = nullptr;
            return;
        }
        if (!fBatchGeometry->GetGPUResource())
        {
            QueueCreate(fBatchGeometry);
        }
        fWritePosition = fBatchGeometry->GetVertexData();
        fBatchFirst = 0;
        fBackCommandBuffer->BindGeometry(fBatchGeometry);
        if (fStatisticsEnabled)
        {
            ++fStatistics.geometryBindCount;
        }
    }
}

void Renderer::Insert(const RenderData* data)
{
    InsertDraw(data, false, nullptr);
}

void Renderer::Insert(const RenderData* data, void* pluginEffectData)
{
    InsertDraw(data, true, pluginEffectData);
}

namespace {

// Vertices a geometry takes in the batch.
uint32_t BatchVertexCount(const Geometry& geometry, bool wireframe)
{
    // A geometry with no used vertices takes no slots, and InsertDraw then skips it without
    // touching state.
    uint32_t used = geometry.GetVerticesUsed();
    if (0 == used)
    {
        return 0;
    }
    switch (geometry.GetPrimitiveType())
    {
        case Geometry::kTriangleStrip:
        case Geometry::kTriangleFan:
            if (!wireframe)
            {
                // A batched strip gains two doubled vertices for the degenerate joins to its
                // neighbours; a fan is copied unchanged.
                return Geometry::kTriangleStrip == geometry.GetPrimitiveType() ? used + 2 : used;
            }
            // Wireframe strips and fans become line pairs: n - 2 triangles give 4(n - 2) + 2 = 4n
            // - 6 vertices, e.g. 5 vertices give 14; two vertices make one line and fewer make
            // none.
            return used >= 3 ? 4 * used - 6 : (2 == used ? 2 : 0);
        case Geometry::kTriangles:
            // Each whole triangle becomes three lines of two vertices, and a trailing partial
            // triangle is dropped; e.g. 7 vertices give 12.
            return wireframe ? 2 * (used - used % 3) : used;
        case Geometry::kIndexedTriangles:
        {
            // Without a GPU buffer of its own the indices are expanded.
            uint32_t indices = geometry.GetIndexData() ? geometry.GetIndicesUsed() : 0;
            indices -= indices % 3;
            // Indexed geometry takes one vertex per whole triangle's index, doubled for lines;
            // e.g. 8 indices give 6 slots, or 12 in wireframe.
            return wireframe ? 2 * indices : indices;
        }
        default:
            return used;
    }
}

} // anonymous namespace

void Renderer::InsertDraw(const RenderData* data, bool withShaderData, void* pluginEffectData)
{
    // Every call counts towards the maximum, including those then rejected for missing data or
    // hidden by masks.
    uint32_t index = fInsertCount++;
    if (kUnlimitedRenderData != fMaximumRenderDataCount && index >= fMaximumRenderDataCount)
    {
        return; // a maximum of N keeps the first N
    }
    if (!data || !data->fGeometry || !data->fProgram)
    {
        return;
    }

    const RenderData& D = *data;
    RenderData& P = fPrevious;
    Geometry* geometry = D.fGeometry;
    CommandBuffer* buffer = fBackCommandBuffer;

    // The draw's own mask counts as one more.
    uint32_t c = fMaskCounts[fMaskLevel] + (D.fMaskTexture ? 1 : 0);
    if (c > kMaxVersionedMaskCount && !fWireframe)
    {
        ++fMaskHiddenDraws; // the display warns once for each object hidden
        return;
    }

    // In wireframe every geometry is drawn through the batch as lines, even one stored on the GPU.
    bool storedOnGPU = geometry->GetStoredOnGPU() && !fWireframe;
    // A GPU geometry draws its own vertices; a batched one takes the vertex count BatchVertexCount
    // computes for its copy.
    uint32_t n = storedOnGPU ? geometry->GetVerticesUsed() : BatchVertexCount(*geometry, fWireframe);
    if (0 == n)
    {
        return; // nothing to draw; the state stays as it was
    }

    const StateChanges changes = CompareState(D, c);
    // The fast path must leave the renderer in exactly the state the general path would for a
    // strip continuing the pending strip with nothing changed.
    if (JoinsPendingStrip(changes, *geometry, n))
    {
        // What the general path below does for such a draw, without the
        // state comparisons that it would find all equal.
        fTrailingDuplicate = 0;
        fDirtyBlocks.Empty();
        P.fGeometry = geometry;
        fExtraSlots = 0;
        // fExtraSlots is cleared before copying because CopyVertexData chooses the extended copy
        // from it.
        CopyVertexData(*geometry, fWritePosition);
        fWritePosition += n;
        fFrameBatchSlots += n;
        fBatchCount += n;
        fBatchGeometry->SetVerticesUsed(fBatchGeometry->GetVerticesUsed() + n);
        ++fPendingDraws;
        TallyTimeDependency(D.fFillTexture0 && CPUResource::kVideoTexture == D.fFillTexture0->GetType());
        return;
    }

    const bool blendSame = !changes.blend;
    const bool fill0Changed = changes.fill0;
    const bool fill1Changed = changes.fill1;
    const bool programChanged = changes.program;
    const bool equationsDiffer = changes.equation;
    const bool maskTextureDiffers = changes.maskTexture;
    const bool maskUniformDiffers = changes.maskUniform;
    Uniform* const userUniforms[4] = {D.fUserUniform0, D.fUserUniform1, D.fUserUniform2,
                                      D.fUserUniform3};
    Uniform** const previousUserUniforms[4] = {&P.fUserUniform0, &P.fUserUniform1,
                                               &P.fUserUniform2, &P.fUserUniform3};
    const bool* const userChanged = changes.user;
    const bool anyUserChanged = changes.anyUser;

    // Plugin state blocks written since the last draw are listed now; the largest size later sizes
    // the scratch buffers handed to their callbacks.
    uint32_t largestBlock = EnumerateDirtyBlocks(fDirtyBlocks);
    fTrailingDuplicate = 0;

    const FormatExtensionList* effectFormat = EffectFormat(D.fProgram);
    const FormatExtensionList* geometryFormat = geometry->GetExtensionList();
    const FormatExtensionList* previousFormat = P.fGeometry ? P.fGeometry->GetExtensionList() : nullptr;
    uint32_t extra = geometryFormat ? geometryFormat->ExtraVertexCount() : 0;
    bool formatsMatch =
        FormatExtensionList::Match(previousFormat, geometryFormat) &&
        (D.fProgram == P.fProgram || FormatExtensionList::Match(EffectFormat(P.fProgram), effectFormat));
    bool instanced = Geometry::UsesInstancing(geometry->GetExtensionBlock(), geometryFormat);
    // Formats match when both geometries' extension lists match and the program is the same or its
    // effect format matches; otherwise a new vertex format is recorded.
    bool needFormat = !formatsMatch;

    if (!storedOnGPU)
    {
        bool pending = fCaptures.Length() > 0;
        // Any state this draw changes, pending captures, and dirty plugin blocks all end the
        // current draw, since it must be recorded before them.
        bool breaks = equationsDiffer || !blendSame || fill0Changed || fill1Changed ||
                      maskTextureDiffers || maskUniformDiffers || programChanged ||
                      anyUserChanged || !formatsMatch || pending || fDirtyBlocks.Length() > 0;
        Geometry::Mode mode = geometry->GetPrimitiveType();
        const FormatExtensionList* previousEffectFormat = EffectFormat(P.fProgram);
        // Appending into the pending draw needs a strip following a strip, no instancing, no
        // wireframe, no break, no per-instance data in the previous effect, a batched previous
        // draw and a batch geometry.
        bool append = !instanced && Geometry::kTriangleStrip == fBatchMode &&
                      Geometry::kTriangleStrip == mode && !fWireframe && !breaks &&
                      !(previousEffectFormat && previousEffectFormat->HasInstanceRateData()) &&
                      !StoredOnGPU(P.fGeometry) && fBatchGeometry;

        bool previousOnGPU = StoredOnGPU(P.fGeometry);
        P.fGeometry = geometry;
        // Coming back from a GPU geometry, the batch geometry is bound again and its vertex format
        // must be recorded again.
        needFormat = needFormat || previousOnGPU;

        // Each vertex takes its own slot plus one per extension vertex; e.g. 6 vertices with 2
        // extra slots need 18 slots.
        uint32_t slots = n * (extra + 1);
        bool fits = fBatchGeometry &&
                    fBatchGeometry->GetVerticesAllocated() - fBatchGeometry->GetVerticesUsed() >= slots;
        if (!(append && fits))
        {
            // Starts a new draw in the current batch geometry, or in a new one when it lacks room.
            UpdateBatch(fits, previousOnGPU, slots);
            if (!fBatchGeometry || !fWritePosition)
            {
                return;
            }
            // A new batch geometry starts at slot 0 and needs its vertex format recorded.
            needFormat = needFormat || 0 == fBatchFirst;
        }

        fExtraSlots = extra;
        CopyVertexData(*geometry, fWritePosition);
        // Instance data goes into a separate pool geometry, and the format must describe it, so
        // the format is always recorded.
        if (instanced)
        {
            InsertInstancing(geometry->GetExtensionBlock(), effectFormat, geometryFormat);
            needFormat = true;
        }

        fWritePosition += slots;
        fFrameBatchSlots += slots;
        fBatchCount += n;
        fBatchGeometry->SetVerticesUsed(fBatchGeometry->GetVerticesUsed() + slots);
        if (fWireframe)
        {
            // Wireframe copies are line lists, except that a line loop keeps its own mode.
            fBatchMode = Geometry::kLineLoop == mode ? Geometry::kLineLoop : Geometry::kLines;
            if (geometry->GetStoredOnGPU() && !geometry->GetGPUResource())
            {
                // A GPU-stored geometry drawn as lines from the batch still gets its GPU half
                // queued.
                QueueCreate(geometry);
            }
        }
        else
        {
            // Indexed geometry was expanded to one vertex per index, so it draws from the batch as
            // a triangle list.
            fBatchMode = Geometry::kIndexedTriangles == mode ? Geometry::kTriangles : mode;
        }
    }
    else
    {
        // Leaving the batch: draw what is pending and remember where the
        // batch continues (not again when the previous draw left it already).
        bool previousOnGPU = StoredOnGPU(P.fGeometry);
        CheckAndInsertDrawCommand();
        if (!previousOnGPU)
        {
            fSavedFirst = fBatchFirst;
            fSavedCount = fBatchCount;
            fSavedExtra = fExtraSlots;
        }

        // The same GPU geometry drawn again needs no rebinding or instancing setup.
        if (geometry != P.fGeometry)
        {
            if (!geometry->GetGPUResource())
            {
                QueueCreate(geometry);
            }
            buffer->BindGeometry(geometry);
            P.fGeometry = geometry;
            if (instanced)
            {
                Geometry::ExtensionBlock* block = geometry->GetExtensionBlock();
                buffer->BindInstancing(block ? block->GetInstanceCount() : 0, nullptr);
                needFormat = true;
            }
        }

        // A GPU geometry is drawn from its own first vertex with no extension slots, so the batch
        // counters take its whole vertex and index counts.
        fFormatBase = 0;
        fExtraSlots = 0;
        fBatchFirst = 0;
        fBatchCount = geometry->GetVerticesUsed();
        fIndexCount = geometry->GetIndicesUsed();
        fBatchMode = geometry->GetPrimitiveType();
    }

    // The draw is now pending; CheckAndInsertDrawCommand records it at the next state change,
    // flush or frame end.
    ++fPendingDraws;

    if (!blendSame)
    {
        buffer->SetBlendFunction(D.fBlendMode);
        P.fBlendMode = D.fBlendMode;
    }

    if (equationsDiffer)
    {
        // Blending is toggled only when moving to or from the disabled equation: disabled to add
        // turns it on, add to disabled turns it off, and add to subtract leaves it unchanged.
        if (RenderTypes::kDisabledEquation == P.fBlendEquation ||
            RenderTypes::kDisabledEquation == D.fBlendEquation)
        {
            buffer->SetBlendEnabled(RenderTypes::kDisabledEquation == P.fBlendEquation);
        }
        buffer->SetBlendEquation(D.fBlendEquation);
        P.fBlendEquation = D.fBlendEquation;
    }

    // A camera picture changes by itself: the frame must be drawn again.
    TallyTimeDependency(D.fFillTexture0 && CPUResource::kVideoTexture == D.fFillTexture0->GetType());
    bool capturesPending = fCaptures.Length() > 0;
    if (fill0Changed)
    {
        Texture* texture = D.fFillTexture0;
        if (!texture->GetGPUResource())
        {
            QueueCreate(texture);
        }
        // With captures pending and no framebuffer blit, IssueCaptures binds the fill texture
        // after the captures, which would otherwise leave their own texture on unit 0.
        if (!(capturesPending && !buffer->HasFramebufferBlit(nullptr)))
        {
            BindTexture(texture, 0);
        }
        P.fFillTexture0 = texture;
        // Both fill textures write the same texel-size slot, so when both change, the second one's
        // size is what programs receive.
        BindTexelSize(texture);
    }
    if (fill1Changed)
    {
        BindTexture(D.fFillTexture1, 1);
        P.fFillTexture1 = D.fFillTexture1;
        BindTexelSize(D.fFillTexture1);
    }

    if (programChanged)
    {
        if (!D.fProgram->GetGPUResource())
        {
            QueueCreate(D.fProgram);
        }
        // The version is the draw's mask count c, or wireframe; c is kept so the next draw sees a
        // change when its count differs, even with the same program.
        buffer->BindProgram(D.fProgram,
                            fWireframe ? Program::kWireframe : (Program::Version)c);
        P.fProgram = D.fProgram;
        if (fStatisticsEnabled)
        {
            ++fStatistics.programBindCount;
        }
        fBoundMaskCount = c;
        // A plugin effect's bind hook may write state blocks, so the dirty list and largest size
        // are taken again to include those writes.
        if (withShaderData)
        {
            CallProgramBound(D.fProgram, pluginEffectData);
            if (fStateWritten)
            {
                largestBlock = EnumerateDirtyBlocks(fDirtyBlocks);
            }
        }
    }

    if (maskTextureDiffers)
    {
        BindTexture(D.fMaskTexture, c + 1); // nothing for null
        P.fMaskTexture = D.fMaskTexture;
    }
    if (maskUniformDiffers)
    {
        BindUniform(D.fMaskUniform, c); // nothing for null
        P.fMaskUniform = D.fMaskUniform;
    }
    // The count under which these masks were bound, so a later draw at another count binds them
    // again in their new unit and slot.
    if (maskTextureDiffers || maskUniformDiffers)
    {
        fPreviousMaskCount = c;
    }

    for (int k = 0; k < 4; k++)
    {
        if (userChanged[k])
        {
            BindUniform(userUniforms[k], CommandBuffer::kUserData0Slot + (uint32_t)k);
            *previousUserUniforms[k] = userUniforms[k];
        }
    }

    // The captures go into the stream ahead of this draw, which is recorded only at the next
    // flush.
    if (capturesPending)
    {
        IssueCaptures(D.fFillTexture0);
    }

    if (needFormat)
    {
        uint32_t first = 0;
        if (!storedOnGPU)
        {
            // A batched draw records its format at the current batch position, and
            // CheckAndInsertDrawCommand counts draw starts from that base; a GPU geometry's format
            // starts at 0.
            fFormatBase = fBatchFirst;
            first = fBatchFirst;
        }
        RecordVertexFormat(effectFormat, geometryFormat, first);
    }

    if (fDirtyBlocks.Length() > 0)
    {
        // Dirty plugin blocks are committed last, after the draw's other state.
        UpdateDirtyBlocks(fDirtyBlocks, largestBlock);
    }
}

Renderer::StateChanges Renderer::CompareState(const RenderData& D, uint32_t c) const
{
    const RenderData& P = fPrevious;
    StateChanges changes;
    // The same program bound for a different mask count is a change; e.g. one program drawn with
    // one mask and then with two is bound twice.
    changes.program = D.fProgram != P.fProgram || c != fBoundMaskCount;
    changes.blend = D.fBlendMode != P.fBlendMode;
    changes.equation = D.fBlendEquation != P.fBlendEquation;
    // A null fill texture or user uniform is never a change, so the earlier binding stays in place
    // for the draw; a null mask, by contrast, differs from a bound one.
    changes.fill0 = D.fFillTexture0 && D.fFillTexture0 != P.fFillTexture0;
    changes.fill1 = D.fFillTexture1 && D.fFillTexture1 != P.fFillTexture1;
    // The same mask bound for another mask count is in another texture
    // unit and uniform slot: bound again.
    const bool maskMoved = c != fPreviousMaskCount;
    changes.maskTexture = D.fMaskTexture != P.fMaskTexture || (D.fMaskTexture && maskMoved);
    changes.maskUniform = D.fMaskUniform != P.fMaskUniform || (D.fMaskUniform && maskMoved);
    changes.user[0] = D.fUserUniform0 && D.fUserUniform0 != P.fUserUniform0;
    changes.user[1] = D.fUserUniform1 && D.fUserUniform1 != P.fUserUniform1;
    changes.user[2] = D.fUserUniform2 && D.fUserUniform2 != P.fUserUniform2;
    changes.user[3] = D.fUserUniform3 && D.fUserUniform3 != P.fUserUniform3;
    changes.anyUser = changes.user[0] || changes.user[1] || changes.user[2] || changes.user[3];
    return changes;
}

bool Renderer::JoinsPendingStrip(const StateChanges& changes, const Geometry& geometry, uint32_t n) const
{
    const RenderData& P = fPrevious;
    // Only a batched strip following a batched strip can join it.
    if (fWireframe || geometry.GetStoredOnGPU() || Geometry::kTriangleStrip != geometry.GetPrimitiveType()
        || Geometry::kTriangleStrip != fBatchMode || !fBatchGeometry || StoredOnGPU(P.fGeometry))
    {
        return false;
    }
    if (changes.Any())
    {
        return false;
    }
    // Without extension blocks neither geometry has a vertex format or
    // instances; the general path takes the others.
    if (fCaptures.Length() > 0 || fStateWritten || geometry.GetExtensionBlock()
        || (P.fGeometry && P.fGeometry->GetExtensionBlock()))
    {
        return false;
    }
    // The program is the previous draw's.
    const FormatExtensionList* effectFormat = EffectFormat(P.fProgram);
    if (effectFormat && effectFormat->HasInstanceRateData())
    {
        return false;
    }
    // The room check compares slots with n; they agree here because neither geometry has extension
    // slots.
    return fBatchGeometry->GetVerticesAllocated() - fBatchGeometry->GetVerticesUsed() >= n;
}

void Renderer::BindTexelSize(Texture* texture)
{
    float w = (float)texture->GetWidth();
    float h = (float)texture->GetHeight();
    // A zero-sized texture gives 0 rather than a division by zero. The x and y values are per
    // texel; z and w are divided by the content scale for pixel-sized textures, e.g. width 200 at
    // scale 2 gives x 0.005 and z 0.0025.
    float x = w > 0.f ? 1.f / w : 0.f;
    float y = h > 0.f ? 1.f / h : 0.f;
    float z = x;
    float wv = y;
    if (texture->IsPixelSized())
    {
        z /= fContentScaleX;
        wv /= fContentScaleY;
    }
    fTexelSizeUniform->SetValue(x, y, z, wv);
    BindUniform(fTexelSizeUniform, CommandBuffer::kTexelSizeSlot);
}

void Renderer::CallProgramBound(const Program* program, void* pluginEffectData)
{
    const ShaderResource* resource = program->GetShaderResource();
    const ZolvinEffectDataType* record = resource ? resource->GetDataType() : nullptr;
    // A program with no shader resource, data type or bind hook skips the call.
    ZolvinEffectBind callback = record ? record->bind : nullptr;
    if (!callback)
    {
        return;
    }
    HandleScope scope;
    // The renderer reaches the hook as a handle added to a scope local to this call.
    ZolvinHandle renderer = scope.Add(this, RendererHandleType());
    callback(renderer, pluginEffectData);
}

void Renderer::RecordVertexFormat(const FormatExtensionList* effectFormat,
                                  const FormatExtensionList* geometryFormat, uint32_t firstVertex)
{
    // The effect's attributes taken from the geometry's format; with no
    // effect attributes (or none the geometry has) the stock attributes
    // still get the geometry's stride and the batch offset.
    FormatExtensionList::Attribute attributes[FormatExtensionList::kMaxReconciled];
    FormatExtensionList::Group groups[FormatExtensionList::kMaxReconciled];
    uint16_t attributeCount = 0;
    uint16_t groupCount = 0;
    if (effectFormat && geometryFormat &&
        !FormatExtensionList::Reconcile(effectFormat, geometryFormat, attributes, attributeCount,
                                        groups, groupCount, FormatExtensionList::kMaxReconciled))
    {
        Kel_Log("WARNING: The geometry's vertex format does not hold the effect's attributes\n");
        // When reconciling fails, the effect's attributes are dropped and only the geometry's
        // stride and the batch offset are recorded.
        attributeCount = 0;
        groupCount = 0;
    }
    FormatExtensionList list;
    FormatExtensionList::FromArrays(groups, groupCount, attributes, attributeCount, list);
    // The attribute count and the stride come from the geometry's own format; a geometry with no
    // format passes 0 attributes.
    fBackCommandBuffer->BindVertexFormat(
        &list, geometryFormat ? geometryFormat->GetAttributeCount() : 0,
        (uint16_t)FormatExtensionList::GetVertexSize(geometryFormat), firstVertex);
}

// ---------------------------------------------------------------------------
// Vertex copying

void Renderer::WriteGeometry(void* destination, const void* source, uint32_t stride,
                             uint32_t index, uint32_t count, uint16_t mask)
{
    const int32_t writerCount = fWriters.Length();
    const GeometryWriter* writers = fWriters.ReadAccess();
    for (int32_t i = 0; i < writerCount; i++)
    {
        const GeometryWriter& writer = writers[i];
        // A writer is skipped when its mask shares no bit with the requested components or when it
        // has no function.
        if (0 == (writer.mask & mask) || !writer.writer)
        {
            continue;
        }
        GeometryWriter::Layout layout;
        layout.componentCount = writer.components;
        // A writer with a context reads fixed data from it with source stride 0, instead of from
        // the vertex array.
        layout.sourceStride = writer.context ? 0 : stride;
        layout.destinationStride = stride;
        layout.isFloat = writer.isFloat;
        // Source and destination are both offset by the writer's component offset within a vertex.
        const void* from = writer.context
                               ? writer.context
                               : (const uint8_t*)source + (size_t)index * stride + writer.offset;
        writer.writer((uint8_t*)destination + writer.offset, from, &layout, index, count);
    }
}

void Renderer::MergeVertexData(Geometry::Vertex*& cursor, const Geometry& geometry, uint32_t index)
{
    // One vertex's stock components are written first, then its extension slots.
    WriteGeometry(cursor, geometry.GetVertexData(), kVertexSize, index, 1, kVertexMask);
    ++cursor;

    uint32_t e = fExtraSlots;
    if (0 == e)
    {
        return;
    }
    // Geometry stored on the GPU keeps a copy of each vertex in front of its
    // extension slots; other geometry keeps only the slots.
    const Geometry::ExtensionBlock* block = geometry.GetExtensionBlock();
    uint32_t perVertex = geometry.GetStoredOnGPU() ? e + 1 : e;
    uint32_t skip = geometry.GetStoredOnGPU() ? 1 : 0;
    // E.g. with two extra slots on a GPU geometry, vertex 3's slots start at 3 * 3 + 1 = 10.
    uint32_t slot = index * perVertex + skip;
    // The bound check keeps short extension data from being read past its end.
    if (block && slot + e <= (uint32_t)block->GetVertexData().Length())
    {
        const Geometry::Vertex* source = block->GetVertexData().ReadAccess() + slot;
        // All e slots are written as a single element whose stride spans them.
        WriteGeometry(cursor, source, e * kVertexSize, 0, 1, kExtensionMask);
    }
    else
    {
        memset((void*)cursor, 0, (size_t)e * kVertexSize); // missing data reads as zeros
    }
    cursor += e;
}

void Renderer::MergeVertexDataRange(Geometry::Vertex*& cursor, const Geometry& geometry,
                                    uint32_t count, uint32_t firstIndex)
{
    for (uint32_t i = 0; i < count; i++)
    {
        MergeVertexData(cursor, geometry, firstIndex + i);
    }
}

void Renderer::CopyVertexData(const Geometry& geometry, Geometry::Vertex* destination)
{
    const uint32_t used = geometry.GetVerticesUsed();
    const Geometry::Mode mode = geometry.GetPrimitiveType();

    if (fWireframe)
    {
        switch (mode)
        {
            case Geometry::kTriangleStrip: CopyTriangleStripsAsLines(geometry, destination); return;
            case Geometry::kTriangleFan: CopyTriangleFanAsLines(geometry, destination); return;
            case Geometry::kTriangles: CopyTrianglesAsLines(geometry, destination); return;
            case Geometry::kIndexedTriangles: CopyIndexedTrianglesAsLines(geometry, destination); return;
            default: break;
        }
        // Other primitive types are copied vertex by vertex.
        Geometry::Vertex* cursor = destination;
        MergeVertexDataRange(cursor, geometry, used, 0);
        return;
    }

    if (Geometry::kIndexedTriangles == mode)
    {
        // Drawn from the batch as a triangle list, one vertex per index.
        const Geometry::Index* indices = geometry.GetIndexData();
        uint32_t count = geometry.GetIndicesUsed() - geometry.GetIndicesUsed() % 3;
        Geometry::Vertex* cursor = destination;
        for (uint32_t i = 0; i < count; i++)
        {
            // An index past the used vertices reads vertex 0.
            uint32_t vertex = indices[i] < used ? indices[i] : 0;
            MergeVertexData(cursor, geometry, vertex);
        }
        return;
    }

    if (fExtraSlots > 0)
    {
        CopyExtendedVertexData(geometry, destination);
        return;
    }

    if (Geometry::kTriangleStrip == mode)
    {
        // The first and last vertices doubled: degenerate triangles join
        // this strip to its neighbours in the batch.
        if (fWritersPlain)
        {
            // With only the default copy writer installed, the vertices are copied as one block.
            memcpy((void*)(destination + 1), geometry.GetVertexData(), (size_t)used * kVertexSize);
        }
        else
        {
            WriteGeometry(destination + 1, geometry.GetVertexData(), kVertexSize, 0, used, kVertexMask);
        }
        // E.g. strip A B C D is stored as A A B C D D.
        destination[0] = destination[1];
        destination[used + 1] = destination[used];
        fTrailingDuplicate = 1;
        return;
    }

    WriteGeometry(destination, geometry.GetVertexData(), kVertexSize, 0, used, kVertexMask);
}

void Renderer::CopyExtendedVertexData(const Geometry& geometry, Geometry::Vertex* destination)
{
    const uint32_t used = geometry.GetVerticesUsed();
    Geometry::Vertex* cursor = destination;
    if (Geometry::kTriangleStrip == geometry.GetPrimitiveType())
    {
        // The first and last vertices are doubled as in the plain strip copy, each with its
        // extension slots.
        MergeVertexData(cursor, geometry, 0);
        MergeVertexDataRange(cursor, geometry, used, 0);
        MergeVertexData(cursor, geometry, used - 1);
        fTrailingDuplicate = 1;
        return;
    }
    MergeVertexDataRange(cursor, geometry, used, 0);
}

void Renderer::CopyTriangleStripsAsLines(const Geometry& geometry, Geometry::Vertex* destination)
{
    const uint32_t n = geometry.GetVerticesUsed();
    Geometry::Vertex* cursor = destination;
    if (n < 3)
    {
        if (2 == n)
        {
            MergeVertexDataRange(cursor, geometry, 2, 0);
        }
        return;
    }
    for (uint32_t i = 0; i + 2 < n; i++)
    {
        // For each triangle i the edges i to i+1 and i to i+2 are emitted, and the final edge
        // closes the last triangle; e.g. 4 vertices give (0,1) (0,2) (1,2) (1,3) (2,3).
        MergeVertexData(cursor, geometry, i);
        MergeVertexData(cursor, geometry, i + 1);
        MergeVertexData(cursor, geometry, i);
        MergeVertexData(cursor, geometry, i + 2);
    }
    MergeVertexData(cursor, geometry, n - 2);
    MergeVertexData(cursor, geometry, n - 1);
}

void Renderer::CopyTriangleFanAsLines(const Geometry& geometry, Geometry::Vertex* destination)
{
    const uint32_t n = geometry.GetVerticesUsed();
    Geometry::Vertex* cursor = destination;
    if (n < 3)
    {
        if (2 == n)
        {
            MergeVertexDataRange(cursor, geometry, 2, 0);
        }
        return;
    }
    for (uint32_t i = 2; i < n; i++)
    {
        // Each triangle adds its spoke from the centre and its outer edge, and the final line
        // closes the fan; e.g. 4 vertices give (0,1) (1,2) (0,2) (2,3) (0,3).
        MergeVertexData(cursor, geometry, 0);
        MergeVertexData(cursor, geometry, i - 1);
        MergeVertexData(cursor, geometry, i - 1);
        MergeVertexData(cursor, geometry, i);
    }
    MergeVertexData(cursor, geometry, 0);
    MergeVertexData(cursor, geometry, n - 1);
}

void Renderer::CopyTrianglesAsLines(const Geometry& geometry, Geometry::Vertex* destination)
{
    const uint32_t n = geometry.GetVerticesUsed();
    Geometry::Vertex* cursor = destination;
    for (uint32_t i = 0; i + 2 < n; i += 3)
    {
        // Each triangle's three edges take six vertices, and a trailing partial triangle is left
        // out.
        MergeVertexData(cursor, geometry, i);
        MergeVertexData(cursor, geometry, i + 1);
        MergeVertexData(cursor, geometry, i + 1);
        MergeVertexData(cursor, geometry, i + 2);
        MergeVertexData(cursor, geometry, i + 2);
        MergeVertexData(cursor, geometry, i);
    }
}

void Renderer::CopyIndexedTrianglesAsLines(const Geometry& geometry, Geometry::Vertex* destination)
{
    const Geometry::Index* indices = geometry.GetIndexData();
    const uint32_t used = geometry.GetVerticesUsed();
    const uint32_t count = indices ? geometry.GetIndicesUsed() : 0;
    Geometry::Vertex* cursor = destination;
    for (uint32_t i = 0; i + 2 < count; i += 3)
    {
        // An index past the used vertices reads vertex 0 rather than memory
        // outside the geometry.
        uint32_t a = indices[i] < used ? indices[i] : 0;
        uint32_t b = indices[i + 1] < used ? indices[i + 1] : 0;
        uint32_t t = indices[i + 2] < used ? indices[i + 2] : 0;
        MergeVertexData(cursor, geometry, a);
        MergeVertexData(cursor, geometry, b);
        MergeVertexData(cursor, geometry, b);
        MergeVertexData(cursor, geometry, t);
        MergeVertexData(cursor, geometry, t);
        MergeVertexData(cursor, geometry, a);
    }
}

void Renderer::InsertInstancing(Geometry::ExtensionBlock* block,
                                const FormatExtensionList* effectFormat,
                                const FormatExtensionList* geometryFormat)
{
    uint32_t instances = block ? block->GetInstanceCount() : 0;

    uint32_t n = 0;
    // A first pass sums the vertices that all the effect's instanced groups need, so room is
    // reserved once for the whole draw.
    for (FormatExtensionList::Iterator it = FormatExtensionList::InstancedGroups(effectFormat);
         !it.IsDone(); it.Advance())
    {
        n += it.GetGroup()->GetVertexCount(instances, *it.GetAttribute());
    }

    // A new instance geometry is taken only when the current one lacks room; its memory is
    // registered so the recorded instance pointer lies in registered pool memory.
    if (n > 0 && (!fInstanceGeometry ||
                  fInstanceGeometry->GetVerticesAllocated() - fInstanceGeometry->GetVerticesUsed() < n))
    {
        fInstanceGeometry = fInstancePool->GetOrCreate(n);
        if (!fInstanceGeometry)
        {
            Kel_Log("ERROR: No instance geometry for %u vertices\n", (unsigned)n);
            n = 0;
        }
        else
        {
            fInstanceWritePosition = fInstanceGeometry->GetVertexData();
            fRegistry.AddDataRange(fInstanceGeometry->GetVertexData(),
                                   fInstanceGeometry->GetVerticesAllocated() * kVertexSize);
        }
    }

    // The instance count is recorded even without data; the data pointer is null when nothing was
    // reserved.
    fBackCommandBuffer->BindInstancing(instances, n > 0 ? fInstanceWritePosition : nullptr);
    if (0 == n)
    {
        return;
    }

    Geometry::Vertex* end = fInstanceWritePosition + n;
    for (FormatExtensionList::Iterator it = FormatExtensionList::InstancedGroups(effectFormat);
         !it.IsDone(); it.Advance())
    {
        uint32_t wanted = it.GetGroup()->GetVertexCount(instances, *it.GetAttribute());
        int32_t attributeIndex = -1;
        int32_t groupIndex =
            geometryFormat ? geometryFormat->FindCorrespondingInstanceGroup(
                                 it.GetGroup(), it.GetAttribute(), &attributeIndex)
                           : -1;
        uint32_t copied = 0;
        if (groupIndex >= 0 && block && block->HasInstanceData())
        {
            // Vertex-rate data takes the first group of the geometry's format, so the instance
            // data index is one less in that case.
            uint32_t dataIndex =
                (uint32_t)groupIndex - (geometryFormat->HasVertexRateData() ? 1 : 0);
            const Array<uint8_t>* bytes =
                dataIndex < block->GetInstanceGroupCount() ? block->GetInstanceData(dataIndex) : nullptr;
            if (bytes)
            {
                uint32_t available = (uint32_t)bytes->Length();
                uint32_t size = wanted * kVertexSize;
                // The copy is capped at what the group holds, and the rest of its space is zeroed;
                // e.g. 40 of 64 bytes copied leaves 24 zero bytes.
                copied = available < size ? available : size;
                memcpy((void*)fInstanceWritePosition, bytes->ReadAccess(), copied);
            }
        }
        memset((uint8_t*)fInstanceWritePosition + copied, 0, wanted * kVertexSize - copied);
        fInstanceWritePosition += wanted;
        if (fInstanceWritePosition > end)
        {
            fInstanceWritePosition = end;
        }
    }
    fInstanceGeometry->SetVerticesUsed(fInstanceGeometry->GetVerticesUsed() + n);
}

// ---------------------------------------------------------------------------
// Vertex writers

void Renderer::ResetGeometryWriters()
{
    fWriters.Empty();
    GeometryWriter writer = GeometryWriter::CopyGeometryWriter();
    // flags keep the mask to restore when a writer scope closes; the default writer restores its
    // full mask.
    writer.flags = writer.mask;
    // fWritersPlain is true only while the stock copy writer stands alone, which lets
    // CopyVertexData use memcpy; it stays false if the append fails.
    fWritersPlain = fWriters.Append(writer);
    fLastWriters = nullptr;
}

void Renderer::SetGeometryWriters(const GeometryWriter* writers, uint32_t count)
{
    // The same writer array as last time is already installed.
    if (count > 0 && writers == fLastWriters)
    {
        return;
    }
    if (!writers && !fWritersOpen && fWritersPlain && !fLastWriters)
    {
        return; // the default list already, and no added writers to keep
    }
    // Writers that a plugin's draw hook added (they have nothing to
    // restore) serve every draw of that hook, whatever writers the paints
    // drawn meanwhile install: they are kept, and put back in front.
    enum { kKeptWriters = 16 };
    GeometryWriter kept[kKeptWriters];
    uint32_t keptCount = 0;
    if (fWritersOpen)
    {
        for (int32_t i = 0; i < fWriters.Length() && keptCount < kKeptWriters; i++)
        {
            // Writers with no restore mask are those that AddGeometryWriter added.
            if (0 == (fWriters[i].flags & kRestoreMask))
            {
                kept[keptCount++] = fWriters[i];
            }
        }
    }
    if (!writers)
    {
        ResetGeometryWriters();
    }
    else
    {
        fWriters.Empty();
        for (uint32_t i = 0; i < count; i++)
        {
            GeometryWriter writer = writers[i];
            writer.flags = writer.mask;
            fWriters.Append(writer);
        }
        fLastWriters = writers;
        fWritersPlain = false;
    }
    for (uint32_t i = 0; i < keptCount; i++)
    {
        // The kept writers are added again with their all-draws flag, so their order relative to
        // the new list is rebuilt.
        AddGeometryWriter(kept[i], 0 != (kept[i].flags & GeometryWriter::kForAllDraws));
    }
    if (keptCount > 0)
    {
        fLastWriters = nullptr; // the list is no longer the paint's alone
    }
}

bool Renderer::AddGeometryWriter(const GeometryWriter& writer, bool forAllDraws)
{
    // Writers can be added only inside a GeometryWriterRAII scope.
    if (!fWritersOpen)
    {
        return false;
    }
    GeometryWriter copy = writer;
    fWritersPlain = false;
    if (forAllDraws)
    {
        copy.flags |= GeometryWriter::kForAllDraws;
        fWriters.Append(copy);
        return true;
    }
    // Takes its components away from the writers before it and runs before
    // the ones added for all draws.
    int32_t i = 0;
    for (; i < fWriters.Length() && 0 == (fWriters[i].flags & GeometryWriter::kForAllDraws); i++)
    {
        // E.g. an added colour writer clears the colour bit from earlier writers, so it alone
        // writes colour.
        fWriters[i].mask &= (uint16_t)~writer.mask;
    }
    copy.flags &= (uint16_t)~GeometryWriter::kForAllDraws;
    copy.flags &= (uint16_t)~kRestoreMask; // added writers have nothing to restore
    fWriters.Insert(i, copy);
    return true;
}

void Renderer::CloseGeometryWriters()
{
    // The installed writers (their flags hold the mask to restore) lead the
    // list; everything from the first added writer on goes. The flags are
    // kept, so the next writer scope can restore them again.
    int32_t i = 0;
    // Installed writers get their restored masks until the first added writer, which has no
    // restore mask.
    for (; i < fWriters.Length() && 0 != (fWriters[i].flags & kRestoreMask); i++)
    {
        fWriters[i].mask = (uint16_t)(fWriters[i].flags & kRestoreMask);
    }
    fWriters.Remove(i, fWriters.Length() - i);
}

Renderer::GeometryWriterRAII::GeometryWriterRAII(Renderer& renderer)
    : fRenderer(renderer), fWasOpen(renderer.fWritersOpen)
{
    // With nested scopes only the outermost one closes the writers.
    fRenderer.fWritersOpen = true;
}

Renderer::GeometryWriterRAII::~GeometryWriterRAII()
{
    fRenderer.fWritersOpen = fWasOpen;
    if (!fWasOpen)
    {
        fRenderer.CloseGeometryWriters();
    }
}

// ---------------------------------------------------------------------------
// Plugin commands and state blocks

uint16_t Renderer::AddCustomCommand(const ZolvinCommand& command)
{
    // Answers the 1-based id, or 0 when the table is full or the append fails; the back buffer
    // learns the command now and the front one at the next Swap.
    if (fCommands.Length() >= (int32_t)kMaxPluginRecords || !fCommands.Append(command))
    {
        return 0;
    }
    fBackCommandBuffer->AddCommand(command);
    ++fBackCommandsGiven;
    return (uint16_t)fCommands.Length();
}

bool Renderer::IssueCustomCommand(uint16_t index, const void* data, uint32_t size)
{
    if (index >= (uint32_t)fCommands.Length())
    {
        return false;
    }
    return fBackCommandBuffer->IssueCommand(index, data, size);
}

uint16_t Renderer::AddStateBlock(const ZolvinStateBlock& block)
{
    if (fStateBlocks.Length() >= (int32_t)kMaxPluginRecords || 0 == block.size || !block.onChange)
    {
        return 0;
    }
    // Blocks are packed end to end in three byte arrays holding defaults, committed and current
    // bytes; e.g. blocks of 8 and 16 bytes occupy bytes 0 to 7 and 8 to 23.
    uint32_t offset = 0;
    if (fStateBlocks.Length() > 0)
    {
        const StateBlockInfo& last = fStateBlocks[fStateBlocks.Length() - 1];
        offset = last.offset + last.size;
    }
    // Keeps the end below 2^31 so it fits the arrays' int32 lengths.
    if (block.size > 0x7FFFFFFFu - offset)
    {
        return 0;
    }
    int32_t end = (int32_t)(offset + block.size);
    if (!fBlockDefaults.PadToSize(end, 0) || !fBlockCommitted.PadToSize(end, 0) ||
        !fBlockCurrent.PadToSize(end, 0))
    {
        return 0;
    }
    // Without defaults the block starts all zero, from the padding.
    if (block.defaults)
    {
        memcpy(fBlockDefaults.WriteAccess() + offset, block.defaults, block.size);
        memcpy(fBlockCommitted.WriteAccess() + offset, block.defaults, block.size);
        memcpy(fBlockCurrent.WriteAccess() + offset, block.defaults, block.size);
    }
    StateBlockInfo info = {block.onChange, block.onRestore, block.userData, offset, block.size,
                           0 != block.optionFlag};
    if (!fStateBlocks.Append(info))
    {
        return 0;
    }
    return (uint16_t)fStateBlocks.Length();
}

bool Renderer::GetStateBlockInfo(uint16_t index, uint8_t*& bytes, uint32_t& size, bool markWritten)
{
    if (index >= (uint32_t)fStateBlocks.Length())
    {
        return false;
    }
    const StateBlockInfo& info = fStateBlocks[index];
    // The caller writes through this pointer into the current bytes; markWritten makes the next
    // draw compare them with the committed ones.
    bytes = fBlockCurrent.WriteAccess() + info.offset;
    size = info.size;
    // A read must not hide a write made before it.
    if (markWritten && info.size > 0)
    {
        fStateWritten = true;
    }
    return true;
}

uint32_t Renderer::EnumerateDirtyBlocks(Array<uint16_t>& list)
{
    list.Empty();
    // Without a write since the last enumeration nothing can differ, so the comparison is skipped.
    if (!fStateWritten)
    {
        return 0;
    }
    fStateWritten = false;
    uint32_t largest = 0;
    const uint8_t* committed = fBlockCommitted.ReadAccess();
    const uint8_t* current = fBlockCurrent.ReadAccess();
    for (int32_t i = 0; i < fStateBlocks.Length(); i++)
    {
        const StateBlockInfo& info = fStateBlocks[i];
        if (0 != memcmp(committed + info.offset, current + info.offset, info.size))
        {
            list.Append((uint16_t)i);
            largest = info.size > largest ? info.size : largest;
        }
    }
    return largest;
}

void Renderer::UpdateDirtyBlocks(const Array<uint16_t>& list, uint32_t largestSize)
{
    if (0 == list.Length())
    {
        return;
    }
    if (!fScratchNew.PadToSize((int32_t)largestSize, 0) ||
        !fScratchOld.PadToSize((int32_t)largestSize, 0))
    {
        Kel_Log("ERROR: No room to compare plugin state blocks\n");
        return;
    }
    HandleScope scope;
    ZolvinHandle commandBuffer = scope.Add(fBackCommandBuffer, CommandBufferHandleType());
    ZolvinHandle renderer = scope.Add(this, RendererHandleType());
    for (int32_t i = 0; i < list.Length(); i++)
    {
        const StateBlockInfo info = fStateBlocks[list[i]];
        uint8_t* committed = fBlockCommitted.WriteAccess() + info.offset;
        const uint8_t* current = fBlockCurrent.ReadAccess() + info.offset;
        // The callback gets copies of the new and old bytes, and the committed bytes are updated
        // before it runs.
        memcpy(fScratchNew.WriteAccess(), current, info.size);
        memcpy(fScratchOld.WriteAccess(), committed, info.size);
        memcpy(committed, current, info.size);
        // The 0 argument marks a change between draws, where the frame-end restore passes 1.
        info.stateDirty(commandBuffer, renderer, fScratchNew.ReadAccess(), fScratchOld.ReadAccess(),
                        info.size, 0, info.userData);
    }
}

void Renderer::RestoreDefaultBlocks()
{
    if (0 == fStateBlocks.Length())
    {
        return;
    }
    HandleScope scope;
    // Handles are created only when some block differs from its defaults.
    ZolvinHandle commandBuffer = 0;
    ZolvinHandle renderer = 0;
    for (int32_t i = 0; i < fStateBlocks.Length(); i++)
    {
        const StateBlockInfo info = fStateBlocks[i];
        uint8_t* committed = fBlockCommitted.WriteAccess() + info.offset;
        const uint8_t* defaults = fBlockDefaults.ReadAccess() + info.offset;
        if (0 != memcmp(committed, defaults, info.size))
        {
            if (!fScratchNew.PadToSize((int32_t)info.size, 0) ||
                !fScratchOld.PadToSize((int32_t)info.size, 0))
            {
                continue;
            }
            if (0 == commandBuffer)
            {
                commandBuffer = scope.Add(fBackCommandBuffer, CommandBufferHandleType());
                renderer = scope.Add(this, RendererHandleType());
            }
            memcpy(fScratchNew.WriteAccess(), defaults, info.size);
            memcpy(fScratchOld.WriteAccess(), committed, info.size);
            // The restore hook is used when given, otherwise the change hook, both with 1 as the
            // flag.
            ZolvinStateBlockChanged callback = info.restore ? info.restore : info.stateDirty;
            callback(commandBuffer, renderer, fScratchNew.ReadAccess(), fScratchOld.ReadAccess(),
                     info.size, 1, info.userData);
        }
    }
    // Every frame starts from the defaults, also for bytes written after the
    // frame's last draw.
    memcpy(fBlockCommitted.WriteAccess(), fBlockDefaults.ReadAccess(),
           (size_t)fBlockDefaults.Length());
    memcpy(fBlockCurrent.WriteAccess(), fBlockDefaults.ReadAccess(),
           (size_t)fBlockDefaults.Length());
    fStateWritten = false;
}

} // namespace Kel
