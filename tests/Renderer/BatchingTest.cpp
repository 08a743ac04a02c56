// How inserts become draw calls: joining strips, what breaks a batch,
// wireframe, geometry stored on the GPU, and the draw limit.
#include "NullRendererFixture.h"

#include "Renderer/FormatExtensionList.h"
#include "Renderer/Geometry.h"
#include "Renderer/ShaderResource.h"
#include "ZolvinVertexExtension.h"

#include "Core/Rect.h"
#include "Core/SharedPtr.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace Kel;

namespace KelTest {
namespace {

// The texture and program are shared by the helpers and by most tests as the state that lets
// strips join.
class BatchingTest : public NullRendererFixture
{
protected:
    Texture* texture = NewTexture();
    Program* program = NewProgram();

    // Spacing the strips 10 apart in x keeps their vertices distinct, so tests can tell from x
    // which strip a batch vertex came from. textureOf picks each strip's texture by index.
    Stream DrawStrips(int n, const std::function<Texture*(int)>& textureOf)
    {
        Begin();
        for (int i = 0; i < n; i++)
        {
            RenderData data = Data(Strip((float)(10 * i)), program, textureOf(i));
            renderer.Insert(&data);
        }
        return Finish();
    }

    // A geometry with one extra float pair per vertex.
    Geometry* ExtendedStrip()
    {
        // The extension gives this geometry a vertex format that differs from a plain strip's,
        // which the batching tests use as a break condition.
        ZolvinVertexExtensionAttributeData attribute = {"offset", 1, 0, 2, 0, 0};
        ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), 0, 1, &attribute};
        SharedPtr<FormatExtensionList> list(FormatExtensionList::Build(nullptr, &description));
        EXPECT_TRUE(list.NotNull());
        Geometry* geometry = Strip();
        Geometry::ExtensionBlock* block = geometry->EnsureExtension();
        block->SetExtensionList(list);
        block->UpdateData(false, 4);
        return geometry;
    }
};

TEST_F(BatchingTest, StripsOfOneTextureAndProgramMakeOneDraw)
{
    const int n = 50;
    // For example, n = 50 gives a count of 299: 50 strips of 6 slots, less the final duplicate.
    Stream stream = DrawStrips(n, [&](int) { return texture; });
    std::vector<Op> draws = Draws(stream);
    ASSERT_EQ(1u, draws.size());
    // Each strip of 4 takes 6 slots (first and last doubled); the frame's
    // end leaves the very last duplicate out.
    EXPECT_EQ(std::vector<uint32_t>({5, 0, 6 * n - 1}), draws[0].ints);
    EXPECT_EQ(1u, CountOps(stream, 4)); // one texture bind
}

TEST_F(BatchingTest, AlternatingTexturesMakeOneDrawEach)
{
    Texture* other = NewTexture(8, 8);
    const int n = 20;
    // Alternating textures break after every strip. Draw i then starts at 6 * i. For example, i =
    // 0 gives {5, 0, 6}, and the last, i = 19, gives {5, 114, 5}.
    Stream stream = DrawStrips(n, [&](int i) { return i % 2 ? other : texture; });
    std::vector<Op> draws = Draws(stream);
    ASSERT_EQ((size_t)n, draws.size());
    for (int i = 0; i < n; i++)
    {
        // Ended by the next insert, a draw keeps its trailing duplicate.
        EXPECT_EQ(std::vector<uint32_t>({5, (uint32_t)(6 * i), i + 1 < n ? 6u : 5u}), draws[i].ints)
            << i;
    }
}

TEST_F(BatchingTest, TwoStripsJoinWithDegenerateVertices)
{
    Begin();
    RenderData a = Data(Strip(0), program, texture);  // x: 0 1 2 3
    RenderData b = Data(Strip(10), program, texture); // x: 10 11 12 13
    renderer.Insert(&a);
    renderer.Insert(&b);
    Stream stream = Finish();

    ASSERT_EQ(1u, Draws(stream).size());
    EXPECT_EQ(11u, Draws(stream)[0].ints[2]);
    // There are 11 vertices: the first strip with its first and last doubled (6), then the second
    // strip with its first doubled (5). The frame's end drops the trailing 13.
    const float expected[] = {0, 0, 1, 2, 3, 3, 10, 10, 11, 12, 13};
    const Geometry::Vertex* v = renderer.GetBatchGeometry()->GetVertexData();
    for (int i = 0; i < 11; i++)
    {
        EXPECT_EQ(expected[i], v[i].x) << i;
    }
}

