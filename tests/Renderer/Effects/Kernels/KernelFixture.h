// The built-in effect kernels drawn one by one on the headless GL context:
// each kernel chunk is run in a plain Lua state, its definition table read
// back (texts, parameters, graph), its texts pasted behind the default shell
// as the engine assembles programs, and the effect drawn through the
// renderer with its parameter defaults or chosen values, per vertex or as
// uniforms as the definition says.
//
// Graph effects have no program of their own; ApplyGraph draws their nodes
// one after another, each node's output read back into a texture that the
// next node samples, the way the multi-pass drawing of graphs composes
// them.
#ifndef KEL_TESTS_RENDERER_EFFECTS_KERNELS_KERNEL_FIXTURE_H
#define KEL_TESTS_RENDERER_EFFECTS_KERNELS_KERNEL_FIXTURE_H

#include "tests/Renderer/GL/Replay/GLRenderFixture.h"

#include "Lua/EmbeddedChunks.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace KelTest
{

struct KernelParameter
{
    std::string name;
    int index = -1;
    std::vector<float> defaults;
    std::string type; // uniforms only: "scalar", "vec2", ..., "mat4"
};

struct KernelNode
{
    std::string effect, input1, input2;
};

struct KernelDefinition
{
    std::string chunk; // e.g. kernel_filter_invert_gl
    std::string category, name;
    bool hasVertex = false, hasFragment = false;
    std::string vertex, fragment; // the default kernel's where missing
    bool timeDependent = false;
    std::vector<KernelParameter> vertexData, uniformData;
    std::map<std::string, KernelNode> nodes; // graph effects
    std::string output;
    std::string error; // why the chunk could not be read

    bool IsGraph() const { return !output.empty(); }
    std::string FullName() const { return category + "." + name; }
};

// Every effect chunk (not the default kernel or shell), in name order.
inline std::vector<std::string> KernelChunkNames()
{
    std::vector<std::string> names;
    for (const Kel_EmbeddedChunk* c = Kel_EmbeddedChunks(); c->name; c++)
    {
        std::string name = c->name;
        if (0 == name.compare(0, 7, "kernel_") && name != "kernel_default_gl")
        {
            names.push_back(name);
        }
    }
    return names;
}

inline std::string KernelChunkName(const std::string& category, const std::string& name)
{
    return "kernel_" + category + "_" + name + "_gl";
}

namespace KernelLua
{

inline std::string StringField(lua_State* L, int table, const char* key)
{
    lua_getfield(L, table, key);
    std::string value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

inline std::vector<KernelParameter> Parameters(lua_State* L, int table, const char* key)
{
    std::vector<KernelParameter> out;
    lua_getfield(L, table, key);
    if (lua_istable(L, -1))
    {
        int list = lua_gettop(L);
        for (int i = 1; i <= (int)lua_objlen(L, list); i++)
        {
            lua_rawgeti(L, list, i);
            int entry = lua_gettop(L);
            KernelParameter p;
            p.name = StringField(L, entry, "name");
            p.type = StringField(L, entry, "type");
            lua_getfield(L, entry, "index");
            p.index = lua_isnumber(L, -1) ? (int)lua_tointeger(L, -1) : -1;
            lua_pop(L, 1);
            lua_getfield(L, entry, "default");
            if (lua_isnumber(L, -1))
            {
                p.defaults.push_back((float)lua_tonumber(L, -1));
            }
            else if (lua_istable(L, -1))
            {
                for (int k = 1; k <= (int)lua_objlen(L, -1); k++)
                {
                    lua_rawgeti(L, -1, k);
                    p.defaults.push_back((float)lua_tonumber(L, -1));
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 2);
            out.push_back(p);
        }
    }
    lua_pop(L, 1);
    return out;
}

} // namespace KernelLua

inline KernelDefinition LoadKernelDefinition(const std::string& chunkName)
{
    static const GLTestPrograms::Texts defaults = GLTestPrograms::LoadChunk("kernel_default_gl");

    KernelDefinition def;
    def.chunk = chunkName;
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(chunkName.c_str());
    if (!chunk)
    {
        def.error = "no such chunk";
        return def;
    }
    lua_State* L = luaL_newstate();
    if (0 != chunk->load(L) || 0 != lua_pcall(L, 0, 1, 0) || !lua_istable(L, -1))
    {
        def.error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "chunk returned no table";
        lua_close(L);
        return def;
    }
    int t = lua_gettop(L);
    using namespace KernelLua;
    def.category = StringField(L, t, "category");
    def.name = StringField(L, t, "name");
    def.vertex = StringField(L, t, "vertex");
    def.fragment = StringField(L, t, "fragment");
    def.hasVertex = !def.vertex.empty();
    def.hasFragment = !def.fragment.empty();
    if (!def.hasVertex)
    {
        def.vertex = defaults.vertex;
    }
    if (!def.hasFragment)
    {
        def.fragment = defaults.fragment;
    }
    lua_getfield(L, t, "isTimeDependent");
    def.timeDependent = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    def.vertexData = Parameters(L, t, "vertexData");
    def.uniformData = Parameters(L, t, "uniformData");

    lua_getfield(L, t, "graph");
    if (lua_istable(L, -1))
    {
        int graph = lua_gettop(L);
        def.output = StringField(L, graph, "output");
        lua_getfield(L, graph, "nodes");
        if (lua_istable(L, -1))
        {
            int nodes = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, nodes))
            {
                int node = lua_gettop(L);
                if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, node))
                {
                    KernelNode n;
                    n.effect = StringField(L, node, "effect");
                    n.input1 = StringField(L, node, "input1");
                    n.input2 = StringField(L, node, "input2");
                    def.nodes[lua_tostring(L, -2)] = n;
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_close(L);
    return def;
}

// Parameter values by name; a name the effect does not have fails the test.
typedef std::map<std::string, std::vector<float>> KernelValues;

class KernelTest : public GLRenderTest
{
protected:
    // The program of a (non-graph) definition, made once per renderer; with
    // texCoordZ the variant for vertices with a third texture coordinate.
    Kel::Program* ProgramFor(const KernelDefinition& def, bool texCoordZ = false)
    {
        std::string key = def.chunk + (texCoordZ ? " z" : "");
        auto found = programs.find(key);
        if (found != programs.end())
        {
            return found->second;
        }
        effects.push_back(GLTestPrograms::MakeEffect({def.vertex, def.fragment}, texCoordZ, true));
        Kel::Program* program = effects.back().program;
        programs[key] = program;
        return program;
    }

    // Draws the effect over the rectangle (x, y, w, h) of the target with
    // base as fill texture 0 and blend as fill texture 1 (base again when
    // null). Values override the defaults.
    void DrawEffect(const KernelDefinition& def, Kel::Texture* base, Kel::Texture* blend, const KernelValues& values,
                    float x, float y, float w, float h, RGBA8 tint = {255, 255, 255, 255}, bool texCoordZ = false)
    {
        for (const auto& v : values)
        {
            bool known = false;
            for (const auto* list : {&def.vertexData, &def.uniformData})
            {
                for (const KernelParameter& p : *list)
                {
                    known = known || p.name == v.first;
                }
            }
            EXPECT_TRUE(known) << def.FullName() << " has no parameter " << v.first;
        }
        auto valueOf = [&](const KernelParameter& p)
        {
            auto found = values.find(p.name);
            return found != values.end() ? found->second : p.defaults;
        };

        Kel::Geometry* rect = Rect(x, y, x + w, y + h, tint);
        float user[4] = {0, 0, 0, 0};
        for (const KernelParameter& p : def.vertexData)
        {
            std::vector<float> v = valueOf(p);
            if (p.index >= 0 && p.index < 4 && !v.empty())
            {
                user[p.index] = v[0];
            }
        }
        for (uint32_t i = 0; i < 4; i++)
        {
            Kel::Geometry::Vertex& vertex = rect->GetVertexData()[i];
            vertex.ux = user[0];
            vertex.uy = user[1];
            vertex.uz = user[2];
            vertex.uw = user[3];
            vertex.q = 1.f;
        }

        Kel::RenderData data = Data(rect, base);
        data.fProgram = ProgramFor(def, texCoordZ);
        data.fFillTexture1 = blend ? blend : base;
        Kel::Uniform** slots[4] = {&data.fUserUniform0, &data.fUserUniform1, &data.fUserUniform2, &data.fUserUniform3};
        for (const KernelParameter& p : def.uniformData)
        {
            Kel::Uniform::DataType type = Kel::Uniform::DataTypeForString(p.type.c_str());
            std::vector<float> v = valueOf(p);
            v.resize(Kel::Uniform::GetNumValues(type), 0.f);
            if (p.index >= 0 && p.index < 4)
            {
                *slots[p.index] = NewUniform(type, v.data());
            }
        }
        Draw(data);
    }

    // The effect drawn alone over the top left w x h pixels; the image of
    // that rectangle (rows top to bottom).
    std::vector<uint8_t> Apply(const KernelDefinition& def, Kel::Texture* base, Kel::Texture* blend,
                               const KernelValues& values, int w, int h, RGBA8 tint = {255, 255, 255, 255})
    {
        BeginFrame();
        DrawEffect(def, base, blend, values, 0, 0, (float)w, (float)h, tint);
        EndFrame();
        return Crop(fContext.ReadImage(), w, h);
    }

    // A graph effect: its nodes drawn in order from the output back to
    // "paint1" / "paint2", every node over w x h pixels with its defaults.
    std::vector<uint8_t> ApplyGraph(const KernelDefinition& def, Kel::Texture* paint1, Kel::Texture* paint2, int w,
                                    int h)
    {
        std::map<std::string, Kel::Texture*> done = {{"paint1", paint1}, {"paint2", paint2 ? paint2 : paint1}};
        std::vector<uint8_t> image;
        EvaluateNode(def, def.output, w, h, done, image, 0);
        return image;
    }

    Kel::Texture* TextureOf(const std::vector<uint8_t>& image, int w, int h,
                            Kel::Texture::Filter filter = Kel::Texture::kNearest)
    {
        return NewTexture((uint32_t)w, (uint32_t)h, Kel::Texture::kRGBA, image.data(), filter);
    }

    std::vector<uint8_t> Crop(const std::vector<uint8_t>& full, int w, int h) const
    {
        std::vector<uint8_t> out((size_t)w * h * 4);
        for (int y = 0; y < h && !full.empty(); y++)
        {
            memcpy(&out[(size_t)y * w * 4], &full[(size_t)y * kWidth * 4], (size_t)w * 4);
        }
        return out;
    }

private:
    Kel::Texture* EvaluateNode(const KernelDefinition& graph, const std::string& node, int w, int h,
                               std::map<std::string, Kel::Texture*>& done, std::vector<uint8_t>& image, int depth)
    {
        auto found = done.find(node);
        if (found != done.end())
        {
            return found->second;
        }
        auto n = graph.nodes.find(node);
        if (n == graph.nodes.end() || depth > 8)
        {
            ADD_FAILURE() << graph.FullName() << ": node " << node << " is missing or loops";
            return done["paint1"];
        }
        size_t dot = n->second.effect.find('.');
        KernelDefinition def =
            LoadKernelDefinition(KernelChunkName(n->second.effect.substr(0, dot), n->second.effect.substr(dot + 1)));
        Kel::Texture* in1 = n->second.input1.empty()
                                ? done["paint1"]
                                : EvaluateNode(graph, n->second.input1, w, h, done, image, depth + 1);
        Kel::Texture* in2 =
            n->second.input2.empty() ? nullptr : EvaluateNode(graph, n->second.input2, w, h, done, image, depth + 1);
        image = def.IsGraph() ? ApplyGraph(def, in1, in2, w, h) : Apply(def, in1, in2, KernelValues(), w, h);
        Kel::Texture* out = TextureOf(image, w, h);
        done[node] = out;
        return out;
    }

protected:
    void TearDown() override
    {
        programs.clear();
        GLRenderTest::TearDown();
    }

    std::map<std::string, Kel::Program*> programs;
};

} // namespace KelTest

#endif