// Kel::PreferenceValue: one typed value of a game's preferences, as it
// travels between the `system` library, the preference collections and the
// platform's store. It holds one of twelve primitive types and converts into
// any other on request, with range checks, fixed rounding (halves away from
// zero), a fixed text format and fixed messages.
//
// Nothing here throws for a bad value: every conversion answers a
// ValueResult that is either the converted value or a failure with one of
// the messages below. Text is parsed in the classic "C" locale whatever the
// process's locale is; only ToString(locale) writes in another one.
//
// A string value shares its text (an immutable std::string) with its
// copies; the text may hold any bytes, zero bytes included. The shared
// count is not atomic: a value and its copies belong to one thread.
#ifndef KEL_PLATFORM_INTERFACE_PREFERENCEVALUE_H
#define KEL_PLATFORM_INTERFACE_PREFERENCEVALUE_H

#include "Core/SharedPtr.h"
#include "PlatformInterface/ValueResult.h"

#include <cstdint>
#include <locale>
#include <set>
#include <string>

namespace Kel {

class PreferenceValue
{
public:
    enum Type
    {
        kTypeBoolean = 0,
        kTypeSignedInt8,
        kTypeSignedInt16,
        kTypeSignedInt32,
        kTypeSignedInt64,
        kTypeUnsignedInt8,
        kTypeUnsignedInt16,
        kTypeUnsignedInt32,
        kTypeUnsignedInt64,
        kTypeFloatSingle,
        kTypeFloatDouble,
        kTypeString,

        kTypeCount
    };

    // An ordered set of type ids: the types a caller accepts.
    class TypeSet
    {
    public:
        TypeSet() = default;
        virtual ~TypeSet() = default;

        void Add(int type) { fTypes.insert(type); }
        void Remove(int type) { fTypes.erase(type); }
        void Clear() { fTypes.clear(); }
        bool Contains(int type) const { return fTypes.count(type) > 0; }
        int GetCount() const { return (int)fTypes.size(); }
        // Any of the ids 1 to 8.
        bool HasIntegerType() const;
        // 9 or 10.
        bool HasFloatType() const;
        // The id at a position in ascending order; "Index out of range."
        // for a negative position or one not below the count.
        ValueResult<int> GetByIndex(int index) const;

    private:
        std::set<int> fTypes;
    };

    // The type's name in messages ("64-bit unsigned integer"); null for an
    // id outside 0..11.
    static const char* GetTypeName(int type);

public:
    PreferenceValue();
    PreferenceValue(bool value);
    PreferenceValue(int8_t value);
    PreferenceValue(int16_t value);
    PreferenceValue(int32_t value);
    PreferenceValue(int64_t value);
    PreferenceValue(uint8_t value);
    PreferenceValue(uint16_t value);
    PreferenceValue(uint32_t value);
    PreferenceValue(uint64_t value);
    PreferenceValue(float value);
    PreferenceValue(double value);
    // A string value; the text is copied and null gives "".
    PreferenceValue(const char* text);
    // A string value sharing the text; an empty pointer gives a new "".
    PreferenceValue(const SharedPtr<std::string>& text);
    virtual ~PreferenceValue() = default;

    PreferenceValue(const PreferenceValue&) = default;
    PreferenceValue& operator=(const PreferenceValue&) = default;

    int GetType() const { return fType; }

    ValueResult<bool> ToBoolean() const;
    ValueResult<int8_t> ToSignedInt8() const;
    ValueResult<int16_t> ToSignedInt16() const;
    ValueResult<int32_t> ToSignedInt32() const;
    ValueResult<int64_t> ToSignedInt64() const;
    ValueResult<uint8_t> ToUnsignedInt8() const;
    ValueResult<uint16_t> ToUnsignedInt16() const;
    ValueResult<uint32_t> ToUnsignedInt32() const;
    ValueResult<uint64_t> ToUnsignedInt64() const;
    ValueResult<float> ToFloatSingle() const;
    ValueResult<double> ToFloatDouble() const;
    // In the classic locale.
    ValueResult<SharedPtr<std::string>> ToString() const;
    // Numbers written in the given locale (its decimal point and digit
    // grouping); the other types as without it.
    ValueResult<SharedPtr<std::string>> ToString(const std::locale& locale) const;

    // A new value of the given type id.
    ValueResult<PreferenceValue> ToValueType(int type) const;
    // The value converted into one of the accepted types, tried in a fixed
    // order that keeps as much of the value as it can.
    ValueResult<PreferenceValue> ToAcceptedType(const TypeSet& types) const;

    // Same type and value; floats within their epsilon, NaN equal to
    // nothing, strings byte for byte.
    bool Equals(const PreferenceValue& other) const;
    bool operator==(const PreferenceValue& other) const { return Equals(other); }
    bool operator!=(const PreferenceValue& other) const { return !Equals(other); }

    // The locale of a name such as setlocale answers; the classic locale
    // when the name is empty or names no locale this system can make.
    static std::locale LocaleNamed(const char* name);

private:
    template <typename T>
    ValueResult<T> ToInteger(int target) const;
    template <typename T>
    ValueResult<T> ToFloating(int target) const;

    // For tests of values whose type id is none of the twelve.
    friend struct PreferenceValueTestAccess;

    int32_t fType;
    union
    {
        bool fBoolean;
        int8_t fInt8;
        int16_t fInt16;
        int32_t fInt32;
        int64_t fInt64;
        uint8_t fUInt8;
        uint16_t fUInt16;
        uint32_t fUInt32;
        uint64_t fUInt64;
        float fFloat;
        double fDouble;
    } fValue;
    SharedPtr<std::string> fText;
};

} // namespace Kel

#endif // KEL_PLATFORM_INTERFACE_PREFERENCEVALUE_H
