/*
 * Implements a tagged preference value: a type tag selects which member of a union holds a number,
 * and strings live in a shared text pointer. Each To... conversion switches on the stored type and
 * answers a ValueResult holding either the converted primitive or a message built from the target
 * type's name. ToValueType maps a type id to those converters and wraps the result back into a
 * value. ToAcceptedType uses it to try candidate types in a fixed order until one in the caller's
 * set succeeds. Parsing uses the classic locale, and formatting does too unless ToString is given
 * a locale.
 */
#include "PlatformInterface/PreferenceValue.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

namespace Kel {

namespace {

// GetTypeName indexes this table by type id, so entry i names type i and the order has to follow
// the type ids.
const char* const kTypeNames[PreferenceValue::kTypeCount] =
{
    "boolean",
    "8-bit signed integer",
    "16-bit signed integer",
    "32-bit signed integer",
    "64-bit signed integer",
    "8-bit unsigned integer",
    "16-bit unsigned integer",
    "32-bit unsigned integer",
    "64-bit unsigned integer",
    "single precision float",
    "double precision float",
    "string",
};

// The order in which an integer of unknown width is tried: the narrowest
// first, signed before unsigned.
const int kIntegerOrder[] =
{
    PreferenceValue::kTypeSignedInt8, PreferenceValue::kTypeUnsignedInt8,
    PreferenceValue::kTypeSignedInt16, PreferenceValue::kTypeUnsignedInt16,
    PreferenceValue::kTypeSignedInt32, PreferenceValue::kTypeUnsignedInt32,
    PreferenceValue::kTypeSignedInt64, PreferenceValue::kTypeUnsignedInt64,
};

// Joins the fixed text around the target type's name, falling back to "type" for an id outside the
// table; e.g. ("Cannot convert to ", kTypeSignedInt8, ".") gives "Cannot convert to 8-bit signed
// integer.".
SharedPtr<std::string> Message(const char* before, int type, const char* after)
{
    const char* name = PreferenceValue::GetTypeName(type);
    return SharedPtr<std::string>(new std::string(std::string(before) + (name ? name : "type") + after));
}

SharedPtr<std::string> ParseMessage(int type)
{
    // For text that cannot be read as the target type at all.
    return Message("Preference's string value cannot be converted to ", type, ".");
}

SharedPtr<std::string> UnknownTypeMessage(int type)
{
    return Message("Cannot convert to ", type, ". Preference value type is unknown.");
}

SharedPtr<std::string> BoundsMessage(int type)
{
    // For a number that is valid but lies outside the target's range.
    return Message("Cannot convert to ", type, ". Preference value exceeds its bounds.");
}

// White space as the classic locale has it; never the process's locale.
bool IsBlank(char c)
{
    // ToInteger skips these by hand before its one-byte read and its minus-sign check; Extract
    // lets the stream skip them itself.
    return ' ' == c || '\t' == c || '\n' == c || '\v' == c || '\f' == c || '\r' == c;
}

bool IsDigit(char c)
{
    // ASCII digits only, so the process locale never changes what counts as a digit.
    return c >= '0' && c <= '9';
}

bool IsSignedIntegerType(int type)
{
    // Assumes the four signed ids run consecutively from 8 to 64 bits, as kTypeNames lists them.
    return type >= PreferenceValue::kTypeSignedInt8 && type <= PreferenceValue::kTypeSignedInt64;
}

bool IsUnsignedIntegerType(int type)
{
    // Likewise assumes the four unsigned ids are consecutive.
    return type >= PreferenceValue::kTypeUnsignedInt8 && type <= PreferenceValue::kTypeUnsignedInt64;
}

// Reads text with the extraction of T in the classic locale: leading white
// space skipped, the rest after the number ignored; false when no number
// could be read (or it overflows T).
template <typename T>
bool Extract(const std::string& text, T& out)
{
    std::istringstream stream(text);
    // The classic locale, so the process locale's decimal comma or grouping never changes what is
    // read: "1.5" is always one and a half.
    stream.imbue(std::locale::classic());
    T value = T();
    stream >> value;
    // Only fail and bad are checked, not end of input, so trailing text is allowed: "12abc" reads
    // as 12. For integer types the stream also sets failbit on overflow, so "70000" into uint16_t
    // fails here.
    if (stream.fail() || stream.bad())
    {
        return false;
    }
    out = value;
    return true;
}

// Whether an integer fits T. Compared in the domain of the source, so that
// no value is ever narrowed before it is known to fit.
template <typename T>
bool Fits(int64_t value)
{
    if (std::is_signed<T>::value)
    {
        // The signed limits widen to int64 exactly; for int8_t, -129 fails and 127 passes.
        return value >= (int64_t)std::numeric_limits<T>::min() && value <= (int64_t)std::numeric_limits<T>::max();
    }
    // Every negative is rejected before the cast to uint64_t, so -1 never wraps into a huge value
    // that might pass the test.
    return value >= 0 && (uint64_t)value <= (uint64_t)std::numeric_limits<T>::max();
}

template <typename T>
bool Fits(uint64_t value)
{
    // An unsigned source needs only the upper bound: 40000 fails for int16_t (max 32767) and
    // passes for uint16_t.
    return value <= (uint64_t)std::numeric_limits<T>::max();
}

// A double as T: exact into a double; into a float a plain narrowing, with
// the values past the float's range (those that round beyond FLT_MAX)
// made infinities here instead of by an out-of-range cast.
template <typename T>
T Narrow(double value)
{
    // For a double target the value passes through unchanged.
    if (sizeof(T) == sizeof(double))
    {
        return T(value);
    }
    // FLT_MAX is 2^128 - 2^104; a double at or past the midpoint 2^128 - 2^103 would round beyond
    // it, so such doubles become infinities here, while anything smaller rounds to at most
    // FLT_MAX.
    const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::fabs(value) >= overflow && !std::isnan(value))
    {
        // Keeps the sign: -1e39 gives negative infinity. NaN skips this branch and narrows as NaN.
        return std::copysign(std::numeric_limits<T>::infinity(), T(value < 0 ? -1 : 1));
    }
    return T(value);
}

} // anonymous namespace