TEST_F(BatchingTest, EachBreakingConditionEndsTheDraw)
{
    Texture* otherTexture = NewTexture(8, 8);
    Program* otherProgram = NewProgram();
    Texture* maskTexture = NewTexture(16, 16);
    Uniform* matrix = NewUniform(Uniform::kMat3, 1.f);
    Uniform* user = NewUniform(Uniform::kVec4, 3.f);
    // This is a 4-byte plugin state block with a no-op onChange. The "plugin state block written"
    // case flips one of its bytes.
    ZolvinStateBlock block = {4, nullptr, nullptr,
                              [](ZolvinHandle, ZolvinHandle, const void*, const void*,
                                 unsigned int, int, void*) {},
                              nullptr, 0};
    ASSERT_EQ(1, renderer.AddStateBlock(block));

    // Each case states how many draws two strips must make. change alters the second insert, and
    // changeFirst, when set, alters the first.
    struct Case
    {
        const char* name;
        std::function<void(RenderData&)> change; // applied to the second draw
        uint32_t draws;
        std::function<void(RenderData&)> changeFirst = nullptr;
    };
    // A second draw with no fill texture still joins the first. Every other listed change must
    // split the two strips.
    const std::vector<Case> cases = {
        {"identical state", [](RenderData&) {}, 1},
        {"no fill texture given", [](RenderData& d) { d.fFillTexture0 = nullptr; }, 1},
        {"blend mode",
         [](RenderData& d) { d.fBlendMode = BlendMode(RenderTypes::kAdd, true); }, 2},
        {"blend equation",
         [](RenderData& d) { d.fBlendEquation = RenderTypes::kSubtractEquation; }, 2},
        {"fill texture 0", [&](RenderData& d) { d.fFillTexture0 = otherTexture; }, 2},
        {"fill texture 1", [&](RenderData& d) { d.fFillTexture1 = otherTexture; }, 2},
        {"program", [&](RenderData& d) { d.fProgram = otherProgram; }, 2},
        {"own mask texture", [&](RenderData& d) { d.fMaskTexture = maskTexture; }, 2},
        {"own mask matrix", [&](RenderData& d) { d.fMaskUniform = matrix; }, 2},
        {"user uniform 0", [&](RenderData& d) { d.fUserUniform0 = user; }, 2},
        {"user uniform 1", [&](RenderData& d) { d.fUserUniform1 = user; }, 2},
        {"user uniform 2", [&](RenderData& d) { d.fUserUniform2 = user; }, 2},
        {"user uniform 3", [&](RenderData& d) { d.fUserUniform3 = user; }, 2},
        {"vertex format", [&](RenderData& d) { d.fGeometry = ExtendedStrip(); }, 2},
        {"previous vertex format", [](RenderData&) {}, 2,
         [&](RenderData& d) { d.fGeometry = ExtendedStrip(); }},
        {"pending capture",
         [&](RenderData&) {
             renderer.InsertCaptureRect(nullptr, otherTexture, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1));
         },
         2},
        {"plugin state block written",
         [&](RenderData&) {
             uint8_t* bytes = nullptr;
             uint32_t size = 0;
             // The final true asks for bytes that can be written. Flipping a bit between the two
             // inserts stands for a plugin writing the block.
             ASSERT_TRUE(renderer.GetStateBlockInfo(0, bytes, size, true));
             bytes[0] ^= 1;
         },
         2},
        {"mask pushed", [&](RenderData&) { renderer.PushMask(maskTexture, matrix); }, 2},
        {"not a strip",
         [&](RenderData& d) { d.fGeometry = Strip(0, 3, Geometry::kTriangles); }, 2},
        {"geometry stored on the GPU",
         [&](RenderData& d) { d.fGeometry = Strip(0, 4, Geometry::kTriangleStrip, true); }, 2},
    };

    for (const Case& c : cases)
    {
        // Each case records a fresh frame, so no state carries over from the case before.
        Begin();
        RenderData first = Data(Strip(), program, texture);
        if (c.changeFirst)
        {
            c.changeFirst(first);
        }
        renderer.Insert(&first);
        RenderData second = Data(Strip(10), program, texture);
        c.change(second);
        renderer.Insert(&second);
        // This pops the mask pushed by the "mask pushed" case, so the stack is empty when the
        // frame finishes and the next case starts unmasked.
        while (renderer.GetMaskCount() > 0)
        {
            renderer.PopMask();
        }
        Stream stream = Finish();
        EXPECT_EQ(c.draws, Draws(stream).size()) << c.name;
    }
}

