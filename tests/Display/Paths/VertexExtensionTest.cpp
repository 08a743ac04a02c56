// Scripts editing a shape's custom vertex data through its extension object.
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/RectObject.h"
#include "Display/Paths/VertexExtensionAdapter.h"
#include "Lua/Lua.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/Geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

using namespace Kel;

namespace
{

// Each test gets its own allocator and Lua state, so Lua globals such as `ext` and `keep` never
// carry over from one test to the next.
class VertexExtensionTest : public ::testing::Test
{
protected:
    VertexExtensionTest() : allocator(Kel_AllocatorCreate()), L(luaL_newstate())
    {
        luaL_openlibs(L);
        // The proxy setup runs once per state, before any Run pushes an extension userdata into
        // it.
        LuaUserdataProxy::Initialize(L);
        // Warnings go to standard output so that Run, which captures only standard output, can
        // hand them back to the test.
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
    }
    ~VertexExtensionTest() override
    {
        // The Lua state is closed before the allocator is released, the reverse of the order they
        // were made in.
        lua_close(L);
        Kel_AllocatorRelease(allocator);
    }

    // A 2 x 2 rectangle-sized fill of `vertices` vertices whose geometry
    // carries the given attributes.
    void Extend(DisplayObject& object, bool fill, const ZolvinVertexExtensionAttributeData* attributes,
                uint32_t count, bool instanceByID = false, uint32_t vertices = 4)
    {
        // The fields are the struct's own size, the instancing flag (1 only when instanceByID),
        // the attribute count and the attribute rows.
        ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), instanceByID ? 1 : 0, count,
                                             attributes};
        Geometry* geometry = GetFillOrStrokeGeometry(object, fill);
        ASSERT_NE(nullptr, geometry);
        // The list is built from the description, then the block's data is sized for `vertices`
        // vertices. The default of 4 matches a rectangle's fill.
        Geometry::ExtensionBlock* block = geometry->EnsureExtension();
        block->SetExtensionList(SharedPtr<FormatExtensionList>(FormatExtensionList::Build(allocator, &description)));
        block->UpdateData(geometry->GetStoredOnGPU(), vertices);
    }

    // Runs the script with `ext` bound to the object's extension object;
    // answers what it logged.
    std::string Run(DisplayObject& object, bool fill, const char* script)
    {
        // The adapter pushes the userdata and lua_setglobal pops it into `ext`, so each call
        // rebinds `ext` to the given fill or stroke.
        VertexExtensionAdapter::PushExtension(L, object, fill);
        lua_setglobal(L, "ext");
        // Capture covers only the script run, so the returned text holds just what this script
        // logged.
        testing::internal::CaptureStdout();
        const int status = luaL_dostring(L, script);
        std::string logged = testing::internal::GetCapturedStdout();
        // On failure the error message is on top of the stack. Clearing the stack afterwards
        // leaves the next Run with an empty stack.
        EXPECT_EQ(0, status) << lua_tostring(L, -1);
        lua_settop(L, 0);
        return logged;
    }

    // The expression is evaluated as "return <expression>". A result that is not a number reads as
    // 0 through lua_tonumber.
    double Number(const char* expression)
    {
        std::string chunk = std::string("return ") + expression;
        EXPECT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
        const double value = lua_tonumber(L, -1);
        lua_settop(L, 0);
        return value;
    }

    // Raw extension bytes for every vertex, one stride after another: vertex i (1-based) starts at
    // (i - 1) times the extra vertex size. Only valid once Extend has given the geometry an
    // extension block.
    const uint8_t* VertexBytes(DisplayObject& object, bool fill)
    {
        return reinterpret_cast<const uint8_t*>(
            GetFillOrStrokeGeometry(object, fill)->GetExtensionBlock()->GetVertexData().ReadAccess());
    }

    Kel_Allocator* allocator;
    lua_State* L;
};

