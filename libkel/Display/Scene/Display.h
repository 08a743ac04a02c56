// The runtime's window onto the screen: content scaling (the rendering
// stream), the scene with its release and orphan cadence, and the frame's
// update, render and collect steps that the runtime drives.
//
// Frame order, as the runtime calls it: Update (queue updatables, step
// physics, "enterFrame", then "lateUpdate"), Render (the scene; it skips
// a frame whose picture would not change but always collects), Collect
// (orphans removed during the frame).
//
// The display draws into its target surface (SetTargetSurface; the display
// owns it). Initialize makes the GL renderer when there is a surface: it is
// made current first, so that the renderer takes its frame buffer as the
// screen. Without a surface the display runs headless: frames are counted,
// collected and skipped as usual, but nothing is drawn.
#ifndef KEL_DISPLAY_SCENE_DISPLAY_H
#define KEL_DISPLAY_SCENE_DISPLAY_H

#include "Core/Rect.h"
#include "Display/Paints/PaintServices.h"
#include "Runtime/Profiling.h"
#include "Renderer/RGBA.h"

#include <cstdint>

struct lua_State;
struct luaL_Reg;

namespace Kel
{

class BitmapPaint;
class DisplayDefaults;
class DisplayObject;
class GPUStream;
class MDebugDrawer;
class MFrameUpdater;
class PlatformSurface;
class Renderer;
class Runtime;
struct VertexAttributeSupport;
class Scene;
class String;
class SpritePlayer;
class StageObject;
class ShaderFactory;
class TextureFactory;

class Display
{
public:
    enum DrawMode : uint8_t
    {
        kForceRender = 0,
        kDefault,
        kWireframe,
        kHybrid,
        kDebug,
    };

    explicit Display(Runtime& owner);
    virtual ~Display();

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Reads the content table at configIndex (0: none) into the content
    // scaling. False when already initialised.
    virtual bool Initialize(lua_State* L, int configIndex, uint32_t orientation,
                            const char* backend, void* backendState);
    // Before the Lua state closes: every display object lets go of its
    // proxy (finalize listeners run) and the orphans are deleted.
    virtual void Teardown();
    virtual void Start();
    virtual void Render();
    // Draws the next frame even when nothing changed, outside profiling.
    virtual void RenderNow();
    virtual void Invalidate();
    virtual void ReleaseGPUResources();
    virtual void ReloadGPUResources();

    void Update();
    void Collect(lua_State* L);

    // The configuration's image suffix for the current content scale: the
    // suffix of the largest scale not above 1 / content scale. False (out
    // untouched) at a content scale of 1, without suffixes, or when out
    // already holds text.
    bool GetImageSuffix(String& out) const;
    // The file name with the suffix that suits the content scale inserted
    // before its extension ("hero.png" -> "hero@2x.png"), trying larger
    // suffixes first and taking the first that exists in the base
    // directory (with -1 the name is a path of its own). False when no
    // suffixed file exists (use the name itself).
    bool GetImageFilename(const char* filename, int baseDir, String& out) const;

    // The renderer, null before Initialize or without a target surface.
    Renderer* GetRenderer() const { return fRenderer; }

    // The renderer's capabilities, as system.getInfo reports them. Without
    // a renderer (no surface yet): "", false, 0 and no attributes.
    const char* GetGlString(const char* name) const;
    bool GetGpuSupportsHighPrecisionFragmentShaders() const;
    int32_t GetMaxUniformVectorsCount() const;
    int32_t GetMaxVertexTextureUnits() const;
    int32_t GetMaxTextureSize() const;
    bool HasFramebufferBlit(bool* canScale) const;
    void GetVertexAttributes(VertexAttributeSupport& support) const;
    PlatformSurface* GetTargetSurface() const { return fTarget; }
    DisplayDefaults& GetDefaults() const { return *fDefaults; }
    void SetWireframeEnabled(bool enabled);

    // The camera of a frame: view and projection (column-major 4x4) that map
    // content coordinates onto the screen, content offsets included.
    void GetViewProjection(float view[16], float projection[16]) const;

    // The surface's current pixel size (0 without a surface).
    int GetWindowWidth() const;
    int GetWindowHeight() const;
    int GetScreenContentWidth() const;
    int GetScreenContentHeight() const;
    // The smaller of the screen's and the content's extents.
    int GetViewableContentWidth() const;
    int GetViewableContentHeight() const;
    float GetActualContentWidth() const;
    float GetActualContentHeight() const;
    // The surface's pixel size in the upright orientation, and its size in
    // points.
    int GetDeviceWidth() const;
    int GetDeviceHeight() const;
    int GetPointWidth() const;
    int GetPointHeight() const;

    // The surface changed size: the content scaling follows it.
    void WindowSizeChanged();
    // The surface turned with the interface to an orientation (engine
    // numbering) and has its new size: the content turns with it, so that
    // it stands upright on the surface, and the content scaling, the screen
    // content size and the offsets follow. Nothing before Initialize.
    void WindowDidRotate(uint32_t orientation);
    bool HasWindowSizeChanged() const;
    // The screen's rectangle in content coordinates (empty before the
    // content scaling is set up).
    const Rect& GetScreenContentBounds() const;