TEST_F(BatchingTest, StripsBeyondTheBatchGeometryContinueInALargerOne)
{
    // 300 strips of 4 take 1,800 batch vertices, more than the first batch
    // geometry holds: the draw ends there and the rest goes into a new one,
    // each strip still whole and joined to its neighbours.
    const int kStrips = 300;
    Begin();
    for (int i = 0; i < kStrips; i++)
    {
        RenderData data = Data(Strip((float)(10 * i)), program, texture);
        renderer.Insert(&data);
    }
    // This is read before Finish: after the overflow, the current batch geometry is the larger one
    // that holds the second draw's vertices.
    const Geometry* last = renderer.GetBatchGeometry();
    Stream stream = Finish();

    const std::vector<Op> draws = Draws(stream);
    ASSERT_EQ(2u, draws.size());
    const uint32_t total = draws[0].ints[2] + draws[1].ints[2];
    EXPECT_EQ(6u * kStrips - 1u, total); // the frame's last draw drops its trailing duplicate
    // Adding 1 restores the duplicate that the last draw dropped, so each strip counts 6.
    const uint32_t second = (draws[1].ints[2] + 1) / 6; // strips in the second draw
    const Geometry::Vertex* v = last->GetVertexData();
    for (uint32_t s = 0; s < second; s++)
    {
        // The second draw holds the last strips, written from vertex 0 of the new geometry. For
        // example, if second were 100, then s = 0 would be strip 200, with base 2000.
        const float base = 10.f * (float)(kStrips - second + s);
        const float xs[] = {base, base, base + 1, base + 2, base + 3, base + 3};
        for (int k = 0; k < 6; k++)
        {
            EXPECT_EQ(xs[k], v[6 * s + k].x) << s << " " << k;
        }
    }
}

TEST_F(BatchingTest, TriangleListsDrawConsecutiveRangesOfOneBatch)
{
    Begin();
    RenderData a = Data(Strip(0, 3, Geometry::kTriangles), program, texture);
    RenderData b = Data(Strip(10, 3, Geometry::kTriangles), program, texture);
    renderer.Insert(&a);
    renderer.Insert(&b);
    Stream stream = Finish();
    // Triangle lists are not joined with degenerate vertices. Each insert gets its own draw over
    // the next range of the one bound batch, here vertices 0 to 2, then 3 to 5.
    ASSERT_EQ(2u, Draws(stream).size());
    EXPECT_EQ(std::vector<uint32_t>({4, 0, 3}), Draws(stream)[0].ints);
    EXPECT_EQ(std::vector<uint32_t>({4, 3, 3}), Draws(stream)[1].ints);
    EXPECT_EQ(1u, CountOps(stream, 3)); // one batch geometry bound
}

TEST_F(BatchingTest, IndexedGeometryWithoutGPUBuffersDrawsItsTrianglesFromTheBatch)
{
    geometries.emplace_back(new Geometry(nullptr, Geometry::kIndexedTriangles, 4, 6, false));
    Geometry* quad = geometries.back().get();
    for (uint32_t i = 0; i < 4; i++)
    {
        quad->GetVertexData()[i].Zero();
        quad->GetVertexData()[i].x = (float)i;
    }
    // Index 7 lies past the four vertices in use; the expected batch below has x 0 in its place.
    const Geometry::Index indices[6] = {0, 1, 2, 2, 1, 7}; // 7 is past the used vertices
    memcpy(quad->GetIndexData(), indices, sizeof(indices));
    quad->SetVerticesUsed(4);
    quad->SetIndicesUsed(6);

    Begin();
    RenderData data = Data(quad, program, texture);
    renderer.Insert(&data);
    Stream stream = Finish();
    ASSERT_EQ(1u, Draws(stream).size());
    // The indexed triangles are expanded into six plain vertices in the batch and drawn as a
    // triangle list.
    EXPECT_EQ(std::vector<uint32_t>({4, 0, 6}), Draws(stream)[0].ints);
    const float xs[] = {0, 1, 2, 2, 1, 0};
    const Geometry::Vertex* v = renderer.GetBatchGeometry()->GetVertexData();
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(xs[i], v[i].x) << i;
    }
}

