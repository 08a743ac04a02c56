/*
 * Compiles and caches effect programs for each category, and lets Lua define, undefine and list
 * game effects and register plugin extensions. Definitions, loaders, prototype caches and graph
 * stubs all live in a private Lua state's registry: per category there is a table of loader
 * functions and a cache of boxed prototype Shaders, and one shared table holds stubs by category
 * and name. NewShader clones a cached prototype or runs the name's loader. The loader's kernel is
 * joined to the shell text to build a ShaderComposite, or a node graph is built through
 * BuildGraph; the prototype is cached and a clone handed out. No prototype can be built unless
 * Initialize loaded the shell chunk.
 */
#include "Renderer/Effects/ShaderFactory.h"

#include "Renderer/Program.h"
#include "Renderer/Effects/ShaderComposite.h"
#include "Renderer/Effects/ShaderData.h"
#include "Renderer/Effects/ShaderInput.h"
#include "Renderer/Effects/ShaderProxy.h"
#include "Renderer/ShaderResource.h"
#include "Renderer/TimeTransform.h"
#include "Renderer/Uniform.h"
#include "ZolvinShellTransform.h"
#include "ZolvinVertexExtension.h"

#include "Core/Log.h"
#include "Lua/EmbeddedChunks.h"
#include "Lua/Lua.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

namespace Kel {

namespace {

// The metatable of the boxes that hold cached prototypes; its collector deletes the boxed Shader.
const char kPrototypeMetatable[] = "ShaderFactoryPrototype";
const char kStubsKey[] = "shaderFactory.stubs";
const char kExternalInfoKey[] = "zolvinshaderexternalinfo";
const char kShellChunk[] = "shell_default_gl";
const char kDefaultKernelChunk[] = "kernel_default_gl";
const char kContext[] = "graphics.defineEffect()";

const char* CategoryName(ShaderCategory category)
{
    // The result is used both as the registry key of the category's prototype cache and in log
    // text.
    const char* name = StringForShaderCategory(category);
    return name ? name : "default";
}

std::string DefinitionsKey(ShaderCategory category)
{
    // Registry key of the category's loader table, kept apart from the cache key, which is the
    // bare category name.
    return std::string("zolvin.kernel.") + CategoryName(category);
}

// Runs an embedded chunk: pushes what it returned, or nil on failure.
int LoadBuiltIn(lua_State* L)
{
    // The chunk pointer is the closure's upvalue set by InstallBuiltInLoaders; a null chunk or a
    // failed load leaves nil on top as the result, which BuildPrototype rejects as not a table.
    const Kel_EmbeddedChunk* chunk = static_cast<const Kel_EmbeddedChunk*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!chunk || 0 != chunk->load(L))
    {
        lua_pushnil(L);
        return 1;
    }
    // lua_call is unprotected; an error in the chunk reaches the lua_pcall in BuildPrototype that
    // ran this loader.
    lua_call(L, 0, 1);
    return 1;
}

// A game effect's loader: its stored definition and its graph's stubs.
int LoadDefinition(lua_State* L)
{
    // Upvalue 1 is the definition table copied by DefineEffect and upvalue 2 its stub table or
    // nil; the same table comes back on every call.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    return 2;
}

int DeletePrototype(lua_State* L)
{
    // luaL_checkudata lets only prototype boxes reach the delete; the box is emptied afterwards.
    Shader** box = static_cast<Shader**>(luaL_checkudata(L, 1, kPrototypeMetatable));
    delete *box;
    *box = nullptr;
    return 0;
}

// Whether fragment kernel text names one of the paint's samplers outside
// its comments. Effects that never sample them (generators, kernels that
// only scale the tint) are not handed a paint's picture twice.
bool SamplesPaintTextures(const char* text)
{
    // Matching is by whole identifier, so words such as u_FillSampler0x or my_ZolvinSampler1 do
    // not count.
    static const char* const kSamplers[] = {"u_FillSampler0", "u_FillSampler1", "ZolvinSampler0",
                                            "ZolvinSampler1"};
    auto isWord = [](char c) { return '_' == c || isalnum((unsigned char)c); };
    const char* p = text ? text : "";
    while (*p)
    {
        if ('/' == p[0] && '/' == p[1])
        {
            // A line comment skips to its newline; a comment on the last line ends the scan.
            p = strchr(p, '\n');
            p = p ? p : "";
        }
        else if ('/' == p[0] && '*' == p[1])
        {
            // An unterminated block comment ends the scan, with nothing found after it.
            const char* end = strstr(p + 2, "*/");
            p = end ? end + 2 : "";
        }
        else if (isWord(*p))
        {
            const char* start = p;
            while (isWord(*p))
            {
                ++p;
            }
            const size_t length = (size_t)(p - start);
            for (const char* sampler : kSamplers)
            {
                if (strlen(sampler) == length && 0 == strncmp(start, sampler, length))
                {
                    return true;
                }
            }
        }
        else
        {
            ++p;
        }
    }
    return false;
}

bool ReadTexts(lua_State* L, const char* chunkName, std::string& vertex, std::string& fragment)
{
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(chunkName);
    int top = lua_gettop(L);
    bool ok = false;
    // The chunk must run and return a table with string "vertex" and "fragment" fields; anything
    // else logs an error. The stack is restored either way.
    if (chunk && 0 == chunk->load(L) && 0 == lua_pcall(L, 0, 1, 0) && lua_istable(L, -1))
    {
        lua_getfield(L, -1, "vertex");
        lua_getfield(L, -2, "fragment");
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING)
        {
            vertex = lua_tostring(L, -2);
            fragment = lua_tostring(L, -1);
            ok = true;
        }
    }
    lua_settop(L, top);
    if (!ok)
    {
        Kel_Log("ERROR: Could not load the shader chunk '%s'\n", chunkName);
    }
    return ok;
}

// Returns a pointer into out, valid while out is unchanged, or null when the field is missing or
// not a string (numbers included); out is then left untouched.
const char* StringField(lua_State* L, int index, const char* key, std::string& out)
{
    lua_getfield(L, index, key);
    const char* result = nullptr;
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        out = lua_tostring(L, -1);
        result = out.c_str();
    }
    lua_pop(L, 1);
    return result;
}

int ClampSlot(lua_State* L, int entry)
{
    lua_getfield(L, entry, "index");
    // A missing or non-numeric index reads as 0; values are clamped, so 7 names slot 3 and -1 slot
    // 0.
    int slot = (int)lua_tointeger(L, -1);
    lua_pop(L, 1);
    return std::max(0, std::min(3, slot));
}

void InstallBuiltInLoaders(lua_State* L, ShaderCategory category)
{
    // Example: for a category whose name is filter and the built-in name blur, the chunk looked up
    // is kernel_filter_blur_gl.
    const std::string prefix = std::string("kernel_") + CategoryName(category) + "_";
    for (const std::string& name : ShaderFactory::BuiltInNames(category))
    {
        const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk((prefix + name + "_gl").c_str());
        // Each loader closure carries the chunk pointer as a light userdata, so the chunk runs
        // again on every build.
        lua_pushlightuserdata(L, const_cast<Kel_EmbeddedChunk*>(chunk));
        lua_pushcclosure(L, &LoadBuiltIn, 1);
        lua_setfield(L, -2, name.c_str());
    }
}