// TypeSet ---------------------------------------------------------------------

bool PreferenceValue::TypeSet::HasIntegerType() const
{
    // Looks for each of the eight integer ids; a set holding only boolean, float, double or string
    // answers false.
    for (int type : kIntegerOrder)
    {
        if (Contains(type))
        {
            return true;
        }
    }
    return false;
}

bool PreferenceValue::TypeSet::HasFloatType() const
{
    return Contains(kTypeFloatSingle) || Contains(kTypeFloatDouble);
}

ValueResult<int> PreferenceValue::TypeSet::GetByIndex(int index) const
{
    if (index < 0 || index >= GetCount())
    {
        return ValueResult<int>::FailedWith("Index out of range.");
    }
    // Steps index places from the first stored type, so positions follow the set's own iteration
    // order.
    auto it = fTypes.begin();
    std::advance(it, index);
    return ValueResult<int>::SucceededWith(*it);
}

// PreferenceValue -------------------------------------------------------------

const char* PreferenceValue::GetTypeName(int type)
{
    // Null for an id outside [0, kTypeCount), which Message then replaces with "type".
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : nullptr;
}

PreferenceValue::PreferenceValue()
:   fType(kTypeBoolean)
{
    // The 64-bit member is cleared first, so the bytes beyond a narrower member are zero.
    fValue.fUInt64 = 0;
    fValue.fBoolean = false;
}

// Each typed constructor tags the value with the matching id and stores the argument in the
// matching union member after zeroing the union; e.g. an int16_t of -2 sets kTypeSignedInt16 and
// fInt16 = -2.
#define KEL_PREFERENCE_VALUE_CONSTRUCTOR(CType, TypeId, Member) \
    PreferenceValue::PreferenceValue(CType value) \
    :   fType(TypeId) \
    { \
        fValue.fUInt64 = 0; \
        fValue.Member = value; \
    }