TEST_F(BatchingTest, BlendEquationSwitchesBlendingOffAndOn)
{
    Begin();
    RenderTypes::BlendEquation equations[] = {RenderTypes::kAddEquation,
                                              RenderTypes::kDisabledEquation,
                                              RenderTypes::kAddEquation};
    for (RenderTypes::BlendEquation equation : equations)
    {
        RenderData data = Data(Strip(), program, texture);
        data.fBlendEquation = equation;
        renderer.Insert(&data);
    }
    Stream stream = Finish();
    std::vector<std::string> blend;
    for (const Op& op : stream.ops)
    {
        // Only the blend opcodes 20 to 23 recorded after the stream's fourth op count. This leaves
        // out blend state set before the first draw.
        if (op.opcode >= 20 && op.opcode <= 23 && op.offset > stream.ops[3].offset)
        {
            blend.push_back(op.Text());
        }
    }
    // The disabled equation turns blending off. Returning to the add equation turns it back on,
    // and each of the two switches also restates the equation.
    EXPECT_EQ(std::vector<std::string>({"BlendOff", "BlendEquation(32774)", "BlendOn",
                                        "BlendEquation(32774)"}),
              blend);
}

TEST_F(BatchingTest, WireframeDrawsStripEdgesAsLines)
{
    renderer.SetWireframeEnabled(true);
    Begin();
    RenderData data = Data(Strip(), program, texture);
    renderer.Insert(&data);
    Stream stream = Finish();
    ASSERT_EQ(1u, Draws(stream).size());
    // One strip of 4 vertices has the edges ab, ac, bc, bd and cd. That is five lines, so 10 line
    // vertices.
    EXPECT_EQ(std::vector<uint32_t>({1, 0, 10}), Draws(stream)[0].ints);
    ASSERT_EQ(1u, CountOps(stream, 5));
    for (const Op& op : stream.ops)
    {
        if (5 == op.opcode)
        {
            // The wireframe draw binds the program with version 4.
            EXPECT_EQ(4u, op.ints[0]); // the wireframe version
        }
    }
    // (a b)(a c)(b c)(b d)(c d)
    const float expected[] = {0, 1, 0, 2, 1, 2, 1, 3, 2, 3};
    const Geometry::Vertex* v = renderer.GetBatchGeometry()->GetVertexData();
    for (int i = 0; i < 10; i++)
    {
        EXPECT_EQ(expected[i], v[i].x) << i;
    }
}

TEST_F(BatchingTest, GeometryOnTheGPUIsBoundOnceAndTheBatchResumesAfterIt)
{
    Geometry* onGPU = Strip(100, 4, Geometry::kTriangleStrip, true);
    Begin();
    RenderData cpu1 = Data(Strip(0), program, texture);
    RenderData gpu = Data(onGPU, program, texture);
    RenderData cpu2 = Data(Strip(10), program, texture);
    renderer.Insert(&cpu1);
    renderer.Insert(&gpu);
    renderer.Insert(&gpu);
    renderer.Insert(&cpu2);
    Stream stream = Finish();

    std::vector<std::string> texts = Texts(stream, false);
    // The first four ops are skipped, so the comparison starts at the first batch binding.
    std::vector<std::string> tail(texts.begin() + 4, texts.end());
    // The first strip keeps its trailing duplicate (6) because the next insert ended its draw. The
    // GPU geometry is bound once and drawn twice. The batch is then bound again with a format
    // whose third value is 6, where the first strip's slots ended, and the last strip loses its
    // final duplicate (5).
    EXPECT_EQ(std::vector<std::string>({"BindGeometry", "BindTexture(0)", "BindProgram(0)",
                                        "VertexFormat(0,44,0,0,0)", "Draw(5,0,6)",
                                        "BindGeometry", "Draw(5,0,4)", "Draw(5,0,4)", "BindGeometry", "VertexFormat(0,44,6,0,0)",
                                        "Draw(5,0,5)"}),
              tail);
    // The bindings name the batch, the GPU geometry, then the batch again.
    std::vector<const void*> bound;
    for (const Op& op : stream.ops)
    {
        if (3 == op.opcode)
        {
            bound.push_back(op.pointer);
        }
    }
    ASSERT_EQ(3u, bound.size());
    // The middle binding names the GPU resource of onGPU; the first and last both name the same
    // batch geometry.
    EXPECT_EQ(onGPU->GetGPUResource(), bound[1]);
    EXPECT_EQ(bound[0], bound[2]);
}

