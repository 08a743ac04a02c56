/*
 * Describes the extra per-vertex and per-instance attributes of a vertex format and answers layout
 * questions about them. Build turns an extension description into attributes stored group by
 * group, where each group is either a record read at one divisor (0 for per-vertex data, kept at
 * index 0) or a sliding window, with owned name strings parallel to the attributes. Iterators walk
 * groups or attributes in that order, and Compatible, Match and Reconcile compare a shader's list
 * with a geometry's by name hash, type and group shape. Extra data is sized in 44-byte vertex
 * slots on top of the base vertex.
 */
#include "Renderer/FormatExtensionList.h"

#include "Core/Array.h"
#include "Core/Log.h"
#include "Core/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

// Size in bytes of one base vertex; extension data is counted in slots of this size.
const uint32_t kVertexSize = 44;

uint32_t SlotsFor(uint32_t bytes)
{
    // Rounds up to whole slots in 64 bits, so a byte count near the 32-bit limit cannot wrap: 45
    // bytes gives 2 slots, 0 gives 0.
    return (uint32_t)(((uint64_t)bytes + kVertexSize - 1) / kVertexSize);
}

template <typename T>
T* CopyOut(const Array<T>& array)
{
    size_t bytes = (size_t)array.Length() * sizeof(T);
    // Empty arrays and failed allocations both give null.
    T* result = bytes > 0 ? (T*)malloc(bytes) : nullptr;
    if (result)
    {
        memcpy(result, array.ReadAccess(), bytes);
    }
    return result;
}

void DeleteNames(Array<FormatExtensionList::NameEntry>& names)
{
    for (int32_t i = 0; i < names.Length(); i++)
    {
        // Each entry owns its string; Empty then drops the entries themselves.
        delete names[i].name;
    }
    names.Empty();
}

} // anonymous namespace

// ----------------------------------------------------------------------------

uint16_t FormatExtensionList::Attribute::MakeLayout(uint32_t offset, uint32_t componentCount,
                                                    bool normalized)
{
    // Packs the byte offset, the component count stored as 0 to 3 for 1 to 4, and the normalized
    // flag into one 16-bit word; bits outside each mask are dropped.
    return (uint16_t)((offset & kOffsetMask) |
                      (((componentCount - 1) << kComponentShift) & kComponentMask) |
                      (normalized ? kNormalizedBit : 0));
}

uint32_t FormatExtensionList::Group::GetValueCount(uint32_t n) const
{
    // One value per divisor items, rounded up: n 10 and divisor 3 give 4. Divisor 0 gives 0
    // values.
    return divisor > 0 ? (uint32_t)(((uint64_t)n + divisor - 1) / divisor) : 0;
}

uint32_t FormatExtensionList::Group::GetWindowAttributeCount(uint32_t n) const
{
    // A window of count values sliding over n positions reads n + count - 1 values; n 10 and count
    // 3 give 12.
    return n + count - 1;
}

uint32_t FormatExtensionList::Group::GetDataSize(uint32_t n, const Attribute& attribute) const
{
    uint32_t values = GetValueCount(n);
    if (IsWindow())
    {
        // Build leaves a window group's size at 0, so window data is counted in single-attribute
        // sizes: 4 values, window 3 and an 8-byte attribute give 6 * 8 = 48 bytes.
        return (values + count - 1) * attribute.GetSize();
    }
    return values * size;
}

uint32_t FormatExtensionList::Group::GetVertexCount(uint32_t n, const Attribute& attribute) const
{
    // The data size converted to 44-byte slots, rounded up.
    return SlotsFor(GetDataSize(n, attribute));
}

// ----------------------------------------------------------------------------

FormatExtensionList::Iterator::Iterator(const FormatExtensionList* list, GroupFilter filter,
                                        IterationPolicy policy)
    : fFilter(filter), fPolicy(policy), fList(list), fFirstInGroup(0), fPosition(0), fGroupIndex(0)
{
    // A null or empty list makes the iterator start out done.
    if (!list || 0 == list->GetGroupCount())
    {
        fList = nullptr;
    }
    else if (kInstancedGroups == filter && list->HasVertexRateData())
    {
        // Skips a leading per-vertex group so only instance groups are visited.
        NextGroup();
    }
}

