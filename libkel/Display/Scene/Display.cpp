/*
 * Connects the runtime to rendering. It owns the target surface, the rendering stream that maps
 * content units to the window, the scene, and the texture, shader and sprite services, and it
 * makes the renderer in Initialize once a target exists. Initialize also reads the content table
 * for size, scale mode, alignment and image suffixes. Start initializes the stream, and each frame
 * Update runs sprites and frame events while Render times the frame and has the scene draw. Resize
 * and rotation recompute the stream's scale, image lookups use a Lua suffix table held by registry
 * reference, and Capture draws into an off-screen frame buffer between frames.
 */
#include "Display/Scene/Display.h"

#include "Core/AbsoluteTime.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Textures/BufferBitmap.h"
#include "Display/Scene/CPUResourceSet.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Scene/GPUStream.h"
#include "Display/Paints/Paint.h"
#include "Display/Scene/Scene.h"
#include "Display/Sprites/SpritePlayer.h"
#include "Display/Objects/StageObject.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Lua/EmbeddedChunks.h"
#include "Events/EnterFrameEvent.h"
#include "Events/LateUpdateEvent.h"
#include "Core/Log.h"
#include "Core/MFrameUpdater.h"
#include "Platform/PlatformSurface.h"
#include "Renderer/Backends/RendererFactory.h"
#include "Renderer/Renderer.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/MatrixHelpers.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/ProgramHeader.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/Effects/ShaderPaintServices.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"
#include "Runtime/RuntimeGuard.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <strings.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel
{

namespace
{

Texture* TextureOf(const TextureResource& resource)
{
    return resource.GetTexture();
}

// Null until the renderer is made with its shader factory.
Shader* DefaultShaderOf(const Display& display, const Paint& paint)
{
    return ShaderPaintServices::DefaultShader(display.GetShaderFactory(), paint.IsTextured());
}

PaintServices MakePaintServices()
{
    // Zero-initialized, so any service not set here stays null.
    PaintServices services = {};
    services.textureOf = &TextureOf;
    services.defaultShader = &DefaultShaderOf;
    return services;
}

} // namespace

// The texture factory is built from *fScene, so it relies on the scene being constructed first,
// which the member declaration order decides. The last render time starts now, so the first Render
// measures from construction. Renderer and shader factory stay null until Initialize.
Display::Display(Runtime& owner)
:   fOwner(owner),
    fDefaults(new DisplayDefaults()),
    fFrameUpdater(nullptr),
    fProfiling(owner.GetAllocator()),
    fDeltaTime(0.0f),
    fLastRenderTime(owner.GetElapsedTime()),
    fRenderer(nullptr),
    fStream(new GPUStream(owner.GetAllocator())),
    fScene(new Scene(owner.GetAllocator(), *this)),
    fSpritePlayer(new SpritePlayer(owner.GetAllocator())),
    fTextureFactory(new TextureFactory(*fScene)),
    fShaderFactory(nullptr),
    fPaintServices(MakePaintServices()),
    fTarget(nullptr),
    fImageSuffixRef(LUA_NOREF),
    fRenderCount(0),
    fCollectCount(0),
    fDebugDrawer(nullptr),
    fDrawMode(kDefault),
    fMultisample(false),
    fInitialized(false),
    fStarted(false),
    fCollecting(false)
{
}

Display::~Display()
{
    // The scene's objects and queued resources hand their GPU halves to the
    // renderer, so it goes after them.
    delete fTarget;
    delete fStream;
    // Retained textures go first; the scene's objects then drop the rest,
    // and the factory they call back into outlives them.
    fTextureFactory->ReleaseByType(TextureFactory::kReleaseAll);
    delete fScene;
    delete fSpritePlayer;
    delete fTextureFactory;
    // Effect programs hand their GPU halves to the renderer.
    delete fShaderFactory;
    delete fRenderer;
    delete fDefaults;
}

// The display owns the target: a new surface deletes the old one, null deletes it outright, and
// passing the current one again keeps it.
void Display::SetTargetSurface(PlatformSurface* surface)
{
    if (surface != fTarget)
    {
        delete fTarget;
        fTarget = surface;
    }
}

namespace
{

// Null unless the field is a string or a number.
const char* StringField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    const char* value = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1); // the string stays alive in the content table
    return value;
}

// A missing or non-numeric field reads as 0.
int IntegerField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    const int value = (int)lua_tointeger(L, -1);
    lua_pop(L, 1);
    return value;
}

// Case-insensitive: "LEFT" gives low and "right" gives high; null or any other name centres.
RenderingStream::Alignment AlignmentFor(const char* name, const char* low, const char* high)
{
    if (name && 0 == strcasecmp(name, low))
    {
        return RenderingStream::kAlignmentLow;
    }
    if (name && 0 == strcasecmp(name, high))
    {
        return RenderingStream::kAlignmentHigh;
    }
    return RenderingStream::kAlignmentCenter;
}

} // namespace

// Without a renderer the device queries answer empty, zero or false.
const char* Display::GetGlString(const char* name) const
{
    return fRenderer ? fRenderer->GetDeviceString(name) : "";
}