// The built-in effect's programs: their fragments' alpha is the vertex
// colour's times fill texture 0's (see Program::IsOpaqueWithFill).
void MarkOpaqueWithFill(ShaderResource& resource)
{
    // Every program variant the resource holds is marked; absent variants are skipped.
    for (int mod = 0; mod < ShaderResource::kNumProgramMods; ++mod)
    {
        if (Program* program = resource.GetProgram((ShaderResource::ProgramMod)mod))
        {
            program->SetOpaqueWithFill(true);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Built-in effects: exactly the effect chunks embedded in the executable.

const std::vector<std::string>& ShaderFactory::BuiltInNames(ShaderCategory category)
{
    static std::vector<std::string> sNames[kNumCategories];
    static bool sListed = false;
    // The names are gathered once, on the first call, from the embedded chunk list, and sorted so
    // IsBuiltIn can binary-search them.
    if (!sListed)
    {
        sListed = true;
        for (const Kel_EmbeddedChunk* chunk = Kel_EmbeddedChunks(); chunk && chunk->name; ++chunk)
        {
            const char* text = chunk->name;
            size_t length = strlen(text);
            // Only names of the form kernel_<category>_<name>_gl count; the minimum length of 10
            // is the 7-character prefix plus the 3-character suffix. Example:
            // kernel_filter_blur_gl has length 21, so rest is the 11 characters filter_blur.
            if (0 != strncmp(text, "kernel_", 7) || length < 10 || 0 != strcmp(text + length - 3, "_gl"))
            {
                continue;
            }
            std::string rest(text + 7, length - 10);
            // Split at the first underscore: filter_blur gives category text filter and name blur;
            // a name with no underscore, or nothing after it, is skipped.
            size_t underscore = rest.find('_');
            if (underscore == std::string::npos || underscore + 1 >= rest.size())
            {
                continue;
            }
            ShaderCategory found = ShaderCategoryForString(rest.substr(0, underscore).c_str());
            // Chunks whose category text reads as the default category are not listed.
            if (found != kCategoryDefault)
            {
                sNames[found].push_back(rest.substr(underscore + 1));
            }
        }
        for (std::vector<std::string>& names : sNames)
        {
            std::sort(names.begin(), names.end());
        }
    }
    static const std::vector<std::string> sNone;
    // The default and out-of-range categories get an empty list.
    return (category > kCategoryDefault && category < kNumCategories) ? sNames[category] : sNone;
}

bool ShaderFactory::IsBuiltIn(ShaderCategory category, const char* name)
{
    const std::vector<std::string>& names = BuiltInNames(category);
    // A null name is never built in.
    return name && std::binary_search(names.begin(), names.end(), std::string(name));
}

void ShaderFactory::SetExternalInfo(lua_State* L, const char* name, const char* key)
{
    // The value to store is the one on top of L; with an empty stack nothing is stored.
    if (!L || lua_gettop(L) < 1)
    {
        return;
    }
    char field[1024];
    // Fields are keyed as the registry key, name and key joined by colons, with null parts empty;
    // the text is cut to fit 1024 bytes.
    snprintf(field, sizeof(field), "%s:%s:%s", kExternalInfoKey, name ? name : "", key ? key : "");
    lua_getfield(L, LUA_REGISTRYINDEX, kExternalInfoKey);
    // The table is created in the registry on first use.
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kExternalInfoKey);
    }
    // Copies the value from below the table and stores it; the pop then removes both the table and
    // the original value, so the call consumes the value it was given.
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, field);
    lua_pop(L, 2); // the table and the value
}

void ShaderFactory::ClearExternalInfo(lua_State* L, const char* name, const char* key)
{
    if (!L)
    {
        return;
    }
    // Storing nil removes the entry.
    lua_pushnil(L);
    SetExternalInfo(L, name, key);
}

// ---------------------------------------------------------------------------

ShaderFactory::ShaderFactory(Kel_Allocator* allocator, const ProgramHeader& header, const char* backendName,
                             const bool* compilerVerbose)
    : fAllocator(allocator),
      fDefaultShader(nullptr),
      fDefaultColorShader(nullptr),
      fL(Lua::New(true)),
      fShellProgram(nullptr),
      fDefaultKernelProgram(nullptr),
      fHeader(header),
      fBackendName(backendName ? backendName : ""),
      fCompilerVerbose(compilerVerbose),
      fColorShaderTried(false),
      fVertexLimits{0x7fffffff, true, true, true},
      fGraphsBuilding(),
      fGraphCycle(false)
{
    // Cache boxes get this collector, so a prototype dropped from its cache is deleted when the
    // private state collects the box.
    Lua::InitializeGCMetatable(fL, kPrototypeMetatable, &DeletePrototype);
    Initialize();
}

ShaderFactory::~ShaderFactory()
{
    delete fShellProgram;
    fShellProgram = nullptr;
    delete fDefaultKernelProgram;
    fDefaultKernelProgram = nullptr;
    Lua::Delete(fL);
    fL = nullptr;
    delete fDefaultColorShader;
    fDefaultColorShader = nullptr;
    delete fDefaultShader;
    fDefaultShader = nullptr;
}

void ShaderFactory::Initialize()
{
    std::string shellVertex, shellFragment, kernelVertex, kernelFragment;
    // The default shader and the text holders exist only if both chunks load; otherwise
    // fShellProgram stays null and BuildPrototype builds nothing.
    if (ReadTexts(fL, kShellChunk, shellVertex, shellFragment) &&
        ReadTexts(fL, kDefaultKernelChunk, kernelVertex, kernelFragment))
    {
        Program* program = AssembleProgram(shellVertex.c_str(), shellFragment.c_str(), kernelVertex.c_str(),
                                           kernelFragment.c_str(), ShaderResource::kDefault);
        SharedPtr<ShaderResource> resource(new ShaderResource(program, kCategoryDefault));
        // The default resource gets two programs, the plain one and a TEX_COORD_Z variant, as
        // every built effect does.
        resource->SetProgram(ShaderResource::kTexCoordZ,
                             AssembleProgram(shellVertex.c_str(), shellFragment.c_str(), kernelVertex.c_str(),
                                             kernelFragment.c_str(), ShaderResource::kTexCoordZ));
        MarkOpaqueWithFill(*resource);
        fDefaultShader = new Shader(fAllocator, resource, nullptr);

        // These two Programs keep the shell and default kernel texts for BuildPrototype to join
        // with each effect's kernel.
        fShellProgram = new Program(fAllocator);
        fShellProgram->SetVertexShaderSource(shellVertex.c_str());
        fShellProgram->SetFragmentShaderSource(shellFragment.c_str());
        fDefaultKernelProgram = new Program(fAllocator);
        fDefaultKernelProgram->SetVertexShaderSource(kernelVertex.c_str());
        fDefaultKernelProgram->SetFragmentShaderSource(kernelFragment.c_str());
    }

    // Each category from kCategoryFilter up gets a loader table filled with its built-in loaders,
    // and an empty prototype cache.
    for (int c = kCategoryFilter; c < kNumCategories; ++c)
    {
        ShaderCategory category = (ShaderCategory)c;
        lua_newtable(fL);
        InstallBuiltInLoaders(fL, category);
        lua_setfield(fL, LUA_REGISTRYINDEX, DefinitionsKey(category).c_str());
        lua_newtable(fL);
        lua_setfield(fL, LUA_REGISTRYINDEX, CategoryName(category));
    }
    // One stub table serves all categories; PushStubs adds per-category tables on demand.
    lua_newtable(fL);
    lua_setfield(fL, LUA_REGISTRYINDEX, kStubsKey);
}