    Runtime& GetRuntime() const { return fOwner; }
    Scene& GetScene() const { return *fScene; }
    // Advances the playing sprites at the start of every update.
    SpritePlayer& GetSpritePlayer() const { return *fSpritePlayer; }
    TextureFactory& GetTextureFactory() const { return *fTextureFactory; }
    // Made with the renderer; null before.
    ShaderFactory* GetShaderFactory() const { return fShaderFactory; }
    // What the paints drawn on this display reach through it: filled when
    // the display is made (the resources' textures, the shader factory's
    // default effects). A test drawing without an effect system gives it
    // its own fallbacks.
    const PaintServices& GetPaintServices() const { return fPaintServices; }
    void SetPaintServices(const PaintServices& services) { fPaintServices = services; }
    StageObject* GetStage() const;
    StageObject* GetOrphanage() const;
    StageObject* GetHitTestOrphanage() const;
    GPUStream& GetStream() const { return *fStream; }
    // Takes ownership.
    void SetTargetSurface(PlatformSurface* surface);

    void SetFrameUpdater(MFrameUpdater* updater) { fFrameUpdater = updater; }
    void SetMultisample(bool enabled) { fMultisample = enabled; }
    bool IsMultisample() const { return fMultisample; }

    DrawMode GetDrawMode() const { return DrawMode(fDrawMode); }
    // By the display library's names; unknown names select the default.
    void SetDrawMode(const char* name);
    // Drawn over the stage in the modes kHybrid and kDebug; not owned.
    void SetDebugDrawer(MDebugDrawer* drawer) { fDebugDrawer = drawer; }
    MDebugDrawer* GetDebugDrawer() const { return fDebugDrawer; }

    int GetContentWidth() const;
    int GetContentHeight() const;
    float GetContentScaleX() const;
    float GetContentScaleY() const;
    float GetContentOffsetX() const;
    float GetContentOffsetY() const;
    // Seconds between the last two renders.
    float GetDeltaTime() const { return fDeltaTime; }

    bool IsInitialized() const { return fInitialized; }
    bool IsStarted() const { return fStarted; }
    // Calls so far, for tests of the frame's steps.
    uint32_t GetRenderCount() const { return fRenderCount; }
    uint32_t GetCollectCount() const { return fCollectCount; }

    // The frame profiler: update and render are timed in its "update" and
    // "render" profiles.
    Profiling& GetProfiling() { return fProfiling; }

    // The one-shot object-factory override: a plugin's creator for the next
    // display constructor call, which takes it (and so clears the slot).
    void SetObjectFactory(void* creator) { fObjectFactory = creator; }
    void* TakeObjectFactory()
    {
        void* creator = fObjectFactory;
        fObjectFactory = nullptr;
        return creator;
    }
    // Keeps (once) a table of the library functions whose names begin with
    // "new", as closures over upvalue, for the plugin interface;
    // PushObjectFactories pushes it (nil before).
    void GatherObjectFactories(lua_State* L, const luaL_Reg* functions, void* upvalue);
    void PushObjectFactories(lua_State* L) const;

    // Captures ---------------------------------------------------------
    //
    // Each renders into an off-screen texture of the captured area's pixel
    // size, outside the frame (the next frame is drawn again) and answers a
    // new bitmap paint over that texture, owned by the caller; null when
    // there is nothing to capture (no renderer, an empty area, an area
    // beyond the texture limit). With save the pixels are also read back
    // into the paint's bitmap (straight colours with undoPremultiply).

    // The whole screen.
    BitmapPaint* CaptureScreen(bool save, bool undoPremultiply);
    // A content rectangle of the screen.
    BitmapPaint* CaptureBounds(const Rect& contentBounds, bool save, bool undoPremultiply);
    // The object alone over transparency: its whole stage bounds, or only
    // what lies on screen with cropToScreen.
    BitmapPaint* CaptureObject(DisplayObject* object, bool save, bool undoPremultiply, bool cropToScreen);
    // CaptureObject for writing a file: always read back, over the
    // background colour when given.
    BitmapPaint* CaptureSave(DisplayObject* object, bool cropToScreen, bool undoPremultiply,
                             const RGBA* backgroundColor);
    // The screen's colour at a content point (transparent black off
    // screen); false when nothing could be read.
    bool ColorSample(float x, float y, RGBA& color);
    // The general form: object or screen, within bounds when given.
    BitmapPaint* Capture(DisplayObject* object, const Rect* bounds, bool save, bool undoPremultiply,
                         bool cropToScreen, const RGBA* backgroundColor, RGBA* outColor);

    // The screen in pixels including the bars around the content:
    // round((content size + 2 x content offset) / content scale).
    int GetWindowPixelWidth() const;
    int GetWindowPixelHeight() const;

private:
    void ReadContentTable(lua_State* L, int index);
    void ReadImageSuffixes(lua_State* L, int index);
    // Pushes the suffix table; false (nothing pushed) without one.
    bool PushImageSuffixTable(lua_State* L) const;
    void ReleaseReferences();

    Runtime& fOwner;
    DisplayDefaults* fDefaults;
    MFrameUpdater* fFrameUpdater;
    Profiling fProfiling;
    float fDeltaTime;
    uint64_t fLastRenderTime;
    Renderer* fRenderer;
    // Made before the scene: its stages keep a reference to the stream's
    // screen-content bounds, which culling reads every frame.
    GPUStream* fStream;
    Scene* fScene;
    SpritePlayer* fSpritePlayer;
    TextureFactory* fTextureFactory;
    ShaderFactory* fShaderFactory;
    PaintServices fPaintServices;
    PlatformSurface* fTarget;
    int fImageSuffixRef;
    uint32_t fRenderCount;
    uint32_t fCollectCount;
    MDebugDrawer* fDebugDrawer;
    uint8_t fDrawMode;
    bool fMultisample;
    bool fInitialized;
    bool fStarted;
    bool fCollecting;
    void* fObjectFactory = nullptr;
};

} // namespace Kel

#endif