void FormatExtensionList::Iterator::NextGroup()
{
    // fFirstInGroup tracks the attribute index where the current group starts by adding the counts
    // of the groups passed.
    fFirstInGroup += fList->GetGroups()[fGroupIndex].count;
    fPosition = 0;
    ++fGroupIndex;
    if (fGroupIndex >= fList->GetGroupCount())
    {
        fList = nullptr;
    }
}

void FormatExtensionList::Iterator::Advance()
{
    if (IsDone())
    {
        return;
    }

    // By-attribute iteration steps through the current group's attributes and moves on only after
    // its last one; by-group iteration moves on at once.
    if (kByAttribute == fPolicy)
    {
        ++fPosition;
        if (fPosition < fList->GetGroups()[fGroupIndex].count)
        {
            return;
        }
    }

    // kFirstGroup visits a single group and then stops.
    if (kFirstGroup == fFilter)
    {
        fList = nullptr;
    }
    else
    {
        NextGroup();
    }
}

const FormatExtensionList::Group* FormatExtensionList::Iterator::GetGroup() const
{
    return IsDone() ? nullptr : fList->GetGroup(fGroupIndex);
}

const FormatExtensionList::Attribute* FormatExtensionList::Iterator::GetAttribute() const
{
    return IsDone() ? nullptr : fList->GetAttribute(GetAttributeIndex());
}

// ----------------------------------------------------------------------------

