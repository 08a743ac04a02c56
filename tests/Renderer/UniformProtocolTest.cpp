// Which uniform values reach which program, and when.
#include "NullRendererFixture.h"

#include "Renderer/ShaderResource.h"
#include "Renderer/TimeTransform.h"

#include <map>
#include <set>
#include <utility>

using namespace Kel;

namespace KelTest {
namespace {

class UniformProtocolTest : public NullRendererFixture
{
protected:
    // (program GPU half, slot) -> values written, in order.
    typedef std::map<std::pair<const void*, uint32_t>, std::vector<std::vector<float>>> Writes;

    static Writes UniformWrites(const Stream& stream)
    {
        Writes writes;
        for (const Op& op : stream.ops)
        {
            if (op.opcode >= 14 && op.opcode <= 19)
            {
                writes[{op.pointer, op.slot}].push_back(op.floats);
            }
        }
        return writes;
    }

    // The time value each draw saw: the last total-time write for the
    // program bound at that draw.
    static std::vector<float> TimesAtDraws(const Stream& stream)
    {
        std::map<const void*, float> time;
        const void* bound = nullptr;
        std::vector<float> seen;
        for (const Op& op : stream.ops)
        {
            if (5 == op.opcode)
            {
                bound = op.pointer;
            }
            else if (14 == op.opcode && 4 == op.slot)
            {
                time[op.pointer] = op.floats[0];
            }
            else if (33 == op.opcode)
            {
                seen.push_back(time.count(bound) ? time[bound] : -1.f);
            }
        }
        return seen;
    }

    void BeginFrame(bool setFrustum, float time = 1.f,
                    const TimeTransform* defaultTransform = nullptr)
    {
        renderer.BeginFrame(time, 0.5f, defaultTransform, 1.f, 1.f);
        renderer.SetViewport(0, 0, 320, 480);
        if (setFrustum)
        {
            renderer.SetFrustum(identity, identity);
        }
    }

    Program* TimeProgram(TimeTransform* own)
    {
        Program* program = new Program(nullptr);
        resources.emplace_back(new ShaderResource(program, kCategoryDefault));
        resources.back()->SetUsesTime(true);
        resources.back()->SetTimeTransform(own);
        return program;
    }

