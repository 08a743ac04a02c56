// Kel::ZolvinValueJSON: a plugin value as JSON text, for the services that
// keep or show what a game handed them (a notification's payload, the
// parameters of an analytics event). Dictionaries keep their order.
//
// What JSON cannot hold makes the whole value fail, as the system's
// serializer refuses it: data, images, numbers that are not finite, and
// dictionary keys that are booleans, or numbers (unless the caller asks
// for them as their text, as a table converted from a Lua array has them).
#ifndef KEL_PLUGINS_ZOLVINVALUEJSON_H
#define KEL_PLUGINS_ZOLVINVALUEJSON_H

#include "ZolvinValue.h"

#include <string>

namespace Kel {

class ZolvinValueJSON
{
public:
    enum Options
    {
        kCompact = 0,
        kIndented = 1,          // two spaces a level, one entry a line
        kNumberKeysAsText = 2,  // {[1] = "a"} writes as {"1": "a"}
    };

    // False (out unspecified) when the value cannot be written.
    static bool Write(ZolvinValue value, int options, std::string& out);
    // A finite number as JSON: its digits when it is whole (below 1e15),
    // else the fewest digits that read back as the same number.
    static std::string NumberText(double number);

private:
    static bool WriteValue(ZolvinValue value, int options, int depth, std::string& out);
    static void WriteString(const char* text, size_t length, std::string& out);
};

} // namespace Kel

#endif // KEL_PLUGINS_ZOLVINVALUEJSON_H
