// Kel::Renderer: the engine's one renderer. During a frame the scene gives
// it the viewport, frustum and clear colour and one render data record per
// draw (Insert); the renderer turns all of that into commands in its back
// command buffer, joining consecutive draws that share state into one draw
// call and recording only the state that differs from the previous draw.
// At the end of the frame Swap runs the queued GPU work and exchanges the
// buffers, and Render executes the front one.
//
// Resources: a CPU resource met for the first time is queued for creation
// (its GPU half is made at once and linked, and filled at the swap);
// Invalidate() queues an update; a dying CPU resource queues its GPU half
// for destruction. The queues run at the swap, creations first, then
// updates, then destructions. Every GPU half the renderer makes is kept in
// a registry of live GPU objects, against which debug builds check the
// pointers of a stream before it is replayed.
//
// Batching: CPU geometry is copied into pooled batch geometry and drawn
// from there; consecutive triangle strips with identical state become one
// strip joined by degenerate vertices. Geometry stored on the GPU is drawn
// from its own buffers. Pools and lists are reused frame after frame, so a
// warm frame allocates nothing.
//
// Plugins: custom command types recorded into the stream, state blocks
// tracked per draw (committed at the next draw, restored to their defaults
// at the end of every frame) and vertex writers that replace components
// while vertices are copied.
//
// Frame: BeginFrame -> state, masks, render targets and Inserts -> EndFrame
// -> Swap -> Render. Main thread only (the GL context's thread).
#ifndef KEL_RENDERER_RENDERER_H
#define KEL_RENDERER_RENDERER_H

#include "Renderer/Geometry.h"
#include "Renderer/GeometryWriter.h"
#include "Renderer/GPUResourceRegistry.h"
#include "Renderer/RenderData.h"
#include "ZolvinRendererTypes.h"

#include "Core/Array.h"
#include "Core/Rect.h"

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class CommandBuffer;
class CPUResource;
class FormatExtensionList;
class FrameBufferObject;
class GeometryPool;
class GPUResource;
class MCPUResourceObserver;
class Texture;
class Uniform;
struct TimeTransform;
struct VertexAttributeSupport;

// One registered plugin state block; its bytes lie at offset in the
// renderer's defaults, committed and current byte arrays.
struct StateBlockInfo
{
    ZolvinStateBlockChanged stateDirty;
    ZolvinStateBlockChanged restore;
    void* userData;
    uint32_t offset;
    uint32_t size;
    bool flag;
};

class Renderer
{
public:
    // Times are whole milliseconds (as floats); counts of the frame as
    // recorded. A draw call is a recorded draw. Triangles are counted from
    // each draw's primitive: a strip of n vertices is n - 2 of them, so the
    // strips joined into one draw count the degenerate triangles that join
    // them (the GL replay leaves those out). A geometry bind is a batch
    // geometry taken from the pool and bound; binding geometry stored on the
    // GPU, and the batch geometry again after it, are not counted.
    struct Statistics
    {
        float resourceCreateTime;
        float resourceUpdateTime;
        float resourceDestroyTime;
        float preparationTime;
        float renderTimeCPU;
        float renderTimeGPU;
        uint32_t drawCallCount;
        uint32_t triangleCount;
        uint32_t lineCount;
        uint32_t geometryBindCount;
        uint32_t programBindCount;
        uint32_t textureBindCount;
        uint32_t uniformBindCount;

        void Log() const;
    };

    struct ExtraClearOptions
    {
        uint8_t clearDepth;   // 1 = yes
        uint8_t clearStencil; // 1 = yes
        float depthValue;
        uint32_t stencilValue;
    };

    // Opens the vertex writers for the duration of a plugin's draw hooks:
    // writers added meanwhile are dropped at its end and the installed
    // writers get their components back.
    class GeometryWriterRAII
    {
    public:
        explicit GeometryWriterRAII(Renderer& renderer);
        ~GeometryWriterRAII();

        GeometryWriterRAII(const GeometryWriterRAII&) = delete;
        GeometryWriterRAII& operator=(const GeometryWriterRAII&) = delete;

