// The plugin value model (ZolvinValue.h) over ZolvinValueRecord. Releasing
// and the containment check walk with a list of their own instead of
// recursing, so a deeply nested value cannot exhaust the stack.
#include "PluginInterface/ZolvinValueRecord.h"

#include "PluginInterface/PluginEntry.h"

#include <cstring>
#include <initializer_list>
#include <new>

using Kel::PluginEntry;

namespace {

// Gives 0 for an unknown format, and ZolvinValueNewImage then refuses the image.
uint32_t BytesPerPixel(int format)
{
    switch (format)
    {
        case ZOLVIN_IMAGE_ALPHA: return 1;
        case ZOLVIN_IMAGE_RGB: return 3;
        case ZOLVIN_IMAGE_RGBA: return 4;
        default: return 0;
    }
}

// A failed allocation yields null instead of throwing, so every maker passes null back to its
// caller.
ZolvinValue NewOf(ZolvinValueKind kind)
{
    return new (std::nothrow) ZolvinValueRecord(kind);
}

} // namespace

ZolvinValueRecord::~ZolvinValueRecord()
{
    // Elements were released by ZolvinValueRelease before the record goes.
}

// Builds the index key: a one-letter kind tag followed by the payload, so the string "1", the
// number 1 and true never collide. A number contributes its eight raw bytes, so NaNs with
// different bit patterns are different keys. The empty string "" still encodes as "s" and is
// usable. Only a null key or another kind gives the empty result that callers reject.
std::string ZolvinValueRecord::EncodeKey(ZolvinValue key)
{
    std::string encoded;
    if (key && kZolvinValueString == key->kind)
    {
        encoded.reserve(key->bytes.size() + 1);
        encoded.push_back('s');
        encoded += key->bytes;
    }
    else if (key && kZolvinValueNumber == key->kind)
    {
        double n = key->number;
        if (0.0 == n)
        {
            n = 0.0; // -0 and 0 are one key, as in Lua
        }
        encoded.push_back('n');
        encoded.append(reinterpret_cast<const char*>(&n), sizeof n);
    }
    else if (key && kZolvinValueBoolean == key->kind)
    {
        // A key of its own, as in Lua: true is not the number 1.
        encoded.push_back('b');
        encoded.push_back(0.0 != key->number ? '1' : '0');
    }
    return encoded;
}

// Walks depth first with an explicit stack. Keys need no walk, since only strings, numbers and
// booleans pass EncodeKey and none of them holds elements. Nothing marks a record as seen, so a
// subvalue shared along several paths is visited once per path.
bool ZolvinValueRecord::IsOrHolds(const ZolvinValueRecord* value) const
{
    std::vector<const ZolvinValueRecord*> pending(1, this);
    while (!pending.empty())
    {
        const ZolvinValueRecord* next = pending.back();
        pending.pop_back();
        if (next == value)
        {
            return true;
        }
        for (ZolvinValue element : next->elements)
        {
            pending.push_back(element);
        }
    }
    return false;
}

// The index maps an encoded key to its position, which is the same in both keys and elements.
ZolvinValue ZolvinValueRecord::Find(ZolvinValue key) const
{
    const std::string encoded = EncodeKey(key);
    if (encoded.empty())
    {
        return nullptr;
    }
    auto found = index.find(encoded);
    return index.end() == found ? nullptr : elements[found->second];
}

bool ZolvinValueRecord::Set(ZolvinValue key, ZolvinValue value)
{
    const std::string encoded = EncodeKey(key);
    // Refuses non-dictionaries, unusable keys, a null value, and any value that is or holds this
    // dictionary. Such a cycle could never reach a zero count in ZolvinValueRelease.
    if (kZolvinValueDictionary != kind || encoded.empty() || !value || value->IsOrHolds(this))
    {
        return false;
    }
    auto found = index.find(encoded);
    // Replacing keeps the first key object and its position, so iteration stays in order of first
    // insertion. The new value is retained before the old one is released, so setting the same
    // value again cannot free it.
    if (index.end() != found)
    {
        ZolvinValue old = elements[found->second];
        elements[found->second] = ZolvinValueRetain(value);
        ZolvinValueRelease(old);
        return true;
    }
    // Both vectors reserve room before the index gains the entry. The pushes then need no
    // reallocation, and the index never points past the vectors.
    keys.reserve(keys.size() + 1);
    elements.reserve(elements.size() + 1);
    index.emplace(encoded, elements.size());
    keys.push_back(ZolvinValueRetain(key));
    elements.push_back(ZolvinValueRetain(value));
    return true;
}

