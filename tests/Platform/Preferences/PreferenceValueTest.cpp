// Typed preference values: every conversion's range checks, rounding, text
// parsing and messages, the accepted-type search, equality, and the
// conversions that once went wrong (2^63 as a double into int64, "-1" into
// an unsigned type, a locale name the C++ library cannot make).
#include "PlatformInterface/PreferenceValue.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace Kel {

// Gives a value a type id that is none of the twelve.
struct PreferenceValueTestAccess
{
    // The value is default-constructed, then fType alone is written, so its data stays the
    // default's; this reaches the unknown-type branches that no constructor gives.
    static PreferenceValue WithType(int type)
    {
        PreferenceValue value;
        value.fType = type;
        return value;
    }
};

} // namespace Kel

using Kel::PreferenceValue;

namespace {

// The string knows its length, so zero bytes and single bytes such as \xC3 reach the value whole.
PreferenceValue Text(const std::string& bytes)
{
    return PreferenceValue(Kel::SharedPtr<std::string>(new std::string(bytes)));
}

// Bounds and Parse rebuild the exact failure messages, so a type text such as "8-bit signed
// integer" must be spelled just as the converter spells it.
std::string Bounds(const char* type)
{
    return std::string("Cannot convert to ") + type + ". Preference value exceeds its bounds.";
}

std::string Parse(const char* type)
{
    return std::string("Preference's string value cannot be converted to ") + type + ".";
}

// A conversion's outcome as text: the value, or "!" and the message.
template <typename T>
std::string Outcome(const Kel::ValueResult<T>& r)
{
    // A failure becomes "!" and its message, so a case can expect either a value or an error in
    // the same string.
    if (r.HasFailed())
    {
        return std::string("!") + r.GetMessage();
    }
    // std::to_string prints doubles with six decimals, which is why double results are expected as
    // "12.000000".
    return std::to_string(r.GetValue());
}

// These non-template overloads are chosen over the template for 8-bit results; they cast to int or
// unsigned so the byte prints as a number, such as -61 for \xC3.
std::string Outcome(const Kel::ValueResult<int8_t>& r)
{
    return r.HasFailed() ? std::string("!") + r.GetMessage() : std::to_string((int)r.GetValue());
}

std::string Outcome(const Kel::ValueResult<uint8_t>& r)
{
    return r.HasFailed() ? std::string("!") + r.GetMessage() : std::to_string((unsigned)r.GetValue());
}

// A PreferenceValue result prints as "type id:text"; for example "3:-3" is id 3 holding -3.
std::string Outcome(const Kel::ValueResult<PreferenceValue>& r)
{
    if (r.HasFailed())
    {
        return std::string("!") + r.GetMessage();
    }
    const PreferenceValue& v = r.GetValue();
    // The text comes from ToString, so a one-byte integer shows as its character; "5:\x05" is the
    // byte 5.
    return std::to_string(v.GetType()) + ":" + *v.ToString().GetValue();
}

// The outcome is a deferred lambda that Check runs, and what labels any mismatch.
struct Case
{
    const char* what;
    std::function<std::string()> outcome;
    std::string expected;
};

void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        // Every case is checked with EXPECT rather than ASSERT, so one mismatch does not hide the
        // cases after it.
        EXPECT_EQ(c.expected, c.outcome()) << c.what;
    }
}

// 2^63 and 2^64 are powers of two, so the double literals hold them exactly.
const double k2p63 = 9223372036854775808.0;
const double k2p64 = 18446744073709551616.0;

} // anonymous namespace