Program* ShaderFactory::AssembleProgram(const char* shellVertex, const char* shellFragment,
                                        const char* kernelVertex, const char* kernelFragment, int mod) const
{
    Program* program = new Program(fAllocator);
    const bool verbose = fCompilerVerbose && *fCompilerVerbose;
    program->SetCompilerVerbose(verbose);
    if (verbose)
    {
        // With verbose compiling, the line count of each shell text is recorded, which is where
        // the kernel text begins in the joined source.
        program->SetVertexKernelLine(Program::CountLines(shellVertex));
        program->SetFragmentKernelLine(Program::CountLines(shellFragment));
    }
    // The final source is the shell text followed by the kernel text; null parts count as empty.
    program->SetVertexShaderSource((std::string(shellVertex ? shellVertex : "") + (kernelVertex ? kernelVertex : "")).c_str());
    program->SetFragmentShaderSource(
        (std::string(shellFragment ? shellFragment : "") + (kernelFragment ? kernelFragment : "")).c_str());

    // Only the backend named vulkanBackend gets the GLSL 4.50 header; any other name, the empty
    // default included, gets OpenGL ES.
    Program::Language language = fBackendName == "vulkanBackend" ? Program::kGLSL450 : Program::kOpenGLES;
    std::string header = Program::HeaderForLanguage(language, fHeader);
    if (mod == ShaderResource::kTexCoordZ)
    {
        // The variant's define goes before the language header.
        header = "#define TEX_COORD_Z 1\n" + header;
    }
    // An empty header leaves the program's header unset.
    if (!header.empty())
    {
        program->SetHeaderSource(header.c_str());
    }
    return program;
}

void ShaderFactory::PushDefinitions(ShaderCategory category) const
{
    lua_getfield(fL, LUA_REGISTRYINDEX, DefinitionsKey(category).c_str());
}

void ShaderFactory::PushCache(ShaderCategory category) const
{
    lua_getfield(fL, LUA_REGISTRYINDEX, CategoryName(category));
}

Shader* ShaderFactory::FindPrototype(ShaderCategory category, const char* name) const
{
    // The default category has no cache, and a null name finds nothing.
    if (category == kCategoryDefault || !name)
    {
        return nullptr;
    }
    PushCache(category);
    Shader* result = nullptr;
    if (lua_istable(fL, -1))
    {
        lua_getfield(fL, -1, name);
        // TestUserdata gives null for anything that is not a prototype box, so any other value in
        // the cache reads as not cached.
        Shader** box = static_cast<Shader**>(Lua::TestUserdata(fL, -1, kPrototypeMetatable));
        result = box ? *box : nullptr;
        lua_pop(fL, 1);
    }
    lua_pop(fL, 1);
    return result;
}

bool ShaderFactory::IsCached(ShaderCategory category, const char* name) const
{
    return nullptr != FindPrototype(category, name);
}

bool ShaderFactory::IsDefined(ShaderCategory category, const char* name) const
{
    if (category == kCategoryDefault || !name)
    {
        return false;
    }
    PushDefinitions(category);
    lua_getfield(fL, -1, name);
    // A name counts as defined when its loader table holds any non-nil value, built-in or game
    // effect.
    bool result = !lua_isnil(fL, -1);
    lua_pop(fL, 2);
    return result;
}

Shader* ShaderFactory::NewShader(const ShaderName& name)
{
    if (Shader* prototype = FindPrototype(name.GetCategory(), name.GetName()))
    {
        // The cached prototype stays in the cache; callers always receive a clone they own.
        return prototype->Clone(fAllocator);
    }
    // An empty name is never built.
    if (0 == name.GetName()[0])
    {
        return nullptr;
    }
    return BuildPrototype(name.GetCategory(), name.GetName(), 0);
}

Shader* ShaderFactory::NewShader(ShaderCategory category, const char* name)
{
    return NewShader(ShaderName(category, name));
}

Shader* ShaderFactory::GetDefaultColorShader()
{
    // The lookup happens once; a failed lookup stays null and is not retried.
    if (!fColorShaderTried)
    {
        fColorShaderTried = true;
        fDefaultColorShader = NewShader(kCategoryFilter, "color");
        if (fDefaultColorShader && fDefaultColorShader->GetResource().NotNull())
        {
            MarkOpaqueWithFill(*fDefaultColorShader->GetResource());
        }
    }
    return fDefaultColorShader;
}