// The lookup uses a stack record as the key, so no value is allocated. Find only reads its kind
// and bytes through EncodeKey.
ZolvinValue ZolvinValueRecord::ValueForKey(const char* key) const
{
    if (kZolvinValueDictionary != kind || !key)
    {
        return nullptr;
    }
    ZolvinValueRecord name(kZolvinValueString);
    name.bytes = key;
    return Find(&name);
}

bool ZolvinValueRecord::SetValueForKey(const char* key, ZolvinValue value)
{
    if (!key)
    {
        return false;
    }
    // Set retains the key when it inserts it, so this call's own reference is dropped afterwards.
    // If making the string fails, Set gets null and refuses.
    ZolvinValue name = ZolvinValueNewCString(key);
    const bool set = Set(name, value);
    ZolvinValueRelease(name);
    return set;
}

// ----------------------------------------------------------------------------
// Makers

ZolvinValue ZolvinValueNewNull(void)
{
    return NewOf(kZolvinValueNull);
}

ZolvinValue ZolvinValueNewBoolean(int value)
{
    ZolvinValue v = NewOf(kZolvinValueBoolean);
    if (v)
    {
        // A boolean keeps its state in number as 1 or 0, which ZolvinValueGetBoolean and EncodeKey
        // read.
        v->number = value ? 1.0 : 0.0;
    }
    return v;
}

ZolvinValue ZolvinValueNewNumber(double value)
{
    ZolvinValue v = NewOf(kZolvinValueNumber);
    if (v)
    {
        v->number = value;
    }
    return v;
}

ZolvinValue ZolvinValueNewString(const char* utf8, size_t length)
{
    return PluginEntry<ZolvinValue>(__func__, nullptr, [&]() -> ZolvinValue {
        // A null pointer is accepted only with length 0, which gives an empty string. The data
        // maker below follows the same rule.
        if (!utf8 && length > 0)
        {
            return nullptr;
        }
        ZolvinValue v = NewOf(kZolvinValueString);
        if (v && length > 0)
        {
            v->bytes.assign(utf8, length);
        }
        return v;
    });
}

ZolvinValue ZolvinValueNewCString(const char* utf8)
{
    return utf8 ? ZolvinValueNewString(utf8, strlen(utf8)) : nullptr;
}

ZolvinValue ZolvinValueNewData(const void* bytes, size_t length)
{
    return PluginEntry<ZolvinValue>(__func__, nullptr, [&]() -> ZolvinValue {
        if (!bytes && length > 0)
        {
            return nullptr;
        }
        ZolvinValue v = NewOf(kZolvinValueData);
        if (v && length > 0)
        {
            v->bytes.assign(static_cast<const char*>(bytes), length);
        }
        return v;
    });
}

ZolvinValue ZolvinValueNewArray(void)
{
    return NewOf(kZolvinValueArray);
}

ZolvinValue ZolvinValueNewDictionary(void)
{
    return NewOf(kZolvinValueDictionary);
}

ZolvinValue ZolvinValueNewImage(uint32_t width, uint32_t height, int format, const void* pixels)
{
    return PluginEntry<ZolvinValue>(__func__, nullptr, [&]() -> ZolvinValue {
        // The size is computed in 64 bits. The largest accepted image, 32768 × 32768 RGBA, is 2^32
        // bytes, which exceeds 32 bits.
        const uint64_t bpp = BytesPerPixel(format);
        const uint64_t size = (uint64_t)width * height * bpp;
        // A texture side beyond 1 << 15 pixels fits no GPU this engine runs on.
        if (0 == bpp || 0 == width || 0 == height || width > 32768 || height > 32768 || !pixels)
        {
            return nullptr;
        }
        ZolvinValue v = NewOf(kZolvinValueImage);
        if (v)
        {
            v->width = width;
            v->height = height;
            v->format = format;
            // The pixels are read as width × height × bytes-per-pixel packed bytes. For example, a
            // 2 × 3 RGB image is 18 bytes.
            v->bytes.assign(static_cast<const char*>(pixels), (size_t)size);
        }
        return v;
    });
}

// ----------------------------------------------------------------------------
// References

ZolvinValue ZolvinValueRetain(ZolvinValue value)
{
    if (value)
    {
        ++value->references;
    }
    return value;
}

// Each record whose count reaches zero is queued. Its elements and keys then each lose one
// reference, and any that reach zero are queued in turn. Nesting therefore costs heap instead of
// stack. Since containers refuse cycles, a count that drops to zero is never held again by
// anything still alive.
void ZolvinValueRelease(ZolvinValue value)
{
    std::vector<ZolvinValue> dying;
    if (value && 0 == --value->references)
    {
        dying.push_back(value);
    }
    while (!dying.empty())
    {
        ZolvinValue v = dying.back();
        dying.pop_back();
        for (std::vector<ZolvinValue>* list : { &v->elements, &v->keys })
        {
            for (ZolvinValue element : *list)
            {
                if (0 == --element->references)
                {
                    dying.push_back(element);
                }
            }
        }
        delete v;
    }
}