TEST(PreferenceValue, IntegerTargetsCheckTheirBoundsAndRoundHalvesAwayFromZero)
{
    // Halves round away from zero, and the bound is checked after rounding: 127.5 becomes 128 and
    // fails for int8, while -128.4 becomes -128 and fits. The literal 9223372036854775807.0 rounds
    // to 2^63 as a double, so it fails too. nextafter below 2^64 is 2^64 - 2048, which fits
    // uint64. 0.49999999999999994 + 0.5 rounds up to 1.0 in double arithmetic, so adding a half
    // and cutting off the fraction would give 1, but 0 is expected. -0.5 rounds to -1 and fails
    // for uint8, while -0.4 rounds to 0.
    Check({
        { "int32 127 to int8", [] { return Outcome(PreferenceValue(int32_t(127)).ToSignedInt8()); }, "127" },
        { "int32 128 to int8", [] { return Outcome(PreferenceValue(int32_t(128)).ToSignedInt8()); },
          "!" + Bounds("8-bit signed integer") },
        { "uint16 200 to int8", [] { return Outcome(PreferenceValue(uint16_t(200)).ToSignedInt8()); },
          "!" + Bounds("8-bit signed integer") },
        { "double 127.4 to int8", [] { return Outcome(PreferenceValue(127.4).ToSignedInt8()); }, "127" },
        { "double 127.5 to int8", [] { return Outcome(PreferenceValue(127.5).ToSignedInt8()); },
          "!" + Bounds("8-bit signed integer") },
        { "double -128.4 to int8", [] { return Outcome(PreferenceValue(-128.4).ToSignedInt8()); }, "-128" },
        { "double 2.5 to int32", [] { return Outcome(PreferenceValue(2.5).ToSignedInt32()); }, "3" },
        { "double -2.5 to int32", [] { return Outcome(PreferenceValue(-2.5).ToSignedInt32()); }, "-3" },
        { "int64 -1 to uint32", [] { return Outcome(PreferenceValue(int64_t(-1)).ToUnsignedInt32()); },
          "!" + Bounds("32-bit unsigned integer") },
        { "uint64 2^63 to int64", [] { return Outcome(PreferenceValue(uint64_t(1) << 63).ToSignedInt64()); },
          "!" + Bounds("64-bit signed integer") },
        { "uint64 max to uint64", [] { return Outcome(PreferenceValue(UINT64_MAX).ToUnsignedInt64()); },
          "18446744073709551615" },
        { "true to uint64", [] { return Outcome(PreferenceValue(true).ToUnsignedInt64()); }, "1" },
        // The bounds of a rounded double are 2^63 and 2^64 exactly.
        { "double 2^63 to int64", [] { return Outcome(PreferenceValue(k2p63).ToSignedInt64()); },
          "!" + Bounds("64-bit signed integer") },
        { "double 9223372036854775807.0 to int64",
          [] { return Outcome(PreferenceValue(9223372036854775807.0).ToSignedInt64()); },
          "!" + Bounds("64-bit signed integer") },
        { "double -2^63 to int64", [] { return Outcome(PreferenceValue(-k2p63).ToSignedInt64()); },
          "-9223372036854775808" },
        { "largest double below 2^64 to uint64",
          [] { return Outcome(PreferenceValue(std::nextafter(k2p64, 0.0)).ToUnsignedInt64()); },
          "18446744073709549568" },
        { "double 2^64 to uint64", [] { return Outcome(PreferenceValue(k2p64).ToUnsignedInt64()); },
          "!" + Bounds("64-bit unsigned integer") },
        { "0.49999999999999994 to uint64",
          [] { return Outcome(PreferenceValue(0.49999999999999994).ToUnsignedInt64()); }, "0" },
        { "-0.5 to uint8", [] { return Outcome(PreferenceValue(-0.5).ToUnsignedInt8()); },
          "!" + Bounds("8-bit unsigned integer") },
        { "-0.4 to uint8", [] { return Outcome(PreferenceValue(-0.4).ToUnsignedInt8()); }, "0" },
        { "NaN to int32", [] { return Outcome(PreferenceValue(std::nan("")).ToSignedInt32()); },
          "!" + Bounds("32-bit signed integer") },
        { "float infinity to uint16",
          [] { return Outcome(PreferenceValue(std::numeric_limits<float>::infinity()).ToUnsignedInt16()); },
          "!" + Bounds("16-bit unsigned integer") },
    });
}