FormatExtensionList* FormatExtensionList::Build(Kel_Allocator* allocator,
                                                const ZolvinVertexExtension* description)
{
    if (!description || 0 == description->count || !description->attributes)
    {
        Kel_Log("ERROR: Vertex extension without attributes\n");
        return nullptr;
    }

    Array<Attribute> attributes(allocator);
    Array<Group> groups(allocator);
    Array<NameEntry> names(allocator);

    // The first problem stops the scan, and problemName keeps the offending attribute's name for
    // the log line.
    const char* problem = nullptr;
    const char* problemName = "";
    for (uint32_t i = 0; i < description->count && !problem; i++)
    {
        const ZolvinVertexExtensionAttributeData& a = description->attributes[i];
        problemName = a.name ? a.name : "";
        if (!a.name)
        {
            problem = "has no name";
            break;
        }
        if (Attribute::kByteType != a.type && Attribute::kFloatType != a.type)
        {
            problem = "has a type other than byte (0) or float (1)";
            break;
        }
        if (a.componentCount < 1 || a.componentCount > 4)
        {
            problem = "has a component count outside 1 to 4";
            break;
        }

        Attribute attribute;
        attribute.type = (uint16_t)a.type;
        attribute.layout = Attribute::MakeLayout(0, a.componentCount, 0 != a.normalized);
        attribute.nameHash = 0;
        const uint32_t size = attribute.GetSize();

        // A window becomes its own group of windowSize attributes named name1, name2 and so on, at
        // offsets 0, size, 2 * size, so the largest offset must fit the layout field. Windows
        // never share a group, and a replication count of 0 becomes divisor 1.
        if (a.windowSize >= 2)
        {
            if ((uint32_t)(a.windowSize - 1) * size > Attribute::kMaxOffset)
            {
                problem = "has a window too large for the format";
                break;
            }
            Group group = {a.instancesToReplicate > 0 ? a.instancesToReplicate : 1, a.windowSize,
                           0};
            groups.Append(group);
            for (uint32_t k = 1; k <= a.windowSize; k++)
            {
                char suffix[16];
                snprintf(suffix, sizeof(suffix), "%i", (int)k);
                String* name = new String(allocator, a.name);
                name->Append(suffix);
                attribute.nameHash = name->GetHash32();
                attribute.layout =
                    Attribute::MakeLayout((k - 1) * size, a.componentCount, 0 != a.normalized);
                NameEntry entry = {name, 0};
                // On a failed store the new string is not yet held by names, so it is deleted
                // here; strings stored earlier are freed with names below.
                if (!attributes.Append(attribute) || !names.Append(entry))
                {
                    delete name;
                    problem = "could not be stored";
                    break;
                }
            }
            // The window's group and its attributes both go at the end, which keeps attributes in
            // group order.
            continue;
        }

        int32_t target = -1;
        if (0 == a.instancesToReplicate)
        {
            // Per-vertex attributes share group 0 with divisor 0; that group is inserted in front
            // when there are no groups or when group 0 reads per instance.
            if (0 == groups.Length() || groups[0].IsInstanceRate())
            {
                Group group = {0, 0, 0};
                groups.Insert(0, group);
            }
            target = 0;
        }
        else
        {
            // Instance attributes join the first record group with the same divisor, so attributes
            // replicated every 2 instances share one record; otherwise a new group is appended.
            for (int32_t g = 0; g < groups.Length() && target < 0; g++)
            {
                if (!groups[g].IsWindow() && groups[g].divisor == a.instancesToReplicate)
                {
                    target = g;
                }
            }
            if (target < 0)
            {
                Group group = {a.instancesToReplicate, 0, 0};
                groups.Append(group);
                target = groups.Length() - 1;
            }
        }

        Group& group = groups[target];
        // Refuses an addition whose offset would not fit the layout word, whose record would pass
        // 65535 bytes, or that would overflow the 16-bit attribute count.
        if (group.size > Attribute::kMaxOffset || group.size + size > 0xFFFF ||
            0xFFFF == group.count)
        {
            problem = "does not fit the format's records";
            break;
        }

        // The new attribute goes right after the target group's last attribute: with group counts
        // 2 and 3 and target 1, position is 3 + 2 = 5.
        int32_t position = group.count;
        for (int32_t g = 0; g < target; g++)
        {
            position += groups[g].count;
        }

        String* name = new String(allocator, a.name);
        attribute.nameHash = name->GetHash32();
        // The attribute's offset is the group's record size so far, and the record then grows by
        // the attribute's size.
        attribute.layout = Attribute::MakeLayout(group.size, a.componentCount, 0 != a.normalized);
        group.size = (uint16_t)(group.size + size);
        group.count = (uint16_t)(group.count + 1);

        NameEntry entry = {name, 0};
        // A failed insert ends the scan through the loop condition.
        if (!attributes.Insert(position, attribute) || !names.Insert(position, entry))
        {
            delete name;
            problem = "could not be stored";
        }
    }

    // Counts are stored in 16 bits.
    if (!problem && (attributes.Length() > 0xFFFF || groups.Length() > 0xFFFF))
    {
        problem = "makes too many attributes";
    }
    if (problem)
    {
        Kel_Log("ERROR: Vertex extension attribute '%s' %s\n", problemName, problem);
        DeleteNames(names);
        return nullptr;
    }

    // The result takes malloc copies of the arrays; the name entries are copied with their string
    // pointers, so the result now owns those strings.
    FormatExtensionList* result = new FormatExtensionList;
    result->fAttributes = CopyOut(attributes);
    result->fGroups = CopyOut(groups);
    result->fNames = CopyOut(names);
    result->fAttributeCount = (uint16_t)attributes.Length();
    result->fGroupCount = (uint16_t)groups.Length();
    result->fOwnsArrays = 1;
    result->fNamesInOrder = 1;
    // None of the arrays is empty here, because a successful scan stores at least one attribute
    // and one group, so null means an allocation failed.
    if (!result->fAttributes || !result->fGroups || !result->fNames)
    {
        DeleteNames(names);
        result->fNames = nullptr; // the strings went with the working array
        delete result;
        return nullptr;
    }
    // Name entries start in attribute order, each pointing at its own attribute.
    for (int32_t j = 0; j < attributes.Length(); j++)
    {
        result->fNames[j].attributeIndex = (uint32_t)j;
    }
    // Instancing by ID is kept only for lists without instance-rate groups.
    result->fInstanceByID =
        (!result->HasInstanceRateData() && 0 != description->instanceByID) ? 1 : 0;

    return result;
}

void FormatExtensionList::FromArrays(const Group* groups, uint16_t groupCount,
                                     const Attribute* attributes, uint16_t attributeCount,
                                     FormatExtensionList& out)
{
    // Owned arrays of out are freed first. Out then only borrows the caller's arrays, which must
    // outlive it, and has no names, so name lookups return -1.
    out.Release();
    out.fGroups = const_cast<Group*>(groups);
    out.fGroupCount = groupCount;
    out.fAttributes = const_cast<Attribute*>(attributes);
    out.fAttributeCount = attributeCount;
    out.fNames = nullptr;
    out.fInstanceByID = 0;
    out.fOwnsArrays = 0;
    out.fNamesInOrder = 1;
}

