/*
 * Checks FormatExtensionList, which turns a ZolvinVertexExtension description into attribute
 * records grouped by instance divisor, with offsets, a name table and derived vertex sizes. Build
 * turns Attr rows into a description; Names, Groups and Offsets flatten a list into strings for
 * comparison. Later tests cover refusal of malformed input with a logged error, group arithmetic,
 * iterators, lookups that reorder names, shader-versus-geometry compatibility, and
 * ReconcileFormats, which passes a borrowed list to a buffer's BindVertexFormat.
 */
#include "Renderer/FormatExtensionList.h"

#include "Core/Log.h"
#include "Core/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kel;

namespace {

typedef FormatExtensionList List;
typedef std::unique_ptr<List> ListPtr;

// One attribute row; instances is the divisor, and a nonzero window expands the row into window
// attributes named with suffixes, as "w" becomes "w1 w2 w3".
struct Attr
{
    const char* name;
    int type; // 0 byte, 1 float
    int components;
    uint32_t instances; // 0: per vertex
    uint16_t window;
    bool normalized;

    Attr(const char* n, int t, int c, uint32_t i, uint16_t w = 0, bool norm = false)
        : name(n), type(t), components(c), instances(i), window(w), normalized(norm)
    {
    }
};

// Field order in the brace initializer is name, type, normalized, components, window, instances;
// the description's second field is the instance-by-ID flag. The description points into `data`,
// which lives until Build returns; a refused description yields a null pointer.
ListPtr Build(const std::vector<Attr>& attributes, bool instanceByID = false)
{
    std::vector<ZolvinVertexExtensionAttributeData> data;
    for (const Attr& a : attributes)
    {
        data.push_back(
            {a.name, a.type, (uint8_t)a.normalized, (uint8_t)a.components, a.window, a.instances});
    }
    ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), instanceByID ? 1 : 0,
                                         (uint32_t)data.size(), data.data()};
    return ListPtr(List::Build(nullptr, &description));
}

// Attribute records store the 32-bit String hash of their name in nameHash.
uint32_t Hash(const char* name)
{
    return String(name).GetHash32();
}

// The list's attribute names in attribute order.
std::string Names(const List& list)
{
    // Lookups can move names out of order, so names are sorted first; each name's reported
    // attribute index must then equal its position, and its hash must match that attribute's
    // record.
    list.SortNames();
    std::string result;
    for (int i = 0; i < list.GetAttributeCount(); i++)
    {
        int32_t index = -1;
        result += std::string(i ? " " : "") + list.FindNameByAttribute(i, &index);
        EXPECT_EQ(i, index);
        EXPECT_EQ(Hash(list.FindNameByAttribute(i, nullptr)), list.GetAttribute(i)->nameHash);
    }
    return result;
}

std::string Groups(const List& list)
{
    std::string result;
    for (int g = 0; g < list.GetGroupCount(); g++)
    {
        const List::Group* group = list.GetGroup(g);
        // Written as divisor/count/size per group.
        result += (g ? " " : "") + std::to_string(group->divisor) + "/" +
                  std::to_string(group->count) + "/" + std::to_string(group->size);
    }
    return result;
}

std::string Offsets(const List& list)
{
    std::string result;
    for (int i = 0; i < list.GetAttributeCount(); i++)
    {
        result += (i ? " " : "") + std::to_string(list.GetAttribute(i)->GetOffset());
    }
    return result;
}

