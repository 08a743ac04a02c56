// The texture factory through a real runtime: one texture per image file
// while anything holds it, the retained table, built-in textures, plugin
// textures, the memory total, and when released textures really go.
#include "TextureTestSupport.h"

#include "Core/Log.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Textures/PlatformBitmapTexture.h"
#include "Display/Textures/TextureResourceBitmap.h"
#include "Display/Textures/TextureResourceExternal.h"
#include "Display/Textures/VideoTestPatternTexture.h"
#include "Renderer/Null/NullRenderer.h"
#include "Runtime/Runtime.h"
#include "tests/Support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include "lua.h"
}
#include <vector>

using namespace Kel;
using namespace TextureTest;

namespace {

class TextureFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BitmapTest::HaveConvert()) << "ImageMagick's convert is needed";
        sink = Kel_LogGetSink();
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
    }
    void TearDown() override { Kel_LogSetSink(sink); }

    TextureGame rt;
    Kel_LogSink sink = kKel_LogSinkUndecided;
};

} // anonymous namespace

TEST_F(TextureFactoryTest, ImagesOfOneFileShareOneTextureWhileHeld)
{
    ASSERT_TRUE(rt.Convert("-size 3x5 xc:red", "a.png"));
    ASSERT_TRUE(rt.Convert("-size 3x5 xc:blue", "b.png"));
    TextureFactory& f = rt.Factory();

    TextureFactory::Reference a1 = f.FindOrCreate("a.png", MPlatform::kResourceDir, 0, false);
    TextureFactory::Reference a2 = f.FindOrCreate("a.png", MPlatform::kResourceDir, 0, false);
    TextureFactory::Reference b = f.FindOrCreate("b.png", MPlatform::kResourceDir, 0, false);
    ASSERT_TRUE(a1.NotNull());
    EXPECT_EQ(a1.Get(), a2.Get());
    EXPECT_NE(a1.Get(), b.Get());
    EXPECT_EQ(a1->GetTexture(), a2->GetTexture());
    EXPECT_STREQ(rt.File("a.png").c_str(), a1->GetName()); // keyed by the resolved path
    EXPECT_EQ(3u, a1->GetWidth());
    EXPECT_EQ(5u, a1->GetHeight());
    EXPECT_EQ(TextureResource::kTextureBitmap, a1->GetType());
    // The same file by its full path is the same texture.
    EXPECT_EQ(a1.Get(), f.FindOrCreate(rt.File("a.png").c_str(), TextureFactory::kNoDirectory, 0, false).Get());

    // Once nothing holds it, the next lookup drops the stale entry and loads
    // the file again.
    const TextureResource* old = a1.Get();
    a1 = a2 = TextureFactory::Reference();
    EXPECT_EQ(2u, f.GetCacheSize());
    EXPECT_TRUE(f.Find(rt.File("a.png").c_str()).IsNull());
    EXPECT_EQ(1u, f.GetCacheSize());
    TextureFactory::Reference again = f.FindOrCreate("a.png", MPlatform::kResourceDir, 0, false);
    ASSERT_TRUE(again.NotNull());
    (void)old;
    EXPECT_EQ(2u, f.GetCacheSize());
}

TEST_F(TextureFactoryTest, MissingAndUnreadableFilesGiveNothingWithOneWarning)
{
    TextureFactory& f = rt.Factory();
    ASSERT_TRUE(rt.Convert("-size 2x2 xc:red", "x.png"));
    rt.Write("notes.png", "not an image");
    struct Case
    {
        const char* name;
        int directory;
        const char* warning; // null: silent
    } cases[] = {
        {"nope.png", MPlatform::kResourceDir, "Failed to find image 'nope.png'"},
        {"x.png", MPlatform::kDocumentsDir, "Failed to find image 'x.png'"}, // no such folder here
        {"notes.png", MPlatform::kResourceDir, "Failed to load image 'notes.png'"},
        {"x.png", TextureFactory::kVirtualTexturesDirectory, nullptr}, // names, not files
        {nullptr, MPlatform::kResourceDir, "Failed to find image ''"},
    };
    for (const Case& c : cases)
    {
        CaptureStdout out;
        TextureFactory::Reference r = f.FindOrCreate(c.name, c.directory, 0, false);
        std::string text = out.Finish();
        EXPECT_TRUE(r.IsNull()) << (c.name ? c.name : "null");
        if (c.warning)
        {
            EXPECT_NE(std::string::npos, text.find("WARNING: ")) << text;
            EXPECT_NE(std::string::npos, text.find(c.warning)) << text;
            EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
        }
        else
        {
            EXPECT_EQ("", text);
        }
    }
    EXPECT_EQ(0u, f.GetCacheSize());
}