Shader* ShaderFactory::BuildPrototype(ShaderCategory category, const char* name, int stubIndex)
{
    // Nothing is built for the default or an out-of-range category, for a null name, or when
    // Initialize could not load the shell.
    if (category <= kCategoryDefault || category >= kNumCategories || !name || !fShellProgram)
    {
        return nullptr;
    }
    LuaStackGuard guard(fL, "ShaderFactory::BuildPrototype");
    int top = lua_gettop(fL);

    // The loader: a graph's stub keeps the definition its graph was made
    // with; otherwise the current definition.
    bool fromStub = false;
    // stubIndex is an absolute index into fL's stack; 0 means no stubs.
    if (stubIndex > 0)
    {
        lua_getfield(fL, stubIndex, CategoryName(category));
        if (lua_istable(fL, -1))
        {
            lua_getfield(fL, -1, name);
            if (lua_istable(fL, -1))
            {
                lua_getfield(fL, -1, "kernel");
                // A kernel loader found in the stub stays on top and is called; the tables below
                // it are dropped by the final settop.
                fromStub = !lua_isnil(fL, -1);
                if (!fromStub)
                {
                    lua_pop(fL, 1);
                }
            }
        }
    }
    if (!fromStub)
    {
        // Drops whatever the stub lookup left before pushing the current loader.
        lua_settop(fL, top);
        PushDefinitions(category);
        lua_getfield(fL, -1, name);
    }
    // An unknown name finds nil here and returns null without a log line.
    if (!lua_isfunction(fL, -1))
    {
        lua_settop(fL, top);
        return nullptr;
    }
    // Loaders are asked for two results; a built-in's single result is padded with nil in the stub
    // position.
    if (0 != lua_pcall(fL, 0, 2, 0))
    {
        Kel_Log("ERROR: Could not load the effect %s.%s: %s\n", CategoryName(category), name,
                lua_tostring(fL, -1));
        lua_settop(fL, top);
        return nullptr;
    }
    // The definition sits just below the top, with its stubs (or nil) on top.
    int definition = lua_gettop(fL) - 1;
    int stubs = lua_gettop(fL);
    if (!lua_istable(fL, definition))
    {
        lua_settop(fL, top);
        return nullptr;
    }

    lua_getfield(fL, definition, "graph");
    if (lua_istable(fL, -1))
    {
        // A graph that names itself, directly or through other graphs,
        // would be built without end: its definition is met again while it
        // is being built. The whole request then fails.
        const void* key = lua_topointer(fL, definition);
        // The key is the definition table's identity. A stored definition's loader returns the
        // same table on every run, so meeting that table again means the graph is building itself.
        if (fGraphsBuilding.count(key))
        {
            Kel_Log("WARNING: The effect %s.%s is a graph that names itself through its nodes; it is not used\n",
                    CategoryName(category), name);
            fGraphCycle = true;
            lua_settop(fL, top);
            return nullptr;
        }
        fGraphsBuilding.insert(key);
        // The definition's stubs are passed on, so the graph's nodes resolve through the same stub
        // tables.
        Shader* graph = BuildGraph(lua_gettop(fL), lua_istable(fL, stubs) ? stubs : 0);
        fGraphsBuilding.erase(key);
        if (fGraphCycle)
        {
            delete graph;
            graph = nullptr;
            // The flag is cleared only when the outermost graph unwinds, so each enclosing graph
            // also deletes its result. Example: graph A has a node naming graph B, and B a node
            // naming A; the inner request for A returns null, then B is deleted, then A, and the
            // flag clears.
            fGraphCycle = !fGraphsBuilding.empty();
        }
        lua_settop(fL, top);
        // A graph result is not cached, so each request builds the graph again.
        return graph;
    }
    lua_pop(fL, 1);

    std::string vertex, fragment;
    const char* kernelVertex = StringField(fL, definition, "vertex", vertex);
    const char* kernelFragment = StringField(fL, definition, "fragment", fragment);
    // A missing kernel text falls back to the default kernel's, so a definition may supply only
    // one stage.
    if (!kernelVertex)
    {
        kernelVertex = fDefaultKernelProgram->GetVertexShaderSource();
    }
    if (!kernelFragment)
    {
        kernelFragment = fDefaultKernelProgram->GetFragmentShaderSource();
    }
    const char* shellVertex = fShellProgram->GetVertexShaderSource();
    const char* shellFragment = fShellProgram->GetFragmentShaderSource();

    SharedPtr<ShaderResource> resource(
        new ShaderResource(AssembleProgram(shellVertex, shellFragment, kernelVertex, kernelFragment,
                                           ShaderResource::kDefault),
                           category, name));
    resource->SetProgram(ShaderResource::kTexCoordZ,
                         AssembleProgram(shellVertex, shellFragment, kernelVertex, kernelFragment,
                                         ShaderResource::kTexCoordZ));
    lua_getfield(fL, definition, "isTimeDependent");
    // lua_toboolean treats any value other than false and nil as true.
    resource->SetUsesTime(lua_toboolean(fL, -1));
    lua_pop(fL, 1);
    // Decided from the fragment text actually used, the default kernel's included.
    resource->SetReadsPaintTextures(SamplesPaintTextures(kernelFragment));

    FillResource(resource, definition);

    // The prototype gets its own clone of the resource's default data, so edits through the
    // prototype do not reach the defaults.
    ShaderComposite* prototype =
        new ShaderComposite(fAllocator, resource, resource->GetDefaultData()->Clone(fAllocator));
    lua_settop(fL, top);

    // The caller then owns this uncached prototype itself.
    if (fromStub)
    {
        // Built from an undefined effect's old definition: the name now
        // belongs to whatever is defined under it, so nothing is cached.
        return prototype;
    }
    PushCache(category);
    // The box holds the prototype; the metatable's collector deletes it once the cache entry is
    // dropped and the box collected.
    Shader** box = static_cast<Shader**>(lua_newuserdata(fL, sizeof(Shader*)));
    *box = prototype;
    luaL_getmetatable(fL, kPrototypeMetatable);
    lua_setmetatable(fL, -2);
    // Cached under the resource's name; setfield pops the box and settop drops the cache table.
    lua_setfield(fL, -2, resource->GetName());
    lua_settop(fL, top);
    // The cached prototype is kept and a clone returned.
    return prototype->Clone(fAllocator);
}

// The definition's keys in a fixed order: defaults first (the layouts
// write into them), then the plugin extensions, the time transform and the
// parameter layouts.
void ShaderFactory::FillResource(const SharedPtr<ShaderResource>& resource, int definition)
{
    // The default data holds only a weak reference, so the resource that owns it does not keep
    // itself alive.
    resource->SetDefaultData(new ShaderData(WeakPtr<ShaderResource>(resource)));
    ReadExtensions(*resource, definition);
    ReadDetails(*resource, definition);

    // The time transform is read only for definitions that set isTimeDependent.
    if (resource->UsesTime())
    {
        lua_getfield(fL, definition, "timeTransform");
        if (lua_istable(fL, -1))
        {
            int index = lua_gettop(fL);
            // A transform is made only from a table in which TimeTransform::FindFunc finds a
            // function.
            if (const char* func = TimeTransform::FindFunc(fL, index, kContext))
            {
                TimeTransform* transform = new TimeTransform();
                TimeTransform::SetFunc(*transform, fL, index, kContext, func);
                resource->SetTimeTransform(transform);
            }
        }
        lua_pop(fL, 1);
    }

    lua_getfield(fL, definition, "vertexData");
    bool hasVertexData = lua_istable(fL, -1);
    lua_pop(fL, 1);
    // Any vertexData table selects per-vertex storage; otherwise uniforms are used, even when
    // uniformData is missing.
    resource->SetUsesUniforms(!hasVertexData);
    if (hasVertexData)
    {
        ReadVertexData(*resource, definition);
        lua_getfield(fL, definition, "uniformData");
        if (lua_istable(fL, -1))
        {
            // The uniformData table is then ignored; the effect keeps vertex data.
            Kel_Log("ERROR: Shader (%s) for category (%s) has BOTH vertexData and uniformData, which are mutually "
                    "exclusive.\n",
                    resource->GetName(), CategoryName(resource->GetCategory()));
        }
        lua_pop(fL, 1);
    }
    else
    {
        ReadUniformData(*resource, definition);
    }
}

void ShaderFactory::ReadVertexData(ShaderResource& resource, int definition)
{
    ShaderData* defaults = resource.GetDefaultData();
    lua_getfield(fL, definition, "vertexData");
    int list = lua_gettop(fL);
    // Only the array part up to lua_objlen is read; non-table entries are skipped.
    int count = (int)lua_objlen(fL, list);
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(fL, list, i);
        int entry = lua_gettop(fL);
        if (lua_istable(fL, entry))
        {
            int slot = ClampSlot(fL, entry);
            std::string name;
            if (StringField(fL, entry, "name", name))
            {
                // A nameless entry still writes its default, though Lua cannot reach its slot by
                // name.
                resource.SetVertexDataIndex(name.c_str(), slot);
            }
            lua_getfield(fL, entry, "default");
            // A missing default writes 0; when two entries share an index, the later entry's
            // default wins.
            defaults->SetVertexData(slot, (float)lua_tonumber(fL, -1));
            lua_pop(fL, 1);
        }
        lua_pop(fL, 1);
    }
    lua_pop(fL, 1);
}