TEST(FormatExtensionList, BuildGroupsAttributesByRate)
{
    // Vertex-rate attributes form group 0 in their original order, and offsets restart in each
    // group: A and C sit at 0 and 4 and the instanced B at 0. Same divisors share a group, as p (4
    // bytes) and r (4 bytes) give 2/2/8. A vec4 float plus four normalized bytes gives 16 + 4 =
    // 20.
    struct Case
    {
        const char* what;
        std::vector<Attr> attributes;
        const char* names;
        const char* groups; // divisor/count/size
        const char* offsets;
        // Number of 44-byte slots beyond the base vertex that vertex-rate data needs: 8 bytes need
        // 1 and 48 bytes need 2, while instanced and window data need none.
        uint32_t extraVertexCount;
    } cases[] = {
        {"one vec2 per vertex", {{"a", 1, 2, 0, 0, false}}, "a", "0/1/8", "0", 1},
        {"vertex, instance, vertex",
         {{"A", 1, 1, 0}, {"B", 1, 1, 1}, {"C", 1, 1, 0}},
         "A C B",
         "0/2/8 1/1/4",
         "0 4 0",
         1},
        {"window of three", {{"w", 1, 2, 0, 3}}, "w1 w2 w3", "1/3/0", "0 8 16", 0},
        {"same divisors share a group",
         {{"p", 0, 4, 2}, {"q", 1, 3, 3}, {"r", 1, 1, 2}},
         "p r q",
         "2/2/8 3/1/12",
         "0 4 0",
         0},
        {"vec4 keeps four components",
         {{"v", 1, 4, 0}, {"n", 0, 4, 0, 0, true}},
         "v n",
         "0/2/20",
         "0 16",
         1},
        {"vertex data past one slot",
         {{"p", 1, 4, 0}, {"q", 1, 4, 0}, {"r", 1, 4, 0}},
         "p q r",
         "0/3/48",
         "0 16 32",
         2},
    };
    for (const Case& c : cases)
    {
        ListPtr list = Build(c.attributes);
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(c.names, Names(*list)) << c.what;
        EXPECT_EQ(c.groups, Groups(*list)) << c.what;
        EXPECT_EQ(c.offsets, Offsets(*list)) << c.what;
        EXPECT_EQ(c.extraVertexCount, list->ExtraVertexCount()) << c.what;
        EXPECT_EQ(c.extraVertexCount * 44, List::GetExtraVertexSize(list.get())) << c.what;
        EXPECT_EQ(44 + c.extraVertexCount * 44, List::GetVertexSize(list.get())) << c.what;
        // Lists made by Build own their arrays, unlike those wrapped by FromArrays.
        EXPECT_TRUE(list->OwnsArrays());
    }
    EXPECT_EQ(0u, List::GetExtraVertexSize(nullptr));
    EXPECT_EQ(44u, List::GetVertexSize(nullptr));

    ListPtr vec4 = Build({{"v", 1, 4, 0}, {"n", 0, 4, 0, 0, true}, {"b", 0, 3, 0}});
    EXPECT_EQ(4u, vec4->GetAttribute(0)->GetComponentCount());
    EXPECT_EQ(16u, vec4->GetAttribute(0)->GetSize());
    EXPECT_TRUE(vec4->GetAttribute(0)->IsFloat());
    EXPECT_EQ(4u, vec4->GetAttribute(1)->GetComponentCount());
    EXPECT_TRUE(vec4->GetAttribute(1)->IsNormalized());
    EXPECT_TRUE(vec4->GetAttribute(1)->IsFloat()); // normalized bytes read as floats
    EXPECT_EQ(3u, vec4->GetAttribute(2)->GetComponentCount());
    // Plain, non-normalized bytes are not reported as float.
    EXPECT_FALSE(vec4->GetAttribute(2)->IsFloat());
}

TEST(FormatExtensionList, MalformedDescriptionsAreRefusedWithAnError)
{
    // Errors go to stdout so the captured output can be searched for "ERROR: ".
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    struct Case
    {
        const char* what;
        std::vector<Attr> attributes;
    } cases[] = {
        {"no attributes", {}},
        {"no name", {{nullptr, 1, 1, 0}}},
        {"unknown type", {{"a", 2, 1, 0}}},
        {"no components", {{"a", 1, 0, 0}}},
        {"five components", {{"a", 1, 5, 0}}},
        {"window past the offset bits", {{"w", 1, 4, 1, 1000}}},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        ListPtr list = Build(c.attributes);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(list) << c.what;
        EXPECT_NE(std::string::npos, log.find("ERROR: ")) << c.what << ": " << log;
    }

    testing::internal::CaptureStdout();
    // A null description and a nonzero count with a null array are both refused; the output is
    // captured only to keep it out of the test log.
    EXPECT_EQ(nullptr, List::Build(nullptr, nullptr));
    ZolvinVertexExtension noArray = {sizeof(ZolvinVertexExtension), 0, 2, nullptr};
    EXPECT_EQ(nullptr, List::Build(nullptr, &noArray));
    testing::internal::GetCapturedStdout();
}