// ----------------------------------------------------------------------------
// Readers

ZolvinValueKind ZolvinValueGetKind(ZolvinValue value)
{
    // A null value reads as the null kind, so the JSON writer writes a missing value as null.
    return value ? value->kind : kZolvinValueNull;
}

int ZolvinValueGetBoolean(ZolvinValue value)
{
    return (value && kZolvinValueBoolean == value->kind && 0.0 != value->number) ? 1 : 0;
}

double ZolvinValueGetNumber(ZolvinValue value)
{
    return (value && kZolvinValueNumber == value->kind) ? value->number : 0.0;
}

const char* ZolvinValueGetString(ZolvinValue value, size_t* length)
{
    const bool is = value && kZolvinValueString == value->kind;
    if (length)
    {
        *length = is ? value->bytes.size() : 0;
    }
    // c_str keeps a terminator after the bytes, but a string may hold zero bytes, so only the
    // length gives the true size.
    return is ? value->bytes.c_str() : nullptr;
}

const void* ZolvinValueGetData(ZolvinValue value, size_t* length)
{
    const bool is = value && kZolvinValueData == value->kind;
    if (length)
    {
        *length = is ? value->bytes.size() : 0;
    }
    return is ? value->bytes.data() : nullptr;
}

const void* ZolvinValueGetImage(ZolvinValue value, uint32_t* width, uint32_t* height, int* format)
{
    const bool is = value && kZolvinValueImage == value->kind;
    if (width)
    {
        *width = is ? value->width : 0;
    }
    if (height)
    {
        *height = is ? value->height : 0;
    }
    if (format)
    {
        *format = is ? value->format : 0;
    }
    return is ? value->bytes.data() : nullptr;
}

// ----------------------------------------------------------------------------
// Containers

size_t ZolvinValueGetCount(ZolvinValue value)
{
    // Dictionaries count their values. keys always has the same size, since Set pushes both
    // vectors together.
    const bool is = value && (kZolvinValueArray == value->kind || kZolvinValueDictionary == value->kind);
    return is ? value->elements.size() : 0;
}

ZolvinValue ZolvinValueArrayGet(ZolvinValue array, size_t index)
{
    const bool is = array && kZolvinValueArray == array->kind && index < array->elements.size();
    return is ? array->elements[index] : nullptr;
}

ZolvinValue ZolvinValueDictionaryKeyAt(ZolvinValue dictionary, size_t index)
{
    const bool is = dictionary && kZolvinValueDictionary == dictionary->kind && index < dictionary->keys.size();
    return is ? dictionary->keys[index] : nullptr;
}

ZolvinValue ZolvinValueDictionaryValueAt(ZolvinValue dictionary, size_t index)
{
    // The bound uses keys, which Set keeps the same length as elements.
    const bool is = dictionary && kZolvinValueDictionary == dictionary->kind && index < dictionary->keys.size();
    return is ? dictionary->elements[index] : nullptr;
}

ZolvinValue ZolvinValueDictionaryGet(ZolvinValue dictionary, ZolvinValue key)
{
    return PluginEntry<ZolvinValue>(__func__, nullptr, [&]() -> ZolvinValue {
        const bool is = dictionary && kZolvinValueDictionary == dictionary->kind;
        return is ? dictionary->Find(key) : nullptr;
    });
}

ZolvinValue ZolvinValueDictionaryGetString(ZolvinValue dictionary, const char* key)
{
    return PluginEntry<ZolvinValue>(__func__, nullptr, [&]() -> ZolvinValue {
        return dictionary ? dictionary->ValueForKey(key) : nullptr;
    });
}

int ZolvinValueArrayAppend(ZolvinValue array, ZolvinValue element)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        // Refuses to put an array into itself or into anything it holds. The same element may
        // still be appended more than once, taking one reference each time.
        if (!array || kZolvinValueArray != array->kind || !element || element->IsOrHolds(array))
        {
            return 0;
        }
        array->elements.push_back(ZolvinValueRetain(element));
        return 1;
    });
}

int ZolvinValueDictionarySet(ZolvinValue dictionary, ZolvinValue key, ZolvinValue value)
{
    return PluginEntry(__func__, 0, [&]() -> int { return (dictionary && dictionary->Set(key, value)) ? 1 : 0; });
}

int ZolvinValueDictionarySetString(ZolvinValue dictionary, const char* key, ZolvinValue value)
{
    return PluginEntry(__func__, 0, [&]() -> int {
        return (dictionary && dictionary->SetValueForKey(key, value)) ? 1 : 0;
    });
}
