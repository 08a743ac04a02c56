// Kel::Test::LuaLiteral: a Lua string literal of any bytes, for a test that
// writes a game's text into its main.lua: each byte as a decimal escape, so
// that quotes, backslashes, line breaks and broken UTF-8 come through whole.
#ifndef KEL_TESTS_SUPPORT_LUA_LITERAL_H
#define KEL_TESTS_SUPPORT_LUA_LITERAL_H

#include <cstdio>
#include <string>

namespace Kel
{
namespace Test
{

inline std::string LuaLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\%03u", c);
        out += escaped;
    }
    return out + "\"";
}

} // namespace Test
} // namespace Kel

#endif