TEST(FormatExtensionList, GroupArithmetic)
{
    // A float vec2 at offset 0, 8 bytes per value, used for the data-size arithmetic.
    List::Attribute vec2 = {0, List::Attribute::kFloatType,
                            List::Attribute::MakeLayout(0, 2, false)};
    struct Case
    {
        List::Group group;
        uint32_t n;
        // The cases show values = ceil(n / divisor), with 0 for divisor 0; window attributes = n +
        // count - 1 (10 + 1 - 1 = 10, 10 + 3 - 1 = 12); data size = values × size, or window
        // attributes × 8 for a size-0 group; vertex count = ceil(dataSize / 44), e.g. 96 bytes
        // gives 3.
        uint32_t values, windowAttributes, dataSize, vertexCount;
    } cases[] = {
        {{4, 1, 12}, 10, 3, 10, 36, 1},
        {{1, 3, 0}, 10, 10, 12, 96, 3}, // window: (10 + 2) values of 8 bytes
        {{0, 2, 8}, 10, 0, 11, 0, 0},
        {{3, 1, 44}, 3, 1, 3, 44, 1},
        {{3, 1, 44}, 4, 2, 4, 88, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.values, c.group.GetValueCount(c.n));
        EXPECT_EQ(c.windowAttributes, c.group.GetWindowAttributeCount(c.n));
        EXPECT_EQ(c.dataSize, c.group.GetDataSize(c.n, vec2));
        EXPECT_EQ(c.vertexCount, c.group.GetVertexCount(c.n, vec2));
    }
}

TEST(FormatExtensionList, RatesAndIterators)
{
    ListPtr vertexOnly = Build({{"a", 1, 1, 0}});
    ListPtr instanceOnly = Build({{"a", 1, 1, 2}}, true);
    ListPtr byID = Build({{"a", 1, 1, 0}}, true);
    ListPtr mixed = Build({{"a", 1, 1, 0}, {"b", 1, 1, 1}, {"w", 1, 1, 0, 2}, {"c", 1, 1, 0}});

    EXPECT_FALSE(vertexOnly->HasInstanceRateData());
    EXPECT_TRUE(vertexOnly->HasVertexRateData());
    EXPECT_EQ(0u, vertexOnly->InstanceGroupCount());
    EXPECT_TRUE(instanceOnly->HasInstanceRateData());
    EXPECT_FALSE(instanceOnly->HasVertexRateData());
    EXPECT_FALSE(instanceOnly->IsInstancedByID()); // it has real instance data
    // A list with only vertex data but the by-ID flag set reports instanced by ID.
    EXPECT_TRUE(byID->IsInstancedByID());
    EXPECT_EQ(2u, mixed->InstanceGroupCount());

    // Lists group and attribute indices as visited; once done, the iterator yields no group and no
    // attribute.
    auto walk = [](List::Iterator it) {
        std::string result;
        for (; !it.IsDone(); it.Advance())
        {
            result += std::to_string(it.GetGroupIndex()) + ":" +
                      std::to_string(it.GetAttributeIndex()) + " ";
        }
        EXPECT_EQ(nullptr, it.GetGroup());
        EXPECT_EQ(nullptr, it.GetAttribute());
        return result;
    };
    // mixed: group 0 {a, c}, group 1 {b}, group 2 {w1, w2}
    EXPECT_EQ("mixed: a c b w1 w2", "mixed: " + Names(*mixed));
    // AllGroups visits each group once, at its first attribute index.
    EXPECT_EQ("0:0 1:2 2:3 ", walk(List::AllGroups(mixed.get())));
    EXPECT_EQ("0:0 0:1 1:2 2:3 2:4 ", walk(List::AllAttributes(mixed.get())));
    // InstancedGroups skips the divisor-0 group.
    EXPECT_EQ("1:2 2:3 ", walk(List::InstancedGroups(mixed.get())));
    // Starting at the first group in attribute mode, the walk stops when group 0 ends.
    EXPECT_EQ("0:0 0:1 ", walk(List::Iterator(mixed.get(), List::Iterator::kFirstGroup,
                                              List::Iterator::kByAttribute)));
    EXPECT_EQ("", walk(List::InstancedGroups(vertexOnly.get())));
    EXPECT_EQ("0:0 ", walk(List::InstancedGroups(instanceOnly.get())));
    EXPECT_EQ("", walk(List::AllAttributes(nullptr)));

    // FindGroup maps an attribute index to its group: c (1) is in group 0, b (2) in group 1, w2
    // (4) in group 2; an index past the end gives the last group, and an empty list gives -1.
    EXPECT_EQ(0, mixed->FindGroup(1));
    EXPECT_EQ(1, mixed->FindGroup(2));
    EXPECT_EQ(2, mixed->FindGroup(4));
    EXPECT_EQ(2, mixed->FindGroup(99));
    List empty;
    EXPECT_EQ(-1, empty.FindGroup(0));
}