TEST_F(TextureFactoryTest, PlatformBitmapsAreCachedByAddressOnlyWhenAsked)
{
    TextureFactory& f = rt.Factory();
    auto probe = NewProbe();
    ProbeBitmap* bitmap = new ProbeBitmap(probe, 2, 2);
    TextureFactory::Reference r1 = f.FindOrCreateFromPlatformBitmap(bitmap, true);
    TextureFactory::Reference r2 = f.FindOrCreateFromPlatformBitmap(bitmap, true);
    EXPECT_EQ(r1.Get(), r2.Get());
    char key[32];
    snprintf(key, sizeof key, "%p", (void*)bitmap);
    EXPECT_STREQ(key, r1->GetName());

    auto probe2 = NewProbe();
    BufferBitmap* other = new ProbeBitmap(probe2, 2, 2);
    TextureFactory::Reference u1 = f.FindOrCreateFromPlatformBitmap(other, false);
    EXPECT_STREQ(nullptr, u1->GetName());
    EXPECT_TRUE(f.FindOrCreateFromPlatformBitmap(nullptr, true).IsNull());
}

TEST_F(TextureFactoryTest, RetainedTexturesLiveUntilReleasedByNameOrType)
{
    TextureFactory& f = rt.Factory();
    std::vector<std::string> names;
    std::shared_ptr<BitmapProbe> probes[3] = {NewProbe(), NewProbe(), NewProbe()};
    for (int i = 0; i < 3; i++)
    {
        TextureFactory::Reference r = f.FindOrCreateFromPlatformBitmap(new ProbeBitmap(probes[i], 1, 1), true);
        f.Retain(r);
        names.push_back(r->GetName());
    }
    // A reference without a name is never retained.
    f.Retain(f.CreateVolatile(4, 4, Texture::kRGBA, Texture::kNearest, Texture::kClampToEdgeWrap, false));

    for (const std::string& name : names)
    {
        EXPECT_TRUE(f.IsRetained(name.c_str()));
        EXPECT_TRUE(f.Find(name.c_str()).NotNull());
    }
    f.Release(names[0].c_str());
    EXPECT_FALSE(f.IsRetained(names[0].c_str()));
    EXPECT_TRUE(f.Find(names[0].c_str()).IsNull());

    f.ReleaseByType(TextureResource::kTextureCanvas); // none of those
    EXPECT_TRUE(f.IsRetained(names[1].c_str()));
    f.ReleaseByType(TextureResource::kTextureBitmap);
    EXPECT_FALSE(f.IsRetained(names[1].c_str()));
    EXPECT_FALSE(f.IsRetained(names[2].c_str()));
}

TEST_F(TextureFactoryTest, BuiltInTexturesAreSharedWhileHeldAndMadeAgainAfter)
{
    TextureFactory& f = rt.Factory();
    TextureFactory::Reference white = f.GetDefault();
    EXPECT_EQ(white.Get(), f.GetDefault().Get());
    Texture* texture = white->GetTexture();
    ASSERT_EQ(1u, texture->GetWidth());
    ASSERT_EQ(Texture::kRGBA, texture->GetFormat());
    EXPECT_EQ(0xFFFFFFFFu, *(const uint32_t*)texture->GetData());
    EXPECT_EQ(nullptr, white->GetBitmap());

    TextureFactory::Reference mask = f.GetContainerMask();
    ASSERT_NE(nullptr, mask->GetBitmap());
    PlatformBitmap& bits = *mask->GetBitmap();
    EXPECT_EQ(PlatformBitmap::kMask, bits.GetFormat());
    EXPECT_EQ(Texture::kLuminance, mask->GetTexture()->GetFormat());
    std::string rows;
    for (uint32_t y = 0; y < 8; y++)
    {
        for (uint32_t x = 0; x < 8; x++)
        {
            rows += bits.GetBits(nullptr)[y * 8 + x] ? '#' : '.';
        }
        rows += '/';
    }
    EXPECT_EQ("......../......../..####../..####../..####../..####../......../......../", rows);
    EXPECT_EQ(mask.Get(), f.GetContainerMask().Get());

    // The video texture takes the camera source chosen before it existed.
    f.SetVideoSource(kCameraFront);
    TextureFactory::Reference video = f.GetVideo();
    VideoTexture* v = static_cast<VideoTexture*>(video->GetTexture());
    EXPECT_EQ(CPUResource::kVideoTexture, v->GetType());
    EXPECT_EQ(kCameraFront, v->GetSource());
    f.SetVideoSource(kCameraBack);
    EXPECT_EQ(kCameraBack, v->GetSource());

    const TextureResource* first = white.Get();
    white = TextureFactory::Reference();
    TextureFactory::Reference again = f.GetDefault();
    ASSERT_TRUE(again.NotNull());
    (void)first;
}