// Warnings carry the script position between their prefix and their text.
testing::AssertionResult Warned(const std::string& logged, const char* text)
{
    // The text must appear at or after the first "WARNING: ". A match that sits only before the
    // prefix does not count.
    const size_t prefix = logged.find("WARNING: ");
    if (prefix != std::string::npos && logged.find(text, prefix) != std::string::npos)
    {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "logged: " << logged;
}

// Read against the row comments and the instance test, the second field picks float (1) or byte
// (0), the third marks bytes normalized, the fourth is the component count, and a last field of 1
// makes the attribute per instance.
const ZolvinVertexExtensionAttributeData kVertexRate[] = {
    {"tint", 0, 1, 4, 0, 0},   // 4 normalized bytes
    {"weight", 1, 0, 2, 0, 0}, // 2 floats
    {"level", 0, 0, 1, 0, 0},  // 1 plain byte
};

} // namespace

// An unset normalized flag reads as nil, not false. Method lookups return the same function each
// time.
TEST_F(VertexExtensionTest, DescribesAttributes)
{
    std::unique_ptr<RectObject> rect(RectObject::NewRect(allocator, 2, 2));
    Extend(*rect, true, kVertexRate, 3);
    EXPECT_EQ("", Run(*rect, true, R"(
        local t = ext:getAttributeDetails("weight")
        assert(t.type == "float" and t.components == 2 and t.normalized == nil, "weight")
        local c = ext:getAttributeDetails("tint")
        assert(c.type == "byte" and c.components == 4 and c.normalized == true, "normalized bytes")
        local l = ext:getAttributeDetails("level")
        assert(l.type == "byte" and l.components == 1 and l.normalized == nil, "plain byte")
        assert(ext.getAttributeDetails == ext.getAttributeDetails, "methods are cached")
        assert(ext.instances == 0, "no instancing")
    )"));
    // An unknown name answers nil and logs a warning rather than raising an error.
    EXPECT_TRUE(Warned(Run(*rect, true, "assert(ext:getAttributeDetails('nope') == nil)"), "No attribute named nope."));
}

TEST_F(VertexExtensionTest, WritesPerVertexValuesInPlace)
{
    std::unique_ptr<RectObject> rect(RectObject::NewRect(allocator, 2, 2));
    Extend(*rect, true, kVertexRate, 3);
    const FormatExtensionList* list =
        GetFillOrStrokeGeometry(*rect, true)->GetExtensionBlock()->GetExtensionList().Get();
    // The extra vertex size is the stride between vertices in the extension data. The offsets
    // place each attribute within one vertex's stride.
    const uint32_t extra = FormatExtensionList::GetExtraVertexSize(list);
    const uint32_t weight = list->GetAttribute(list->FindName("weight"))->GetOffset();
    const uint32_t level = list->GetAttribute(list->FindName("level"))->GetOffset();

    rect->Invalidate(0);
    // Indices are 1-based, so vertex 3's weight starts at 2 * extra + weight. The third value, 99,
    // goes beyond weight's 2 components and logs nothing; level on vertex 2 is at extra + level.
    EXPECT_EQ("", Run(*rect, true, "ext:setAttributeValue(3, 'weight', 1.5, -2, 99) ext:setAttributeValue(2, 'level', 7.9)"));
    float written[2];
    memcpy(written, VertexBytes(*rect, true) + 2 * extra + weight, sizeof(written));
    EXPECT_EQ(1.5f, written[0]);
    EXPECT_EQ(-2.0f, written[1]);
    EXPECT_EQ(7, VertexBytes(*rect, true)[extra + level]) << "bytes keep the integer part";
    EXPECT_NE(0, rect->GetDirtyBits() & DisplayObject::kGeometryFlag);

    struct Case
    {
        const char* script;
        const char* warning;
    } cases[] = {
        {"ext:setAttributeValue(0, 'weight', 1)", "Index is non-positive"},
        {"ext:setAttributeValue(99, 'weight', 1)", "Index 99 is out of bounds."},
        {"ext:setAttributeValue(1, 'nope', 1)", "No attribute named nope."},
        {"ext.instances = 3", "Extension has no instance-rate members."},
    };
    // Snapshot of all 4 vertices' extension bytes, compared after the refused writes below.
    std::string before(VertexBytes(*rect, true), VertexBytes(*rect, true) + 4 * extra);
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Warned(Run(*rect, true, c.script), c.warning)) << c.script;
    }
    EXPECT_EQ(before, std::string(VertexBytes(*rect, true), VertexBytes(*rect, true) + 4 * extra))
        << "refused writes change nothing";
}

