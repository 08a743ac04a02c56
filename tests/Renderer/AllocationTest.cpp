// Recording is the engine's hottest path: once the pools, arrays and stream
// have grown to a frame's size, a frame must allocate nothing. Every heap
// allocation of this test binary is counted (operator new ends in malloc).
#include "NullRendererFixture.h"

#include "Core/Rect.h"

#include <atomic>
#include <cstdlib>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The counting replacements exist only when neither AddressSanitizer nor ThreadSanitizer is
// active, because those tools replace malloc themselves; without this macro the test below skips.
#define KEL_COUNT_ALLOCATIONS 1

namespace {
// Relaxed ordering is enough: the test only compares totals read on the same thread before and
// after a frame.
std::atomic<uint64_t> sAllocations{0};
}

extern "C" {
// The replacements forward to glibc's own entry points, so counting never calls back into these
// functions; free is not replaced because only acquisitions matter.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size)
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    // A realloc counts as one allocation even when it shrinks or keeps the block in place.
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}
#endif

using namespace Kel;

namespace KelTest {
namespace {

class AllocationTest : public NullRendererFixture
{
};

TEST_F(AllocationTest, AWarmFrameAllocatesNothing)
{
#ifndef KEL_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns malloc";
#else
    const int sprites = 2000;
    Texture* atlas = NewTexture(256, 256);
    Texture* other = NewTexture(64, 64);
    Texture* mask = NewTexture(16, 16);
    Uniform* maskMatrix = NewUniform(Uniform::kMat3, 1.f);
    Program* program = NewProgram();
    std::vector<RenderData> data;
    for (int i = 0; i < sprites; i++)
    {
        // Runs of one atlas, broken now and then by another texture.
        data.push_back(Data(Strip((float)i), program, i % 50 < 45 ? atlas : other));
    }
    // A custom command that does nothing when executed and has no issue hook; it exists only so
    // that issuing a payload is part of the measured frame.
    ZolvinCommand command = {[](ZolvinHandle, const uint8_t*, unsigned int) {}, nullptr};
    uint16_t id = renderer.AddCustomCommand(command);
    renderer.SetStatisticsEnabled(true);

    // One frame covers every recording path the test watches: a mask push and pop, a capture, a
    // custom command, and texture changes that break batches.
    auto frame = [&]() {
        Begin();
        renderer.Clear(0, 0, 0, 1);
        for (int i = 0; i < sprites; i++)
        {
            if (500 == i)
            {
                renderer.PushMask(mask, maskMatrix);
            }
            if (700 == i)
            {
                renderer.PopMask();
                renderer.InsertCaptureRect(nullptr, other, Rect(0, 0, 8, 8), Rect(0, 0, 8, 8));
                renderer.IssueCustomCommand(id - 1, "payload", 7);
            }
            renderer.Insert(&data[i]);
        }
        renderer.EndFrame();
        renderer.Swap();
        renderer.Render();
    };

    // The first frame must raise the count; otherwise the hooks are not in place, and the later
    // equality would prove nothing.
    uint64_t cold = sAllocations.load();
    frame();
    EXPECT_LT(cold, sAllocations.load()) << "the counter must see the first frame grow";
    // More warm-up frames give every pool, array and stream time to reach its frame size before
    // measuring.
    for (int i = 0; i < 3; i++)
    {
        frame();
    }
    uint64_t before = sAllocations.load();
    // Two measured frames cover any state that alternates from one frame to the next.
    frame();
    frame();
    EXPECT_EQ(before, sAllocations.load());
    // This confirms the frames really drew. The texture pattern alone gives 80 runs, since each
    // block of 50 sprites has 45 atlas sprites, then 5 others.
    EXPECT_LT(10u, renderer.GetFrameStatistics().drawCallCount);
#endif
}

} // namespace
} // namespace KelTest