// A texture leaves the screen only after the renderer is done with it: the
// scene deletes it in the collection 4 to 7 render calls after its resource
// died, and its bitmap goes with it, never before.
TEST_F(TextureFactoryTest, ReleasedTexturesAndTheirBitmapsGoAtTheScenesCadence)
{
    TextureFactory& f = rt.Factory();
    for (int offset = 0; offset < 4; offset++)
    {
        auto probe = NewProbe();
        TextureFactory::Reference r = f.FindOrCreateFromPlatformBitmap(new ProbeBitmap(probe, 2, 2), true);
        rt.RenderFrames(offset);
        uint32_t releasedAt = rt.Display().GetRenderCount();
        r = TextureFactory::Reference();
        EXPECT_TRUE(probe->alive);
        uint32_t goneAt = 0;
        for (int i = 0; i < 12 && probe->alive; i++)
        {
            rt.RenderFrames(1);
            goneAt = rt.Display().GetRenderCount();
        }
        EXPECT_FALSE(probe->alive);
        EXPECT_GE(goneAt - releasedAt, 4u) << offset;
        EXPECT_LE(goneAt - releasedAt, 8u) << offset;
    }
}

// The mend: a resource that dies while its upload is still queued leaves
// its bitmap alive until the renderer has run that upload and the texture
// itself is gone.
TEST_F(TextureFactoryTest, ABitmapOutlivesTheUploadQueuedForIt)
{
    TextureFactory& f = rt.Factory();
    NullRenderer renderer(nullptr);
    auto probe = NewProbe();
    TextureFactory::Reference r = f.FindOrCreateFromPlatformBitmap(new ProbeBitmap(probe, 2, 2), false);
    Texture* texture = r->GetTexture();
    renderer.QueueCreate(texture); // as the first draw with it does
    texture->Invalidate();         // and a change of its pixels
    r = TextureFactory::Reference();
    EXPECT_TRUE(probe->alive);
    EXPECT_EQ(2, renderer.GetCreateQueueLength() + renderer.GetUpdateQueueLength());
    // What the GL backend does at the swap: read the queued texture.
    EXPECT_NE(nullptr, texture->GetData());
    renderer.ProcessResourceQueues();
    EXPECT_EQ(1, probe->readsWhileAlive);
    rt.RenderFrames(8);
    EXPECT_FALSE(probe->alive);
    // The dead texture left the renderer's queues with its GPU half.
    EXPECT_EQ(0, renderer.GetCreateQueueLength() + renderer.GetUpdateQueueLength());
    renderer.ProcessResourceQueues();
}

