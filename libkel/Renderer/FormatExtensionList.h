#ifndef KEL_RENDERER_FORMATEXTENSIONLIST_H
#define KEL_RENDERER_FORMATEXTENSIONLIST_H

// A custom vertex format: extra named attributes that an effect's shader
// reads and that a geometry carries beside its fixed 44-byte vertices.
// Attributes are grouped by rate: at most one vertex-rate group, always
// first, stored in whole extra vertex slots after each vertex; then any
// number of instance-rate groups (one value per `divisor` instances), among
// them window groups that expose consecutive instance values as several
// attributes.
//
// Attribute and group records are 8-byte plain records so that lists compare
// byte by byte (Match) and travel inside the command stream as they are.
//
// Lists made by Build own their arrays and are immutable afterwards, except
// for the order of their names, which lookups change (a cache; see FindName).
// Lists made by FromArrays borrow their arrays for one operation.

#include <cstdint>

#include "ZolvinVertexExtension.h"

struct Kel_Allocator;

namespace Kel {

class String;

class FormatExtensionList
{
public:
    struct Attribute
    {
        // Layout bits: 0-12 byte offset inside the group's record, 13-14 the
        // component count minus 1 (so 1 to 4 components), 15 normalized.
        enum
        {
            kOffsetMask = 0x1FFF,
            kMaxOffset = kOffsetMask,
            kComponentShift = 13,
            kComponentMask = 0x3 << kComponentShift,
            kNormalizedBit = 0x8000,
        };

        enum
        {
            kByteType = 0,
            kFloatType = 1,
        };

        static uint16_t MakeLayout(uint32_t offset, uint32_t componentCount, bool normalized);

        uint32_t nameHash;
        uint16_t type;
        uint16_t layout;

        uint32_t GetOffset() const { return layout & kOffsetMask; }
        uint32_t GetComponentCount() const
        {
            return ((layout & kComponentMask) >> kComponentShift) + 1;
        }
        bool IsNormalized() const { return 0 != (layout & kNormalizedBit); }

        // Bytes of one value: 4 per component for floats, 1 for bytes.
        uint32_t GetSize() const { return GetComponentCount() * (0 != type ? 4 : 1); }
        bool IsFloat() const { return IsNormalized() || kFloatType == type; }
    };

    struct Group
    {
        uint32_t divisor; // 0 for the vertex-rate group
        uint16_t count;   // attributes in the group
        uint16_t size;    // bytes of one record; 0 marks a window group

        bool IsWindow() const { return 0 == size; }
        bool IsInstanceRate() const { return 0 != divisor; }

        // n is an instance count.
        uint32_t GetValueCount(uint32_t n) const;
        uint32_t GetWindowAttributeCount(uint32_t n) const;
        uint32_t GetDataSize(uint32_t n, const Attribute& attribute) const;
        uint32_t GetVertexCount(uint32_t n, const Attribute& attribute) const;
    };

    struct NameEntry
    {
        String* name;
        uint32_t attributeIndex;
    };

    class Iterator
    {
    public:
        typedef enum _GroupFilter : int32_t
        {
            kAllGroups = 0,
            kFirstGroup,
            kInstancedGroups,
        } GroupFilter;

        typedef enum _IterationPolicy : int32_t
        {
            kByGroup = 0,
            kByAttribute,
        } IterationPolicy;

    public:
        Iterator(const FormatExtensionList* list, GroupFilter filter, IterationPolicy policy);

        bool IsDone() const { return nullptr == fList; }
        void Advance();

        const Group* GetGroup() const;
        const Attribute* GetAttribute() const;
        int32_t GetGroupIndex() const { return fGroupIndex; }
        int32_t GetAttributeIndex() const { return fFirstInGroup + fPosition; }

    private:
        void NextGroup();

    private:
        GroupFilter fFilter;
        IterationPolicy fPolicy;
        const FormatExtensionList* fList;
        int32_t fFirstInGroup;
        int32_t fPosition;
        int32_t fGroupIndex;
    };

public:
    // A new list that owns its arrays, or null (with an "ERROR: " log line)
    // when the description is malformed: no attributes, a null name, a type
    // other than byte or float, a component count outside 1 to 4, or a
    // layout that does not fit the records.
    static FormatExtensionList* Build(Kel_Allocator* allocator,
                                      const ZolvinVertexExtension* description);

    // A list over borrowed arrays, without names; it owns nothing.
    static void FromArrays(const Group* groups, uint16_t groupCount, const Attribute* attributes,
                           uint16_t attributeCount, FormatExtensionList& out);

    static uint32_t GetExtraVertexSize(const FormatExtensionList* list);
    static uint32_t GetVertexSize(const FormatExtensionList* list);

    static Iterator AllGroups(const FormatExtensionList* list);
    static Iterator AllAttributes(const FormatExtensionList* list);
    static Iterator InstancedGroups(const FormatExtensionList* list);

