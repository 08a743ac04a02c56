// Kel::TextureFactory: the display's one maker of texture resources.
//
// It turns image files, platform bitmaps, rendered text, plugin pixels and
// render targets into shared Kel::TextureResource objects; finds an image
// loaded before by its resolved path, so that every image of one file
// shares one texture; keeps the textures made by graphics.newTexture alive
// until Lua releases them; and serves the built-in textures (1 x 1 white,
// the container clip mask, the camera picture).
//
// Holding: the cache and the built-in pointers are weak, so a texture dies
// with its last paint or image sheet and its stale cache entry is dropped
// on the next lookup. The retained table is strong and emptied only by
// explicit release. A retained texture that graphics.releaseTextures lets
// go of while its Lua userdata exists is handed to that userdata: it lives
// on, usable, until releaseSelf, or until Lua collects the userdata; then it
// dies at the next frame step, never inside the collector.
//
// What it asks of its display (the runtime, the defaults, the renderer, the
// release queues) goes through its host, the display's scene (MTextureHost).
//
// Twice per drawn frame the scene hands it the renderer: Preload makes the
// GPU textures of the textures queued for it, UpdateTextures re-renders
// the textures queued for an update (canvases).
//
// Texture memory: a resource is counted when it is made after the main
// chunk started, and subtracts exactly what it added when it dies, so the
// total is always the sum of the counted live textures.
//
// Main thread only.
#ifndef KEL_DISPLAY_TEXTURES_TEXTUREFACTORY_H
#define KEL_DISPLAY_TEXTURES_TEXTUREFACTORY_H

#include "Display/Textures/CallbackBitmap.h"
#include "Display/Textures/TextureResource.h"
#include "Core/Real.h"
#include "Core/SharedPtr.h"
#include "Renderer/VideoTexture.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Kel_Allocator;
struct lua_State;

namespace Kel {

class Display;
class DisplayDefaults;
class LuaUserdataProxy;
class MTextureHost;
class PlatformBitmap;
class Renderer;
class Texture;

class TextureFactory
{
public:
    typedef SharedPtr<TextureResource> Reference;

    // Bitmap flags of FindOrCreate, set as properties of the loaded bitmap.
    enum BitmapFlags
    {
        kPremultipliedFlag = 0x1,
        kFullResolutionFlag = 0x2,
        kBitsUprightFlag = 0x4,
        kImageSuffixFlag = 0x8,
        // Not a bitmap property: a file that exists but holds no image
        // gives a texture without pixels (0 x 0), never cached, instead of
        // nothing; the caller says what was wrong with the file.
        kKeepEmptyImageFlag = 0x100,
    };

    // Base directories with a meaning of their own here.
    enum
    {
        kNoDirectory = -1,            // the name is already a path
        kVirtualTexturesDirectory = 10, // the name is a cached texture's name
    };

    // ReleaseByType: every retained texture.
    enum
    {
        kReleaseAll = 4
    };

public:
    explicit TextureFactory(MTextureHost& host);
    ~TextureFactory();

    TextureFactory(const TextureFactory&) = delete;
    TextureFactory& operator=(const TextureFactory&) = delete;

public:
    // Image files: the same file (resolved path) gives the same resource
    // while it lives. With kImageSuffixFlag the display's variant of the
    // name for the content scale is loaded when it exists in the base
    // directory ("pic@2x.png"); its texture is marked pixel-sized. A missing
    // file logs "Failed to find image" and gives an empty reference; a file
    // that holds no image logs "Failed to load image" and gives an empty
    // reference unless kKeepEmptyImageFlag is given.
    Reference FindOrCreate(const char* name, int baseDirectory, uint32_t flags, bool isMask);
    // The live resource cached under key, else empty (a stale entry is
    // dropped).
    Reference Find(const char* key);
    // Takes ownership of the bitmap. With cache the bitmap's address is the
    // key, so the same bitmap gives the same resource.
    Reference FindOrCreateFromPlatformBitmap(PlatformBitmap* bitmap, bool cache);
    // Never cached; takes ownership of the bitmap (rendered text).
    Reference CreateFromTextBitmap(PlatformBitmap* bitmap);
    // An uncached texture without CPU pixels (snapshots, captures).
    Reference CreateVolatile(uint32_t width, uint32_t height, Texture::Format format,
                             Texture::Filter filter, Texture::Wrap wrap, bool withBitmap);
    // A plugin's texture under a fresh name; a name still retained gives
    // that texture.
    Reference FindOrCreateExternal(const char* name, const Kel_TextureSourceCallbacks& callbacks,
                                   void* context);