TEST_F(VertexExtensionTest, InstanceCountsAndInstanceData)
{
    const ZolvinVertexExtensionAttributeData attributes[] = {
        {"weight", 1, 0, 1, 0, 0},
        {"offset", 1, 0, 2, 0, 1}, // one value per instance
    };
    std::unique_ptr<RectObject> rect(RectObject::NewRect(allocator, 2, 2));
    Extend(*rect, true, attributes, 2);
    Geometry::ExtensionBlock* block = GetFillOrStrokeGeometry(*rect, true)->GetExtensionBlock();
    ASSERT_TRUE(block->HasInstanceData());

    // Instance indices are 1-based as well: "offset" is 2 floats, 8 bytes per instance, so
    // instance 5 starts at byte 4 * 8 of the first instance array.
    EXPECT_EQ("", Run(*rect, true, "ext.instances = 5 ext:setAttributeValue(5, 'offset', 3, 4)"));
    EXPECT_EQ(5, Number("ext.instances"));
    const Array<uint8_t>* bytes = block->GetInstanceData(0);
    const int32_t grown = bytes->Length();
    float last[2];
    memcpy(last, bytes->ReadAccess() + 4 * 8, sizeof(last));
    EXPECT_EQ(3.0f, last[0]);
    EXPECT_EQ(4.0f, last[1]);

    // A refused negative count leaves the earlier count of 5 in place.
    EXPECT_TRUE(Warned(Run(*rect, true, "ext.instances = -1"), "Negative instance count"));
    EXPECT_EQ(5, Number("ext.instances"));
    EXPECT_EQ("", Run(*rect, true, "ext.instances = 2"));
    EXPECT_EQ(grown, block->GetInstanceData(0)->Length()) << "instance arrays never shrink";
    // After the count drops to 2, index 3 is refused even though the array still has room for it:
    // bounds follow the count, not the storage.
    EXPECT_TRUE(Warned(Run(*rect, true, "ext:setAttributeValue(3, 'offset', 1, 1)"), "Index is out of bounds"));
}

TEST_F(VertexExtensionTest, WithoutAnExtensionAndAfterTheObjectDies)
{
    std::unique_ptr<LineObject> line(LineObject::New(allocator, 0, 0, 10, 10));
    // A line's stroke with no extension block still yields a userdata, and every write through it
    // warns.
    EXPECT_TRUE(Warned(Run(*line, false, "ext:setAttributeValue(1, 'a', 1)"), "No extension bound."));
    EXPECT_TRUE(Warned(Run(*line, false, "ext.instances = 1"), "Unable to assign instances without extension."));

    const ZolvinVertexExtensionAttributeData byId[] = {{"weight", 1, 0, 1, 0, 0}};
    // The flag set by instanceByID lets `instances` be assigned on the stroke even though its only
    // attribute is per vertex.
    Extend(*line, false, byId, 1, true);
    EXPECT_EQ("", Run(*line, false, "ext.instances = 4 keep = ext"));
    EXPECT_EQ(4, Number("ext.instances"));

    // Destroying the object while Lua still holds `keep` tests the userdata without its object.
    line.reset();
    // The userdata outlives its object and goes inert.
    EXPECT_EQ(0, luaL_dostring(L, "assert(keep.instances == nil) assert(keep.setAttributeValue == nil)"))
        << lua_tostring(L, -1);
}