void ShaderFactory::ReadUniformData(ShaderResource& resource, int definition)
{
    ShaderData* defaults = resource.GetDefaultData();
    lua_getfield(fL, definition, "uniformData");
    int list = lua_gettop(fL);
    if (lua_istable(fL, list))
    {
        int count = (int)lua_objlen(fL, list);
        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti(fL, list, i);
            int entry = lua_gettop(fL);
            if (lua_istable(fL, entry))
            {
                int slot = ClampSlot(fL, entry);
                std::string typeName;
                // StringField gives null when the type is missing, and that null is passed to
                // DataTypeForString as is.
                Uniform::DataType type = Uniform::DataTypeForString(StringField(fL, entry, "type", typeName));
                std::string name;
                if (StringField(fL, entry, "name", name))
                {
                    resource.SetUniformDataIndex(name.c_str(), slot, type);
                }
                // InitializeUniform leaves an occupied slot alone; when a later entry reuses an
                // index, the existing uniform is fetched below and filled only if its type
                // matches.
                defaults->InitializeUniform(fAllocator, slot, type);
                Uniform* uniform = defaults->GetUniform(slot);
                if (uniform && uniform->GetData() && uniform->GetDataType() == type)
                {
                    float* values = uniform->GetData();
                    uint32_t n = uniform->GetNumValues();
                    lua_getfield(fL, entry, "default");
                    int value = lua_gettop(fL);
                    int length = lua_istable(fL, value) ? (int)lua_objlen(fL, value) : 0;
                    for (uint32_t k = 0; k < n; ++k)
                    {
                        float v = 0.f;
                        // A number default fills every value; a table fills values in order, with
                        // 0 past its length; anything else gives zeros. Example: a three-value
                        // type with default {1, 2} gets 1, 2, 0.
                        if (lua_type(fL, value) == LUA_TNUMBER)
                        {
                            v = (float)lua_tonumber(fL, value);
                        }
                        else if ((int)k < length)
                        {
                            lua_rawgeti(fL, value, (int)k + 1);
                            v = (float)lua_tonumber(fL, -1);
                            lua_pop(fL, 1);
                        }
                        values[k] = v;
                    }
                    lua_pop(fL, 1);
                }
            }
            lua_pop(fL, 1);
        }
    }
    lua_pop(fL, 1);
}

void ShaderFactory::ReadDetails(ShaderResource& resource, int definition)
{
    lua_getfield(fL, definition, "details");
    int details = lua_gettop(fL);
    if (lua_istable(fL, details))
    {
        lua_pushnil(fL);
        // lua_next walks the details table; only string keys with string or number values are
        // kept, and each other pair draws one warning.
        while (lua_next(fL, details))
        {
            int keyType = lua_type(fL, -2);
            int valueType = lua_type(fL, -1);
            bool goodKey = keyType == LUA_TSTRING;
            bool goodValue = valueType == LUA_TSTRING || valueType == LUA_TNUMBER;
            if (goodKey && goodValue)
            {
                // Converting the value in place is safe; the key stays intact.
                std::string value = lua_tostring(fL, -1);
                resource.AddEffectDetail(lua_tostring(fL, -2), value.c_str());
            }
            else if (goodKey)
            {
                Lua::Warning(fL, "Invalid effect details: expected string, but got '%s' value (key = %s)\n",
                             lua_typename(fL, valueType), lua_tostring(fL, -2));
            }
            else if (goodValue)
            {
                std::string value = lua_tostring(fL, -1);
                Lua::Warning(fL, "Invalid effect details: expected string, but got '%s' key (value = %s)\n",
                             lua_typename(fL, keyType), value.c_str());
            }
            else
            {
                Lua::Warning(fL, "Invalid effect details: expected strings, got '%s' key and '%s' value\n",
                             lua_typename(fL, keyType), lua_typename(fL, valueType));
            }
            lua_pop(fL, 1);
        }
    }
    else if (!lua_isnil(fL, details))
    {
        // Anything other than a table or nil draws a warning and is otherwise ignored.
        Lua::Warning(fL, "Expected details table, got %s\n", luaL_typename(fL, details));
    }
    lua_pop(fL, 1);
}

void ShaderFactory::ReadExtensions(ShaderResource& resource, int definition)
{
    struct Kind
    {
        const char* key;
        const char* none;
        const char* unknown;
    };
    static const Kind kKinds[] = {
        {"dataType", "No data types registered", "No data type registered under '%s'"},
        {"shellTransform", "No shell transforms registered", "No shell transform registered under '%s'"},
        {"vertexExtension", "No vertex extensions registered", "No vertex extension registered under '%s'"},
    };
    // The three kinds share one path: i picks the map, 0 for data types, 1 for shell transforms, 2
    // for vertex extensions.
    for (int i = 0; i < 3; ++i)
    {
        const Kind& kind = kKinds[i];
        lua_getfield(fL, definition, kind.key);
        if (lua_isnil(fL, -1))
        {
            lua_pop(fL, 1);
            continue;
        }
        // lua_type is checked, so a number counts as not a string here.
        if (lua_type(fL, -1) != LUA_TSTRING)
        {
            Lua::Warning(fL, "`%s` expected to be a string, got %s\n", kind.key, luaL_typename(fL, -1));
            lua_pop(fL, 1);
            continue;
        }
        std::string name = lua_tostring(fL, -1);
        lua_pop(fL, 1);
        size_t registered = i == 0 ? fDataTypes.size() : (i == 1 ? fShellTransforms.size() : fVertexExtensions.size());
        if (registered == 0)
        {
            Lua::Warning(fL, "%s\n", kind.none);
            continue;
        }
        bool found = false;
        if (i == 0)
        {
            auto it = fDataTypes.find(name);
            // Found only if the name is registered and the resource accepts the callbacks; a
            // refusal draws the same warning as an unknown name.
            found = it != fDataTypes.end() && resource.SetDataTypeCallbacks(it->second.data());
        }
        else if (i == 1)
        {
            auto it = fShellTransforms.find(name);
            // The stored bytes are read back as the registered structure.
            found = it != fShellTransforms.end() &&
                    resource.SetShellTransform(reinterpret_cast<const ZolvinShellTransform*>(it->second.data()));
        }
        else
        {
            auto it = fVertexExtensions.find(name);
            found = it != fVertexExtensions.end();
            if (found)
            {
                resource.SetVertexExtension(it->second);
            }
        }
        if (!found)
        {
            // kind.unknown is a format with one %s, filled with the name.
            Lua::Warning(fL, (std::string(kind.unknown) + "\n").c_str(), name.c_str());
        }
    }
}

// ---------------------------------------------------------------------------
// Graphs

