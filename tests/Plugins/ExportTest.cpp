// The player exports exactly the plugin interface and the Lua C API: every
// function the public header declares, the openers, the library base class,
// and nothing of the engine besides.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <cstring>
#include <string>

namespace {

// Every function declared in the public header tree (the main header and
// the headers beside it).
std::set<std::string> HeaderFunctions()
{
    std::set<std::string> names;
    const std::regex declaration(R"(ZOLVIN_\w*API[^;{#]*?\b(Zolvin\w+)\s*\()");
    const std::filesystem::path folder = std::filesystem::path(KEL_PLUGIN_HEADER).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (".h" != entry.path().extension())
        {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string header = text.str();
        for (std::sregex_iterator i(header.begin(), header.end(), declaration), end; i != end; ++i)
        {
            names.insert((*i)[1]);
        }
    }
    return names;
}

std::set<std::string> ExportedSymbols()
{
    std::set<std::string> names;
    const std::string command = std::string("nm -D --defined-only '") + KEL_ZOLVIN + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        return names;
    }
    char line[1024];
    while (fgets(line, sizeof(line), pipe))
    {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
        {
            names.insert(name);
        }
    }
    pclose(pipe);
    return names;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return 0 == text.compare(0, strlen(prefix), prefix);
}

} // namespace

TEST(Exports, ThePlayerExportsTheHeadersFunctionsAndNothingOfTheEngineBesides)
{
    const std::set<std::string> declared = HeaderFunctions();
    const std::set<std::string> exported = ExportedSymbols();
    ASSERT_GE(declared.size(), 70u) << "the header's declarations were not found";
    ASSERT_FALSE(exported.empty()) << "nm gave nothing for " << KEL_ZOLVIN;

    std::set<std::string> exportedInterface;
    for (const std::string& name : exported)
    {
        // The loaders of the linked plugins' Lua halves are exported by
        // name, beside the interface the header declares.
        if (StartsWith(name, "Zolvin") && !StartsWith(name, "ZolvinPluginLuaLoad_"))
        {
            exportedInterface.insert(name);
        }
    }
    EXPECT_EQ(declared, exportedInterface);
    for (const char* loader : { "ZolvinPluginLuaLoad_plugin_luasec_ssl", "ZolvinPluginLuaLoad_plugin_luasec_https",
                                "ZolvinPluginLuaLoad_plugin_luasec_options" })
    {
        EXPECT_EQ(1u, exported.count(loader)) << loader;
    }

    for (const char* opener : { "luaopen_ads", "luaopen_analytics", "luaopen_gameNetwork", "luaopen_base" })
    {
        EXPECT_EQ(1u, exported.count(opener)) << opener;
    }
    for (const char* api : { "lua_pushstring", "lua_pcall", "luaL_checklstring", "luaL_ref" })
    {
        EXPECT_EQ(1u, exported.count(api)) << api;
    }
    // The C++ library base: its members, vtable and type information.
    for (const char* symbol : { "_ZN6Zolvin10LuaLibrary11OpenWrapperEP9lua_State", "_ZTVN6Zolvin10LuaLibraryE",
                                "_ZTIN6Zolvin10LuaLibraryE", "_ZN6Zolvin10LuaLibrary10GetLibraryEP9lua_State" })
    {
        EXPECT_EQ(1u, exported.count(symbol)) << symbol;
    }

    for (const std::string& name : exported)
    {
        const bool allowed = StartsWith(name, "lua_") || StartsWith(name, "luaL_") || StartsWith(name, "luaopen_")
            || StartsWith(name, "Zolvin") || StartsWith(name, "_ZN6Zolvin10LuaLibrary") || StartsWith(name, "_ZNK6Zolvin10LuaLibrary")
            || StartsWith(name, "_ZN6Zolvin18LuaLibraryMetadata") || StartsWith(name, "_ZTVN6Zolvin10LuaLibrary")
            || StartsWith(name, "_ZTIN6Zolvin10LuaLibrary") || StartsWith(name, "_ZTSN6Zolvin10LuaLibrary")
            || std::string::npos != name.find('@') // data the C library copies into the program
            || name == "_edata" || name == "_end" || name == "__bss_start" || name == "_IO_stdin_used"
            || name == "_init" || name == "_fini";
        EXPECT_TRUE(allowed) << "exported, but not part of any interface: " << name;
    }
}