TEST(PreferenceValue, TextIsReadAsTheClassicLocaleReadsIt)
{
    // Leading blanks are skipped and trailing text is ignored; empty text reads as 0. For 8-bit
    // targets, a single character reads as its code: "7" is 55 and \xC3 is -61. "70000" for int16
    // fails with the parse message, not the bounds one. Any minus sign before a nonzero digit
    // makes an unsigned target fail its bounds instead of wrapping, while "-0" gives 0.
    Check({
        { "' 42xyz' to int32", [] { return Outcome(Text(" 42xyz").ToSignedInt32()); }, "42" },
        { "'xyz' to int32", [] { return Outcome(Text("xyz").ToSignedInt32()); }, "!" + Parse("32-bit signed integer") },
        { "'' to int32", [] { return Outcome(Text("").ToSignedInt32()); }, "0" },
        { "'7' to int8: one character", [] { return Outcome(Text("7").ToSignedInt8()); }, "55" },
        { "'A' to uint8", [] { return Outcome(Text("  A").ToUnsignedInt8()); }, "65" },
        { "'\\xC3' to int8", [] { return Outcome(Text("\xC3").ToSignedInt8()); }, "-61" },
        { "blanks to int8", [] { return Outcome(Text(" \t").ToSignedInt8()); }, "!" + Parse("8-bit signed integer") },
        { "'70000' to int16", [] { return Outcome(Text("70000").ToSignedInt16()); },
          "!" + Parse("16-bit signed integer") },
        { "'-5' to int64", [] { return Outcome(Text("-5").ToSignedInt64()); }, "-5" },
        { "'18446744073709551615' to uint64", [] { return Outcome(Text("18446744073709551615").ToUnsignedInt64()); },
          "18446744073709551615" },
        // A stream reads "-1" into an unsigned type as its maximum.
        { "'-1' to uint32", [] { return Outcome(Text("-1").ToUnsignedInt32()); }, "!" + Bounds("32-bit unsigned integer") },
        { "' -7x' to uint64", [] { return Outcome(Text(" -7x").ToUnsignedInt64()); },
          "!" + Bounds("64-bit unsigned integer") },
        { "'-0' to uint16", [] { return Outcome(Text("-0").ToUnsignedInt16()); }, "0" },
        { "'-' to uint16", [] { return Outcome(Text("-").ToUnsignedInt16()); }, "!" + Parse("16-bit unsigned integer") },
        { "'12abc' to double", [] { return Outcome(Text("12abc").ToFloatDouble()); }, "12.000000" },
        { "'1.5' to float", [] { return Outcome(Text("1.5").ToFloatSingle()); }, "1.500000" },
        { "'x' to double", [] { return Outcome(Text("x").ToFloatDouble()); }, "!" + Parse("double precision float") },
    });
}

TEST(PreferenceValue, FloatingTargetsTakeTheIntegersTheyHoldExactly)
{
    // Integers convert only below 10^6 in magnitude for float and below 10^15 for double: 999999
    // and 10^15 - 1 fit, while 1000000 and 10^15 fail, whatever their source type. A double that
    // is too big for a float gives an infinity with its sign, not a bounds failure.
    Check({
        { "int32 999999 to float", [] { return Outcome(PreferenceValue(int32_t(999999)).ToFloatSingle()); },
          "999999.000000" },
        { "int32 1000000 to float", [] { return Outcome(PreferenceValue(int32_t(1000000)).ToFloatSingle()); },
          "!" + Bounds("single precision float") },
        { "uint32 1000000 to float", [] { return Outcome(PreferenceValue(uint32_t(1000000)).ToFloatSingle()); },
          "!" + Bounds("single precision float") },
        { "int16 -32768 to float", [] { return Outcome(PreferenceValue(int16_t(-32768)).ToFloatSingle()); },
          "-32768.000000" },
        { "int64 10^15 to double", [] { return Outcome(PreferenceValue(int64_t(1000000000000000)).ToFloatDouble()); },
          "!" + Bounds("double precision float") },
        { "int64 10^15 - 1 to double",
          [] { return Outcome(PreferenceValue(int64_t(999999999999999)).ToFloatDouble()); }, "999999999999999.000000" },
        { "uint64 10^15 to double", [] { return Outcome(PreferenceValue(uint64_t(1000000000000000)).ToFloatDouble()); },
          "!" + Bounds("double precision float") },
        { "int32 min to double", [] { return Outcome(PreferenceValue(INT32_MIN).ToFloatDouble()); },
          "-2147483648.000000" },
        { "double 1e300 to float: an infinity",
          [] { return std::to_string(std::isinf(PreferenceValue(1e300).ToFloatSingle().GetValue())); }, "1" },
        { "double -1e300 to float keeps the sign",
          [] { return std::to_string(PreferenceValue(-1e300).ToFloatSingle().GetValue() < 0); }, "1" },
        { "float 0.1 to double is exact",
          [] { return std::to_string(double(0.1f) == PreferenceValue(0.1f).ToFloatDouble().GetValue()); }, "1" },
    });
}