namespace {

struct GraphNode
{
    std::string effect;
    std::string input1;
    std::string input2;
};

bool IsPaintInput(const std::string& name)
{
    // These two names stand for the paint's own textures; they are never looked up among the
    // graph's nodes.
    return name == "paint1" || name == "paint2";
}

} // namespace

Shader* ShaderFactory::NewNodeShader(const ShaderName& name, int stubIndex)
{
    Shader* result = nullptr;
    bool stubbed = false;
    // A stub carrying a kernel marks an effect that was undefined after this graph was defined;
    // the graph keeps building the old definition.
    if (stubIndex > 0)
    {
        lua_getfield(fL, stubIndex, CategoryName(name.GetCategory()));
        if (lua_istable(fL, -1))
        {
            lua_getfield(fL, -1, name.GetName());
            if (lua_istable(fL, -1))
            {
                lua_getfield(fL, -1, "kernel");
                stubbed = !lua_isnil(fL, -1);
                lua_pop(fL, 1);
            }
            lua_pop(fL, 1);
        }
        lua_pop(fL, 1);
    }
    if (stubbed)
    {
        // Built from a stub, the result is an uncached prototype that the graph now owns.
        result = BuildPrototype(name.GetCategory(), name.GetName(), stubIndex);
    }
    else if (Shader* prototype = FindPrototype(name.GetCategory(), name.GetName()))
    {
        result = prototype->Clone(fAllocator);
    }
    else if (name.GetName()[0])
    {
        result = BuildPrototype(name.GetCategory(), name.GetName(), 0);
    }
    // A node whose effect cannot be built draws as the default shader, except while a graph cycle
    // is unwinding; then null is kept so the whole request fails.
    if (!result && fDefaultShader && !fGraphCycle)
    {
        Kel_Log("WARNING: The effect graph node effect (%s.%s) could not be built; it draws the plain texture\n",
                CategoryName(name.GetCategory()), name.GetName());
        result = fDefaultShader->Clone(fAllocator);
    }
    return result;
}

Shader* ShaderFactory::BuildGraph(int graphIndex, int stubIndex)
{
    // A snapshot of the graph: later edits of the table change nothing.
    std::map<std::string, GraphNode> nodes;
    std::string output;
    // A missing output leaves the string empty, which fails the check below.
    StringField(fL, graphIndex, "output", output);
    lua_getfield(fL, graphIndex, "nodes");
    if (lua_istable(fL, -1))
    {
        int table = lua_gettop(fL);
        lua_pushnil(fL);
        while (lua_next(fL, table))
        {
            if (lua_type(fL, -2) == LUA_TSTRING && lua_istable(fL, -1))
            {
                GraphNode node;
                int entry = lua_gettop(fL);
                StringField(fL, entry, "effect", node.effect);
                StringField(fL, entry, "input1", node.input1);
                StringField(fL, entry, "input2", node.input2);
                // Missing fields stay empty strings; an empty input means the channel has no
                // input.
                nodes[lua_tostring(fL, -2)] = node;
            }
            lua_pop(fL, 1);
        }
    }
    lua_pop(fL, 1);
    // The output must be a real node, not paint1 or paint2.
    if (output.empty() || IsPaintInput(output) || !nodes.count(output))
    {
        Kel_Log("ERROR: An effect graph needs an 'output' that names one of its nodes\n");
        return nullptr;
    }

    std::map<std::string, Shader*> made;
    std::map<std::string, SharedPtr<Shader>> shared;
    std::set<std::string> visiting;
    // The inputs that were made, by node and channel: an input that closes a
    // cycle is left out, so no node ends up owning one of its ancestors.
    std::map<std::string, std::string> edges[2];

    // make builds each node after its inputs, depth first, and memoizes it in made, so a node used
    // by several others is built once.
    std::function<Shader*(const std::string&)> make = [&](const std::string& nodeName) -> Shader* {
        auto found = made.find(nodeName);
        if (found != made.end())
        {
            return found->second;
        }
        Shader* shader = nullptr;
        if (IsPaintInput(nodeName))
        {
            // paint1 and paint2 become a proxy whose target is a ShaderInput for that name; the
            // memo makes one per name per graph.
            ShaderProxy* proxy = new ShaderProxy();
            proxy->SetTarget(SharedPtr<Shader>(new ShaderInput(0, nodeName.c_str())));
            shader = proxy;
        }
        else
        {
            auto node = nodes.find(nodeName);
            if (node == nodes.end())
            {
                Kel_Log("ERROR: The effect graph has no node '%s'\n", nodeName.c_str());
                return nullptr;
            }
            // visiting holds the nodes on the current path; meeting one again is a cycle, and that
            // input is left unconnected.
            if (visiting.count(nodeName))
            {
                Kel_Log("ERROR: The effect graph node '%s' is its own input\n", nodeName.c_str());
                return nullptr;
            }
            visiting.insert(nodeName);
            const std::string* inputs[2] = {&node->second.input1, &node->second.input2};
            for (int channel = 0; channel < 2; ++channel)
            {
                // Only inputs that were built get an edge. Example: A takes B and B takes A;
                // building A builds B, whose input A is on the path and fails, so only A's edge to
                // B is kept.
                if (!inputs[channel]->empty() && make(*inputs[channel]))
                {
                    edges[channel][nodeName] = *inputs[channel];
                }
            }
            visiting.erase(nodeName);
            // The node's own shader is made after its inputs, from its effect text.
            shader = NewNodeShader(ShaderName(node->second.effect.c_str()), stubIndex);
        }
        if (shader)
        {
            made[nodeName] = shader;
        }
        return shader;
    };

    Shader* outputShader = make(output);
    // Only a ShaderComposite can carry the graph's nodes; otherwise everything made is deleted and
    // null returned.
    ShaderComposite* outputComposite = dynamic_cast<ShaderComposite*>(outputShader);
    if (!outputComposite)
    {
        // A built output is also in made, so the loop skips it and it is deleted once.
        delete outputShader;
        for (auto& entry : made)
        {
            if (entry.second != outputShader)
            {
                delete entry.second;
            }
        }
        return nullptr;
    }

    // share wraps each made shader in a single SharedPtr, so a node feeding several others is
    // owned jointly rather than twice.
    auto share = [&](const std::string& nodeName) -> SharedPtr<Shader> {
        auto found = shared.find(nodeName);
        if (found != shared.end())
        {
            return found->second;
        }
        SharedPtr<Shader> result(made[nodeName]);
        shared[nodeName] = result;
        return result;
    };

    // Every input is connected before any node is named in the output's
    // map. An output that is itself a graph takes its input through its own
    // "paint1" node, found in that map, where this graph's node of the same
    // name would otherwise hide it whenever it came first in name order.
    std::vector<std::string> named;
    // nodes is ordered by name, so inputs are connected in node-name order; paint inputs are not
    // in nodes and are only ever connected as inputs.
    for (const auto& entry : nodes)
    {
        auto self = made.find(entry.first);
        if (self == made.end())
        {
            continue;
        }
        for (uint32_t channel = 0; channel < 2; ++channel)
        {
            auto edge = edges[channel].find(entry.first);
            if (edge == edges[channel].end())
            {
                continue;
            }
            const std::string& input = edge->second;
            ShaderComposite* composite = dynamic_cast<ShaderComposite*>(self->second);
            // A node that is not a composite, or that refuses the input, leaves that input
            // unconnected; the warning gives the channel as 1 or 2.
            if (!composite || !composite->SetInput(channel, share(input)))
            {
                Kel_Log("WARNING: The effect graph node '%s' cannot take '%s' as input %u\n", entry.first.c_str(),
                        input.c_str(), channel + 1);
                continue;
            }
            // named may list one input several times when several nodes take it.
            named.push_back(input);
        }
    }
    for (const std::string& input : named)
    {
        // Each named input is in made, since an edge was recorded only after its input was built.
        outputComposite->AddNode(input.c_str(), made[input]);
    }
    // The output is named last, after all inputs.
    outputComposite->AddNode(output.c_str(), outputComposite);

    // Nodes that ended up connected to nothing are not owned by the graph.
    for (auto& entry : made)
    {
        // Built nodes never taken as an input are deleted here, those whose taker refused them
        // included; shared ones are owned through their SharedPtrs.
        if (entry.second != outputShader && !shared.count(entry.first))
        {
            delete entry.second;
        }
    }
    outputComposite->MarkAsGraph();
    return outputComposite;
}