KEL_PREFERENCE_VALUE_CONSTRUCTOR(bool, kTypeBoolean, fBoolean)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(int8_t, kTypeSignedInt8, fInt8)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(int16_t, kTypeSignedInt16, fInt16)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(int32_t, kTypeSignedInt32, fInt32)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(int64_t, kTypeSignedInt64, fInt64)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(uint8_t, kTypeUnsignedInt8, fUInt8)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(uint16_t, kTypeUnsignedInt16, fUInt16)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(uint32_t, kTypeUnsignedInt32, fUInt32)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(uint64_t, kTypeUnsignedInt64, fUInt64)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(float, kTypeFloatSingle, fFloat)
KEL_PREFERENCE_VALUE_CONSTRUCTOR(double, kTypeFloatDouble, fDouble)

#undef KEL_PREFERENCE_VALUE_CONSTRUCTOR

PreferenceValue::PreferenceValue(const char* text)
:   fType(kTypeString),
    fText(new std::string(text ? text : ""))
{
    // The union is unused for text but zeroed as well; a null C string has become empty text
    // above.
    fValue.fUInt64 = 0;
}

// A non-empty pointer is shared rather than copied; an empty one is replaced by a new empty
// string, so this value holds text.
PreferenceValue::PreferenceValue(const SharedPtr<std::string>& text)
:   fType(kTypeString),
    fText(text.NotNull() ? text : SharedPtr<std::string>(new std::string()))
{
    fValue.fUInt64 = 0;
}

ValueResult<bool> PreferenceValue::ToBoolean() const
{
    typedef ValueResult<bool> Result;
    // Every integer is true exactly when it is non-zero.
    switch (fType)
    {
        case kTypeBoolean:
            return Result::SucceededWith(fValue.fBoolean);
        case kTypeSignedInt8:
            return Result::SucceededWith(0 != fValue.fInt8);
        case kTypeSignedInt16:
            return Result::SucceededWith(0 != fValue.fInt16);
        case kTypeSignedInt32:
            return Result::SucceededWith(0 != fValue.fInt32);
        case kTypeSignedInt64:
            return Result::SucceededWith(0 != fValue.fInt64);
        case kTypeUnsignedInt8:
            return Result::SucceededWith(0 != fValue.fUInt8);
        case kTypeUnsignedInt16:
            return Result::SucceededWith(0 != fValue.fUInt16);
        case kTypeUnsignedInt32:
            return Result::SucceededWith(0 != fValue.fUInt32);
        case kTypeUnsignedInt64:
            return Result::SucceededWith(0 != fValue.fUInt64);
        case kTypeFloatSingle:
            // Magnitudes up to FLT_EPSILON count as false: 1e-8f is false and 0.5f is true.
            return Result::SucceededWith(std::fabs(fValue.fFloat) > FLT_EPSILON); // NaN compares false
        case kTypeFloatDouble:
            // The same with DBL_EPSILON: 1e-17 is false.
            return Result::SucceededWith(std::fabs(fValue.fDouble) > DBL_EPSILON);
        case kTypeString:
        {
            if (fText.NotNull())
            {
                // Whole-text comparisons: "true" followed by a zero byte is
                // not "true".
                const std::string& text = *fText;
                const auto is = [&text](const char* word)
                {
                    // Case-insensitive, and the lengths must be equal: "YES" and "False" match,
                    // while "yes " with a trailing space does not.
                    return text.size() == strlen(word) && 0 == strncasecmp(text.c_str(), word, text.size());
                };
                if (is("true") || is("yes"))
                {
                    return Result::SucceededWith(true);
                }
                if (is("false") || is("no"))
                {
                    return Result::SucceededWith(false);
                }
            }
            // A null text or any other word fails, including "1" and "0".
            return Result::FailedWith(ParseMessage(kTypeBoolean));
        }
        default:
            // Reached only for a tag outside the known types.
            return Result::FailedWith(UnknownTypeMessage(kTypeBoolean));
    }
}