TEST_F(TextureFactoryTest, TextureMemoryCountsExactlyTheLiveCountedTextures)
{
    TextureFactory& f = rt.Factory();
    Runtime& runtime = rt.Runtime();
    ASSERT_TRUE(rt.Convert("-size 3x5 xc:red", "a.png"));

    // Made before the main chunk starts: not counted, and its death
    // subtracts nothing.
    auto early = NewProbe();
    TextureFactory::Reference before = f.FindOrCreateFromPlatformBitmap(new ProbeBitmap(early, 10, 10), false);
    EXPECT_EQ(0, f.GetTextureMemoryUsed());

    runtime.SetProperty(Runtime::kIsMainStarted, true);
    TextureFactory::Reference image = f.FindOrCreate("a.png", MPlatform::kResourceDir, 0, false);
    EXPECT_EQ(3 * 5 * 4, f.GetTextureMemoryUsed());
    TextureFactory::Reference same = f.FindOrCreate("a.png", MPlatform::kResourceDir, 0, false);
    EXPECT_EQ(3 * 5 * 4, f.GetTextureMemoryUsed()); // shared, counted once
    auto maskProbe = NewProbe();
    TextureFactory::Reference mask =
        f.FindOrCreateFromPlatformBitmap(new ProbeBitmap(maskProbe, 7, 3, PlatformBitmap::kMask), false);
    TextureFactory::Reference rgb =
        f.CreateVolatile(5, 3, Texture::kRGB, Texture::kNearest, Texture::kClampToEdgeWrap, false);
    EXPECT_EQ(60 + 21 + 45, f.GetTextureMemoryUsed());

    before = TextureFactory::Reference();
    EXPECT_EQ(60 + 21 + 45, f.GetTextureMemoryUsed());
    image = same = TextureFactory::Reference();
    EXPECT_EQ(21 + 45, f.GetTextureMemoryUsed());
    runtime.SetProperty(Runtime::kIsMainStarted, false); // the Lua context went
    mask = rgb = TextureFactory::Reference();
    EXPECT_EQ(0, f.GetTextureMemoryUsed());
}

TEST_F(TextureFactoryTest, PreloadCreatesGPUTexturesForLiveQueuedTexturesOnly)
{
    TextureFactory& f = rt.Factory();
    NullRenderer renderer(nullptr);
    ASSERT_TRUE(f.GetDefaults().preloadTextures); // the stock setting
    ASSERT_TRUE(rt.Convert("-size 2x2 xc:red", "a.png"));
    ASSERT_TRUE(rt.Convert("-size 2x2 xc:blue", "b.png"));
    ASSERT_TRUE(rt.Convert("-size 2x2 xc:lime", "c.png"));
    TextureFactory::Reference a = f.FindOrCreate("a.png", MPlatform::kResourceDir, 0, false);
    TextureFactory::Reference b = f.FindOrCreate("b.png", MPlatform::kResourceDir, 0, false);
    TextureFactory::Reference c = f.FindOrCreate("c.png", MPlatform::kResourceDir, 0, false);
    EXPECT_EQ(3u, f.GetPreloadQueueLength());
    b = TextureFactory::Reference(); // died before the frame: skipped
    f.Preload(renderer);
    EXPECT_EQ(2, renderer.GetCreateQueueLength());
    EXPECT_NE(nullptr, a->GetTexture()->GetGPUResource());
    EXPECT_EQ(0u, f.GetPreloadQueueLength());

    // texture:preload() of a texture that has its GPU half, and of names
    // that are not cached, adds no work.
    static_cast<TextureResourceBitmap&>(*a).Preload();
    f.QueuePreload(rt.File("b.png").c_str());
    f.QueuePreload(nullptr);
    EXPECT_EQ(3u, f.GetPreloadQueueLength());
    f.Preload(renderer);
    EXPECT_EQ(2, renderer.GetCreateQueueLength());
    renderer.ProcessResourceQueues();
    a = c = TextureFactory::Reference();
    rt.RenderFrames(8);
    renderer.ProcessResourceQueues();
}

namespace {

struct Plugin
{
    static unsigned W(void* c) { return ((Plugin*)c)->w; }
    static unsigned H(void* c) { return ((Plugin*)c)->h; }
    static const void* Bits(void* c) { return ((Plugin*)c)->bits; }
    static void Release(void* c) { ((Plugin*)c)->releases++; }
    static int Format(void* c) { return ((Plugin*)c)->format; }
    static void Finalize(void* c) { ((Plugin*)c)->finalizes++; }
    static int Field(lua_State* L, const char*, void* c)
    {
        for (int i = 0; i < ((Plugin*)c)->fields; ++i)
        {
            lua_pushinteger(L, i);
        }
        return ((Plugin*)c)->fields;
    }