    private:
        Renderer& fRenderer;
        bool fWasOpen;
    };

    enum
    {
        kUnlimitedRenderData = 0xFFFFFFFFu,
        kPoolMinimumSize = 1024,
        kMaxBatchHint = 1 << 18, // vertices a batch geometry is sized for ahead of need
        kMaxVersionedMaskCount = 3, // program versions exist for 0 to 3 masks
        kMaxPluginRecords = 65535,
    };

public:
    explicit Renderer(Kel_Allocator* allocator);

    // Destroys the GPU halves still queued for destruction. CPU resources
    // still queued for creation or update are not touched.
    virtual ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

public:
    virtual void Initialize();

    // The last flag has no effect on the renderer.
    virtual void BeginFrame(float totalTime, float deltaTime,
                            const TimeTransform* defaultTimeTransform, float contentScaleX,
                            float contentScaleY, bool isCapture = false);
    virtual void EndFrame();
    virtual void RenderHook() {}

    // Binds the GPU half of a frame buffer object that has been drawn into
    // as the one that pixels are read back from; false when it has none or
    // it is incomplete. A backend without read-back answers false.
    virtual bool BindForReadBack(const FrameBufferObject* fbo) { return false; }

    // The GPU half for a CPU resource, made by the backend; null for kinds
    // that have none (uniforms).
    virtual GPUResource* Create(const CPUResource* resource) = 0;

public:
    Kel_Allocator* GetAllocator() const { return fAllocator; }

    void Swap();
    void Render();
    void BeginDrawing();

    // Takes ownership; attached to every resource that gets a GPU half.
    void SetCPUResourceObserver(MCPUResourceObserver* observer);
    MCPUResourceObserver* GetCPUResourceObserver() const { return fObserver; }

    void QueueCreate(CPUResource* resource);
    void QueueUpdate(CPUResource* resource);
    void QueueDestroy(GPUResource* resource);

    // Runs the queued GPU work of a swap: every creation, then every update,
    // then every destruction, each in queue order; the queues end empty.
    void ProcessResourceQueues();

    // Context loss or teardown: the observer releases the GPU half of every
    // resource it watches, then the queued destructions run at once.
    void ReleaseGPUResources();

    // A CPU resource destroyed its GPU half itself (ReleaseGPUResource): it
    // is no longer a live GPU object.
    void ForgetGPUResource(const GPUResource* resource);

    int32_t GetCreateQueueLength() const { return fCreateQueue.Length(); }
    int32_t GetUpdateQueueLength() const { return fUpdateQueue.Length(); }
    int32_t GetDestroyQueueLength() const { return fDestroyQueue.Length(); }

    const GPUResourceRegistry& GetResourceRegistry() const { return fRegistry; }
    CommandBuffer* GetFrontCommandBuffer() const { return fFrontCommandBuffer; }
    CommandBuffer* GetBackCommandBuffer() const { return fBackCommandBuffer; }

public:
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int& x, int& y, int& width, int& height) const;

    // Column-major 4x4 matrices; the view-projection uniform becomes
    // projection x view.
    void SetFrustum(const float* viewMatrix, const float* projectionMatrix);
    void GetFrustum(float* viewMatrix, float* projectionMatrix) const;

    // In content coordinates; recorded in window pixels through the current
    // view-projection and viewport.
    void SetScissor(int x, int y, int width, int height);
    void GetScissor(int& x, int& y, int& width, int& height) const;
    void SetScissorEnabled(bool enabled);
    bool GetScissorEnabled() const { return fScissorEnabled; }
    void SetMultisampleEnabled(bool enabled);
    bool GetMultisampleEnabled() const { return fMultisampleEnabled; }

    // Null is the screen.
    void SetFrameBufferObject(FrameBufferObject* fbo);
    FrameBufferObject* GetFrameBufferObject() const { return fFrameBufferObject; }

    void Clear(float r, float g, float b, float a, const ExtraClearOptions* options = nullptr);