uint32_t FormatExtensionList::GetExtraVertexSize(const FormatExtensionList* list)
{
    // Extra bytes per vertex come from the per-vertex record in whole slots; a null list adds
    // nothing. A 50-byte record takes 2 slots, which is 88 bytes.
    return list ? list->ExtraVertexCount() * kVertexSize : 0;
}

uint32_t FormatExtensionList::GetVertexSize(const FormatExtensionList* list)
{
    // Base vertex plus extension: 44 + 88 = 132 in that example.
    return GetExtraVertexSize(list) + kVertexSize;
}

FormatExtensionList::Iterator FormatExtensionList::AllGroups(const FormatExtensionList* list)
{
    return Iterator(list, Iterator::kAllGroups, Iterator::kByGroup);
}

FormatExtensionList::Iterator FormatExtensionList::AllAttributes(const FormatExtensionList* list)
{
    return Iterator(list, Iterator::kAllGroups, Iterator::kByAttribute);
}

FormatExtensionList::Iterator FormatExtensionList::InstancedGroups(const FormatExtensionList* list)
{
    return Iterator(list, Iterator::kInstancedGroups, Iterator::kByGroup);
}

bool FormatExtensionList::Compatible(const FormatExtensionList* shaderList,
                                     const FormatExtensionList* geometryList)
{
    // A shader that asks for no extension accepts any geometry; one that does needs a geometry
    // list with at least as many groups and attributes.
    if (!shaderList)
    {
        return true;
    }
    if (!geometryList)
    {
        return false;
    }
    if (geometryList->GetGroupCount() < shaderList->GetGroupCount() ||
        geometryList->GetAttributeCount() < shaderList->GetAttributeCount())
    {
        return false;
    }

    bool matchedInstanceGroup = false;
    for (Iterator it = AllAttributes(shaderList); !it.IsDone(); it.Advance())
    {
        const Attribute* wanted = it.GetAttribute();
        const Group* wantedGroup = it.GetGroup();

        // Each shader attribute must exist in the geometry under the same name hash, with the same
        // type, divisor and window kind, and for windows the same length. A missing hash gives
        // index -1, which GetAttribute maps to null.
        int32_t index = geometryList->FindHash(wanted->nameHash);
        const Attribute* found = geometryList->GetAttribute(index);
        const Group* foundGroup = geometryList->GetGroup(geometryList->FindGroup(index));
        bool ok = found && foundGroup && found->type == wanted->type &&
                  foundGroup->divisor == wantedGroup->divisor &&
                  foundGroup->IsWindow() == wantedGroup->IsWindow() &&
                  (!foundGroup->IsWindow() || foundGroup->count == wantedGroup->count);
        if (!ok)
        {
            // Before refusing, the shader list's names are put back in attribute order.
            shaderList->SortNames();
            return false;
        }
        matchedInstanceGroup = matchedInstanceGroup || foundGroup->IsInstanceRate();
    }

    // Geometry counts as instanced if it instances by ID or if a matched attribute reads per
    // instance; such geometry needs an instanced shader list.
    bool geometryInstanced = geometryList->IsInstancedByID() || matchedInstanceGroup;
    bool shaderInstanced = shaderList->IsInstancedByID() || shaderList->HasInstanceRateData();
    if (geometryInstanced && !shaderInstanced)
    {
        Kel_LogDiagnostic("WARNING: geometry list instantiated, but not shader list.\n");
        return false;
    }
    return true;
}

bool FormatExtensionList::Match(const FormatExtensionList* a, const FormatExtensionList* b)
{
    if (!a || !b)
    {
        // Two null lists match; a null and a non-null list do not.
        return a == b;
    }
    if (a->fAttributeCount != b->fAttributeCount || a->fGroupCount != b->fGroupCount)
    {
        return false;
    }
    // Attributes and groups are compared byte for byte; names and the instancing and ownership
    // flags are not compared.
    return (0 == a->fAttributeCount ||
            0 == memcmp(a->fAttributes, b->fAttributes, a->fAttributeCount * sizeof(Attribute))) &&
           (0 == a->fGroupCount ||
            0 == memcmp(a->fGroups, b->fGroups, a->fGroupCount * sizeof(Group)));
}