TEST(PreferenceValue, BooleansAndTextsFollowTheirRules)
{
    const auto flag = [](const PreferenceValue& v) { return Outcome(v.ToBoolean()); };
    // Text is matched as a whole word without regard to case, so "Yes" is true, "FALSE" is false,
    // and "0" or "true" followed by a zero byte fail. Among numbers, 1e-8f and NaN give false and
    // -5 gives true.
    Check({
        { "'Yes'", [&] { return flag(Text("Yes")); }, "1" },
        { "'FALSE'", [&] { return flag(Text("FALSE")); }, "0" },
        { "'0'", [&] { return flag(Text("0")); }, "!" + Parse("boolean") },
        { "'true' and a zero byte", [&] { return flag(Text(std::string("true\0", 5))); }, "!" + Parse("boolean") },
        { "float 1e-8", [&] { return flag(PreferenceValue(1e-8f)); }, "0" },
        { "double NaN", [&] { return flag(PreferenceValue(std::nan(""))); }, "0" },
        { "int64 -5", [&] { return flag(PreferenceValue(int64_t(-5))); }, "1" },
    });

    const auto text = [](const PreferenceValue& v) {
        const auto r = v.ToString();
        return r.HasFailed() ? std::string("!") + r.GetMessage() : *r.GetValue();
    };
    // Doubles print with six significant digits, so 1234567.0 shows as "1.23457e+06". An int8
    // prints as its character, so 55 shows as "7".
    Check({
        { "double 0.1", [&] { return text(PreferenceValue(0.1)); }, "0.1" },
        { "double 1234567", [&] { return text(PreferenceValue(1234567.0)); }, "1.23457e+06" },
        { "true", [&] { return text(PreferenceValue(true)); }, "true" },
        { "int8 55: one character", [&] { return text(PreferenceValue(int8_t(55))); }, "7" },
        { "uint64 max", [&] { return text(PreferenceValue(UINT64_MAX)); }, "18446744073709551615" },
        { "unknown type", [&] { return text(Kel::PreferenceValueTestAccess::WithType(12)); },
          "!Cannot convert to string. Preference value type is unknown." },
    });

    // A string value answers its own shared text, zero bytes and all.
    const PreferenceValue bytes = Text(std::string("a\0b\xff", 4));
    EXPECT_EQ(4u, bytes.ToString().GetValue()->size());
    // ToString and ToValueType(kTypeString) on a string value give the same shared string object,
    // as the equal Get() pointers show.
    EXPECT_EQ(bytes.ToString().GetValue().Get(), bytes.ToValueType(PreferenceValue::kTypeString).GetValue().ToString().GetValue().Get());
    // A null char* value reads back as empty text.
    EXPECT_EQ("", *PreferenceValue((const char*)nullptr).ToString().GetValue());
}

TEST(PreferenceValue, UnknownTypesAndTargetsFailWithTheirMessages)
{
    const PreferenceValue unknown = Kel::PreferenceValueTestAccess::WithType(-1);
    EXPECT_EQ("!Cannot convert to 16-bit unsigned integer. Preference value type is unknown.",
              Outcome(unknown.ToUnsignedInt16()));
    EXPECT_EQ("!Cannot convert to boolean. Preference value type is unknown.", Outcome(unknown.ToBoolean()));
    EXPECT_EQ("!PreferenceValue::ToValueType() method was given an unknown type to convert to.",
              Outcome(PreferenceValue(1.0).ToValueType(12)));
    // ToValueType with the id 1 fails for 300.0 with the 8-bit signed bounds message, just as the
    // direct conversion would.
    EXPECT_EQ("!" + Bounds("8-bit signed integer"), Outcome(PreferenceValue(300.0).ToValueType(1)));
    EXPECT_FALSE(unknown == unknown.ToValueType(0).GetValue());
    // GetTypeName answers null for the id 12, which matches the id that ToValueType refuses above.
    EXPECT_EQ(nullptr, PreferenceValue::GetTypeName(12));
}

TEST(PreferenceValue, TypeSetsKeepTheirIdsInOrder)
{
    PreferenceValue::TypeSet set;
    set.Add(9);
    set.Add(3);
    set.Add(7);
    set.Add(3);
    // The second Add(3) is ignored, so three ids remain.
    EXPECT_EQ(3, set.GetCount());
    EXPECT_EQ(3, set.GetByIndex(0).GetValue());
    // The ids are kept in ascending order, not in the order they were added: index 0 is 3 and
    // index 2 is 9.
    EXPECT_EQ(9, set.GetByIndex(2).GetValue());
    EXPECT_STREQ("Index out of range.", set.GetByIndex(3).GetMessage());
    // A negative index also fails, like one past the end.
    EXPECT_TRUE(set.GetByIndex(-1).HasFailed());
    EXPECT_TRUE(set.HasIntegerType());
    EXPECT_TRUE(set.HasFloatType());
    set.Remove(3);
    set.Remove(7);
    // Removing 5, which was never added, is ignored; with only 9 left, HasIntegerType reports
    // false.
    set.Remove(5);
    EXPECT_FALSE(set.HasIntegerType());
    set.Clear();
    EXPECT_FALSE(set.HasFloatType());
}

