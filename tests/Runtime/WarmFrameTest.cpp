// A warm frame of a moving scene: the engine makes no heap allocation and
// the heap asks the system for no memory (no brk or mmap), through the real
// runtime drawing on a headless GL context.
//
// The counting allocator replaces malloc, calloc, realloc and operator new
// in this test program and counts the calls made from the program's own
// code (the engine, its Lua and the tests are linked into it) while a test
// counts. Calls from shared libraries, the GL driver's among them, are not
// the engine's and are let through uncounted; whether anyone's memory churn
// reaches the system shows in the heap's size, which grows only by brk or
// mmap.
#include "Display/Objects/GroupObject.h"
#include "tests/Support/HeadlessGame.h"
#include "ZolvinPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <string>

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KEL_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KEL_TEST_SANITIZED 1
#endif

#if !defined(KEL_TEST_SANITIZED) && defined(__GLIBC__)
#define KEL_TEST_COUNTS_ALLOCATIONS 1

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
extern char __executable_start;
extern char etext;
}

namespace {

const int kKeptCallers = 8;

std::atomic<bool> gCounting(false);
std::atomic<long> gCount(0);
void* gCallers[kKeptCallers];

inline void Count(void* caller)
{
    if (!gCounting.load(std::memory_order_relaxed))
    {
        return;
    }
    if (static_cast<char*>(caller) < &__executable_start || static_cast<char*>(caller) >= &etext)
    {
        return;
    }
    long n = gCount.fetch_add(1);
    if (n < kKeptCallers)
    {
        gCallers[n] = caller;
    }
}

} // namespace