TEST(FormatExtensionList, NameLookupsMoveHitsToTheFront)
{
    ListPtr list = Build({{"first", 1, 1, 0}, {"second", 1, 1, 0}, {"third", 1, 1, 0}});
    EXPECT_TRUE(list->NamesInOrder());
    // The hit moves "third" to the front of the name table, so a repeated lookup still returns
    // attribute 2 but the names are no longer in order.
    EXPECT_EQ(2, list->FindName("third"));
    EXPECT_EQ(2, list->FindName("third"));
    EXPECT_FALSE(list->NamesInOrder());
    int32_t index = -1;
    EXPECT_STREQ("third", list->FindNameByAttribute(0, &index));
    EXPECT_EQ(2, index);
    // "second" keeps its attribute index 1 after "third" moved ahead of it.
    EXPECT_EQ(1, list->FindName("second"));
    EXPECT_EQ(-1, list->FindName("fourth"));
    EXPECT_EQ(-1, list->FindName(nullptr));
    list->SortNames();
    EXPECT_TRUE(list->NamesInOrder());
    EXPECT_EQ("first second third", Names(*list));
    EXPECT_EQ(nullptr, list->FindNameByAttribute(3, nullptr));
    EXPECT_EQ(nullptr, list->FindNameByAttribute(-1, nullptr));

    // FindHash resolves the stored name hash to its attribute index.
    EXPECT_EQ(1, list->FindHash(Hash("second")));
    EXPECT_EQ(-1, list->FindHash(Hash("fourth")));

    // Borrowed lists have no names.
    List borrowed;
    // FromArrays wraps existing arrays without names, so name lookups fail; Match still reports it
    // equal to the owning list, so names take no part in Match.
    List::FromArrays(list->GetGroups(), list->GetGroupCount(), list->GetAttributes(),
                     list->GetAttributeCount(), borrowed);
    EXPECT_FALSE(borrowed.OwnsArrays());
    EXPECT_EQ(-1, borrowed.FindName("first"));
    EXPECT_EQ(nullptr, borrowed.FindNameByAttribute(0, nullptr));
    EXPECT_TRUE(List::Match(list.get(), &borrowed));
}