    std::vector<std::unique_ptr<ShaderResource>> resources;
};

TEST_F(UniformProtocolTest, AnIdenticalFrameResendsOnlyWhatItBoundOncePerProgram)
{
    Texture* texture = NewTexture();
    Program* p1 = NewProgram();
    Program* p2 = NewProgram();
    Uniform* user = NewUniform(Uniform::kVec4, 7.f);

    // Triangle lists: every insert is its own draw, so values could be sent
    // per draw if the protocol allowed it.
    auto frame = [&](bool setFrustum) {
        BeginFrame(setFrustum);
        Program* order[] = {p1, p1, p2, p2, p1};
        for (Program* program : order)
        {
            RenderData data = Data(Strip(0, 3, Geometry::kTriangles), program, texture);
            data.fUserUniform0 = user;
            renderer.Insert(&data);
        }
        return Finish();
    };

    // Both command buffers get a frame with a frustum.
    for (int i = 0; i < 2; i++)
    {
        Writes writes = UniformWrites(frame(true));
        EXPECT_EQ(1u, (writes[{p1->GetGPUResource(), 0}].size()));
        EXPECT_EQ(1u, (writes[{p2->GetGPUResource(), 0}].size()));
    }

    // Without a new frustum, the frame's own bindings reach each program
    // once: time, delta time, texel size, content scale and the draws' user
    // data; the view-projection is not sent again.
    const std::set<uint32_t> perFrame = {4, 5, 6, 7, 9};
    for (int i = 0; i < 2; i++)
    {
        Stream stream = frame(false);
        EXPECT_EQ(5u, Draws(stream).size());
        Writes writes = UniformWrites(stream);
        std::map<const void*, std::set<uint32_t>> slots;
        for (const auto& entry : writes)
        {
            EXPECT_EQ(1u, entry.second.size()) << "slot " << entry.first.second;
            slots[entry.first.first].insert(entry.first.second);
        }
        EXPECT_EQ(perFrame, slots[p1->GetGPUResource()]);
        EXPECT_EQ(perFrame, slots[p2->GetGPUResource()]);
        EXPECT_EQ(std::vector<float>({7, 7, 7, 7}), (writes[{p2->GetGPUResource(), 9}][0]));
    }
}

TEST_F(UniformProtocolTest, BindingStampsNeverCollideWithAFreshProgram)
{
    // A fresh program has received stamp 0 in every slot; the counter must
    // not hand that out, before or after it wraps.
    const struct
    {
        uint32_t counter;
        std::vector<uint32_t> next;
    } cases[] = {
        {0u, {1u, 2u}},
        {0xFFFFFFFDu, {0xFFFFFFFEu, 1u, 2u}}, // all bits is skipped too
        {0xFFFFFFFEu, {1u}},
    };
    for (const auto& c : cases)
    {
        CommandBuffer::SetBindingCounter(c.counter);
        for (uint32_t expected : c.next)
        {
            EXPECT_EQ(expected, CommandBuffer::NextBindingStamp()) << c.counter;
        }
    }

    // The very first binding of a process reaches a fresh program.
    CommandBuffer::SetBindingCounter(0);
    Program* program = NewProgram();
    Begin(3.f);
    RenderData data = Data(Strip(), program, NewTexture());
    renderer.Insert(&data);
    Writes writes = UniformWrites(Finish());
    ASSERT_EQ(1u, (writes[{program->GetGPUResource(), 4}].size()));
    EXPECT_EQ(3.f, (writes[{program->GetGPUResource(), 4}][0][0]));
}

TEST_F(UniformProtocolTest, TimeTransformsApplyPerEffect)
{
    Texture* texture = NewTexture();
    TimeTransform* modulo = new TimeTransform();
    modulo->func = &TimeTransform::Modulo;
    modulo->rangeOrAmplitude = 10.f;
    Program* withModulo = TimeProgram(modulo);
    Program* withoutOwn = TimeProgram(nullptr);
    Program* plain = NewProgram();

    // At 25 s: the modulo effect sees 5; a time-dependent effect without a
    // transform of its own (and no default) sees the raw time, also right
    // after the modulo effect; so does a plain program.
    BeginFrame(true, 25.f);
    Program* order[] = {withModulo, plain, withoutOwn, withModulo, withoutOwn};
    for (Program* program : order)
    {
        RenderData data = Data(Strip(), program, texture);
        renderer.Insert(&data);
    }
    Stream stream = Finish();
    EXPECT_EQ(std::vector<float>({5, 25, 25, 5, 25}), TimesAtDraws(stream));

    // The default transform (pingpong over 50 s) applies to effects without
    // their own: at 75 s they see 25.
    TimeTransform pingpong;
    TimeTransform::SetDefault(pingpong, false);
    BeginFrame(true, 75.f, &pingpong);
    RenderData data = Data(Strip(), withoutOwn, texture);
    renderer.Insert(&data);
    EXPECT_EQ(std::vector<float>({25}), TimesAtDraws(Finish()));
}

TEST_F(UniformProtocolTest, PoppingAMaskRebindsTheProgramForFewerMasks)
{
    Texture* texture = NewTexture();
    Texture* mask = NewTexture(16, 16);
    Uniform* matrix = NewUniform(Uniform::kMat3, 1.f);
    Program* program = NewProgram();
    Begin();
    renderer.PushMask(mask, matrix);
    renderer.PushMask(mask, matrix);
    RenderData data = Data(Strip(), program, texture);
    renderer.Insert(&data);
    renderer.PopMask();
    renderer.Insert(&data);
    renderer.PushMaskCount(); // a render target inside the frame starts unmasked
    renderer.Insert(&data);
    renderer.PopMaskCount();
    renderer.Insert(&data);
    renderer.PopMask();
    Stream stream = Finish();
    std::vector<uint32_t> versions;
    for (const Op& op : stream.ops)
    {
        if (5 == op.opcode)
        {
            versions.push_back(op.ints[0]);
        }
    }
    EXPECT_EQ(std::vector<uint32_t>({2, 1, 0, 1}), versions);
    EXPECT_EQ(0, renderer.GetVersionCode(false)); // no masks left
}

} // namespace
} // namespace KelTest