bool FormatExtensionList::Reconcile(const FormatExtensionList* shaderList,
                                    const FormatExtensionList* geometryList, Attribute* attributes,
                                    uint16_t& attributeCount, Group* groups, uint16_t& groupCount,
                                    uint32_t capacity)
{
    // Outputs start empty, so a refusal leaves both counts at 0.
    attributeCount = 0;
    groupCount = 0;
    if (!shaderList || !geometryList)
    {
        return false;
    }
    // The capacity is clamped to the size of the local sourceGroup table. Both output arrays must
    // hold capacity entries, and groups never outnumber attributes.
    if (capacity > kMaxReconciled)
    {
        capacity = kMaxReconciled;
    }
    if (shaderList->GetAttributeCount() > capacity)
    {
        return false;
    }

    int32_t sourceGroup[kMaxReconciled];
    for (int32_t i = 0; i < shaderList->GetAttributeCount(); i++)
    {
        // Copies, in shader order, the geometry attribute that has each shader attribute's name
        // hash; one missing attribute refuses the whole reconciliation.
        int32_t index = geometryList->FindHash(shaderList->GetAttributes()[i].nameHash);
        if (index < 0)
        {
            attributeCount = 0;
            groupCount = 0;
            return false;
        }
        attributes[attributeCount++] = geometryList->GetAttributes()[index];

        // Output groups are copies of geometry groups in order of first use, recounted to the
        // attributes taken from each: attributes drawn from geometry groups 2, 0, 2 give groups 2
        // and 0 with counts 2 and 1.
        int32_t g = geometryList->FindGroup(index);
        int32_t out = 0;
        while (out < groupCount && sourceGroup[out] != g)
        {
            ++out;
        }
        if (out == groupCount)
        {
            groups[out] = geometryList->GetGroups()[g];
            groups[out].count = 0;
            sourceGroup[out] = g;
            ++groupCount;
        }
        ++groups[out].count;
    }
    return true;
}

void FormatExtensionList::LogReconcileRefused(const FormatExtensionList* shaderList,
                                              const FormatExtensionList* geometryList)
{
    Kel_Log("ERROR: Vertex format of %u attributes cannot be drawn with a geometry format of %u\n",
            (unsigned)shaderList->GetAttributeCount(), (unsigned)geometryList->GetAttributeCount());
}

// ----------------------------------------------------------------------------

FormatExtensionList::FormatExtensionList()
    : fAttributes(nullptr),
      fGroups(nullptr),
      fNames(nullptr),
      fAttributeCount(0),
      fGroupCount(0),
      fInstanceByID(0),
      fOwnsArrays(0),
      fNamesInOrder(0)
{
}

FormatExtensionList::~FormatExtensionList()
{
    Release();
}

void FormatExtensionList::Release()
{
    // Only owned arrays are freed, along with the name strings they own; borrowed arrays are just
    // forgotten. Either way the list ends empty.
    if (fOwnsArrays)
    {
        free(fAttributes);
        free(fGroups);
        if (fNames)
        {
            for (uint32_t i = 0; i < fAttributeCount; i++)
            {
                delete fNames[i].name;
            }
            free(fNames);
        }
    }
    fAttributes = nullptr;
    fGroups = nullptr;
    fNames = nullptr;
    fAttributeCount = 0;
    fGroupCount = 0;
    fOwnsArrays = 0;
}

const FormatExtensionList::Attribute* FormatExtensionList::GetAttribute(int32_t index) const
{
    // Out-of-range indices, including the -1 from failed lookups, give null.
    return (index >= 0 && index < fAttributeCount) ? &fAttributes[index] : nullptr;
}

const FormatExtensionList::Group* FormatExtensionList::GetGroup(int32_t index) const
{
    return (index >= 0 && index < fGroupCount) ? &fGroups[index] : nullptr;
}

uint32_t FormatExtensionList::ExtraVertexCount() const
{
    // Extra slots come only from the per-vertex record at group 0.
    return HasVertexRateData() ? SlotsFor(fGroups[0].size) : 0;
}

uint32_t FormatExtensionList::InstanceGroupCount() const
{
    // Counts every group except the per-vertex one.
    return HasVertexRateData() ? fGroupCount - 1u : fGroupCount;
}

bool FormatExtensionList::HasVertexRateData() const
{
    return fGroupCount > 0 && 0 == fGroups[0].divisor;
}