TEST(PreferenceValue, AcceptedTypesAreTriedInTheirOrder)
{
    // The ids are added in list order, but the set keeps them sorted, so the list's order does not
    // decide which is tried first.
    const auto accepted = [](const PreferenceValue& v, std::initializer_list<int> ids) {
        PreferenceValue::TypeSet set;
        for (int id : ids)
        {
            set.Add(id);
        }
        return Outcome(v.ToAcceptedType(set));
    };
    // Per the case labels, for {5, 3} the uint8 is tried before int32, a 64-bit 300 picks id 2 as
    // its own width's signed type, negative text skips unsigned, and a double prefers text (11)
    // over integers. A float 2.0 with only {3} fails, and an empty set has its own message.
    Check({
        { "int16 5 to {5, 3}: uint8 before int32", [&] { return accepted(PreferenceValue(int16_t(5)), {5, 3}); }, "5:\x05" },
        { "int64 300 to {2, 6}: its own width's signed first", [&] { return accepted(PreferenceValue(int64_t(300)), {6, 2}); },
          "2:300" },
        { "'-3' to {7, 3}: no unsigned", [&] { return accepted(Text("-3"), {7, 3}); }, "3:-3" },
        { "'2.0' to {3}: through a double", [&] { return accepted(Text("2.0"), {3}); }, "3:2" },
        { "'yes' to {0, 3}", [&] { return accepted(Text("yes"), {0, 3}); }, "0:true" },
        { "true to {9}", [&] { return accepted(PreferenceValue(true), {9}); }, "9:1" },
        { "float 2.0 to {3}", [&] { return accepted(PreferenceValue(2.0f), {3}); },
          "!Failed to convert preference value to an accepted type." },
        { "double 2.5 to {11, 3}: text before integers", [&] { return accepted(PreferenceValue(2.5), {11, 3}); },
          "11:2.5" },
        { "own type", [&] { return accepted(PreferenceValue(uint32_t(7)), {7}); }, "7:7" },
        { "empty set", [&] { return accepted(PreferenceValue(1.0), {}); }, "!Given an empty type set." },
    });
}

TEST(PreferenceValue, EqualityComparesTypeAndValue)
{
    // As doubles, 0.1 + 0.2 and 0.3 differ in the last bit, yet they compare equal here, so double
    // equality is not plain ==.
    EXPECT_EQ(PreferenceValue(0.1 + 0.2), PreferenceValue(0.3));
    EXPECT_NE(PreferenceValue(0.3f), PreferenceValue(0.3));
    // Texts compare by their full length, so "a" and "a" with a zero byte after it differ.
    EXPECT_NE(Text("a"), Text(std::string("a\0", 2)));
    EXPECT_EQ(Text("abc"), Text("abc"));
    const PreferenceValue nan(std::nan(""));
    const PreferenceValue copy = nan;
    // A NaN compares unequal even to its copy, but Equals on the very same object is true.
    EXPECT_NE(nan, copy);
    EXPECT_TRUE(nan.Equals(nan)) << "a value equals itself";
    // The same number in different integer types is not equal, since the type is compared too.
    EXPECT_NE(PreferenceValue(int32_t(1)), PreferenceValue(int64_t(1)));
}

TEST(PreferenceValue, LocaleNamesThatCannotBeMadeGiveTheClassicLocale)
{
    // Each of these names must yield a locale that prints 1.5 as "1.5", the classic form, whether
    // it names no real locale or the classic one.
    for (const char* name : { "", "C", "LC_CTYPE=xx_YY.UTF-8;LC_NUMERIC=C", "no_SUCH.locale" })
    {
        const std::locale locale = PreferenceValue::LocaleNamed(name);
        EXPECT_EQ("1.5", *PreferenceValue(1.5).ToString(locale).GetValue()) << name;
    }
    // A null name must not throw.
    EXPECT_NO_THROW(PreferenceValue::LocaleNamed(nullptr));
}