    // Whether a geometry with geometryList can feed a shader built for
    // shaderList.
    static bool Compatible(const FormatExtensionList* shaderList,
                           const FormatExtensionList* geometryList);

    // Both null, or equal counts and byte-equal groups and attributes.
    static bool Match(const FormatExtensionList* a, const FormatExtensionList* b);

    // The shader's attributes in the shader's order, each taken from the
    // geometry's list, grouped as the geometry groups them; this is the
    // vertex format a draw binds when its geometry's list differs from its
    // shader's. Writes at most capacity records into each output array and
    // the number written through the counts; false when the lists do not
    // reconcile (an attribute missing from the geometry) or the outputs are
    // too small.
    static bool Reconcile(const FormatExtensionList* shaderList,
                          const FormatExtensionList* geometryList, Attribute* attributes,
                          uint16_t& attributeCount, Group* groups, uint16_t& groupCount,
                          uint32_t capacity);

    // Records the reconciled format through buffer.BindVertexFormat(list*,
    // geometry attribute count, vertex stride, first instance). Works on
    // the stack for formats of up to kMaxReconciled attributes (more than
    // any GPU binds); larger ones are refused with a log line.
    enum
    {
        kMaxReconciled = 64
    };
    template <typename TCommandBuffer>
    static void ReconcileFormats(Kel_Allocator* allocator, TCommandBuffer& buffer,
                                 const FormatExtensionList* shaderList,
                                 const FormatExtensionList* geometryList, uint32_t instanceOffset);

public:
    FormatExtensionList();
    ~FormatExtensionList();

    FormatExtensionList(const FormatExtensionList&) = delete;
    FormatExtensionList& operator=(const FormatExtensionList&) = delete;

public:
    uint16_t GetAttributeCount() const { return fAttributeCount; }
    uint16_t GetGroupCount() const { return fGroupCount; }
    const Attribute* GetAttributes() const { return fAttributes; }
    const Group* GetGroups() const { return fGroups; }
    const Attribute* GetAttribute(int32_t index) const;
    const Group* GetGroup(int32_t index) const;
    bool IsInstancedByID() const { return 0 != fInstanceByID; }
    bool OwnsArrays() const { return 0 != fOwnsArrays; }

    uint32_t ExtraVertexCount() const;
    uint32_t InstanceGroupCount() const;
    bool HasVertexRateData() const;
    bool HasInstanceRateData() const;

    int32_t FindHash(uint32_t hash) const;

    // The attribute index of the name, or -1. A hit moves to the front of
    // the names so repeated lookups of one name are fast; SortNames restores
    // attribute order.
    int32_t FindName(const char* name) const;
    void SortNames() const;
    bool NamesInOrder() const { return 0 != fNamesInOrder; }

    // The name at position index of the names (sort them first for
    // attribute order) and its attribute index; null when out of range or
    // the list has no names.
    const char* FindNameByAttribute(int32_t index, int32_t* outAttributeIndex) const;

    int32_t FindGroup(int32_t attributeIndex) const;

    int32_t FindCorrespondingInstanceGroup(const Group* group, const Attribute* attribute,
                                           int32_t* outAttributeIndex) const;

private:
    void Release();

    // Out of line so that the template above needs no logging header.
    static void LogReconcileRefused(const FormatExtensionList* shaderList,
                                    const FormatExtensionList* geometryList);

private:
    Attribute* fAttributes;
    Group* fGroups;
    mutable NameEntry* fNames;
    uint16_t fAttributeCount;
    uint16_t fGroupCount;
    uint8_t fInstanceByID;
    uint8_t fOwnsArrays;
    mutable uint8_t fNamesInOrder;
};

static_assert(sizeof(FormatExtensionList::Attribute) == 8, "attribute records are 8 bytes");
static_assert(sizeof(FormatExtensionList::Group) == 8, "group records are 8 bytes");

template <typename TCommandBuffer>
void FormatExtensionList::ReconcileFormats(Kel_Allocator*, TCommandBuffer& buffer,
                                           const FormatExtensionList* shaderList,
                                           const FormatExtensionList* geometryList,
                                           uint32_t instanceOffset)
{
    if (!shaderList || !geometryList)
    {
        return;
    }

    Attribute attributes[kMaxReconciled];
    Group groups[kMaxReconciled];
    uint16_t attributeCount = 0;
    uint16_t groupCount = 0;
    if (!Reconcile(shaderList, geometryList, attributes, attributeCount, groups, groupCount,
                   kMaxReconciled))
    {
        LogReconcileRefused(shaderList, geometryList);
        return;
    }

    FormatExtensionList list;
    FromArrays(groups, groupCount, attributes, attributeCount, list);
    buffer.BindVertexFormat(&list, geometryList->GetAttributeCount(),
                            (uint16_t)GetVertexSize(geometryList), instanceOffset);
}

} // namespace Kel

#endif // KEL_RENDERER_FORMATEXTENSIONLIST_H