extern "C" void* malloc(size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

extern "C" void free(void* pointer)
{
    __libc_free(pointer);
}

namespace {

void* NewBytes(size_t size, void* caller)
{
    Count(caller);
    void* p = __libc_malloc(size ? size : 1);
    if (!p)
    {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(size_t size) { return NewBytes(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return NewBytes(size, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }

#endif

using namespace Kel::Test;

namespace {

// Squares and images of one PNG, each moved and turned every frame and
// bounced at the edges, as the benchmark scenes do; 400 of them, or COUNT.
const char kMovingScene[] = R"(
local W, H = display.contentWidth, display.contentHeight
math.randomseed(7)
local objects = {}
for i = 1, COUNT or 400 do
	local o
	if i % 2 == 0 then
		o = display.newRect(math.random(W), math.random(H), 8, 8)
		o:setFillColor(math.random(), math.random(), math.random())
	else
		o = display.newImage("square.png", math.random(W), math.random(H))
	end
	o.vx, o.vy = math.random() * 4 - 2, math.random() * 4 - 2
	objects[i] = o
end
moved = 0
Runtime:addEventListener("enterFrame", function()
	for i = 1, #objects do
		local o = objects[i]
		local x, y = o.x + o.vx, o.y + o.vy
		if x < 0 or x > W then o.vx = -o.vx end
		if y < 0 or y > H then o.vy = -o.vy end
		o.x, o.y = x, y
		o.rotation = o.rotation + 3
	end
	moved = moved + 1
end)
)";

#if defined(KEL_TEST_COUNTS_ALLOCATIONS)
std::string Callers(long count)
{
    std::string text;
    for (long i = 0; i < count && i < kKeptCallers; ++i)
    {
        Dl_info info;
        char line[256];
        if (dladdr(gCallers[i], &info) && info.dli_sname)
        {
            snprintf(line, sizeof line, "\n  %s+%#lx", info.dli_sname,
                     (unsigned long)(static_cast<char*>(gCallers[i]) - static_cast<char*>(info.dli_saddr)));
        }
        else
        {
            // An offset into the program: addr2line -f -C -e <program> OFFSET.
            snprintf(line, sizeof line, "\n  program offset %#lx",
                     (unsigned long)(static_cast<char*>(gCallers[i]) - &__executable_start));
        }
        text += line;
    }
    return text;
}
#endif

#if defined(KEL_TEST_COUNTS_ALLOCATIONS)
// Runs the scene warm and counts what 20 frames allocate; setup runs on the
// game's state first.
// With checkHeap false, the heap's size is not checked: with batches
// of a megabyte the driver takes memory in some frames (as much on one
// thread as on several), though the engine allocates nothing.
void ExpectWarmFramesAllocateNothing(const std::string& scene, void (*setup)(lua_State*),
                                     bool checkHeap = true)
{
    // The software driver's rasterizer threads take a frame's work from a
    // queue of scenes that the driver adds to (from the heap, for good)
    // whenever every scene is still being drawn: on a loaded machine the
    // threads fall behind and the heap grows with no frame of the engine's
    // asking for more. Drawn in the calling thread, each scene is done
    // before the next is queued, and the heap shows what the frames
    // themselves take. The setting is read when the display opens. The
    // driver's GL thread (on by default) draws a frame while the next runs:
    // each frame waits for it below, for the same reason.
    const char* threads = getenv("LP_NUM_THREADS");
    const std::string keptThreads = threads ? threads : "";
    setenv("LP_NUM_THREADS", "0", 1);
    struct PutBack
    {
        const bool had;
        const std::string value;
        ~PutBack()
        {
            if (had)
            {
                setenv("LP_NUM_THREADS", value.c_str(), 1);
            }
            else
            {
                unsetenv("LP_NUM_THREADS");
            }
        }
    } putBack{threads != nullptr, keptThreads};

    HeadlessGame g(160, 240, PixelContent(160, 240));
    KEL_REQUIRE_HEADLESS_GAME(g);
    g.WritePNG("square.png", 16, 16, 0xff8000ff);
    if (setup)
    {
        setup(g.L());
    }
    ASSERT_TRUE(g.Run(scene));

    // Cold frames load the textures, build the programs and size the
    // batch. A frame's Lua garbage (its event tables) comes back to the Lua
    // state's free lists once a collection cycle has run, and the next
    // frames' tables are made from those: a game is warm after its first
    // cycle, which a full collection stands for here.
    ASSERT_EQ(60, g.RunFrames(60));
    ASSERT_TRUE(g.Run("collectgarbage()"));
    ASSERT_EQ(10, g.RunFrames(10));
    glFinish();
    const double movedBefore = g.Number("moved");
    const size_t heapBefore = mallinfo2().arena + mallinfo2().hblkhd;

    gCount = 0;
    gCounting = true;
    long ran = 0;
    for (int i = 0; i < 20; ++i)
    {
        ran += g.RunFrames(1);
        glFinish();
    }
    gCounting = false;
    const long count = gCount;
    const size_t heapAfter = mallinfo2().arena + mallinfo2().hblkhd;

    ASSERT_EQ(20, ran);
    EXPECT_EQ(movedBefore + 20, g.Number("moved")); // the scene really moved
    EXPECT_EQ(0, count) << "allocations made by the engine in 20 warm frames, first from:" << Callers(count);
    if (checkHeap)
    {
        EXPECT_EQ(heapBefore, heapAfter) << "the heap took memory from the system (brk or mmap)";
    }
}

// A plugin's rectangles whose Draw, Prepare and UpdateTransform run hooks.
long gHookedDraws = 0;
void HookedNothing(ZolvinHandle, void*, ZolvinHandle) { gHookedDraws++; }
void PreparedNothing(ZolvinHandle, void*) {}
void TransformedNothing(ZolvinHandle, void*, float*, int* res) { *res = 1; }

int NewHookedRect(lua_State* L)
{
    static ZolvinObjectParamsHeader* list = nullptr;
    static struct
    {
        ZolvinObjectParamsHeader header;
        ZolvinObjectBasicParams block;
    } draw, prepare;
    static struct
    {
        ZolvinObjectParamsHeader header;
        ZolvinObjectBooleanParams block;
    } transform;
    if (!list)
    {
        draw.header.method = kZolvinObjectMethodDraw;
        draw.block.before = reinterpret_cast<ZolvinObjectCallback>(HookedNothing);
        draw.header.next = &prepare.header;
        prepare.header.method = kZolvinObjectMethodPrepare;
        prepare.block.after = reinterpret_cast<ZolvinObjectCallback>(PreparedNothing);
        prepare.header.next = &transform.header;
        transform.header.method = kZolvinObjectMethodUpdateTransform;
        transform.block.before = reinterpret_cast<ZolvinObjectCallback>(TransformedNothing);
        list = &draw.header;
    }
    ZolvinObjectsPushParams params = {};
    params.u.methods = list;
    return ZolvinObjectsPushRect(L, nullptr, &params);
}
#endif

TEST(WarmFrame, MovingSceneMakesNoHeapAllocationAndTakesNoMemoryFromTheSystem)
{
#if !defined(KEL_TEST_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "the counting allocator is off under sanitizers";
#else
    ExpectWarmFramesAllocateNothing(kMovingScene, nullptr);
#endif
}

TEST(WarmFrame, AStageWalkedOnWorkerThreadsMakesNoHeapAllocation)
{
#if !defined(KEL_TEST_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "the counting allocator is off under sanitizers";
#else
    // Groups walk concurrently from 4,096 children here, to keep the scene small.
    const int32_t threshold = Kel::GroupObject::GetConcurrentWalkChildren();
    Kel::GroupObject::SetConcurrentWalkChildren(4096);
    const uint64_t walks = Kel::GroupObject::GetConcurrentWalkCount();
    ExpectWarmFramesAllocateNothing(std::string("COUNT = 4200\n") + kMovingScene, nullptr, false);
    Kel::GroupObject::SetConcurrentWalkChildren(threshold);
    EXPECT_LT(walks, Kel::GroupObject::GetConcurrentWalkCount()) << "the stage's children walked on the workers";
#endif
}

TEST(WarmFrame, PluginObjectsWithHooksMakeNoHeapAllocation)
{
#if !defined(KEL_TEST_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "the counting allocator is off under sanitizers";
#else
    std::string scene = kMovingScene;
    const std::string plain = "display.newRect(";
    scene.replace(scene.find(plain), plain.size(), "newHookedRect(");
    ExpectWarmFramesAllocateNothing(scene, [](lua_State* L) { lua_register(L, "newHookedRect", NewHookedRect); });
    EXPECT_GE(gHookedDraws, 200 * 90) << "200 hooked rectangles in 90 frames";
#endif
}

} // namespace