TEST(FormatExtensionList, CompatibilityAndMatching)
{
    // Warnings go to stdout so each case can search its captured output.
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    const std::vector<Attr> full = {
        {"a", 1, 2, 0}, {"b", 1, 1, 0}, {"i", 1, 4, 1}, {"w", 1, 1, 0, 2}};
    ListPtr geometry = Build(full);
    ListPtr same = Build(full);
    ListPtr subset = Build({{"i", 1, 4, 1}, {"b", 1, 1, 0}});
    ListPtr missing = Build({{"a", 1, 2, 0}, {"z", 1, 1, 0}});
    ListPtr otherType = Build({{"a", 0, 2, 0}});
    ListPtr otherRate = Build({{"a", 1, 2, 3}});
    ListPtr otherWindow = Build({{"w", 1, 1, 0, 3}});
    ListPtr vertexOnly = Build({{"a", 1, 2, 0}});
    ListPtr vertexOnlyByID = Build({{"a", 1, 2, 0}}, true);
    ListPtr rateGeometry = Build({{"a", 1, 2, 0}, {"x", 1, 1, 5}});
    ListPtr byIDGeometry = Build({{"a", 1, 2, 0}}, true);

    struct Case
    {
        const char* what;
        const List* shader;
        const List* geometry;
        bool compatible;
        bool warns;
    } cases[] = {
        {"no shader format", nullptr, geometry.get(), true, false},
        {"no geometry format", vertexOnly.get(), nullptr, false, false},
        {"equal lists", geometry.get(), same.get(), true, false},
        {"shader reads a subset", subset.get(), geometry.get(), true, false},
        {"geometry lacks a name", missing.get(), geometry.get(), false, false},
        {"shader has more than the geometry", geometry.get(), subset.get(), false, false},
        {"different type", otherType.get(), vertexOnly.get(), false, false},
        {"different rate", otherRate.get(), rateGeometry.get(), false, false},
        {"different window size", otherWindow.get(), geometry.get(), false, false},
        {"instanced geometry, plain shader", vertexOnly.get(), byIDGeometry.get(), false, true},
        {"instanced geometry, instanced-by-ID shader", vertexOnlyByID.get(), byIDGeometry.get(),
         true, false},
    };
    // The cases show that Compatible accepts a null shader list and rejects a null geometry list.
    // Every shader attribute must appear in the geometry with the same type, rate and window size,
    // though the geometry may hold more. Instanced-by-ID geometry with a plain shader fails and
    // warns exactly once.
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.compatible, List::Compatible(c.shader, c.geometry)) << c.what;
        std::string log = testing::internal::GetCapturedStdout();
        const char* warning = "WARNING: geometry list instantiated, but not shader list.";
        EXPECT_EQ(c.warns ? 1 : 0, log.find(warning) != std::string::npos) << c.what << ": " << log;
        if (c.warns)
        {
            EXPECT_EQ(std::string::npos, log.find(warning, log.find(warning) + 1))
                << "warned twice";
        }
    }

    // A shader whose names were reordered by lookups gets them back in order
    // when the check fails.
    missing->FindName("z");
    EXPECT_FALSE(List::Compatible(missing.get(), geometry.get()));
    EXPECT_TRUE(missing->NamesInOrder());

    // Match wants equal lists: two nulls match, one null does not, and neither a subset nor a type
    // change matches.
    EXPECT_TRUE(List::Match(nullptr, nullptr));
    EXPECT_FALSE(List::Match(geometry.get(), nullptr));
    EXPECT_FALSE(List::Match(nullptr, geometry.get()));
    EXPECT_TRUE(List::Match(geometry.get(), same.get()));
    EXPECT_FALSE(List::Match(geometry.get(), subset.get()));
    EXPECT_FALSE(List::Match(vertexOnly.get(), otherType.get()));
}

TEST(FormatExtensionList, CorrespondingInstanceGroups)
{
    ListPtr shader = Build({{"w", 1, 1, 2, 2}, {"i", 1, 1, 2}});
    ListPtr geometry =
        Build({{"v", 1, 1, 0}, {"i", 1, 2, 2}, {"u", 1, 1, 2, 2}, {"w", 1, 1, 2, 2}});
    // geometry: group 0 {v}, group 1 {i}, group 2 {u1 u2}, group 3 {w1 w2}
    int32_t first = -5;
    // The shader's w window group maps to geometry group 3, whose first attribute is w1 at index
    // 4, past u's window group of the same shape.
    EXPECT_EQ(3, geometry->FindCorrespondingInstanceGroup(shader->GetGroup(0),
                                                          shader->GetAttribute(0), &first));
    EXPECT_EQ(4, first);
    // i is matched in group 1 at index 1 even though the geometry's i has two components and the
    // shader's has one.
    EXPECT_EQ(1, geometry->FindCorrespondingInstanceGroup(shader->GetGroup(1),
                                                          shader->GetAttribute(2), &first));
    EXPECT_EQ(1, first);

    List::Group unmatched = {7, 1, 4};
    EXPECT_EQ(
        -1, geometry->FindCorrespondingInstanceGroup(&unmatched, shader->GetAttribute(2), &first));
    // With no matching group the result is -1 and the out-parameter is also set to -1.
    EXPECT_EQ(-1, first);
}