bool FormatExtensionList::HasInstanceRateData() const
{
    // Any second group means instance-rate data, because Build keeps the only divisor-0 group at
    // index 0.
    return fGroupCount >= 2 || (1 == fGroupCount && 0 != fGroups[0].divisor);
}

int32_t FormatExtensionList::FindHash(uint32_t hash) const
{
    // Linear scan; the first attribute with the hash wins.
    for (int32_t i = 0; i < fAttributeCount; i++)
    {
        if (fAttributes[i].nameHash == hash)
        {
            return i;
        }
    }
    return -1;
}

int32_t FormatExtensionList::FindName(const char* name) const
{
    if (!name || !fNames)
    {
        return -1;
    }
    for (int32_t i = 0; i < fAttributeCount; i++)
    {
        const char* text = fNames[i].name ? fNames[i].name->GetString() : nullptr;
        if (text && 0 == strcmp(text, name))
        {
            // A hit is swapped to the front so the next lookup of the same name ends at once, and
            // the names stay out of attribute order until SortNames. The returned value is the
            // entry's attribute index, not its slot.
            if (i > 0)
            {
                NameEntry hit = fNames[i];
                fNames[i] = fNames[0];
                fNames[0] = hit;
                fNamesInOrder = 0;
            }
            return (int32_t)fNames[0].attributeIndex;
        }
    }
    return -1;
}

void FormatExtensionList::SortNames() const
{
    // Nothing to do when no lookup has reordered the names.
    if (fNamesInOrder || !fNames)
    {
        return;
    }
    // Few names, nearly in order: an insertion sort touches little.
    for (int32_t i = 1; i < fAttributeCount; i++)
    {
        NameEntry entry = fNames[i];
        int32_t j = i - 1;
        // Sorting by attribute index undoes the swaps made by FindName.
        while (j >= 0 && fNames[j].attributeIndex > entry.attributeIndex)
        {
            fNames[j + 1] = fNames[j];
            --j;
        }
        fNames[j + 1] = entry;
    }
    fNamesInOrder = 1;
}

const char* FormatExtensionList::FindNameByAttribute(int32_t index,
                                                     int32_t* outAttributeIndex) const
{
    // index is a slot in the name table, which after FindName swaps can differ from an attribute
    // index; the slot's real attribute index goes to outAttributeIndex.
    if (!fNames || index < 0 || index >= fAttributeCount)
    {
        return nullptr;
    }
    if (outAttributeIndex)
    {
        *outAttributeIndex = (int32_t)fNames[index].attributeIndex;
    }
    return fNames[index].name ? fNames[index].name->GetString() : nullptr;
}

int32_t FormatExtensionList::FindGroup(int32_t attributeIndex) const
{
    if (0 == fGroupCount)
    {
        return -1;
    }
    // Walks cumulative group counts: with counts 2 and 3, attribute 1 is in group 0 and attribute
    // 4 is in group 1.
    int32_t end = 0;
    for (int32_t g = 0; g < fGroupCount; g++)
    {
        end += fGroups[g].count;
        if (attributeIndex < end)
        {
            return g;
        }
    }
    // Indices past the last group's attributes map to the last group.
    return fGroupCount - 1;
}

int32_t FormatExtensionList::FindCorrespondingInstanceGroup(const Group* group,
                                                            const Attribute* attribute,
                                                            int32_t* outAttributeIndex) const
{
    int32_t first = 0;
    // first grows by each group's count so it holds the index of that group's first attribute; a
    // null group finds nothing.
    for (int32_t g = 0; g < fGroupCount && group; first += fGroups[g].count, g++)
    {
        const Group& candidate = fGroups[g];
        // A match must read per instance with the same divisor and the same window kind.
        if (!candidate.IsInstanceRate() || candidate.divisor != group->divisor ||
            candidate.IsWindow() != group->IsWindow())
        {
            continue;
        }
        // For windows, the candidate's first attribute must also carry the given attribute's name
        // hash, which tells apart windows that share a divisor.
        if (candidate.IsWindow() && (!attribute || first >= fAttributeCount ||
                                     fAttributes[first].nameHash != attribute->nameHash))
        {
            continue;
        }
        if (outAttributeIndex)
        {
            *outAttributeIndex = first;
        }
        return g;
    }
    // No match reports -1 for both results.
    if (outAttributeIndex)
    {
        *outAttributeIndex = -1;
    }
    return -1;
}

} // namespace Kel