    Kel_TextureSourceCallbacks Callbacks(bool withFormat = true) const
    {
        Kel_TextureSourceCallbacks cb = {64, &W, &H, &Bits, &Release, withFormat ? &Format : nullptr,
                                         &Finalize, &Field};
        return cb;
    }

    unsigned w = 3, h = 2;
    const void* bits = nullptr;
    int format = 0;
    int releases = 0;
    int finalizes = 0;
    int fields = 2;
};

} // anonymous namespace

TEST_F(TextureFactoryTest, PluginTexturesAskTheirCallbacksAndFinalizeOnce)
{
    TextureFactory& f = rt.Factory();
    Plugin plugin;
    uint8_t pixels[3 * 2 * 4] = {};
    plugin.bits = pixels;

    struct FormatCase
    {
        int code;
        PlatformBitmap::Format bitmap;
    } formats[] = {{0, PlatformBitmap::kRGBA}, {1, PlatformBitmap::kMask}, {2, PlatformBitmap::kRGB},
                   {3, PlatformBitmap::kRGBA}, {7, PlatformBitmap::kRGBA}, {-1, PlatformBitmap::kRGBA}};
    TextureFactory::Reference r = f.FindOrCreateExternal("zolvin://exTex_1", plugin.Callbacks(), &plugin);
    ASSERT_TRUE(r.NotNull());
    EXPECT_EQ(TextureResource::kTextureExternal, r->GetType());
    for (const FormatCase& c : formats)
    {
        plugin.format = c.code;
        EXPECT_EQ(c.bitmap, r->GetBitmap()->GetFormat()) << c.code;
    }
    TextureResourceExternal& external = static_cast<TextureResourceExternal&>(*r);
    EXPECT_EQ(&plugin, external.GetUserData());
    lua_State* L = rt.Runtime().L();
    const int top = lua_gettop(L);
    EXPECT_EQ(2, external.GetField(L, "anything"));
    EXPECT_EQ(top + 2, lua_gettop(L));
    lua_settop(L, top);
    EXPECT_EQ(3u, r->GetWidth());
    EXPECT_EQ(2u, r->GetHeight());

    // Pixels come from the plugin; a null answer is an error, not a crash.
    Texture* texture = r->GetTexture();
    EXPECT_EQ(pixels, texture->GetData());
    texture->ReleaseData();
    EXPECT_EQ(1, plugin.releases);
    plugin.bits = nullptr;
    {
        CaptureStdout out;
        EXPECT_EQ(nullptr, texture->GetData());
        std::string text = out.Finish();
        EXPECT_NE(std::string::npos,
                  text.find("ERROR: TextureResourceExternal - received null pointer for bitmap data\n"))
            << text;
    }

    // A retained name gives the same texture back.
    f.Retain(r);
    EXPECT_EQ(r.Get(), f.FindOrCreateExternal("zolvin://exTex_1", plugin.Callbacks(), &plugin).Get());

    // Teardown finalizes; the texture's death later does not again.
    f.TeardownExternal();
    EXPECT_EQ(1, plugin.finalizes);
    EXPECT_EQ(0u, r->GetWidth()); // nothing of the plugin is called any more
    f.Release("zolvin://exTex_1");
    r = TextureFactory::Reference();
    rt.RenderFrames(8);
    EXPECT_EQ(1, plugin.finalizes);

    // Without teardown the finalize runs once, when the texture goes.
    Plugin second;
    TextureFactory::Reference s = f.FindOrCreateExternal("zolvin://exTex_2", second.Callbacks(false), &second);
    EXPECT_EQ(PlatformBitmap::kRGBA, s->GetBitmap()->GetFormat());
    s = TextureFactory::Reference();
    rt.RenderFrames(8);
    EXPECT_EQ(1, second.finalizes);
    f.TeardownExternal(); // the dead texture's name went with it
    EXPECT_EQ(1, second.finalizes);
}