public:
    // Masks: each pushed mask binds its texture to unit count + 1 and its
    // matrix to uniform slot count. Program versions exist for up to three
    // masks in a level; draws under more are dropped and counted.
    void PushMask(Texture* maskTexture, Uniform* maskUniform);
    void PopMask();
    // A render target drawn inside the frame starts unmasked; the masks of
    // the enclosing level (its first three, when it holds more) are bound
    // again when it ends.
    void PushMaskCount();
    void PopMaskCount();
    uint32_t GetMaskCount() const;

    // The draws dropped for being under too many masks since the count was
    // last set. The display reads it around each object's draw, warns once
    // for each object whose draws were dropped, and sets it back.
    uint32_t GetMaskHiddenDrawCount() const { return fMaskHiddenDraws; }
    void SetMaskHiddenDrawCount(uint32_t count) { fMaskHiddenDraws = count; }

    // The program version a draw gets now: 4 in wireframe, else the masks
    // in effect (plus its own mask), -1 when no version has that many.
    int32_t GetVersionCode(bool addOne) const;

    void BindTexture(Texture* texture, uint32_t unit);
    void BindUniform(Uniform* uniform, uint32_t slot);

    // A copy of screen pixels into the texture, recorded before the next
    // draw. Pairs for the same frame buffer object or texture go together.
    void InsertCaptureRect(FrameBufferObject* fbo, Texture* texture, const Rect& source,
                           const Rect& destination);
    bool HasFramebufferBlit(bool* canScale) const;

    int32_t GetMaxTextureSize() const;
    void GetVertexAttributes(VertexAttributeSupport& support) const;
    // What the device tells of its graphics (system.getInfo): see
    // CommandBuffer's queries of the same names.
    const char* GetDeviceString(const char* name) const;
    bool GetSupportsHighPrecisionFragmentShaders() const;
    int32_t GetMaxUniformVectorsCount() const;
    int32_t GetMaxVertexTextureUnits() const;

public:
    // One draw. The second form is for a draw with an effect's shader data:
    // pluginEffectData is the plugin's block of that data (may be null),
    // handed to the effect data type's program-bound callback.
    void Insert(const RenderData* data);
    void Insert(const RenderData* data, void* pluginEffectData);

    // Records the pending draw, if any.
    void CheckAndInsertDrawCommand();
    // Ends the pending draw; the batch continues after it.
    void FlushBatch();

    void TallyTimeDependency(bool usesTime);
    uint32_t GetTimeDependencyCount() const { return fTimeDependencyCount; }

    // Inserts beyond the first count of a frame are dropped (a debugging
    // aid); kUnlimitedRenderData, the default, keeps all.
    uint32_t GetMaximumRenderDataCount() const { return fMaximumRenderDataCount; }
    void SetMaximumRenderDataCount(uint32_t count) { fMaximumRenderDataCount = count; }
    uint32_t GetInsertCount() const { return fInsertCount; }

    // The pooled geometry the current batch is copied into (null before the
    // frame's first batched draw).
    const Geometry* GetBatchGeometry() const { return fBatchGeometry; }

    // Null is the default writer (whole vertices copied); a non-null array
    // with count 0 copies nothing.
    void SetGeometryWriters(const GeometryWriter* writers, uint32_t count);
    // Only while writers are open (GeometryWriterRAII); forAllDraws keeps the
    // writer's components and runs it after the others.
    bool AddGeometryWriter(const GeometryWriter& writer, bool forAllDraws);
    const Array<GeometryWriter>& GetGeometryWriters() const { return fWriters; }

public:
    // Plugin commands: ids start at 1; 0 is a refusal.
    uint16_t AddCustomCommand(const ZolvinCommand& command);
    bool IssueCustomCommand(uint16_t index, const void* data, uint32_t size);

    // Plugin state blocks: ids start at 1; 0 is a refusal.
    uint16_t AddStateBlock(const ZolvinStateBlock& block);
    // The block's current bytes; markWritten (with a non-empty block)
    // makes the next draw compare the blocks. A read never hides an earlier
    // write.
    bool GetStateBlockInfo(uint16_t index, uint8_t*& bytes, uint32_t& size, bool markWritten);
    // The blocks changed since they were last committed (only when a write
    // was marked); answers the largest size among them.
    uint32_t EnumerateDirtyBlocks(Array<uint16_t>& list);
    void UpdateDirtyBlocks(const Array<uint16_t>& list, uint32_t largestSize);
    void RestoreDefaultBlocks();
    uint32_t GetStateBlockCount() const { return (uint32_t)fStateBlocks.Length(); }
    uint32_t GetCustomCommandCount() const { return (uint32_t)fCommands.Length(); }