// ---------------------------------------------------------------------------
// Game effects

void ShaderFactory::PushStubs(int definition)
{
    // Leaves exactly one value on fL's stack: the definition's own stub table, or nil when it has
    // no graph with a nodes table.
    lua_getfield(fL, definition, "graph");
    if (!lua_istable(fL, -1))
    {
        lua_pop(fL, 1);
        lua_pushnil(fL);
        return;
    }
    lua_getfield(fL, -1, "nodes");
    lua_remove(fL, -2);
    if (!lua_istable(fL, -1))
    {
        lua_pop(fL, 1);
        lua_pushnil(fL);
        return;
    }
    int nodes = lua_gettop(fL);
    lua_newtable(fL); // the definition's own stub table
    int own = lua_gettop(fL);
    lua_getfield(fL, LUA_REGISTRYINDEX, kStubsKey);
    int all = lua_gettop(fL);
    lua_pushnil(fL);
    while (lua_next(fL, nodes))
    {
        std::string effect;
        if (lua_istable(fL, -1) && StringField(fL, lua_gettop(fL), "effect", effect))
        {
            ShaderName name(effect.c_str());
            // Built-in and default-category effects get no stub; built-ins cannot be undefined.
            if (name.GetCategory() != kCategoryDefault && name.GetName()[0] &&
                !IsBuiltIn(name.GetCategory(), name.GetName()))
            {
                const char* category = CategoryName(name.GetCategory());
                // Category tables are created on demand, both in the shared registry stubs and in
                // this definition's own table.
                for (int table : {all, own})
                {
                    lua_getfield(fL, table, category);
                    if (!lua_istable(fL, -1))
                    {
                        lua_pop(fL, 1);
                        lua_newtable(fL);
                        lua_pushvalue(fL, -1);
                        lua_setfield(fL, table, category);
                    }
                    lua_pop(fL, 1);
                }
                lua_getfield(fL, all, category);
                lua_getfield(fL, -1, name.GetName());
                // The shared stub for an effect is made once; every graph naming that effect then
                // holds the same table.
                if (!lua_istable(fL, -1))
                {
                    lua_pop(fL, 1);
                    lua_newtable(fL);
                    lua_pushvalue(fL, -1);
                    lua_setfield(fL, -3, name.GetName());
                }
                lua_getfield(fL, own, category);
                // The stack now holds the shared category table, the stub and the own category
                // table; the stub is stored in the own table and all three are popped.
                lua_pushvalue(fL, -2);
                lua_setfield(fL, -2, name.GetName());
                lua_pop(fL, 3);
            }
        }
        lua_pop(fL, 1);
    }
    lua_pop(fL, 1); // all
    // Removing the nodes table leaves the own stub table on top.
    lua_remove(fL, nodes);
}

bool ShaderFactory::DefineEffect(lua_State* L, int index)
{
    int top = lua_gettop(L);
    // Normalized so the index stays valid as values are pushed.
    index = Lua::Normalize(L, index);
    if (!lua_istable(L, index))
    {
        Kel_Log("ERROR: Could not create custom effect. The definition is not a table\n");
        return false;
    }
    lua_getfield(L, index, "category");
    ShaderCategory category = ShaderCategoryForString(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr);
    lua_getfield(L, index, "group");
    // The group defaults to custom, and the full name is group.name; a name of wave with no group
    // gives custom.wave.
    std::string group = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "custom";
    lua_getfield(L, index, "name");
    bool hasName = lua_type(L, -1) == LUA_TSTRING;
    std::string name = hasName ? lua_tostring(L, -1) : "";
    lua_settop(L, top);

    if (category == kCategoryDefault)
    {
        Kel_Log("ERROR: Could not create custom effect. The 'category' property is missing\n");
        return false;
    }
    if (!hasName || name.empty())
    {
        Kel_Log("ERROR: Could not create custom effect. The 'name' property is missing\n");
        return false;
    }
    std::string fullName = group + "." + name;
    // Only cached or built-in names are refused; a name that is defined but not yet built gets the
    // new definition.
    if (IsCached(category, fullName.c_str()) || IsBuiltIn(category, fullName.c_str()))
    {
        Kel_Log("ERROR: Could not create custom effect. An effect (%s) for category (%s) already exists!\n",
                fullName.c_str(), CategoryName(category));
        return false;
    }

    int ownTop = lua_gettop(fL);
    // The definition is copied into the private state, so later edits of the caller's table do not
    // reach it; the copy's name becomes the full name.
    Lua::CopyTable(fL, L, index);
    int copy = lua_gettop(fL);
    lua_pushstring(fL, fullName.c_str());
    lua_setfield(fL, copy, "name");
    // Pushes the stub table or nil; together with the copy it becomes the loader's two upvalues.
    PushStubs(copy);
    lua_pushcclosure(fL, &LoadDefinition, 2);
    PushDefinitions(category);
    lua_pushvalue(fL, -2);
    // Storing the loader under the full name replaces any earlier loader of that name.
    lua_setfield(fL, -2, fullName.c_str());
    lua_settop(fL, ownTop);
    lua_settop(L, top);
    return true;
}

