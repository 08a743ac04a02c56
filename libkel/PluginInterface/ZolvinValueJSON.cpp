/*
 * Writes a plugin value tree into a string as JSON. WriteValue recurses through arrays and
 * dictionaries, and hands strings to WriteString and numbers to NumberText. Write clears the
 * output first. Any node that cannot be written makes the whole call false, and whatever text was
 * produced up to that point stays in out. The option flags (indenting, number keys as text) pass
 * unchanged down the recursion. The depth serves both the indentation and the guard against too
 * deep nesting.
 */
#include "PluginInterface/ZolvinValueJSON.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Kel {

bool ZolvinValueJSON::Write(ZolvinValue value, int options, std::string& out)
{
    out.clear();
    return WriteValue(value, options, 0, out);
}

void ZolvinValueJSON::WriteString(const char* text, size_t length, std::string& out)
{
    out += '"';
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = (unsigned char)text[i];
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                {
                    char escaped[8];
                    snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                }
                else
                {
                    out += (char)c;
                }
        }
    }
    out += '"';
}

std::string ZolvinValueJSON::NumberText(double number)
{
    char text[32];
    // Whole numbers as their digits: 10 is "10", never "1e+01", which
    // fewer digits of "%g" would make of it. Below 1e15 every whole double
    // has at most 15 digits, so they are exact.
    if (std::fabs(number) < 1e15 && number == std::trunc(number))
    {
        // For example, 10.0 gives "10" and 123456789012345.0 gives all fifteen digits. Negative
        // zero is also whole, and "%.0f" writes it as "-0".
        snprintf(text, sizeof text, "%.0f", number);
        return text;
    }
    // Others: the fewest significant digits that read back as the same
    // number; a fraction never needs the exponent form below 1e15, so only
    // very large or very small numbers take it.
    snprintf(text, sizeof text, "%.17g", number);
    // The 17-digit text is kept as a fallback. The precision then climbs from 1, and the first
    // text that strtod reads back as the same double wins. For example, 0.1 round-trips at
    // precision 1 and is written "0.1", while 1e-7 comes out as "1e-07".
    for (int precision = 1; precision < 17; ++precision)
    {
        char shorter[32];
        snprintf(shorter, sizeof shorter, "%.*g", precision, number);
        if (strtod(shorter, nullptr) == number)
        {
            return shorter;
        }
    }
    // This is reached only when no precision from 1 to 16 reads back exactly.
    return text;
}

bool ZolvinValueJSON::WriteValue(ZolvinValue value, int options, int depth, std::string& out)
{
    // The value model cuts nesting at its own depth; this only guards the
    // C stack against a hand-built value.
    if (depth > ZOLVIN_VALUE_MAX_DEPTH)
    {
        return false;
    }
    const bool indented = 0 != (options & kIndented);
    // In indented mode this writes a line break and two spaces per level. In compact mode it
    // writes nothing, so the same loops serve both layouts.
    auto newline = [&](int level) {
        if (indented)
        {
            out += '\n';
            out.append(2 * (size_t)level, ' ');
        }
    };
    switch (ZolvinValueGetKind(value))
    {
        case kZolvinValueNull:
            out += "null";
            return true;
        case kZolvinValueBoolean:
            out += ZolvinValueGetBoolean(value) ? "true" : "false";
            return true;
        case kZolvinValueNumber:
        {
            const double number = ZolvinValueGetNumber(value);
            // NaN and the infinities fail the whole write, not just this element.
            if (!std::isfinite(number))
            {
                return false;
            }
            out += NumberText(number);
            return true;
        }
        case kZolvinValueString:
        {
            size_t length = 0;
            // The length comes from the value itself, so a string holding zero bytes is written in
            // full.
            const char* text = ZolvinValueGetString(value, &length);
            WriteString(text, length, out);
            return true;
        }
        case kZolvinValueArray:
        {
            const size_t n = ZolvinValueGetCount(value);
            out += '[';
            for (size_t i = 0; i < n; ++i)
            {
                // A comma goes before every element except the first, and the line break follows
                // it.
                out += i ? "," : "";
                newline(depth + 1);
                if (!WriteValue(ZolvinValueArrayGet(value, i), options, depth + 1, out))
                {
                    return false;
                }
            }
            // An empty array stays "[]" even when indented. A non-empty one closes on its own line
            // at the parent's level. For example, [1] indented at depth 0 becomes "[", then a line
            // with two spaces and 1, then "]".
            if (n)
            {
                newline(depth);
            }
            out += ']';
            return true;
        }
        case kZolvinValueDictionary:
        {
            const size_t n = ZolvinValueGetCount(value);
            out += '{';
            for (size_t i = 0; i < n; ++i)
            {
                out += i ? "," : "";
                newline(depth + 1);
                ZolvinValue key = ZolvinValueDictionaryKeyAt(value, i);
                // String keys are written as they are. Any other kind of key must be turned into
                // text or refused, since JSON object keys are strings.
                if (kZolvinValueString == ZolvinValueGetKind(key))
                {
                    size_t length = 0;
                    const char* text = ZolvinValueGetString(key, &length);
                    WriteString(text, length, out);
                }
                else if (0 != (options & kNumberKeysAsText) && kZolvinValueNumber == ZolvinValueGetKind(key))
                {
                    std::string text;
                    // The number key is written compactly into its own buffer and then quoted, so
                    // key 1 becomes "1" and key 0.5 becomes "0.5".
                    WriteValue(key, kCompact, depth + 1, text);
                    WriteString(text.data(), text.size(), out);
                }
                else
                {
                    // Boolean keys, and number keys without kNumberKeysAsText, fail the whole
                    // write.
                    return false;
                }
                // Indented output puts a space on each side of the colon.
                out += indented ? " : " : ":";
                if (!WriteValue(ZolvinValueDictionaryValueAt(value, i), options, depth + 1, out))
                {
                    return false;
                }
            }
            if (n)
            {
                newline(depth);
            }
            out += '}';
            return true;
        }
        default:
            return false; // data and images have no JSON form
    }
}

} // namespace Kel