TEST_F(BatchingTest, StripsDoNotJoinAcrossAViewportChange)
{
    // The first strip is drawn when the viewport changes; the second must
    // not draw it again under the new viewport.
    Begin();
    RenderData a = Data(Strip(0), program, texture);
    RenderData b = Data(Strip(10), program, texture);
    renderer.Insert(&a);
    renderer.SetViewport(0, 0, 100, 100);
    renderer.Insert(&b);
    Stream stream = Finish();
    ASSERT_EQ(2u, Draws(stream).size());
    // Unlike a texture break, the viewport change draws the first strip without its trailing
    // duplicate (5). The second strip still starts at slot 6 of the same batch.
    EXPECT_EQ(std::vector<uint32_t>({5, 0, 5}), Draws(stream)[0].ints);
    EXPECT_EQ(std::vector<uint32_t>({5, 6, 5}), Draws(stream)[1].ints);
}

TEST_F(BatchingTest, OwnMaskUsesTheNextVersionAndTextureUnit)
{
    Texture* pushed = NewTexture(16, 16);
    Texture* own = NewTexture(16, 16);
    Uniform* matrix = NewUniform(Uniform::kMat3, 1.f);
    Uniform* ownMatrix = NewUniform(Uniform::kMat3, 2.f);
    Begin();
    renderer.PushMask(pushed, matrix);
    RenderData data = Data(Strip(), program, texture);
    data.fMaskTexture = own;
    data.fMaskUniform = ownMatrix;
    renderer.Insert(&data);
    renderer.PopMask();
    Stream stream = Finish();

    std::vector<std::string> texts = Texts(stream);
    auto has = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    // With one mask pushed, the data's own mask takes the next slot: program version 2, texture
    // unit 3 and mask matrix index 2.
    EXPECT_TRUE(has("BindProgram(2)"));
    EXPECT_TRUE(has("BindTexture(3)"));
    EXPECT_TRUE(has("ProgramUniformMat3[2]"));
}

// Alternating textures make every strip its own draw, so the number of draws equals the number of
// data kept.
TEST_F(BatchingTest, MaximumRenderDataCountKeepsExactlyThatMany)
{
    Texture* other = NewTexture(8, 8);
    const struct
    {
        uint32_t maximum;
        size_t draws;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {Renderer::kUnlimitedRenderData, 5}};
    for (const auto& c : cases)
    {
        renderer.SetMaximumRenderDataCount(c.maximum);
        Stream stream = DrawStrips(5, [&](int i) { return i % 2 ? other : texture; });
        EXPECT_EQ(c.draws, Draws(stream).size()) << c.maximum;
        // The insert count stays 5 under every limit: the limit drops draws, not inserts.
        EXPECT_EQ(5u, renderer.GetInsertCount());
    }
}

TEST_F(BatchingTest, MoreThanThreeMasksDrawNothingAndKeepTheTimeSlot)
{
    Texture* mask = NewTexture(16, 16);
    Uniform* matrix = NewUniform(Uniform::kMat3, 1.f);
    Begin();
    // Four masks exceed the three the renderer draws under. The insert made under them yields no
    // draw, so the single draw is the insert after the pops.
    for (int i = 0; i < 4; i++)
    {
        renderer.PushMask(mask, matrix);
    }
    RenderData data = Data(Strip(), program, texture);
    renderer.Insert(&data);
    for (int i = 0; i < 4; i++)
    {
        renderer.PopMask();
    }
    renderer.Insert(&data);
    Stream stream = Finish();
    ASSERT_EQ(1u, Draws(stream).size());
    for (const Op& op : stream.ops)
    {
        // Uniform ops 14 to 19 that address slot 4 must carry data type 0, not a mask matrix.
        if (14 <= op.opcode && op.opcode <= 19 && 4 == op.slot)
        {
            EXPECT_EQ(0u, op.dataType) << "a mask matrix went to the time slot";
        }
    }
}