// Buffer type for ReconcileFormats that copies out what it is given and counts calls.
struct RecordingBuffer
{
    std::vector<List::Attribute> attributes;
    std::vector<List::Group> groups;
    uint16_t attributeCount = 0;
    uint16_t stride = 0;
    uint32_t firstVertex = 0;
    int calls = 0;

    void BindVertexFormat(const List* list, uint16_t count, uint16_t vertexStride, uint32_t first)
    {
        // The list is checked to be non-owning, so its contents are copied before the call
        // returns.
        attributes.assign(list->GetAttributes(), list->GetAttributes() + list->GetAttributeCount());
        groups.assign(list->GetGroups(), list->GetGroups() + list->GetGroupCount());
        EXPECT_FALSE(list->OwnsArrays());
        attributeCount = count;
        stride = vertexStride;
        firstVertex = first;
        ++calls;
    }
};

TEST(FormatExtensionList, ReconcileRecordsTheShadersAttributesInTheGeometrysGroups)
{
    ListPtr geometry =
        Build({{"a", 1, 4, 0}, {"b", 1, 4, 0}, {"c", 1, 4, 0}, {"i", 1, 2, 1}, {"j", 1, 1, 1}});
    ListPtr shader = Build({{"j", 1, 1, 1}, {"c", 1, 4, 0}, {"a", 1, 4, 0}});
    ASSERT_TRUE(List::Compatible(shader.get(), geometry.get()));

    RecordingBuffer buffer;
    // Passes 17 as the first vertex, which the buffer must receive unchanged.
    List::ReconcileFormats(nullptr, buffer, shader.get(), geometry.get(), 17);
    ASSERT_EQ(1, buffer.calls);
    // The count is the geometry's five attributes, not the shader's three.
    EXPECT_EQ(5, buffer.attributeCount);
    EXPECT_EQ(44 + 2 * 44, buffer.stride); // 48 bytes of vertex data: two slots
    EXPECT_EQ(17u, buffer.firstVertex);

    // The shader's order (c, a, j), with the geometry's records and offsets.
    ASSERT_EQ(3u, buffer.attributes.size());
    EXPECT_EQ(Hash("c"), buffer.attributes[0].nameHash);
    // Offsets come from the geometry: c follows a and b at 16 bytes each, giving 32, and j follows
    // i's 8 bytes in the instance group.
    EXPECT_EQ(32u, buffer.attributes[0].GetOffset());
    EXPECT_EQ(Hash("a"), buffer.attributes[1].nameHash);
    EXPECT_EQ(0u, buffer.attributes[1].GetOffset());
    EXPECT_EQ(Hash("j"), buffer.attributes[2].nameHash);
    EXPECT_EQ(8u, buffer.attributes[2].GetOffset());

    ASSERT_EQ(2u, buffer.groups.size());
    EXPECT_EQ(0u, buffer.groups[0].divisor);
    // Each group keeps the geometry's divisor and size (48 for a, b, c; 12 for i plus j), but its
    // count is the number of shader attributes in it.
    EXPECT_EQ(2, buffer.groups[0].count);
    EXPECT_EQ(48, buffer.groups[0].size);
    EXPECT_EQ(1u, buffer.groups[1].divisor);
    EXPECT_EQ(1, buffer.groups[1].count);
    EXPECT_EQ(12, buffer.groups[1].size);

    // A geometry without one of the shader's attributes records nothing.
    testing::internal::CaptureStdout();
    ListPtr lacking = Build({{"c", 1, 4, 0}});
    List::ReconcileFormats(nullptr, buffer, shader.get(), lacking.get(), 0);
    testing::internal::GetCapturedStdout();
    // The call count stays 1, so BindVertexFormat is not called when the geometry lacks a shader
    // attribute.
    EXPECT_EQ(1, buffer.calls);
}

} // namespace
