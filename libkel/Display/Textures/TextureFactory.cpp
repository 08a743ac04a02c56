/*
 * Makes, finds and keeps the texture resources of one display. File images, canvases, captures,
 * external plugin textures, volatile textures and built-ins all come from here. Named resources
 * are found through fCache, whose entries lock to null once every holder is gone. fRetained keeps
 * named textures for the game, and fLuaHeld keeps released textures that Lua userdata still
 * reaches until the proxy lets go. Names queued for preload or update are processed by Preload and
 * UpdateTextures in the frame. The host supplies defaults, files, the renderer and the deferred
 * release of GPU data and proxies.
 */
#include "Display/Textures/TextureFactory.h"

#include "Display/Textures/BufferBitmap.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Textures/MTextureHost.h"
#include "Display/Textures/TextureResourceAdapter.h"
#include "Display/Textures/TextureResourceBitmap.h"
#include "Display/Textures/TextureResourceCanvas.h"
#include "Display/Textures/TextureResourceCapture.h"
#include "Display/Textures/TextureResourceExternal.h"
#include "Lua/LuaUserdataProxy.h"
#include "PlatformInterface/MPlatform.h"
#include "Renderer/CPUResource.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/Renderer.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"
#include "ZolvinPlugin.h"

#include <cstdio>
#include <sys/stat.h>
#include <cstring>