// Shared by the eight integer getters; target only names the type in messages, and T sets the
// range.
template <typename T>
ValueResult<T> PreferenceValue::ToInteger(int target) const
{
    typedef ValueResult<T> Result;
    switch (fType)
    {
        case kTypeBoolean:
            // 0 or 1, which fits every integer type.
            return Result::SucceededWith(T(fValue.fBoolean ? 1 : 0));
        case kTypeSignedInt8:
        case kTypeSignedInt16:
        case kTypeSignedInt32:
        case kTypeSignedInt64:
        {
            // Widens whichever signed member is set to int64, so one Fits check serves every
            // width; e.g. an fInt32 of -5 into uint32_t fails with a bounds message.
            const int64_t value = kTypeSignedInt8 == fType ? fValue.fInt8
                                  : kTypeSignedInt16 == fType ? fValue.fInt16
                                  : kTypeSignedInt32 == fType ? fValue.fInt32 : fValue.fInt64;
            return Fits<T>(value) ? Result::SucceededWith(T(value)) : Result::FailedWith(BoundsMessage(target));
        }
        case kTypeUnsignedInt8:
        case kTypeUnsignedInt16:
        case kTypeUnsignedInt32:
        case kTypeUnsignedInt64:
        {
            // The unsigned counterpart: an fUInt16 of 300 fails for int8_t and gives 300 for
            // int16_t.
            const uint64_t value = kTypeUnsignedInt8 == fType ? fValue.fUInt8
                                   : kTypeUnsignedInt16 == fType ? fValue.fUInt16
                                   : kTypeUnsignedInt32 == fType ? fValue.fUInt32 : fValue.fUInt64;
            return Fits<T>(value) ? Result::SucceededWith(T(value)) : Result::FailedWith(BoundsMessage(target));
        }
        case kTypeFloatSingle:
        case kTypeFloatDouble:
        {
            // Halves away from zero. The bounds are powers of two, exact in a
            // double: [min, 2^digits) holds every value of T and no other,
            // so 2^63 is refused for int64 and nothing out of range is cast.
            const double rounded = std::round(kTypeFloatSingle == fType ? double(fValue.fFloat) : fValue.fDouble);
            // The window is [-128, 128) for int8_t, so 127.4 rounds to 127 and passes while 127.5
            // rounds to 128 and fails. For uint8_t the window is [0, 256), and -0.4 rounds to -0
            // and gives 0.
            const double lower = double(std::numeric_limits<T>::min());
            const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (!(rounded >= lower && rounded < upper)) // NaN and infinities fail too
            {
                return Result::FailedWith(BoundsMessage(target));
            }
            return Result::SucceededWith(T(rounded));
        }
        case kTypeString:
        {
            // Null or empty text reads as 0 rather than failing.
            if (fText.IsNull() || fText->empty())
            {
                return Result::SucceededWith(T(0));
            }
            const std::string& text = *fText;
            size_t at = 0;
            // The blanks are skipped for the one-byte read and the minus-sign check below.
            while (at < text.size() && IsBlank(text[at]))
            {
                ++at;
            }
            // Only for int8_t and uint8_t: the first non-blank byte is the value even when it is a
            // digit, so "7" gives 55 and "12" gives 49.
            if (1 == sizeof(T))
            {
                // One character, as a char extraction reads it: "A" is 65.
                if (at == text.size())
                {
                    // Text of blanks only: there is no character to read.
                    return Result::FailedWith(ParseMessage(target));
                }
                // The byte's sign follows T: byte 0xE9 is -23 for int8_t and 233 for uint8_t.
                return Result::SucceededWith(std::is_signed<T>::value ? T((signed char)text[at])
                                                                      : T((unsigned char)text[at]));
            }
            if (!std::is_signed<T>::value && at < text.size() && '-' == text[at])
            {
                // A stream reads "-1" into an unsigned type as its maximum,
                // without failing. A negative number never fits; "-0" is 0.
                size_t digit = at + 1;
                bool nonZero = false;
                // Only the run of digits right after the minus is scanned: "-00" gives 0, "-5"
                // fails on bounds, and "-x" fails to parse.
                for (; digit < text.size() && IsDigit(text[digit]); ++digit)
                {
                    nonZero = nonZero || '0' != text[digit];
                }
                if (digit == at + 1)
                {
                    return Result::FailedWith(ParseMessage(target));
                }
                return nonZero ? Result::FailedWith(BoundsMessage(target)) : Result::SucceededWith(T(0));
            }
            T value = T(0);
            // Widths of 16 bits and more go through the stream, which also skips the leading
            // blanks and accepts trailing text.
            if (!Extract(text, value))
            {
                return Result::FailedWith(ParseMessage(target));
            }
            return Result::SucceededWith(value);
        }
        default:
            return Result::FailedWith(UnknownTypeMessage(target));
    }
}