bool Display::GetGpuSupportsHighPrecisionFragmentShaders() const
{
    return fRenderer && fRenderer->GetSupportsHighPrecisionFragmentShaders();
}

int32_t Display::GetMaxUniformVectorsCount() const
{
    return fRenderer ? fRenderer->GetMaxUniformVectorsCount() : 0;
}

int32_t Display::GetMaxVertexTextureUnits() const
{
    return fRenderer ? fRenderer->GetMaxVertexTextureUnits() : 0;
}

int32_t Display::GetMaxTextureSize() const
{
    return fRenderer ? fRenderer->GetMaxTextureSize() : 0;
}

// canScale is cleared first so that, without a renderer, the caller still reads false.
bool Display::HasFramebufferBlit(bool* canScale) const
{
    if (canScale)
    {
        *canScale = false;
    }
    return fRenderer && fRenderer->HasFramebufferBlit(canScale);
}

void Display::GetVertexAttributes(VertexAttributeSupport& support) const
{
    // Reset so that, without a renderer, every field keeps its default.
    support = VertexAttributeSupport();
    if (fRenderer)
    {
        fRenderer->GetVertexAttributes(support);
    }
}

bool Display::Initialize(lua_State* L, int configIndex, uint32_t orientation, const char* backend, void*)
{
    // Runs once: a second call returns false and changes nothing.
    if (fInitialized)
    {
        return false;
    }
    fInitialized = true;

    if (fTarget)
    {
        // The target's context is made current before the renderer is made and initialized against
        // it. Without a target no renderer or shader factory exists, and capture and the device
        // queries fall back.
        fTarget->SetCurrent();
        fRenderer = RendererFactory::New(fOwner.GetAllocator(), backend);
        fRenderer->Initialize();
        fRenderer->SetCPUResourceObserver(new CPUResourceSet());
        // The factory reads the setting where it lives: a game turns it on
        // with display.setDefault for the effects it builds afterwards.
        fShaderFactory = new ShaderFactory(fOwner.GetAllocator(), ProgramHeader(), "glBackend",
                                           &fDefaults->isShaderCompilerVerbose);
        VertexAttributeSupport support = {};
        fRenderer->GetVertexAttributes(support);
        // The limits come from the renderer's vertex-attribute report; the suffix only counts as
        // present or absent.
        fShaderFactory->SetVertexLimits({support.maxCount, support.hasInstancing, support.hasDivisors,
                                         nullptr != support.suffix});
    }

    // The content table is read only at a positive index holding a table. The stage takes the
    // compatibility flag after the table may have set it.
    if (L && configIndex > 0 && lua_istable(L, configIndex))
    {
        ReadContentTable(L, configIndex);
        fScene->GetCurrentStage()->SetV1Compatibility(fDefaults->isV1Compatibility);
    }
    if (fTarget)
    {
        fStream->Preinitialize(*fTarget, DeviceOrientation::Type(orientation));
    }
    return true;
}

// Reads content size and scale mode. For example, width 320, height 480 and scale "Letterbox"
// match letterbox case-insensitively, while no scale gives zoomStretch. Adaptive mode takes the
// size from the surface instead. If either side ends below 1, the method returns before the
// stream, image suffixes and alignment are touched.
void Display::ReadContentTable(lua_State* L, int index)
{
    int width = IntegerField(L, index, "width");
    int height = IntegerField(L, index, "height");
    if (0 != IntegerField(L, index, "graphicsCompatibility"))
    {
        fDefaults->isV1Compatibility = true;
    }

    RenderingStream::ScaleMode mode = RenderingStream::kNone;
    static const struct { const char* name; RenderingStream::ScaleMode mode; } kModes[] = {
        { "zoomEven", RenderingStream::kZoomEven },
        { "zoomStretch", RenderingStream::kZoomStretch },
        { "letterbox", RenderingStream::kLetterbox },
        { "adaptive", RenderingStream::kAdaptive },
    };
    if (const char* scale = StringField(L, index, "scale"))
    {
        // The names are distinct, so at most one matches; an unknown name leaves kNone.
        for (const auto& m : kModes)
        {
            if (0 == strcasecmp(scale, m.name))
            {
                mode = m.mode;
            }
        }
    }
    if (RenderingStream::kAdaptive == mode && fTarget)
    {
        width = fTarget->AdaptiveWidth();
        height = fTarget->AdaptiveHeight();
    }
    if (width < 1 || height < 1)
    {
        return;
    }
    if (RenderingStream::kNone == mode)
    {
        mode = RenderingStream::kZoomStretch;
    }
    // The content size is always set, but the stream's scale is set only with a target.
    fStream->SetContentSize(width, height);
    if (fTarget)
    {
        fStream->Initialize(mode, (Real)fTarget->AdaptiveWidth(), (Real)fTarget->AdaptiveHeight());
    }
    ReadImageSuffixes(L, index);
    fStream->SetContentAlignment(AlignmentFor(StringField(L, index, "xAlign"), "left", "right"),
                                 AlignmentFor(StringField(L, index, "yAlign"), "top", "bottom"));
}

