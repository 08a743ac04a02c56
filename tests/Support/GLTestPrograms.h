// Programs for GL tests: the engine's default shell and kernel as the shader
// factory assembles them (shell text immediately followed by kernel text,
// the ES precision header in front, "#define TEX_COORD_Z 1" first for the
// texture-coordinate-Z variant), and custom vertex formats.
#ifndef KEL_TESTS_SUPPORT_GL_TEST_PROGRAMS_H
#define KEL_TESTS_SUPPORT_GL_TEST_PROGRAMS_H

#include "Core/SharedPtr.h"
#include "Lua/EmbeddedChunks.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/Program.h"
#include "Renderer/ProgramHeader.h"
#include "Renderer/ShaderResource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include "lualib.h"
}

namespace GLTestPrograms {

struct Texts
{
    std::string vertex;
    std::string fragment;
};

// The vertex and fragment strings of an embedded shader chunk's table.
inline Texts LoadChunk(const char* name)
{
    Texts texts;
    lua_State* L = luaL_newstate();
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(name);
    EXPECT_NE(nullptr, chunk) << name;
    if (chunk && 0 == chunk->load(L) && 0 == lua_pcall(L, 0, 1, 0) && lua_istable(L, -1))
    {
        lua_getfield(L, -1, "vertex");
        lua_getfield(L, -2, "fragment");
        if (lua_isstring(L, -2) && lua_isstring(L, -1))
        {
            texts.vertex = lua_tostring(L, -2);
            texts.fragment = lua_tostring(L, -1);
        }
    }
    EXPECT_FALSE(texts.vertex.empty()) << name;
    lua_close(L);
    return texts;
}

// A program of the default shell with the kernel texts, owned by a shader
// resource of the default category (as every program that reaches the
// backend is).
struct Effect
{
    std::unique_ptr<Kel::ShaderResource> resource;
    Kel::Program* program = nullptr;
};

inline Effect MakeEffect(const Texts& kernel, bool texCoordZ = false, bool verbose = false,
                         const Kel::SharedPtr<Kel::FormatExtensionList>& format = Kel::SharedPtr<Kel::FormatExtensionList>())
{
    static const Texts shell = LoadChunk("shell_default_gl");
    Effect effect;
    effect.program = new Kel::Program(nullptr);
    effect.program->SetVertexShaderSource((shell.vertex + kernel.vertex).c_str());
    effect.program->SetFragmentShaderSource((shell.fragment + kernel.fragment).c_str());
    std::string header = Kel::Program::HeaderForLanguage(Kel::Program::kOpenGLES, Kel::ProgramHeader());
    if (texCoordZ)
    {
        header = "#define TEX_COORD_Z 1\n" + header;
    }
    effect.program->SetHeaderSource(header.c_str());
    if (verbose)
    {
        effect.program->SetCompilerVerbose(true);
        effect.program->SetVertexKernelLine(Kel::Program::CountLines(shell.vertex.c_str()));
        effect.program->SetFragmentKernelLine(Kel::Program::CountLines(shell.fragment.c_str()));
    }
    effect.resource.reset(new Kel::ShaderResource(effect.program, Kel::kCategoryDefault));
    effect.resource->SetVertexExtension(format);
    return effect;
}

inline Effect MakeDefaultEffect(bool texCoordZ = false, bool verbose = false)
{
    static const Texts kernel = LoadChunk("kernel_default_gl");
    return MakeEffect(kernel, texCoordZ, verbose);
}

struct Attribute
{
    const char* name;
    int type; // 0 byte, 1 float
    int components;
    unsigned instances; // 0: per vertex
    bool normalized;
};

inline Kel::SharedPtr<Kel::FormatExtensionList> MakeFormat(const std::vector<Attribute>& attributes,
                                                          bool instanceByID = false)
{
    std::vector<ZolvinVertexExtensionAttributeData> data;
    for (const Attribute& a : attributes)
    {
        data.push_back({a.name, a.type, (uint8_t)a.normalized, (uint8_t)a.components, 0, a.instances});
    }
    ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), instanceByID ? 1 : 0,
                                         (uint32_t)data.size(), data.data()};
    Kel::FormatExtensionList* list = Kel::FormatExtensionList::Build(nullptr, &description);
    EXPECT_NE(nullptr, list);
    return Kel::SharedPtr<Kel::FormatExtensionList>(list);
}

} // namespace GLTestPrograms

#endif