// T sets the result type; target picks the exact-integer limit and names the type in messages.
template <typename T>
ValueResult<T> PreferenceValue::ToFloating(int target) const
{
    typedef ValueResult<T> Result;
    // The integers that the format always holds exactly: six decimal digits
    // for a float, fifteen for a double.
    const bool isSingle = kTypeFloatSingle == target;
    const int64_t limit = isSingle ? 999999 : 999999999999999LL;
    switch (fType)
    {
        // Booleans and 8- and 16-bit integers need no check, since every such value is exact in a
        // float.
        case kTypeBoolean:
            return Result::SucceededWith(T(fValue.fBoolean ? 1 : 0));
        case kTypeSignedInt8:
            return Result::SucceededWith(T(fValue.fInt8));
        case kTypeSignedInt16:
            return Result::SucceededWith(T(fValue.fInt16));
        case kTypeUnsignedInt8:
            return Result::SucceededWith(T(fValue.fUInt8));
        case kTypeUnsignedInt16:
            return Result::SucceededWith(T(fValue.fUInt16));
        case kTypeSignedInt32:
        case kTypeSignedInt64:
        {
            const int64_t value = kTypeSignedInt32 == fType ? fValue.fInt32 : fValue.fInt64;
            // An int32 into a double is not checked, because every int32 is exact there. Into a
            // float, or from int64 into either type, magnitudes past the limit fail: 1000000 into
            // a float fails even though a float holds it exactly.
            const bool checked = isSingle || kTypeSignedInt64 == fType;
            if (checked && (value < -limit || value > limit))
            {
                return Result::FailedWith(BoundsMessage(target));
            }
            return Result::SucceededWith(T(value));
        }
        case kTypeUnsignedInt32:
        case kTypeUnsignedInt64:
        {
            const uint64_t value = kTypeUnsignedInt32 == fType ? fValue.fUInt32 : fValue.fUInt64;
            const bool checked = isSingle || kTypeUnsignedInt64 == fType;
            // e.g. a uint32 of 4000000000 succeeds as a double but fails as a float.
            if (checked && value > (uint64_t)limit)
            {
                return Result::FailedWith(BoundsMessage(target));
            }
            return Result::SucceededWith(T(value));
        }
        case kTypeFloatSingle:
            // Float to double is exact; float to float is unchanged.
            return Result::SucceededWith(T(fValue.fFloat));
        case kTypeFloatDouble:
            // No bounds failure here: Narrow turns 1e300 into a float infinity.
            return Result::SucceededWith(Narrow<T>(fValue.fDouble));
        case kTypeString:
        {
            // Empty text is 0. Otherwise the classic-locale stream reads the leading number, so
            // "2.5kg" gives 2.5 and "abc" fails to parse.
            if (fText.IsNull() || fText->empty())
            {
                return Result::SucceededWith(T(0));
            }
            T value = T(0);
            if (!Extract(*fText, value))
            {
                return Result::FailedWith(ParseMessage(target));
            }
            return Result::SucceededWith(value);
        }
        default:
            return Result::FailedWith(UnknownTypeMessage(target));
    }
}

ValueResult<int8_t> PreferenceValue::ToSignedInt8() const
{
    return ToInteger<int8_t>(kTypeSignedInt8);
}