    // Render-target textures of graphics.newTexture: a name already cached
    // gives what is cached under it, whatever its kind; otherwise a new
    // canvas (mask or colour) or screen capture, cached under the name.
    // Empty for sizes below one pixel.
    Reference CreateCanvas(const char* name, Real width, Real height, int pixelWidth,
                           int pixelHeight, bool isMask);
    Reference CreateCapture(const char* name, Real width, Real height, int pixelWidth,
                            int pixelHeight);

    // Caches a resource made elsewhere (canvas and capture textures) under
    // the name and names it. Empty references are ignored.
    void Cache(const char* name, const Reference& resource);

    // Built-in textures, made again when their last holder let go.
    Reference GetDefault();
    Reference GetContainerMask();
    Reference GetVideo();
    void SetVideoSource(Source source);
    Source GetVideoSource() const { return fVideoSource; }

    // The retained table: graphics.newTexture keeps its textures here.
    void Retain(const Reference& resource);
    void Release(const char* name);
    // 4 releases everything; 0..3 the textures of that resource type (and
    // entries whose texture is gone). With the game's Lua state (the
    // graphics library), a texture whose userdata exists is handed to it;
    // without (the display's teardown), textures handed to Lua earlier go
    // too.
    void ReleaseByType(int type, lua_State* L = nullptr);
    bool IsRetained(const char* name) const;
    // A userdata that was handed a texture is gone, or let go of it; the
    // texture is dropped by the next DropLetGo.
    void LetGo(LuaUserdataProxy& proxy);
    // Drops the textures let go of; the scene calls it once a frame,
    // outside any Lua call.
    void DropLetGo();

    // Finalizes every live plugin texture (runtime teardown).
    void TeardownExternal();
    void RemoveExternalName(const char* name);

    // Frame steps.
    void QueuePreload(const char* name);
    void Preload(Renderer& renderer);
    void QueueUpdate(const char* name);
    void UpdateTextures(Renderer& renderer);

    // Services to texture resources.
    void QueueRelease(Texture* texture);
    void ReleaseProxy(LuaUserdataProxy* proxy);
    void AddTextureMemory(TextureResource& resource);
    void RemoveTextureMemory(TextureResource& resource);
    int32_t GetTextureMemoryUsed() const { return fTextureMemory; }
    // The display defaults' filters and wraps, into the bitmap.
    void ApplyTextureDefaults(PlatformBitmap& bitmap) const;

    Display& GetDisplay() const;
    MTextureHost& GetHost() const { return fHost; }
    Kel_Allocator* GetAllocator() const;
    const DisplayDefaults& GetDefaults() const;

    // Entries of the cache, live or stale (for tests of the cache's upkeep).
    size_t GetCacheSize() const { return fCache.size(); }
    size_t GetPreloadQueueLength() const { return fPreloadQueue.size(); }

private:
    // Null, or without pixels only with kKeepEmptyImageFlag.
    PlatformBitmap* LoadBitmap(const char* path, uint32_t flags, bool isMask) const;
    Reference CreateFromBitmap(const char* key, PlatformBitmap* bitmap, bool cache, bool pixelSized);
    void Warn(const char* format, const char* name) const;

private:
    std::map<std::string, Reference> fRetained;
    std::set<std::string> fUpdateQueue;
    std::set<std::string> fExternalNames;
    std::map<std::string, WeakPtr<TextureResource>> fCache;
    std::vector<WeakPtr<TextureResource>> fPreloadQueue;
    // Textures handed to their Lua userdata, by the userdata's proxy.
    std::map<LuaUserdataProxy*, Reference> fLuaHeld;
    // Those whose userdata went, until the next frame step.
    std::vector<Reference> fLetGo;
    MTextureHost& fHost;
    WeakPtr<TextureResource> fDefault;
    WeakPtr<TextureResource> fContainerMask;
    WeakPtr<TextureResource> fVideo;
    Source fVideoSource;
    int32_t fTextureMemory;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_TEXTUREFACTORY_H