public:
    bool GetWireframeEnabled() const { return fWireframe; }
    void SetWireframeEnabled(bool enabled) { fWireframe = enabled; }
    bool GetStatisticsEnabled() const { return fStatisticsEnabled; }
    void SetStatisticsEnabled(bool enabled) { fStatisticsEnabled = enabled; }
    const Statistics& GetFrameStatistics() const { return fStatistics; }

protected:
    // The backend's two command buffers; the renderer owns them.
    void SetCommandBuffers(CommandBuffer* front, CommandBuffer* back);

    void ProcessCreateQueue();
    void ProcessUpdateQueue();
    void ProcessDestroyQueue();

    // Batching internals.
    void UpdateBatch(bool fits, bool restoreSaved, uint32_t slots);
    void CopyVertexData(const Geometry& geometry, Geometry::Vertex* destination);
    void CopyExtendedVertexData(const Geometry& geometry, Geometry::Vertex* destination);
    void CopyTriangleStripsAsLines(const Geometry& geometry, Geometry::Vertex* destination);
    void CopyTriangleFanAsLines(const Geometry& geometry, Geometry::Vertex* destination);
    void CopyTrianglesAsLines(const Geometry& geometry, Geometry::Vertex* destination);
    void CopyIndexedTrianglesAsLines(const Geometry& geometry, Geometry::Vertex* destination);
    // Writes vertex index of the geometry (with its extension slots when it
    // has any) at cursor and advances it.
    void MergeVertexData(Geometry::Vertex*& cursor, const Geometry& geometry, uint32_t index);
    void MergeVertexDataRange(Geometry::Vertex*& cursor, const Geometry& geometry,
                              uint32_t count, uint32_t firstIndex);
    void InsertInstancing(Geometry::ExtensionBlock* block, const FormatExtensionList* effectFormat,
                          const FormatExtensionList* geometryFormat);
    void WriteGeometry(void* destination, const void* source, uint32_t stride, uint32_t index,
                       uint32_t count, uint16_t mask);
    void RecordVertexFormat(const FormatExtensionList* effectFormat,
                            const FormatExtensionList* geometryFormat, uint32_t firstVertex);
    void IssueCaptures(Texture* fillTexture);

private:
    struct PendingCapture
    {
        FrameBufferObject* fbo;
        Texture* texture;
    };

    struct MaskBinding
    {
        Texture* texture;
        Uniform* uniform;
    };

    // Binds a mask for the given mask count: its texture to unit count + 1,
    // its matrix to uniform slot count.
    void BindMask(const MaskBinding& mask, uint32_t count);

    struct CaptureRectPair
    {
        int32_t capture; // index into the pending captures
        Rect source;
        Rect destination;
    };

    void InsertDraw(const RenderData* data, bool withShaderData, void* pluginEffectData);
    // Which of a draw's states (mask count c) differ from the previous
    // draw's.
    struct StateChanges
    {
        bool program; // or the mask count
        bool blend;
        bool equation;
        bool fill0;
        bool fill1;
        bool maskTexture;
        bool maskUniform;
        bool user[4];
        bool anyUser;

        bool Any() const
        {
            return program || blend || equation || fill0 || fill1 || maskTexture || maskUniform || anyUser;
        }
    };
    StateChanges CompareState(const RenderData& data, uint32_t c) const;
    // Whether a draw of n batch vertices with those changes can join the
    // pending strip as it is: no state change, no format, capture or plugin
    // state to record, and room in the batch.
    bool JoinsPendingStrip(const StateChanges& changes, const Geometry& geometry, uint32_t n) const;
    void BindTexelSize(Texture* texture);
    void CallProgramBound(const Program* program, void* pluginEffectData);
    void ResetGeometryWriters();
    void CloseGeometryWriters();
    uint64_t StartTiming() const;
    float StopTiming(uint64_t start) const;
    void RemoveFromQueues(const GPUResource* resource);