ValueResult<int16_t> PreferenceValue::ToSignedInt16() const
{
    return ToInteger<int16_t>(kTypeSignedInt16);
}

ValueResult<int32_t> PreferenceValue::ToSignedInt32() const
{
    return ToInteger<int32_t>(kTypeSignedInt32);
}

ValueResult<int64_t> PreferenceValue::ToSignedInt64() const
{
    return ToInteger<int64_t>(kTypeSignedInt64);
}

ValueResult<uint8_t> PreferenceValue::ToUnsignedInt8() const
{
    return ToInteger<uint8_t>(kTypeUnsignedInt8);
}

ValueResult<uint16_t> PreferenceValue::ToUnsignedInt16() const
{
    return ToInteger<uint16_t>(kTypeUnsignedInt16);
}

ValueResult<uint32_t> PreferenceValue::ToUnsignedInt32() const
{
    return ToInteger<uint32_t>(kTypeUnsignedInt32);
}

ValueResult<uint64_t> PreferenceValue::ToUnsignedInt64() const
{
    return ToInteger<uint64_t>(kTypeUnsignedInt64);
}

ValueResult<float> PreferenceValue::ToFloatSingle() const
{
    return ToFloating<float>(kTypeFloatSingle);
}

ValueResult<double> PreferenceValue::ToFloatDouble() const
{
    return ToFloating<double>(kTypeFloatDouble);
}

ValueResult<SharedPtr<std::string>> PreferenceValue::ToString() const
{
    return ToString(std::locale::classic());
}

// The locale affects only the numbers streamed below; booleans, 8-bit values and text are answered
// without it.
ValueResult<SharedPtr<std::string>> PreferenceValue::ToString(const std::locale& locale) const
{
    typedef ValueResult<SharedPtr<std::string>> Result;
    const auto text = [](const std::string& s) { return Result::SucceededWith(SharedPtr<std::string>(new std::string(s))); };
    std::ostringstream stream;
    stream.imbue(locale);
    switch (fType)
    {
        case kTypeBoolean:
            // The same words that ToBoolean reads back.
            return text(fValue.fBoolean ? "true" : "false");
        case kTypeSignedInt8:
            // An 8-bit integer becomes one character, the reverse of ToInteger's one-byte read: 65
            // gives "A".
            return text(std::string(1, (char)fValue.fInt8));
        case kTypeUnsignedInt8:
            return text(std::string(1, (char)fValue.fUInt8));
        case kTypeSignedInt16:
            stream << fValue.fInt16;
            break;
        case kTypeSignedInt32:
            stream << fValue.fInt32;
            break;
        case kTypeSignedInt64:
            stream << fValue.fInt64;
            break;
        case kTypeUnsignedInt16:
            stream << fValue.fUInt16;
            break;
        case kTypeUnsignedInt32:
            stream << fValue.fUInt32;
            break;
        case kTypeUnsignedInt64:
            stream << fValue.fUInt64;
            break;
        case kTypeFloatSingle:
            // The stream's default precision of six significant digits applies, so 3.14159265 is
            // written as 3.14159.
            stream << fValue.fFloat;
            break;
        case kTypeFloatDouble:
            stream << fValue.fDouble;
            break;
        case kTypeString:
            // Answers the stored text pointer itself, shared and not copied.
            return Result::SucceededWith(fText);
        default:
            // Reached only for a tag outside the known types.
            return Result::FailedWith(UnknownTypeMessage(kTypeString));
    }
    return text(stream.str());
}

