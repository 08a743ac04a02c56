/*
** Values that plugins exchange with Lua: a small reference-counted value
** model in plain C. A value is one of the kinds below; containers hold
** references to their elements. Every New... function returns a value the
** caller owns (release it with ZolvinValueRelease); the readers return
** borrowed pointers, valid while the value lives.
**
** Strings are UTF-8 with a length (they may hold zero bytes); data is a
** byte string; an image is a width, a height, a format code (1 one byte per
** pixel, 2 three bytes R G B, 3 four bytes R G B A, unpremultiplied) and its
** tightly packed pixels, rows from the top. Dictionaries keep their entries
** in insertion order; their keys are strings, numbers or booleans.
**
** Conversions with Lua (ZolvinLuaToValue, ZolvinLuaPushValue...): booleans,
** numbers and strings map to their Lua kinds; a Lua table becomes a
** dictionary (array-like tables too: {10, 20} has the number keys 1 and 2);
** an array becomes a Lua array table; a dictionary becomes a table whose
** string keys are field names and whose number and boolean keys stay what
** they are. Null, data and images have no Lua counterpart. A table that
** holds itself, or nesting deeper than ZOLVIN_VALUE_MAX_DEPTH levels, leaves
** that entry out.
*/
#ifndef ZOLVIN_VALUE_H
#define ZOLVIN_VALUE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZolvinValueRecord* ZolvinValue;

typedef enum ZolvinValueKind
{
    kZolvinValueNull = 0,
    kZolvinValueBoolean = 1,
    kZolvinValueNumber = 2,
    kZolvinValueString = 3,
    kZolvinValueData = 4,
    kZolvinValueArray = 5,
    kZolvinValueDictionary = 6,
    kZolvinValueImage = 7
} ZolvinValueKind;

/* Image format codes, the same as those of plugin textures. */
#define ZOLVIN_IMAGE_ALPHA 1
#define ZOLVIN_IMAGE_RGB 2
#define ZOLVIN_IMAGE_RGBA 3

/* Nesting deeper than this is left out of a conversion. */
#define ZOLVIN_VALUE_MAX_DEPTH 64

#ifndef ZOLVIN_VALUE_API
#if defined(__GNUC__)
#ifdef __cplusplus
#define ZOLVIN_VALUE_API extern "C" __attribute__((visibility("default")))
#else
#define ZOLVIN_VALUE_API extern __attribute__((visibility("default")))
#endif
#else
#define ZOLVIN_VALUE_API
#endif
#endif

/* Makers: the bytes are copied. Null for an image of a bad format, a zero
** size, or pixels missing; null when memory runs out. */
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewNull(void);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewBoolean(int value);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewNumber(double value);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewString(const char* utf8, size_t length);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewCString(const char* utf8);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewData(const void* bytes, size_t length);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewArray(void);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewDictionary(void);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueNewImage(uint32_t width, uint32_t height, int format, const void* pixels);

/* References: Retain returns its argument; both accept null. */
ZOLVIN_VALUE_API ZolvinValue ZolvinValueRetain(ZolvinValue value);
ZOLVIN_VALUE_API void ZolvinValueRelease(ZolvinValue value);

/* Readers. Kind of null is kZolvinValueNull. Boolean and Number read 0 from
** other kinds; String and Data null (length 0) from other kinds. */
ZOLVIN_VALUE_API ZolvinValueKind ZolvinValueGetKind(ZolvinValue value);
ZOLVIN_VALUE_API int ZolvinValueGetBoolean(ZolvinValue value);
ZOLVIN_VALUE_API double ZolvinValueGetNumber(ZolvinValue value);
ZOLVIN_VALUE_API const char* ZolvinValueGetString(ZolvinValue value, size_t* length); /* zero-terminated */
ZOLVIN_VALUE_API const void* ZolvinValueGetData(ZolvinValue value, size_t* length);
/* The pixels, with the size and format; null for other kinds. */
ZOLVIN_VALUE_API const void* ZolvinValueGetImage(ZolvinValue value, uint32_t* width, uint32_t* height, int* format);

/* Containers. Count: elements of an array, entries of a dictionary, else 0.
** The getters return borrowed values; null past the end. */
ZOLVIN_VALUE_API size_t ZolvinValueGetCount(ZolvinValue value);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueArrayGet(ZolvinValue array, size_t index); /* from 0 */
ZOLVIN_VALUE_API ZolvinValue ZolvinValueDictionaryKeyAt(ZolvinValue dictionary, size_t index);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueDictionaryValueAt(ZolvinValue dictionary, size_t index);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueDictionaryGet(ZolvinValue dictionary, ZolvinValue key);
ZOLVIN_VALUE_API ZolvinValue ZolvinValueDictionaryGetString(ZolvinValue dictionary, const char* key);

/* Builders: the container takes its own reference to the element. 0 for a
** wrong kind, a null element, a key that is no string, number or boolean,
** or an element that is (or holds) the container itself. Set replaces the
** value of an existing key in place. */
ZOLVIN_VALUE_API int ZolvinValueArrayAppend(ZolvinValue array, ZolvinValue element);
ZOLVIN_VALUE_API int ZolvinValueDictionarySet(ZolvinValue dictionary, ZolvinValue key, ZolvinValue value);
ZOLVIN_VALUE_API int ZolvinValueDictionarySetString(ZolvinValue dictionary, const char* key, ZolvinValue value);

#ifdef __cplusplus
}
#endif

#endif /* ZOLVIN_VALUE_H */