TEST_F(BatchingTest, InstanceDataIsCopiedIntoThePoolAndNamedByTheStream)
{
    // One float pair per instance, shared by the effect and the geometry.
    ZolvinVertexExtensionAttributeData attribute = {"shift", 1, 0, 2, 0, 1};
    ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), 0, 1, &attribute};
    SharedPtr<FormatExtensionList> list(FormatExtensionList::Build(nullptr, &description));
    ASSERT_TRUE(list.NotNull());
    Program* effectProgram = new Program(nullptr);
    ShaderResource resource(effectProgram, kCategoryDefault);
    resource.SetVertexExtension(list);

    Geometry* geometry = Strip();
    Geometry::ExtensionBlock* block = geometry->EnsureExtension();
    block->SetExtensionList(list);
    block->SetInstanceCount(3);
    // Three instances of one float pair make six floats, 24 bytes. They are appended byte by byte
    // into the first instance array.
    const float shifts[6] = {1, 2, 3, 4, 5, 6};
    Array<uint8_t>* bytes = block->GetInstanceData(0);
    ASSERT_NE(nullptr, bytes);
    for (size_t i = 0; i < sizeof(shifts); i++)
    {
        bytes->Append(((const uint8_t*)shifts)[i]);
    }

    // Validation on both buffers checks the recorded stream and makes the front buffer refuse a
    // bad one when it executes.
    renderer.GetBackBuffer().SetValidateOnExecute(true);
    renderer.GetFrontBuffer().SetValidateOnExecute(true);
    Begin();
    RenderData data = Data(geometry, effectProgram, texture);
    renderer.Insert(&data);
    renderer.EndFrame();
    // The back buffer is read before Swap, while it still holds the recorded frame.
    Stream stream = Back();
    ASSERT_TRUE(stream.ok);
    EXPECT_TRUE(renderer.GetBackBuffer().ValidateStream());

    const Op* instancing = nullptr;
    const Op* format = nullptr;
    for (const Op& op : stream.ops)
    {
        instancing = 6 == op.opcode ? &op : instancing;
        format = 7 == op.opcode ? &op : format;
    }
    ASSERT_TRUE(instancing && format);
    EXPECT_EQ(std::vector<uint32_t>({3}), instancing->ints);
    ASSERT_NE(nullptr, instancing->pointer);
    // The instancing op names a copy of the instance bytes with the same contents, and it is
    // recorded before the vertex format op.
    EXPECT_EQ(0, memcmp(instancing->pointer, shifts, sizeof(shifts)));
    EXPECT_EQ(std::vector<uint32_t>({1, 44, 0, 1, 1}), format->ints);
    EXPECT_LT(instancing->offset, format->offset);

    renderer.Swap();
    renderer.Render();
    // No refused stream means the front buffer executed the validated frame in full.
    EXPECT_EQ(0u, renderer.GetFrontBuffer().GetRefusedStreamCount());
}

TEST_F(BatchingTest, StatisticsCountTheFrame)
{
    renderer.SetStatisticsEnabled(true);
    Texture* other = NewTexture(8, 8);
    // Strips 0 and 1 use one texture and strips 2 and 3 the other. That makes two draws, with one
    // program bind and one geometry bind.
    DrawStrips(4, [&](int i) { return i < 2 ? texture : other; });
    const Renderer::Statistics& statistics = renderer.GetFrameStatistics();
    EXPECT_EQ(2u, statistics.drawCallCount);
    EXPECT_EQ(1u, statistics.programBindCount);
    EXPECT_EQ(1u, statistics.geometryBindCount);
    EXPECT_EQ(2u, statistics.textureBindCount);
    // A strip draw of k slots makes k - 2 triangles. The first draw keeps its trailing duplicate
    // (12 slots, 10 triangles); the last drops it (11 slots, 9 triangles).
    EXPECT_EQ(12u - 2u + 11u - 2u, statistics.triangleCount);

    renderer.SetStatisticsEnabled(false);
    DrawStrips(4, [&](int i) { return i < 2 ? texture : other; });
    // With statistics disabled, the counters and the preparation time read zero after a new frame.
    EXPECT_EQ(0u, renderer.GetFrameStatistics().drawCallCount);
    EXPECT_EQ(0.f, renderer.GetFrameStatistics().preparationTime);
}

} // namespace
} // namespace KelTest