ValueResult<PreferenceValue> PreferenceValue::ToValueType(int type) const
{
    typedef ValueResult<PreferenceValue> Result;
    // The converted primitive in a new value, or the conversion's own
    // message.
    const auto wrap = [](const auto& converted)
    {
        // The constructor overload is picked by the primitive's C type, so a ValueResult<uint16_t>
        // yields a kTypeUnsignedInt16 value. On failure the converter's message pointer is passed
        // on unchanged.
        return converted.HasSucceeded() ? Result::SucceededWith(PreferenceValue(converted.GetValue()))
                                        : Result::FailedWith(converted.GetMessageAsSharedPointer());
    };
    switch (type)
    {
        case kTypeBoolean:
            return wrap(ToBoolean());
        case kTypeSignedInt8:
            return wrap(ToSignedInt8());
        case kTypeSignedInt16:
            return wrap(ToSignedInt16());
        case kTypeSignedInt32:
            return wrap(ToSignedInt32());
        case kTypeSignedInt64:
            return wrap(ToSignedInt64());
        case kTypeUnsignedInt8:
            return wrap(ToUnsignedInt8());
        case kTypeUnsignedInt16:
            return wrap(ToUnsignedInt16());
        case kTypeUnsignedInt32:
            return wrap(ToUnsignedInt32());
        case kTypeUnsignedInt64:
            return wrap(ToUnsignedInt64());
        case kTypeFloatSingle:
            return wrap(ToFloatSingle());
        case kTypeFloatDouble:
            return wrap(ToFloatDouble());
        case kTypeString:
            return wrap(ToString()); // an empty pointer becomes a new ""
        default:
            // An id outside the known types gets a fixed message, unlike the converters' messages,
            // which name the type.
            return Result::FailedWith("PreferenceValue::ToValueType() method was given an unknown type to convert to.");
    }
}

ValueResult<PreferenceValue> PreferenceValue::ToAcceptedType(const TypeSet& types) const
{
    typedef ValueResult<PreferenceValue> Result;
    // An empty set can accept nothing.
    if (0 == types.GetCount())
    {
        return Result::FailedWith("Given an empty type set.");
    }
    // A value whose type is already accepted is answered as is, without conversion.
    if (types.Contains(fType))
    {
        return Result::SucceededWith(*this);
    }

    static const char kFailed[] = "Failed to convert preference value to an accepted type.";
    Result result = Result::FailedWith(kFailed);
    // result starts failed. tryType converts only while result is still failed and the type is in
    // the set, so the first success among the tries below wins and every later try does nothing.
    const auto tryType = [&](const PreferenceValue& value, int type)
    {
        if (result.HasFailed() && types.Contains(type))
        {
            result = value.ToValueType(type);
        }
    };

    if (IsSignedIntegerType(fType) || IsUnsignedIntegerType(fType))
    {
        // Its own width first, then every width from the narrowest.
        const int width = IsSignedIntegerType(fType) ? fType - kTypeSignedInt8 : fType - kTypeUnsignedInt8;
        tryType(*this, kTypeSignedInt8 + width);
        tryType(*this, kTypeUnsignedInt8 + width);
        for (int type : kIntegerOrder)
        {
            tryType(*this, type);
        }
    }
    else if (kTypeBoolean == fType)
    {
        // A boolean tries the integers narrowest first and gives 0 or 1; floats come only at the
        // end, after string.
        for (int type : kIntegerOrder)
        {
            tryType(*this, type);
        }
    }
    else if (kTypeFloatSingle == fType)
    {
        // A float tries double, which holds it exactly. A double has no step here and reaches the
        // fallbacks below.
        tryType(*this, kTypeFloatDouble);
    }
    else if (kTypeString == fType && fText.NotNull())
    {
        const std::string& text = *fText;
        // Text tries boolean first, so "yes" or "TRUE" becomes a boolean when booleans are
        // accepted.
        tryType(*this, kTypeBoolean);
        // A '.', 'e' or 'E' anywhere marks the text as a real number: float, then double, then
        // each integer type through the parsed double, rounding halves away from zero; "2.5" with
        // {int32} gives 3.
        if (std::string::npos != text.find_first_of(".eE"))
        {
            tryType(*this, kTypeFloatSingle);
            tryType(*this, kTypeFloatDouble);
            if (result.HasFailed())
            {
                const ValueResult<double> number = ToFloatDouble();
                if (number.HasSucceeded())
                {
                    const PreferenceValue asDouble(number.GetValue());
                    for (int type : kIntegerOrder)
                    {
                        tryType(asDouble, type);
                    }
                }
            }
        }
        else
        {
            // Any '-' skips the unsigned types: "-300" with {uint16, int32} skips uint16 and gives
            // int32 -300.
            const bool negative = std::string::npos != text.find('-');
            for (int type : kIntegerOrder)
            {
                if (!(negative && IsUnsignedIntegerType(type)))
                {
                    tryType(*this, type);
                }
            }
            // Digits too large for every accepted integer can still land in a float or a double.
            tryType(*this, kTypeFloatSingle);
            tryType(*this, kTypeFloatDouble);
        }
    }

    if (result.HasSucceeded())
    {
        return result;
    }
    // When string is accepted, anything still unconverted becomes text before the float fallbacks:
    // a boolean with {string, double} becomes "true".
    if (types.Contains(kTypeString))
    {
        return ToValueType(kTypeString);
    }
    // The last resort, mainly for a double with only float accepted: 1e300 with {float} gives a
    // float infinity.
    tryType(*this, kTypeFloatSingle);
    tryType(*this, kTypeFloatDouble);
    // Answers the generic message, not the last conversion's own.
    return result.HasSucceeded() ? result : Result::FailedWith(kFailed);
}

