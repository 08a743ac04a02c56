// ZolvinValueRecord: what a ZolvinValue points at. One record type for every
// kind, reference-counted; containers hold references to their elements.
// Dictionaries keep insertion order and find keys through an index of
// their encoded keys (a kind byte, then the string's bytes, the number's
// bits or the boolean), so that the string "1", the number 1 and true are
// different keys.
//
// Main thread only, as everything that touches plugin values and Lua.
#ifndef KEL_PLUGINS_ZOLVINVALUERECORD_H
#define KEL_PLUGINS_ZOLVINVALUERECORD_H

#include "PluginInterface/MKeyValueCoding.h"
#include "ZolvinValue.h"

#include <string>
#include <unordered_map>
#include <vector>

struct ZolvinValueRecord final : public Kel::MKeyValueCoding
{
public:
    explicit ZolvinValueRecord(ZolvinValueKind kind) : kind(kind) {}
    ~ZolvinValueRecord() override;

    ZolvinValueRecord(const ZolvinValueRecord&) = delete;
    ZolvinValueRecord& operator=(const ZolvinValueRecord&) = delete;

    // The dictionary's key index: empty for keys of other kinds.
    static std::string EncodeKey(ZolvinValue key);

    // Whether value is this record or holds it, at any depth.
    bool IsOrHolds(const ZolvinValueRecord* value) const;

    ZolvinValue Find(ZolvinValue key) const;
    bool Set(ZolvinValue key, ZolvinValue value);

    // Key-value coding over string keys (dictionaries only).
    ZolvinValue ValueForKey(const char* key) const override;
    bool SetValueForKey(const char* key, ZolvinValue value) override;

public:
    unsigned long references = 1;
    const ZolvinValueKind kind;
    double number = 0.0;               // booleans: 0 or 1
    std::string bytes;                 // strings, data, image pixels
    uint32_t width = 0, height = 0;    // images
    int format = 0;
    std::vector<ZolvinValue> elements; // array elements, dictionary values
    std::vector<ZolvinValue> keys;     // dictionary keys, beside elements
    std::unordered_map<std::string, size_t> index;
};

#endif // KEL_PLUGINS_ZOLVINVALUERECORD_H