void Display::ReadImageSuffixes(lua_State* L, int index)
{
    // The embedded runtime chunk is run to define the global _createImageSuffixTable. A load or
    // run failure logs the message and pops it, leaving no suffix table.
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk("runtime");
    if (!chunk)
    {
        return;
    }
    if (0 != chunk->load(L) || 0 != lua_pcall(L, 0, 0, 0))
    {
        Kel_Log("ERROR: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "the image suffix module failed");
        lua_pop(L, 1);
        return;
    }
    lua_getglobal(L, "_createImageSuffixTable");
    lua_getfield(L, index, "imageSuffix");
    // Only a function applied to a table is called. Its table result is kept by registry
    // reference, with the pushed copy being what luaL_ref pops and the original popped afterwards;
    // a failed call leaves its error to be popped.
    if (lua_isfunction(L, -2) && lua_istable(L, -1))
    {
        if (0 == lua_pcall(L, 1, 1, 0) && lua_istable(L, -1))
        {
            lua_pushvalue(L, -1);
            fImageSuffixRef = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_pop(L, 1); // the result or the error
    }
    else
    {
        lua_pop(L, 2);
    }
    lua_pushnil(L);
    lua_setglobal(L, "_createImageSuffixTable");
}

bool Display::PushImageSuffixTable(lua_State* L) const
{
    // Pushes the table only when it returns true. A missing reference, a non-table or an empty
    // table leaves the stack as it was.
    if (!L || LUA_NOREF == fImageSuffixRef)
    {
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fImageSuffixRef);
    if (!lua_istable(L, -1) || 0 == lua_objlen(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

namespace
{

const float kScaleEpsilon = 1.1920929e-7f;

// Whether a screen of pixelsPerUnit takes the suffix of a scale. The
// content scale is a float: content 320 on 480 pixels comes back as 1.4999999
// pixels a unit, so a suffix for 1.5 is taken within the float's rounding.
bool Reaches(double pixelsPerUnit, double scale)
{
    // For example, with pixelsPerUnit 1.4999999 and scale 1.5, the bound is 1.4999999 plus about
    // 7.2e-7, roughly 1.5000006, so the suffix is taken.
    return scale <= pixelsPerUnit * (1.0 + 4.0 * kScaleEpsilon);
}

} // namespace

bool Display::GetImageSuffix(String& out) const
{
    // At content scale 1 on both axes no suffix applies. A non-empty out is kept as the caller's
    // and reported as false.
    if ((std::fabs(GetContentScaleX() - 1.0f) < kScaleEpsilon && std::fabs(GetContentScaleY() - 1.0f) < kScaleEpsilon)
        || !out.IsEmpty())
    {
        return false;
    }
    lua_State* L = fOwner.L();
    if (!PushImageSuffixTable(L))
    {
        return false;
    }
    // Pixels per content unit, from the x scale only: content scale 0.5 gives t = 2.
    const double t = 1.0 / GetContentScaleX();
    bool found = false;
    // Walking from the last entry back, the first whose scale t reaches wins. With scales 1.5 then
    // 3 at t = 2, entry 2 fails and entry 1 is taken. Each pass pushes entry, scale and suffix and
    // pops all three; the final pop removes the table.
    for (int i = (int)lua_objlen(L, -1); i >= 1 && !found; --i)
    {
        lua_rawgeti(L, -1, i);
        lua_getfield(L, -1, "scale");
        lua_getfield(L, -2, "suffix");
        if (lua_isnumber(L, -2) && Reaches(t, lua_tonumber(L, -2)) && lua_isstring(L, -1))
        {
            out.Set(lua_tostring(L, -1));
            found = true;
        }
        lua_pop(L, 3);
    }
    lua_pop(L, 1);
    return found;
}

bool Display::GetImageFilename(const char* filename, int baseDir, String& out) const
{
    if ((std::fabs(GetContentScaleX() - 1.0f) < kScaleEpsilon && std::fabs(GetContentScaleY() - 1.0f) < kScaleEpsilon)
        || !filename)
    {
        return false;
    }
    const char* dot = strrchr(filename, '.');
    lua_State* L = fOwner.L();
    if (!dot || !PushImageSuffixTable(L))
    {
        return false;
    }
    const double t = 1.0 / GetContentScaleX();
    bool found = false;
    for (int i = (int)lua_objlen(L, -1); i >= 1 && !found; --i)
    {
        lua_rawgeti(L, -1, i);
        lua_getfield(L, -1, "scale");
        lua_getfield(L, -2, "suffix");
        if (lua_isnumber(L, -2) && Reaches(t, lua_tonumber(L, -2)) && lua_isstring(L, -1))
        {
            std::string candidate(filename, dot);
            candidate += lua_tostring(L, -1);
            candidate += dot;
            bool exists = false;
            if (TextureFactory::kNoDirectory == baseDir)
            {
                // A name without a base directory is a path of its own.
                exists = fOwner.GetPlatform().FileExists(candidate.c_str());
            }
            else
            {
                String path;
                // Existence is read from whether PathForFile filled path.
                fOwner.GetPlatform().PathForFile(candidate.c_str(), baseDir, MPlatform::kTestFileExists, path);
                exists = !path.IsEmpty();
            }
            // A suffix whose file does not exist is passed over, and the next lower entry is
            // tried.
            if (exists)
            {
                out.Set(candidate.c_str());
                found = true;
            }
        }
        lua_pop(L, 3);
    }
    lua_pop(L, 1);
    return found;
}

void Display::ReleaseReferences()
{
    lua_State* L = fOwner.L();
    if (L && LUA_NOREF != fImageSuffixRef)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, fImageSuffixRef);
    }
    // Cleared even without a state, so later suffix lookups find nothing.
    fImageSuffixRef = LUA_NOREF;
}

void Display::Teardown()
{
    // The suffix reference is dropped before the scene's objects are finalized.
    ReleaseReferences();
    fScene->FinalizeAll(fOwner.L());
}

StageObject* Display::GetStage() const { return fScene->GetCurrentStage(); }
StageObject* Display::GetOrphanage() const { return fScene->GetOrphanage(); }
StageObject* Display::GetHitTestOrphanage() const { return fScene->GetHitTestOrphanage(); }

void Display::Start()
{
    RuntimeGuard guard(fOwner);
    if (fTarget)
    {
        fStream->Initialize();
    }
    fStarted = true;
}

void Display::Update()
{
    // Order per frame: sprites advance to the elapsed milliseconds, updatables are queued, and the
    // frame updater runs. Then the enterFrame and late-update events fire, the events only with a
    // Lua state.
    Profiling::Scope scope(fProfiling, fProfiling.GetUpdateIndex());
    scope.AddEntry("Display::Update Begin");
    fSpritePlayer->Run(fOwner.L(), (uint64_t)fOwner.GetElapsedMS());
    scope.AddEntry("Run sprite player");
    fScene->QueueUpdatables();
    scope.AddEntry("Queue updatables");
    if (fFrameUpdater)
    {
        fFrameUpdater->UpdateFrame();
    }
    scope.AddEntry("Prepare for frame event");

    lua_State* L = fOwner.L();
    if (L)
    {
        EnterFrameEvent::Instance().Dispatch(L, fOwner);
        scope.AddEntry("FrameEvent");
        LateUpdateEvent::Instance().Dispatch(L, fOwner);
        scope.AddEntry("LateUpdate");
    }
    Profiling::ResetSums();
    scope.AddEntry("Display::Update End");
}

void Display::Render()
{
    Profiling::Scope scope(fProfiling, fProfiling.GetRenderIndex());
    scope.AddEntry("Display::Render Begin");
    ++fRenderCount;
    const uint64_t now = fOwner.GetElapsedTime();
    // Delta in seconds since the last Render: frames 16 ms apart give 0.016.
    fDeltaTime = float(Kel_AbsoluteToMilliseconds(now - fLastRenderTime)) / 1000.0f;
    fLastRenderTime = now;
    fScene->Render(fRenderer, fTarget, &scope, fDeltaTime);
    scope.AddEntry("Display::Render End");
}

void Display::RenderNow()
{
    fOwner.Begin();
    ++fRenderCount;
    fScene->Invalidate();
    // The scene was invalidated so it draws regardless. The last render time is left alone, so the
    // next Render's delta spans this frame too.
    const uint64_t now = fOwner.GetElapsedTime();
    const float deltaTime = float(Kel_AbsoluteToMilliseconds(now - fLastRenderTime)) / 1000.0f;
    fScene->Render(fRenderer, fTarget, nullptr, deltaTime);
    fOwner.End();
}

void Display::Invalidate()
{
    fScene->Invalidate();
}

void Display::ReleaseGPUResources()
{
    if (fRenderer)
    {
        fRenderer->ReleaseGPUResources();
    }
}

// The renderer drops its GPU resources and reinitializes with the target current. The scene is
// invalidated even without a renderer.
void Display::ReloadGPUResources()
{
    if (fRenderer)
    {
        fRenderer->ReleaseGPUResources();
        if (fTarget)
        {
            fTarget->SetCurrent();
        }
        fRenderer->Initialize();
    }
    // Every GPU half is made again by the next drawn frame.
    fScene->Invalidate();
}

void Display::SetWireframeEnabled(bool enabled)
{
    if (fRenderer)
    {
        fRenderer->SetWireframeEnabled(enabled);
    }
}

void Display::GetViewProjection(float view[16], float projection[16]) const
{
    static const float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    memcpy(view, kIdentity, sizeof kIdentity);
    // The view only moves the eye: identity with a z translation of -0.5.
    view[14] = -0.5f;

    const float w = (float)GetScreenContentWidth();
    const float h = (float)GetScreenContentHeight();
    memcpy(projection, kIdentity, sizeof kIdentity);
    // Without a positive content size the projection stays identity.
    if (w <= 0.0f || h <= 0.0f)
    {
        return;
    }
    const float ox = GetContentOffsetX();
    const float oy = GetContentOffsetY();
    // Normalized into 0..359 even for negative angles, so -90 becomes 270. Angles that are not a
    // multiple of 90 fall to the default and draw unturned.
    const int rotation = ((fStream->GetRotation() % 360) + 360) % 360;

    // Orthographic over (0, w) x (0, h), y down, near 0, far 1, applied
    // after a translation by the content offsets (content to screen
    // content units). A rotated stream turns the picture about the screen
    // centre with the offsets along the turned axes.
    float c = 1.0f;
    float s = 0.0f;
    switch (rotation)
    {
        case 90: c = 0.0f; s = 1.0f; break;
        case 180: c = -1.0f; s = 0.0f; break;
        case 270: c = 0.0f; s = -1.0f; break;
        default: break;
    }
    // Screen content point p = content + offset; centred: q = p - (w/2, h/2)
    // (in the unturned frame whose extents swap for a quarter turn); turned
    // by the angle; then put into clip space by the unturned extents.
    const bool quarter = (90 == rotation || 270 == rotation);
    const float cw = quarter ? h : w; // extents of the content frame
    const float ch = quarter ? w : h;
    const float sx = 2.0f / w;
    const float sy = -2.0f / h;
    // clip.x = sx * (c * (x + ox - cw/2) - s * (y + oy - ch/2))
    // clip.y = sy * (s * (x + ox - cw/2) + c * (y + oy - ch/2))
    const float tx = ox - cw * 0.5f;
    const float ty = oy - ch * 0.5f;
    // For example, rotation 0, w 320, h 480 and no offsets give sx = 1/160, sy = -1/240 and
    // translation (-1, 1). Content (0, 0) then lands at clip (-1, 1) and (320, 480) at (1, -1).
    // Entries 12 and 13 hold the translation, column-major.
    projection[0] = sx * c;
    projection[1] = sy * s;
    projection[4] = -sx * s;
    projection[5] = sy * c;
    // Depth maps z to -2z - 1 in clip space.
    projection[10] = -2.0f;
    projection[12] = sx * (c * tx - s * ty);
    projection[13] = sy * (s * tx + c * ty);
    projection[14] = -1.0f;
    projection[15] = 1.0f;
}

int Display::GetViewableContentWidth() const { return fStream->GetViewableContentWidth(); }
int Display::GetViewableContentHeight() const { return fStream->GetViewableContentHeight(); }
float Display::GetActualContentWidth() const { return fStream->GetActualContentWidth(); }
float Display::GetActualContentHeight() const { return fStream->GetActualContentHeight(); }
// Surface sizes read 0 without a target.
int Display::GetDeviceWidth() const { return fTarget ? fTarget->AdaptiveWidth() : 0; }
int Display::GetDeviceHeight() const { return fTarget ? fTarget->AdaptiveHeight() : 0; }
int Display::GetPointWidth() const { return fTarget ? fTarget->ScaledWidth() : 0; }
int Display::GetPointHeight() const { return fTarget ? fTarget->ScaledHeight() : 0; }

void Display::WindowSizeChanged()
{
    if (!fTarget)
    {
        return;
    }
    fOwner.Begin();
    // The window size reaches the stream only after Preinitialize.
    if (fStream->IsFlag(RenderingStream::kPreinitialized))
    {
        fStream->SetWindowSize(fTarget->Width(), fTarget->Height());
    }
    const bool landscape = RenderingStream::IsLandscape(DeviceOrientation::Type(fTarget->GetOrientation()));
    int a = fTarget->AdaptiveWidth();
    int b = fTarget->AdaptiveHeight();
    // A landscape surface swaps the adaptive sides: 480 × 320 gives a = 320, b = 480.
    if (landscape)
    {
        std::swap(a, b);
    }
    // Adaptive mode takes the surface's unswapped size as content and kNone takes the swapped
    // pair. Other modes keep their content size but are rescaled.
    if (RenderingStream::kAdaptive == fStream->GetScaleMode())
    {
        fStream->SetContentSize(fTarget->AdaptiveWidth(), fTarget->AdaptiveHeight());
    }
    else if (RenderingStream::kNone == fStream->GetScaleMode())
    {
        fStream->SetContentSize(a, b);
    }
    fStream->UpdateContentScale((Real)a, (Real)b);
    fScene->Invalidate();
    fOwner.End();
}

void Display::WindowDidRotate(uint32_t orientation)
{
    // Only the four upright turns: a flat device turns no surface.
    const DeviceOrientation::Type turned = DeviceOrientation::Type(orientation);
    // Ignored without a target, before Preinitialize, or for any turn that is not upright.
    if (!fTarget || !fStream->IsFlag(RenderingStream::kPreinitialized)
        || !DeviceOrientation::IsUprightTurn(turned))
    {
        return;
    }
    fOwner.Begin();
    // The surface first: the window size is kept upright by its orientation.
    fStream->SetSurfaceOrientation(DeviceOrientation::Type(fTarget->GetOrientation()));
    fStream->SetWindowSize(fTarget->Width(), fTarget->Height());
    // Swaps the content size and scale when the turn is a quarter one.
    fStream->SetContentOrientation(turned);
    // The scale again from the device in the content's orientation, in case
    // the surface's size changed beyond the turn.
    Real w = (Real)fStream->GetDeviceWidth();
    Real h = (Real)fStream->GetDeviceHeight();
    if (RenderingStream::IsLandscape(fStream->GetContentOrientation()))
    {
        std::swap(w, h);
    }
    fStream->UpdateContentScale(w, h);
    fScene->Invalidate();
    fOwner.End();
}

bool Display::HasWindowSizeChanged() const
{
    // True when the stream's device size no longer matches the surface's adaptive size; false
    // without a target.
    return fTarget && (fStream->GetDeviceWidth() != fTarget->AdaptiveWidth()
                       || fStream->GetDeviceHeight() != fTarget->AdaptiveHeight());
}

int Display::GetWindowWidth() const { return fTarget ? fTarget->Width() : 0; }
int Display::GetWindowHeight() const { return fTarget ? fTarget->Height() : 0; }
int Display::GetScreenContentWidth() const { return fStream->GetScreenContentWidth(); }
int Display::GetScreenContentHeight() const { return fStream->GetScreenContentHeight(); }
const Rect& Display::GetScreenContentBounds() const { return fStream->GetScreenContentBounds(); }

void Display::Collect(lua_State* L)
{
    // Finalize listeners may run the Lua collector, which collects again.
    if (fCollecting)
    {
        return;
    }
    fCollecting = true;
    // Counts only the collections that actually ran.
    ++fCollectCount;
    fScene->CollectOrphans(L);
    fCollecting = false;
}

void Display::SetDrawMode(const char* name)
{
    // Reset first, so null or any unrecognized name, matched case-sensitively, leaves the default.
    fDrawMode = kDefault;
    if (!name)
    {
        return;
    }
    if (0 == strcmp(name, "forceRender"))
    {
        Kel_Log("WARNING: [display.setDrawMode()] The 'forceRender' mode is deprecated, as it is no longer necessary to force updates to time-based shader effects.\n");
        fDrawMode = kForceRender;
    }
    else if (0 == strcmp(name, "wireframe"))
    {
        fDrawMode = kWireframe;
    }
    else if (0 == strcmp(name, "hybrid"))
    {
        fDrawMode = kHybrid;
    }
    else if (0 == strcmp(name, "debug"))
    {
        fDrawMode = kDebug;
    }
}

// A stream that has neither a surface nor a configured size marks its size
// unset with -1; the display reports no content then.
int Display::GetContentWidth() const { return fStream->GetContentWidth() > 0 ? fStream->GetContentWidth() : 0; }
int Display::GetContentHeight() const { return fStream->GetContentHeight() > 0 ? fStream->GetContentHeight() : 0; }
float Display::GetContentScaleX() const { return fStream->GetContentScaleX(); }
float Display::GetContentScaleY() const { return fStream->GetContentScaleY(); }
float Display::GetContentOffsetX() const { return fStream->GetContentOffsetX(); }
float Display::GetContentOffsetY() const { return fStream->GetContentOffsetY(); }

void Display::GatherObjectFactories(lua_State* L, const luaL_Reg* functions, void* upvalue)
{
    // Keyed by the slot's address: one table per display, in the registry
    // so that it lives exactly as long as the state.
    lua_pushlightuserdata(L, &fObjectFactory);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool gathered = !lua_isnil(L, -1);
    lua_pop(L, 1);
    // Gathered once: later calls, or a null list, change nothing.
    if (gathered || !functions)
    {
        return;
    }
    lua_pushlightuserdata(L, &fObjectFactory);
    lua_newtable(L);
    // The list ends at the first entry lacking a name or function. Only names starting with "new"
    // are kept, each as a closure over upvalue, so "newRect" is taken and "remove" is not.
    for (const luaL_Reg* f = functions; f->name && f->func; ++f)
    {
        if (0 == strncmp(f->name, "new", 3))
        {
            lua_pushlightuserdata(L, upvalue);
            lua_pushcclosure(L, f->func, 1);
            lua_setfield(L, -2, f->name);
        }
    }
    // Pops the address key and the new table together.
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void Display::PushObjectFactories(lua_State* L) const
{
    // Pushes the gathered table, or nil before GatherObjectFactories has run with a list.
    lua_pushlightuserdata(L, const_cast<void**>(&fObjectFactory));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// ---------------------------------------------------------------------------
// Captures
//
// A capture is a frame of its own, recorded, swapped and executed at once
// between two frames of the run loop: it draws into a frame buffer over a
// new texture, optionally reads the pixels back into the texture's bitmap,
// and leaves the scene invalid so that the next frame draws the screen
// again. The capture texture is drawn with the projection that snapshots
// use (content yMin at GL row 0), so its first pixel row read back is the
// top of the captured area and the texture stands upright when drawn.

BitmapPaint* Display::CaptureScreen(bool save, bool undoPremultiply)
{
    return Capture(nullptr, nullptr, save, undoPremultiply, false, nullptr, nullptr);
}

BitmapPaint* Display::CaptureBounds(const Rect& contentBounds, bool save, bool undoPremultiply)
{
    return Capture(nullptr, &contentBounds, save, undoPremultiply, false, nullptr, nullptr);
}

BitmapPaint* Display::CaptureObject(DisplayObject* object, bool save, bool undoPremultiply, bool cropToScreen)
{
    return object ? Capture(object, nullptr, save, undoPremultiply, cropToScreen, nullptr, nullptr) : nullptr;
}

BitmapPaint* Display::CaptureSave(DisplayObject* object, bool cropToScreen, bool undoPremultiply,
                                  const RGBA* backgroundColor)
{
    return object ? Capture(object, nullptr, true, undoPremultiply, cropToScreen, backgroundColor, nullptr)
                  : nullptr;
}

bool Display::ColorSample(float x, float y, RGBA& color)
{
    // A one-unit square centred on (x, y). With outColor set, Capture skips the screen conversion,
    // so the texture is sized from the unconverted square and its pixel is copied out. The paint
    // only carries the result and is deleted here.
    const Rect pixel(x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f);
    BitmapPaint* paint = Capture(nullptr, &pixel, false, false, false, nullptr, &color);
    const bool sampled = nullptr != paint;
    delete paint;
    return sampled;
}

BitmapPaint* Display::Capture(DisplayObject* object, const Rect* bounds, bool save, bool undoPremultiply,
                              bool cropToScreen, const RGBA* backgroundColor, RGBA* outColor)
{
    // Bounds need positive width and height; the negated comparisons also reject NaN edges.
    if (bounds && (bounds->IsEmpty() || !(bounds->xMin < bounds->xMax) || !(bounds->yMin < bounds->yMax)))
    {
        return nullptr;
    }
    StageObject* stage = GetStage();
    // No capture without a renderer, a target and a stage; Initialize makes the renderer only with
    // a target.
    if (!fRenderer || !fTarget || !stage)
    {
        return nullptr;
    }

    // Nested objects need their ancestors' transforms for their bounds and
    // for drawing alone; the stage's walk brings the whole tree up to date.
    const Matrix identity;
    stage->UpdateTransform(identity);

    Rect source;
    if (object)
    {
        // An object's area is its stage bounds, clipped to the given bounds or, when cropping, to
        // the screen. Without an object, the screen content is clipped to the bounds.
        source = object->GetStageBounds();
        if (bounds)
        {
            source.Intersect(*bounds);
        }
        else if (cropToScreen)
        {
            source.Intersect(GetScreenContentBounds());
        }
    }
    else
    {
        source = GetScreenContentBounds();
        if (bounds)
        {
            Rect area = *bounds;
            area.Intersect(source);
            source = area;
        }
    }
    // An area fully off screen or outside the object intersects to empty and yields null.
    if (source.IsEmpty() || !(source.xMin < source.xMax) || !(source.yMin < source.yMax))
    {
        return nullptr;
    }

    Real px = source.xMin;
    Real py = source.yMin;
    Real pw = source.xMax - source.xMin;
    Real ph = source.yMax - source.yMin;
    if (!outColor)
    {
        // Content units become screen pixels here; a color sample stays in content units.
        fStream->ContentToScreenTruncated(px, py, pw, ph);
    }
    const int32_t width = RenderingStream::Truncate(pw);
    const int32_t height = RenderingStream::Truncate(ph);
    const int32_t maxSize = fRenderer->GetMaxTextureSize();
    // A maximum of 0 sets no limit. With a maximum of 4096, a 5000-pixel-wide capture returns
    // null.
    if (width < 1 || height < 1 || (maxSize > 0 && (width > maxSize || height > maxSize)))
    {
        return nullptr;
    }

    // Pixels are read back only for saving or sampling, and only then is the bitmap needed. A
    // missing or unwritable bitmap ends the capture before anything is drawn.
    const bool readBack = save || outColor;
    const Texture::Filter filter = RenderTypes::Convert(RenderTypes::TextureFilter(fDefaults->magTextureFilter));
    const Texture::Wrap wrap = RenderTypes::Convert(RenderTypes::TextureWrap(fDefaults->textureWrapX));
    SharedPtr<TextureResource> resource =
        fTextureFactory->CreateVolatile(uint32_t(width), uint32_t(height), Texture::kRGBA, filter, wrap, readBack);
    Texture* texture = resource.NotNull() ? resource->GetTexture() : nullptr;
    BufferBitmap* bitmap = readBack && resource.NotNull() ? static_cast<BufferBitmap*>(resource->GetBitmap()) : nullptr;
    if (!texture || (readBack && (!bitmap || !bitmap->WriteAccess())))
    {
        return nullptr;
    }
    texture->SetPixelSized(true);
    // The paint holds the shared resource. The frame buffer wraps its texture and is queued for
    // release at the end.
    BitmapPaint* paint = new BitmapPaint(resource);
    FrameBufferObject* fbo = new FrameBufferObject(fOwner.GetAllocator(), texture);

    Renderer& renderer = *fRenderer;
    renderer.BeginFrame(0.1f, 0.1f, fDefaults->GetTimeTransform(), GetContentScaleX(), GetContentScaleY(), true);

    float view[16];
    float projection[16];
    CreateViewMatrix(0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, view);
    // The projection spans exactly the source area, so the area fills the width × height viewport.
    CreateOrthoMatrix(source.xMin, source.xMax, source.yMin, source.yMax, 0.0f, 1.0f, projection);

    // The renderer's frame buffer, frustum and viewport are saved here and restored in reverse
    // after the capture, so the next screen frame is unaffected.
    FrameBufferObject* oldFBO = renderer.GetFrameBufferObject();
    float oldView[16];
    float oldProjection[16];
    renderer.GetFrustum(oldView, oldProjection);
    int vx, vy, vw, vh;
    renderer.GetViewport(vx, vy, vw, vh);

    renderer.SetFrameBufferObject(fbo);
    // Paired with PopMaskCount after drawing.
    renderer.PushMaskCount();
    renderer.SetViewport(0, 0, width, height);
    Renderer::ExtraClearOptions options;
    options.clearDepth = fDefaults->enableDepth ? 1 : 0;
    options.clearStencil = fDefaults->enableStencil ? 1 : 0;
    options.depthValue = fDefaults->depthClearValue;
    options.stencilValue = uint32_t(fDefaults->stencilClearValue);
    // Cleared to transparent black, with depth and stencil cleared as the display defaults say.
    renderer.Clear(0.0f, 0.0f, 0.0f, 0.0f, &options);
    renderer.SetFrustum(view, projection);

    if (object)
    {
        // The object alone over a transparent background (white when the
        // pixels are kept premultiplied for an opaque file, so that what
        // is half transparent reads as drawn over white).
        const RGBA savedClear = fDefaults->clearColor;
        if (backgroundColor)
        {
            fDefaults->clearColor = *backgroundColor;
        }
        else if (save && !undoPremultiply)
        {
            fDefaults->clearColor = RGBA{ 255, 255, 255, 0 };
        }
        else
        {
            fDefaults->clearColor = RGBA{ 0, 0, 0, 0 };
        }
        // Parts outside the screen count unless the capture is cropped.
        const Rect noCulling;
        // Culling is lifted only for an uncropped capture without bounds, and transforms are
        // refreshed with the override set.
        const bool uncull = !bounds && !cropToScreen;
        if (uncull)
        {
            stage->SetCullBoundsOverride(&noCulling);
            stage->UpdateTransform(identity);
        }
        fScene->RenderObject(renderer, nullptr, *object);
        if (uncull)
        {
            stage->SetCullBoundsOverride(nullptr);
        }
        fDefaults->clearColor = savedClear;
    }
    else
    {
        fScene->RenderObject(renderer, nullptr, *stage);
    }

    // The frame is ended and swapped, the target made current, and the recorded frame executed,
    // all before any read-back.
    renderer.PopMaskCount();
    renderer.EndFrame();
    renderer.Swap();
    fTarget->SetCurrent();
    renderer.Render();

    if (readBack)
    {
        bool read = false;
        // On a failed bind or read, width × height × 4 bytes are zeroed (4 for a color sample), so
        // the result is transparent black. Premultiplication is undone only for pixels actually
        // read.
        if (renderer.BindForReadBack(fbo))
        {
            read = fStream->CaptureFrameBuffer(*bitmap, 0, 0, width, height);
        }
        if (!read)
        {
            Kel_Log("WARNING: the captured pixels could not be read back\n");
            memset(bitmap->WriteAccess(), 0, size_t(width) * size_t(height) * 4);
        }
        else if (undoPremultiply)
        {
            bitmap->UndoPremultiply();
        }
        if (outColor)
        {
            // The sample is the first four bytes, the single pixel's RGBA.
            memcpy(outColor, bitmap->WriteAccess(), 4);
        }
        fTarget->SetCurrent();
    }

    renderer.SetViewport(vx, vy, vw, vh);
    renderer.SetFrustum(oldView, oldProjection);
    renderer.SetFrameBufferObject(oldFBO);
    renderer.RenderHook();
    // The renderer may still name it in a recorded stream: the scene
    // deletes it a few frames on.
    fScene->QueueRelease(fbo);
    fScene->Invalidate();
    return paint;
}

int Display::GetWindowPixelWidth() const
{
    const float scale = GetContentScaleX();
    // Window size in pixels from the content plus both margins: content 320, offset 20 and scale
    // 0.5 give (320 + 40) / 0.5 = 720; a non-positive scale gives 0.
    return scale > 0.0f ? RenderingStream::Round((GetContentWidth() + 2.0f * GetContentOffsetX()) / scale) : 0;
}

int Display::GetWindowPixelHeight() const
{
    const float scale = GetContentScaleY();
    return scale > 0.0f ? RenderingStream::Round((GetContentHeight() + 2.0f * GetContentOffsetY()) / scale) : 0;
}

} // namespace Kel