bool PreferenceValue::Equals(const PreferenceValue& other) const
{
    // The same object is equal to itself, even when it holds a float NaN.
    if (this == &other)
    {
        return true;
    }
    // Different tags are never equal, even for the same number: int8 1 and int16 1 differ.
    if (fType != other.fType)
    {
        return false;
    }
    switch (fType)
    {
        case kTypeBoolean:
            return fValue.fBoolean == other.fValue.fBoolean;
        case kTypeSignedInt8:
            return fValue.fInt8 == other.fValue.fInt8;
        case kTypeSignedInt16:
            return fValue.fInt16 == other.fValue.fInt16;
        case kTypeSignedInt32:
            return fValue.fInt32 == other.fValue.fInt32;
        case kTypeSignedInt64:
            return fValue.fInt64 == other.fValue.fInt64;
        case kTypeUnsignedInt8:
            return fValue.fUInt8 == other.fValue.fUInt8;
        case kTypeUnsignedInt16:
            return fValue.fUInt16 == other.fValue.fUInt16;
        case kTypeUnsignedInt32:
            return fValue.fUInt32 == other.fValue.fUInt32;
        case kTypeUnsignedInt64:
            return fValue.fUInt64 == other.fValue.fUInt64;
        case kTypeFloatSingle:
            // An absolute tolerance. Between 1 and 2, neighbouring floats differ by exactly
            // FLT_EPSILON and still match; above 2 the spacing is larger, so only identical values
            // match there.
            return std::fabs(fValue.fFloat - other.fValue.fFloat) <= FLT_EPSILON;
        case kTypeFloatDouble:
            // The same absolute rule with DBL_EPSILON.
            return std::fabs(fValue.fDouble - other.fValue.fDouble) <= DBL_EPSILON;
        case kTypeString:
            // The same shared text is equal at once. Otherwise both must hold text with equal
            // bytes, so "a" never equals a value without text.
            if (fText == other.fText)
            {
                return true;
            }
            return fText.NotNull() && other.fText.NotNull() && *fText == *other.fText;
        default:
            // Unknown tags are never equal.
            return false;
    }
}

// Turns a locale name into a std::locale without ever throwing; null, empty, "C" and "POSIX" give
// the classic locale without asking the library.
std::locale PreferenceValue::LocaleNamed(const char* name)
{
    if (!name || '\0' == name[0] || 0 == strcmp(name, "C") || 0 == strcmp(name, "POSIX"))
    {
        return std::locale::classic();
    }
    try
    {
        // The named std::locale constructor throws for a name it cannot make; the handler below
        // catches that and anything else.
        return std::locale(name);
    }
    catch (...)
    {
        // A name the C library answers may still be one the C++ library
        // cannot make (a composite of categories, a locale since removed).
        return std::locale::classic();
    }
}

} // namespace Kel