bool ShaderFactory::UndefineEffect(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING)
    {
        Kel_Log("ERROR: Could not undefine custom effect: name is not a string\n");
        return false;
    }
    std::string text = lua_tostring(L, index);
    ShaderName name(text.c_str());
    if (name.GetCategory() == kCategoryDefault)
    {
        Kel_Log("ERROR: Could not undefine custom effect (%s): bad category\n", text.c_str());
        return false;
    }
    // Built-ins are checked before IsDefined, since their loaders are also in the loader table.
    if (IsBuiltIn(name.GetCategory(), name.GetName()))
    {
        Kel_Log("ERROR: Could not undefine built-in effect (%s)\n", name.GetName());
        return false;
    }
    if (!IsDefined(name.GetCategory(), name.GetName()))
    {
        Kel_Log("ERROR: Could not undefine custom effect (%s): not found\n", name.GetName());
        return false;
    }

    int top = lua_gettop(fL);
    const char* category = CategoryName(name.GetCategory());

    // Dropping the cache entry leaves the prototype box unreferenced, for the collection below.
    PushCache(name.GetCategory());
    lua_pushnil(fL);
    lua_setfield(fL, -2, name.GetName());
    lua_settop(fL, top);

    // Graphs defined earlier keep building with the definition they knew;
    // a new definition under the name gets a fresh stub.
    PushDefinitions(name.GetCategory());
    int definitions = lua_gettop(fL);
    lua_getfield(fL, LUA_REGISTRYINDEX, kStubsKey);
    lua_getfield(fL, -1, category);
    if (lua_istable(fL, -1))
    {
        lua_getfield(fL, -1, name.GetName());
        if (lua_istable(fL, -1))
        {
            // The current loader is saved as the shared stub's kernel, so graphs holding this stub
            // keep building this definition. The stub is then removed from the registry, so a
            // later definition gets a fresh one.
            lua_getfield(fL, definitions, name.GetName());
            lua_setfield(fL, -2, "kernel");
        }
        lua_pop(fL, 1);
        lua_pushnil(fL);
        lua_setfield(fL, -2, name.GetName());
    }
    // The stored definition stays: the next use of the name builds it
    // afresh, and a new definition is accepted since nothing is cached.
    lua_settop(fL, top);

    // The dropped prototype's shader is deleted now rather than whenever the
    // private state happens to collect.
    lua_gc(fL, LUA_GCCOLLECT, 0);
    return true;
}

void ShaderFactory::PushList(lua_State* L, ShaderCategory category)
{
    // Built-in names come first, in sorted order, then cached game effects in lua_next order;
    // effects defined but never built are not listed.
    lua_newtable(L);
    int n = 0;
    for (const std::string& name : BuiltInNames(category))
    {
        lua_pushstring(L, name.c_str());
        lua_rawseti(L, -2, ++n);
    }
    // For out-of-range categories BuiltInNames is empty, so the list stays empty.
    if (category <= kCategoryDefault || category >= kNumCategories)
    {
        return;
    }
    PushCache(category);
    lua_pushnil(fL);
    while (lua_next(fL, -2))
    {
        if (lua_type(fL, -2) == LUA_TSTRING)
        {
            // Names are copied across the two states as strings; the key's type is checked first,
            // so lua_tostring does not convert it in place.
            lua_pushstring(L, lua_tostring(fL, -2));
            lua_rawseti(L, -2, ++n);
        }
        lua_pop(fL, 1);
    }
    lua_pop(fL, 1);
}

// ---------------------------------------------------------------------------
// Plugin extensions

const char* ShaderFactory::DataTypeSizeError(const void* record)
{
    uint64_t size = 0;
    // The record's first 8 bytes are read as its size; only a size equal to the structure this
    // code knows is accepted.
    memcpy(&size, record, sizeof(size));
    return size == sizeof(ZolvinEffectDataType)
               ? nullptr
               : "Data Type - invalid binary version for callback structure; size value isn't valid";
}

const char* ShaderFactory::ShellTransformSizeError(const ZolvinShellTransform* record)
{
    return record->size == sizeof(ZolvinShellTransform)
               ? nullptr
               : "Shell transform - invalid binary version for callback structure; size value isn't valid";
}

const char* ShaderFactory::VertexExtensionSizeError(const ZolvinVertexExtension* record)
{
    return record->size == sizeof(ZolvinVertexExtension)
               ? nullptr
               : "Data Type - invalid binary version for extension structure; size value isn't valid";
}

bool ShaderFactory::RegisterDataType(const char* name, const void* record)
{
    // A null name or record, a size mismatch or a name already in use fails; the record's bytes
    // are copied, so the caller's record need not outlive the call.
    if (!name || !record || DataTypeSizeError(record) || fDataTypes.count(name))
    {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    fDataTypes[name] = std::vector<uint8_t>(bytes, bytes + sizeof(ZolvinEffectDataType));
    return true;
}

bool ShaderFactory::UnregisterDataType(const char* name)
{
    // Answers whether a registration was removed.
    return name && fDataTypes.erase(name) > 0;
}

bool ShaderFactory::RegisterShellTransform(const char* name, const ZolvinShellTransform* record)
{
    if (!name || !record || ShellTransformSizeError(record) || fShellTransforms.count(name))
    {
        return false;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    fShellTransforms[name] = std::vector<uint8_t>(bytes, bytes + sizeof(ZolvinShellTransform));
    return true;
}

bool ShaderFactory::UnregisterShellTransform(const char* name)
{
    return name && fShellTransforms.erase(name) > 0;
}

bool ShaderFactory::RegisterVertexExtension(const char* name, const ZolvinVertexExtension* record)
{
    if (!name || !record || VertexExtensionSizeError(record) || fVertexExtensions.count(name))
    {
        return false;
    }
    bool anyInstanced = false;
    // Each attribute needs 1 to 4 components. Instancing needs the limits' instancing support, and
    // replicating over more than one instance also needs divisors. A null attributes pointer skips
    // these checks.
    for (uint32_t i = 0; i < record->count && record->attributes; ++i)
    {
        const ZolvinVertexExtensionAttributeData& attribute = record->attributes[i];
        if (attribute.componentCount < 1 || attribute.componentCount > 4)
        {
            return false;
        }
        if (attribute.instancesToReplicate > 0)
        {
            anyInstanced = true;
            if (!fVertexLimits.hasInstancing || (attribute.instancesToReplicate > 1 && !fVertexLimits.hasDivisors))
            {
                return false;
            }
        }
    }
    (void)anyInstanced;
    if (record->instanceByID && !fVertexLimits.hasInstanceID)
    {
        return false;
    }
    // The count must be 1 to maxAttributes; computing in 64 bits keeps count - 1 from wrapping.
    // Example: with maxAttributes 16, a count of 16 passes and 17 fails.
    if (record->count == 0 || (int64_t)record->count - 1 >= (int64_t)fVertexLimits.maxAttributes)
    {
        return false;
    }
    // A list that cannot be built rejects the registration.
    FormatExtensionList* list = FormatExtensionList::Build(fAllocator, record);
    if (!list)
    {
        return false;
    }
    fVertexExtensions[name] = SharedPtr<FormatExtensionList>(list);
    return true;
}

bool ShaderFactory::UnregisterVertexExtension(const char* name)
{
    return name && fVertexExtensions.erase(name) > 0;
}

SharedPtr<FormatExtensionList> ShaderFactory::FindVertexExtension(const char* name) const
{
    // A null name finds nothing and an empty pointer comes back.
    auto found = name ? fVertexExtensions.find(name) : fVertexExtensions.end();
    return found != fVertexExtensions.end() ? found->second : SharedPtr<FormatExtensionList>();
}

} // namespace Kel