TEST(TextureResourceFormats, VolatileBitmapsHoldTheTexturesByteOrder)
{
    struct Case
    {
        Texture::Format texture;
        PlatformBitmap::Format bitmap;
    } cases[] = {
        {Texture::kRGB, PlatformBitmap::kRGB},   {Texture::kRGBA, PlatformBitmap::kRGBA},
        {Texture::kARGB, PlatformBitmap::kARGB}, {Texture::kBGRA, PlatformBitmap::kBGRA},
        {Texture::kABGR, PlatformBitmap::kRGBA}, {Texture::kLuminance, PlatformBitmap::kRGBA},
        {(Texture::Format)42, PlatformBitmap::kRGBA},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bitmap, TextureResource::BitmapFormatForTextureFormat(c.texture)) << (int)c.texture;
        // And every bitmap format with a texture format goes up as the
        // texture format with its bytes.
        if (c.bitmap != PlatformBitmap::kRGBA || c.texture == Texture::kRGBA)
        {
            EXPECT_EQ(c.texture, PlatformBitmap::TextureFormatFor(c.bitmap));
        }
    }
}

TEST_F(TextureFactoryTest, ReleaseSelfDropsTheRetainedReferenceAndTheLuaFaceOnly)
{
    TextureFactory& f = rt.Factory();
    lua_State* L = rt.Runtime().L();
    ASSERT_NE(nullptr, L);
    auto probe = NewProbe();
    TextureFactory::Reference held = f.FindOrCreateFromPlatformBitmap(new ProbeBitmap(probe, 2, 2), true);
    f.Retain(held);
    std::string name = held->GetName();
    int top = lua_gettop(L);
    held->PushProxy(L);
    EXPECT_EQ(LUA_TUSERDATA, lua_type(L, -1));
    held->PushProxy(L); // the same userdata again
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, top);

    held->ReleaseSelf(L); // texture:releaseSelf() while a paint still draws it
    EXPECT_FALSE(f.IsRetained(name.c_str()));
    EXPECT_EQ(nullptr, held->GetProxy());
    EXPECT_EQ(held.Get(), f.Find(name.c_str()).Get());
    EXPECT_TRUE(probe->alive);
    rt.RenderFrames(32); // the scene's collection lets Lua collect the userdata
    held = TextureFactory::Reference();
    rt.RenderFrames(8);
    EXPECT_FALSE(probe->alive);
}

// On a screen of two pixels a unit: the "@2x" file of a name is its own
// texture, cached under its own path apart from the plain file's, and its
// texture says it is sized in device pixels (effects read its texel size
// in content units from that). A name given as a path finds its variant
// beside it; a name without a variant loads as it is.
TEST(ImageSuffixTextures, AVariantIsItsOwnTextureSizedInDevicePixels)
{
    Kel::Test::HeadlessGame d(640, 960, "content = { width = 320, height = 480, imageSuffix = { ['@2x'] = 1.5 } }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    d.WritePNG("pic.png", 3, 5, 0xff0000ffu);
    d.WritePNG("pic@2x.png", 6, 10, 0x0000ffffu);
    d.WritePNG("only.png", 3, 5, 0xff0000ffu);
    TextureFactory& f = d.Display().GetTextureFactory();
    const uint32_t suffix = TextureFactory::kImageSuffixFlag;

    TextureFactory::Reference variant = f.FindOrCreate("pic.png", MPlatform::kResourceDir, suffix, false);
    ASSERT_TRUE(variant.NotNull());
    EXPECT_EQ(d.Path() + "/pic@2x.png", variant->GetName());
    EXPECT_EQ(6u, variant->GetWidth());
    EXPECT_TRUE(variant->GetTexture()->IsPixelSized());

    TextureFactory::Reference plain = f.FindOrCreate("pic.png", MPlatform::kResourceDir, 0, false);
    ASSERT_TRUE(plain.NotNull());
    EXPECT_NE(variant.Get(), plain.Get());
    EXPECT_EQ(d.Path() + "/pic.png", plain->GetName());
    EXPECT_FALSE(plain->GetTexture()->IsPixelSized());

    const std::string path = d.Path() + "/pic.png";
    EXPECT_EQ(variant.Get(), f.FindOrCreate(path.c_str(), TextureFactory::kNoDirectory, suffix, false).Get());

    TextureFactory::Reference only = f.FindOrCreate("only.png", MPlatform::kResourceDir, suffix, false);
    ASSERT_TRUE(only.NotNull());
    EXPECT_EQ(d.Path() + "/only.png", only->GetName());
    EXPECT_FALSE(only->GetTexture()->IsPixelSized());
}