namespace Kel {

TextureFactory::TextureFactory(MTextureHost& host)
    : fRetained(),
      fUpdateQueue(),
      fExternalNames(),
      fCache(),
      fPreloadQueue(),
      fLuaHeld(),
      fLetGo(),
      fHost(host),
      fDefault(),
      fContainerMask(),
      fVideo(),
      fVideoSource(kCameraBack),
      fTextureMemory(0)
{
}

TextureFactory::~TextureFactory()
{
    // Queued weak entries and the built-in references go first, so only the retained and Lua-held
    // tables still keep textures.
    fPreloadQueue.clear();
    fDefault = Reference();
    fContainerMask = Reference();
    fVideo = Reference();
    // Retained textures die here, while the factory is still whole: their
    // destructors call back into it.
    ReleaseByType(kReleaseAll);
    std::map<std::string, Reference> retained;
    // The table is emptied before its textures die, so a dying texture that looks into fRetained
    // finds nothing.
    retained.swap(fRetained);
    retained.clear();
    fCache.clear();
}

Display& TextureFactory::GetDisplay() const
{
    return fHost.GetDisplay();
}

Kel_Allocator* TextureFactory::GetAllocator() const
{
    return fHost.GetRuntime().GetAllocator();
}

const DisplayDefaults& TextureFactory::GetDefaults() const
{
    return fHost.GetDefaults();
}

void TextureFactory::Warn(const char* format, const char* name) const
{
    // A null name is passed as an empty string so the format always has an argument.
    ZolvinLuaWarning(fHost.GetRuntime().L(), format, name ? name : "");
}

// ---------------------------------------------------------------------------
// Lookup and creation

TextureFactory::Reference TextureFactory::Find(const char* key)
{
    if (!key)
    {
        return Reference();
    }
    auto found = fCache.find(key);
    if (found == fCache.end())
    {
        return Reference();
    }
    // An entry whose resource has died is removed on the spot, so the cache does not grow with
    // dead names.
    Reference resource = found->second.Lock();
    if (resource.IsNull())
    {
        fCache.erase(found);
    }
    return resource;
}

TextureFactory::Reference TextureFactory::FindOrCreate(const char* name, int baseDirectory,
                                                       uint32_t flags, bool isMask)
{
    if (kVirtualTexturesDirectory == baseDirectory)
    {
        // Virtual textures exist only in the cache under their own name; nothing is looked up on
        // disk.
        return Find(name);
    }
    if (!name || !*name)
    {
        Warn("Failed to find image '%s'\n", name);
        return Reference();
    }

    // Flag 8: the file made for the content scale, when the game has one
    // (the configuration's imageSuffix table: "pic@2x.png" for "pic.png" on
    // a screen of two pixels a unit), else the plain file. The variant is
    // sized in device pixels, which its texture remembers; the objects made
    // from it keep the sizes the game gives in content units.
    String variant;
    bool pixelSized = false;
    if ((flags & kImageSuffixFlag) && fHost.GetImageFilename(name, baseDirectory, variant))
    {
        name = variant.GetString();
        pixelSized = true;
    }

    String path;
    // Without a base directory the name is taken as a path, and it counts only if it names a
    // regular file.
    if (kNoDirectory == baseDirectory)
    {
        struct stat info;
        if (0 == stat(name, &info) && S_ISREG(info.st_mode))
        {
            path.Set(name);
        }
    }
    else
    {
        fHost.GetRuntime().GetPlatform().PathForFile(name, baseDirectory,
                                                         MPlatform::kTestFileExists, path);
    }
    if (path.IsEmpty())
    {
        Warn("Failed to find image '%s'\n", name);
        return Reference();
    }

    // The cache key is the resolved path, so different names that resolve to one file share one
    // texture.
    Reference found = Find(path.GetString());
    if (found.NotNull())
    {
        return found;
    }
    PlatformBitmap* bitmap = LoadBitmap(path.GetString(), flags, isMask);
    if (!bitmap)
    {
        Warn("Failed to load image '%s'\n", name);
        return Reference();
    }
    // An empty texture is not cached: the file may hold an image later, and
    // the callers that do not keep empty images must not find this one.
    const bool empty = 0 == bitmap->Width() || 0 == bitmap->Height();
    return CreateFromBitmap(path.GetString(), bitmap, !empty, pixelSized);
}

PlatformBitmap* TextureFactory::LoadBitmap(const char* path, uint32_t flags, bool isMask) const
{
    if (!path)
    {
        return nullptr;
    }
    PlatformBitmap* bitmap = fHost.GetRuntime().GetPlatform().CreateBitmap(path, isMask);
    // A file that is no image gives no texture, unless the caller keeps it
    // and tells the game what is wrong with the file.
    if (bitmap && (0 == bitmap->Width() || 0 == bitmap->Height()) && !(flags & kKeepEmptyImageFlag))
    {
        delete bitmap;
        bitmap = nullptr;
    }
    if (!bitmap)
    {
        return nullptr;
    }
    ApplyTextureDefaults(*bitmap);
    static const uint32_t kFlags[] = {kPremultipliedFlag, kFullResolutionFlag, kBitsUprightFlag,
                                      kImageSuffixFlag};
    // Each load flag is passed as a property mask, so these flags must share bit values with
    // PlatformBitmap's property masks.
    for (uint32_t flag : kFlags)
    {
        if (flags & flag)
        {
            bitmap->SetProperty(flag, true);
        }
    }
    return bitmap;
}

void TextureFactory::ApplyTextureDefaults(PlatformBitmap& bitmap) const
{
    const DisplayDefaults& defaults = GetDefaults();
    // Defaults are applied before the flags, and callers may still override sampling afterwards,
    // as GetContainerMask does.
    bitmap.SetMagFilter(defaults.magTextureFilter);
    bitmap.SetMinFilter(defaults.minTextureFilter);
    bitmap.SetWrapX(defaults.textureWrapX);
    bitmap.SetWrapY(defaults.textureWrapY);
}

TextureFactory::Reference TextureFactory::CreateFromBitmap(const char* key, PlatformBitmap* bitmap,
                                                           bool cache, bool pixelSized)
{
    Reference resource(TextureResourceBitmap::Create(*this, bitmap, pixelSized));
    if (resource.IsNull())
    {
        return resource;
    }
    if (GetDefaults().preloadTextures)
    {
        // The preload queue holds a weak pointer, so a texture dropped before the next Preload is
        // skipped.
        fPreloadQueue.push_back(WeakPtr<TextureResource>(resource));
    }
    if (cache)
    {
        Cache(key, resource);
    }
    return resource;
}

TextureFactory::Reference TextureFactory::CreateCanvas(const char* name, Real width, Real height,
                                                      int pixelWidth, int pixelHeight, bool isMask)
{
    // A name already in the cache returns the existing resource whatever its kind, size or format.
    Reference resource = name ? Find(name) : Reference();
    if (resource.NotNull())
    {
        return resource;
    }
    resource = Reference(TextureResourceCanvas::Create(*this, width, height, pixelWidth, pixelHeight,
                                                       isMask ? Texture::kLuminance : Texture::kRGBA));
    Cache(name, resource);
    return resource;
}

TextureFactory::Reference TextureFactory::CreateCapture(const char* name, Real width, Real height,
                                                       int pixelWidth, int pixelHeight)
{
    Reference resource = name ? Find(name) : Reference();
    if (resource.NotNull())
    {
        return resource;
    }
    Renderer* renderer = fHost.GetRenderer();
    // Without a renderer, blitting is taken as unavailable.
    const bool blit = renderer && renderer->HasFramebufferBlit(nullptr);
    TextureResourceCapture* capture =
        TextureResourceCapture::Create(*this, width, height, pixelWidth, pixelHeight, blit);
    resource = Reference(capture);
    if (capture)
    {
        // The capture is given a weak pointer to its own resource.
        capture->SetSelf(WeakPtr<TextureResource>(resource));
    }
    Cache(name, resource);
    return resource;
}

void TextureFactory::Cache(const char* name, const Reference& resource)
{
    if (!name || resource.IsNull())
    {
        return;
    }
    // A second resource under the same name replaces the first in the cache.
    fCache[name] = resource;
    resource->SetName(name);
}

TextureFactory::Reference TextureFactory::FindOrCreateFromPlatformBitmap(PlatformBitmap* bitmap,
                                                                         bool cache)
{
    if (!bitmap)
    {
        return Reference();
    }
    char key[32];
    // The key is the bitmap's address as text, so the same bitmap object always finds its texture
    // while it is alive and cached.
    snprintf(key, sizeof(key), "%p", (void*)bitmap);
    if (cache)
    {
        Reference found = Find(key);
        if (found.NotNull())
        {
            return found;
        }
    }
    // With cache false the key is not stored, and a new resource is made on each call.
    return CreateFromBitmap(key, bitmap, cache, false);
}

TextureFactory::Reference TextureFactory::CreateFromTextBitmap(PlatformBitmap* bitmap)
{
    return Reference(TextureResourceBitmap::Create(*this, bitmap, false));
}

TextureFactory::Reference TextureFactory::CreateVolatile(uint32_t width, uint32_t height,
                                                         Texture::Format format,
                                                         Texture::Filter filter, Texture::Wrap wrap,
                                                         bool withBitmap)
{
    return Reference(TextureResourceBitmap::CreateVolatile(*this, width, height, format, filter,
                                                           wrap, withBitmap));
}

TextureFactory::Reference TextureFactory::FindOrCreateExternal(
    const char* name, const Kel_TextureSourceCallbacks& callbacks, void* context)
{
    if (name)
    {
        auto retained = fRetained.find(name);
        if (retained != fRetained.end())
        {
            return retained->second;
        }
    }
    Reference resource(TextureResourceExternal::Create(*this, callbacks, context,
                                                       GetDefaults().isExternalTextureRetina));
    if (name)
    {
        Cache(name, resource);
        // The name is listed as external so that TeardownExternal can reach the texture later.
        fExternalNames.insert(name);
    }
    return resource;
}

// ---------------------------------------------------------------------------
// Built-in textures

TextureFactory::Reference TextureFactory::GetDefault()
{
    Reference resource = fDefault.Lock();
    if (resource.IsNull())
    {
        // The built-in default is kept only weakly and is remade after every holder drops it.
        resource = Reference(TextureResourceBitmap::CreateDefault(*this, Texture::kRGBA, Texture::kNearest));
        fDefault = resource;
    }
    return resource;
}

TextureFactory::Reference TextureFactory::GetContainerMask()
{
    Reference resource = fContainerMask.Lock();
    if (resource.NotNull())
    {
        return resource;
    }
    const uint32_t kSize = 8;
    // An 8 × 8 one-byte mask; if allocation fails it is still made, only without pixels.
    BufferBitmap* bitmap =
        new BufferBitmap(GetAllocator(), kSize, kSize, PlatformBitmap::kMask, DeviceOrientation::kPortrait);
    if (uint8_t* bits = bitmap->WriteAccess())
    {
        // A 4 x 4 opaque centre inside a transparent border of two pixels.
        for (uint32_t y = 0; y < kSize; y++)
        {
            for (uint32_t x = 0; x < kSize; x++)
            {
                bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
                bits[y * kSize + x] = inside ? 0xFF : 0x00;
            }
        }
    }
    // Nearest filtering and clamping keep the border sharp and stop the transparent edge from
    // repeating.
    const uint8_t nearest = (uint8_t)RenderTypes::Convert(Texture::kNearest);
    const uint8_t clamp = (uint8_t)RenderTypes::Convert(Texture::kClampToEdgeWrap);
    bitmap->SetMagFilter(nearest);
    bitmap->SetMinFilter(nearest);
    bitmap->SetWrapX(clamp);
    bitmap->SetWrapY(clamp);
    // The mask is cached under its address key, and fContainerMask keeps only a weak pointer.
    resource = FindOrCreateFromPlatformBitmap(bitmap, true);
    fContainerMask = resource;
    return resource;
}

TextureFactory::Reference TextureFactory::GetVideo()
{
    Reference resource = fVideo.Lock();
    if (resource.IsNull())
    {
        resource = Reference(TextureResourceBitmap::CreateVideo(*this));
        // A new video texture takes the last source set, even one set before the texture existed.
        static_cast<VideoTexture*>(resource->GetTexture())->SetSource(fVideoSource);
        fVideo = resource;
    }
    return resource;
}

void TextureFactory::SetVideoSource(Source source)
{
    // The source is stored for a future video texture and also applied to the live one, if any.
    fVideoSource = source;
    Reference resource = fVideo.Lock();
    if (resource.NotNull())
    {
        static_cast<VideoTexture*>(resource->GetTexture())->SetSource(source);
    }
}

// ---------------------------------------------------------------------------
// Keeping and releasing

void TextureFactory::Retain(const Reference& resource)
{
    if (resource.IsNull())
    {
        return;
    }
    const char* name = resource->GetName();
    // Textures are retained by name, so an unnamed texture cannot be retained.
    if (name && *name)
    {
        fRetained[name] = resource;
    }
}

void TextureFactory::Release(const char* name)
{
    if (!name)
    {
        return;
    }
    auto found = fRetained.find(name);
    if (found != fRetained.end())
    {
        // The resource may die here and call back into the factory; the
        // entry is gone from the table before that.
        Reference resource = found->second;
        fRetained.erase(found);
    }
}

bool TextureFactory::IsRetained(const char* name) const
{
    return name && fRetained.end() != fRetained.find(name);
}

void TextureFactory::ReleaseByType(int type, lua_State* L)
{
    auto matches = [type](const Reference& resource) {
        // Null entries always match, so every pass removes them.
        return kReleaseAll == type || resource.IsNull() || type == (int)resource->GetType();
    };
    std::vector<Reference> dying; // die after the tables are consistent
    for (auto it = fRetained.begin(); it != fRetained.end();)
    {
        if (!matches(it->second))
        {
            ++it;
            continue;
        }
        LuaUserdataProxy* proxy = it->second.NotNull() ? it->second->GetProxy() : nullptr;
        // Only without a Lua state can the second pass below reach textures that Lua still holds.
        if (L && proxy && proxy->IsAnchored())
        {
            // Lua code may still hold the texture: it stays usable until
            // the userdata is collected.
            proxy->Unanchor(L);
            // The texture moves to fLuaHeld and stays alive until LetGo is called for its proxy or
            // a release runs without a Lua state.
            fLuaHeld[proxy] = it->second;
        }
        else
        {
            dying.push_back(it->second);
        }
        it = fRetained.erase(it);
    }
    if (!L)
    {
        for (auto it = fLuaHeld.begin(); it != fLuaHeld.end();)
        {
            if (!matches(it->second))
            {
                ++it;
                continue;
            }
            // The userdata outlives the texture: it goes inert now.
            LuaUserdataProxy* proxy = it->first;
            dying.push_back(it->second);
            it = fLuaHeld.erase(it);
            // The proxy is detached only after its entry is erased and its reference saved in
            // dying.
            proxy->Detach();
        }
    }
    // References let go since the last release are dropped here as well.
    DropLetGo();
}

void TextureFactory::LetGo(LuaUserdataProxy& proxy)
{
    auto found = fLuaHeld.find(&proxy);
    if (found != fLuaHeld.end())
    {
        // The reference is moved to fLetGo rather than dropped here; the next DropLetGo releases
        // it.
        fLetGo.push_back(found->second);
        fLuaHeld.erase(found);
    }
}

void TextureFactory::DropLetGo()
{
    std::vector<Reference> dying;
    // Swapping first empties fLetGo before any reference drops, so a dying texture that calls back
    // into the factory works on an empty list, not on one being destroyed.
    dying.swap(fLetGo);
}

void TextureFactory::TeardownExternal()
{
    std::set<std::string> names;
    // The set is taken out first, so RemoveExternalName calls made during Teardown do not change
    // the set being walked.
    names.swap(fExternalNames);
    for (const std::string& name : names)
    {
        Reference resource = Find(name.c_str());
        if (resource.NotNull())
        {
            resource->Teardown();
        }
    }
}

void TextureFactory::RemoveExternalName(const char* name)
{
    if (name)
    {
        fExternalNames.erase(name);
    }
}

// ---------------------------------------------------------------------------
// Frame steps

void TextureFactory::QueuePreload(const char* name)
{
    fPreloadQueue.push_back(WeakPtr<TextureResource>(Find(name)));
}

void TextureFactory::Preload(Renderer& renderer)
{
    for (const WeakPtr<TextureResource>& weak : fPreloadQueue)
    {
        Reference resource = weak.Lock();
        Texture* texture = resource.NotNull() ? resource->GetTexture() : nullptr;
        // Only textures that are still alive and not yet on the GPU are queued for creation.
        if (texture && !texture->GetGPUResource())
        {
            renderer.QueueCreate(texture);
        }
    }
    fPreloadQueue.clear();
}

void TextureFactory::QueueUpdate(const char* name)
{
    if (name)
    {
        // The set merges repeated requests for one name into a single update.
        fUpdateQueue.insert(name);
    }
}

void TextureFactory::UpdateTextures(Renderer& renderer)
{
    std::set<std::string> names;
    // Names queued while textures render wait for the next call instead of extending this loop.
    names.swap(fUpdateQueue);
    for (const std::string& name : names)
    {
        auto retained = fRetained.find(name);
        // The retained table is checked first, then the weak cache.
        Reference resource = retained != fRetained.end() ? retained->second : Find(name.c_str());
        if (resource.NotNull())
        {
            resource->Render(renderer);
        }
    }
}

// ---------------------------------------------------------------------------
// Services to texture resources

void TextureFactory::QueueRelease(Texture* texture)
{
    fHost.QueueRelease(texture);
}

void TextureFactory::ReleaseProxy(LuaUserdataProxy* proxy)
{
    if (!proxy)
    {
        return;
    }
    // The userdata goes inert now, answering only releaseSelf; the scene's
    // next collection drops Lua's reference to it, outside whatever Lua
    // call is running. A userdata that was handed its texture owns its
    // proxy.
    const bool anchored = proxy->IsAnchored();
    // The adapter is swapped for the base texture adapter; only a proxy that was anchored before
    // this call is handed to the host.
    proxy->Detach(&TextureResourceAdapter::Constant());
    if (anchored)
    {
        fHost.QueueReleaseProxy(proxy);
    }
}

void TextureFactory::AddTextureMemory(TextureResource& resource)
{
    // Memory is counted only after the main program has started and only for resources that have a
    // texture.
    if (resource.GetTexture() && fHost.GetRuntime().IsProperty(Runtime::kIsMainStarted))
    {
        uint32_t bytes = resource.GetTexture()->GetSizeInBytes();
        // The counted size is stored on the resource, so removal subtracts exactly what was added
        // even if the texture's size changes later.
        resource.SetCountedBytes(bytes);
        fTextureMemory += (int32_t)bytes;
    }
}

void TextureFactory::RemoveTextureMemory(TextureResource& resource)
{
    fTextureMemory -= (int32_t)resource.GetCountedBytes();
    // Zeroing the count makes a second removal subtract nothing.
    resource.SetCountedBytes(0);
}

} // namespace Kel