private:
    friend class GeometryWriterRAII;

    Kel_Allocator* fAllocator;
    MCPUResourceObserver* fObserver;
    Array<CPUResource*> fCreateQueue;
    Array<CPUResource*> fUpdateQueue;
    Array<GPUResource*> fDestroyQueue;
    GPUResourceRegistry fRegistry;
    GeometryPool* fVertexPool;
    GeometryPool* fInstancePool;
    CommandBuffer* fFrontCommandBuffer;
    CommandBuffer* fBackCommandBuffer;

    Uniform* fViewProjectionUniform;
    Uniform* fTotalTimeUniform;
    Uniform* fDeltaTimeUniform;
    Uniform* fTexelSizeUniform;
    Uniform* fContentScaleUniform;

    int32_t fMaskLevel;
    Array<uint32_t> fMaskCounts;
    Array<MaskBinding> fMasks; // pushed masks of every level, innermost last
    uint32_t fBoundMaskCount; // all bits: the next draw binds its program again
    uint32_t fPreviousMaskCount; // the count fPrevious's mask texture and uniform are bound for
    uint32_t fMaskHiddenDraws;

    bool fWireframe;
    bool fStatisticsEnabled;
    Statistics fStatistics;
    uint64_t fFrameStart;
    float fViewMatrix[16];
    float fProjectionMatrix[16];
    int32_t fViewport[4];
    int32_t fScissor[4];
    bool fScissorEnabled;
    bool fMultisampleEnabled;
    FrameBufferObject* fFrameBufferObject;
    RenderData fPrevious;
    float fContentScaleX;
    float fContentScaleY;
    uint32_t fTimeDependencyCount;

    // Batch bookkeeping, reset by BeginFrame.
    uint32_t fBatchFirst;
    uint32_t fBatchCount;
    uint32_t fExtraSlots;
    uint32_t fIndexOffset;
    uint32_t fIndexCount;
    uint32_t fPendingDraws;
    uint32_t fInsertCount;
    uint32_t fMaximumRenderDataCount;
    uint32_t fTrailingDuplicate;
    uint32_t fSavedFirst;
    uint32_t fSavedCount;
    uint32_t fSavedExtra;
    uint32_t fFormatBase;
    Geometry::Mode fBatchMode;
    Geometry::Vertex* fWritePosition;
    Geometry* fBatchGeometry;
    Geometry::Vertex* fInstanceWritePosition;
    Geometry* fInstanceGeometry;
    uint32_t fBatchSizeHint;  // vertex capacity asked of the pool for a new batch
    uint32_t fFrameBatchSlots; // batch slots written this frame

    Array<PendingCapture> fCaptures;
    Array<CaptureRectPair> fCaptureRects;

    // Plugin state.
    Array<ZolvinCommand> fCommands;
    uint32_t fBackCommandsGiven;  // registered commands the back buffer knows
    uint32_t fFrontCommandsGiven; // and the front buffer
    Array<StateBlockInfo> fStateBlocks;
    Array<uint8_t> fBlockDefaults;
    Array<uint8_t> fBlockCommitted;
    Array<uint8_t> fBlockCurrent;
    bool fStateWritten;
    Array<uint16_t> fDirtyBlocks; // reused by every insert
    Array<uint8_t> fScratchNew;
    Array<uint8_t> fScratchOld;

    Array<GeometryWriter> fWriters;
    const GeometryWriter* fLastWriters;
    bool fWritersOpen;
    // The writers are the list ResetGeometryWriters makes, untouched since:
    // vertices are copied whole, without a call through the list.
    bool fWritersPlain;
};

} // namespace Kel

#endif // KEL_RENDERER_RENDERER_H
