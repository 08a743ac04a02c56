// Kel::ShaderFactory: turns effect names into shaders.
//
// Every effect definition lives in a private Lua state of the factory,
// never touched by game code: the built-in kernels (one embedded chunk per
// effect, "kernel_<category>_<name>_gl", run the first time the effect is
// used) and the game's own effects (graphics.defineEffect, deep-copied in).
// On first use of a name the definition is compiled into a shader resource
// with its programs (the shell text followed by the kernel text), wrapped
// in a prototype shader and cached; every request then gets a clone.
// Effects defined as graphs of other effects are rebuilt for every request
// from the cached prototypes of their nodes.
//
// Game effects are addressed as category.group.name (filter.custom.wave).
// A graph that names a game effect keeps building with the definition that
// was current when it was defined even after that effect is undefined: the
// graph holds a stub that receives the old definition on undefine.
//
// Registry of the private state:
//   "zolvin.kernel.<category>"  name -> loader (returns definition, stubs)
//   "<category>"                name -> boxed prototype (deleted by __gc)
//   "shaderFactory.stubs"       category -> name -> shared stub table
//
// Main thread only.
#ifndef KEL_RENDERER_SHADERFACTORY_H
#define KEL_RENDERER_SHADERFACTORY_H

#include "Core/SharedPtr.h"
#include "Renderer/FormatExtensionList.h"
#include "Renderer/ProgramHeader.h"
#include "Renderer/ShaderName.h"
#include "Renderer/ShaderTypes.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Kel_Allocator;
struct lua_State;
struct ZolvinShellTransform;
struct ZolvinVertexExtension;

namespace Kel {

class Program;
class Shader;
class ShaderResource;

class ShaderFactory
{
public:
    // What the GPU offers custom vertex formats; unknown (everything
    // allowed) until the renderer tells.
    struct VertexLimits
    {
        int32_t maxAttributes;
        bool hasInstancing;
        bool hasDivisors;
        bool hasInstanceID;
    };

    // The effects embedded in the executable for a category, in name order
    // (empty for the default category).
    static const std::vector<std::string>& BuiltInNames(ShaderCategory category);
    static bool IsBuiltIn(ShaderCategory category, const char* name);

    // Process-wide values for native plugins, kept in L's registry.
    static void SetExternalInfo(lua_State* L, const char* name, const char* key);
    static void ClearExternalInfo(lua_State* L, const char* name, const char* key);

public:
    // backendName: the renderer backend ("glBackend" here); "vulkanBackend"
    // selects that language's program headers. compilerVerbose: where the
    // owner keeps its verbose-compiler setting, read whenever a program is
    // assembled, so that a change applies to every effect built after it
    // (null: never verbose); it must outlive the factory.
    ShaderFactory(Kel_Allocator* allocator, const ProgramHeader& header, const char* backendName,
                  const bool* compilerVerbose = nullptr);
    ~ShaderFactory();

    ShaderFactory(const ShaderFactory&) = delete;
    ShaderFactory& operator=(const ShaderFactory&) = delete;

public:
    // A new shader for the effect (the caller owns it), or null when the
    // effect is unknown or cannot be built.
    Shader* NewShader(const ShaderName& name);
    Shader* NewShader(ShaderCategory category, const char* name);

    // The plain textured shader (textured paints without an effect); null
    // when the default kernel could not be loaded.
    Shader* GetDefaultShader() const { return fDefaultShader; }
    // The filter "color" (paints without a texture), made once.
    Shader* GetDefaultColorShader();

    // The definition table at index of the game's state. Errors go to the
    // log; false when nothing was stored.
    bool DefineEffect(lua_State* L, int index);
    // The "category.group.name" string at index of the game's state.
    bool UndefineEffect(lua_State* L, int index);
    // Pushes onto L the names graphics.listEffects returns: the category's
    // built-in effects, then every effect of the category built so far.
    void PushList(lua_State* L, ShaderCategory category);

    // Plugin extensions by name. False when the name is taken or the record
    // is refused; a record of another size than its kind's is refused
    // without a word, since the plugin interface checks the size first and
    // raises the message of the matching SizeError function in the plugin's
    // Lua state. Those answer null for a record of the right size.
    static const char* DataTypeSizeError(const void* record);
    static const char* ShellTransformSizeError(const ZolvinShellTransform* record);
    static const char* VertexExtensionSizeError(const ZolvinVertexExtension* record);
    bool RegisterDataType(const char* name, const void* record);
    bool UnregisterDataType(const char* name);
    bool RegisterShellTransform(const char* name, const ZolvinShellTransform* record);
    bool UnregisterShellTransform(const char* name);
    bool RegisterVertexExtension(const char* name, const ZolvinVertexExtension* record);
    bool UnregisterVertexExtension(const char* name);
    SharedPtr<FormatExtensionList> FindVertexExtension(const char* name) const;

    void SetVertexLimits(const VertexLimits& limits) { fVertexLimits = limits; }

    // Whether a prototype of the effect is cached (it was built and not
    // undefined since).
    bool IsCached(ShaderCategory category, const char* name) const;
    // Whether a definition loader is registered under the name.
    bool IsDefined(ShaderCategory category, const char* name) const;

private:
    void Initialize();
    Program* AssembleProgram(const char* shellVertex, const char* shellFragment, const char* kernelVertex,
                             const char* kernelFragment, int mod) const;

    // Pushes the category's registry table (definitions or cache).
    void PushDefinitions(ShaderCategory category) const;
    void PushCache(ShaderCategory category) const;

    Shader* FindPrototype(ShaderCategory category, const char* name) const;
    // A clone of a new prototype, or a fresh graph; stubIndex (0: none) is
    // a stub table of the private state.
    Shader* BuildPrototype(ShaderCategory category, const char* name, int stubIndex);
    Shader* BuildGraph(int graphIndex, int stubIndex);
    Shader* NewNodeShader(const ShaderName& name, int stubIndex);
    void FillResource(const SharedPtr<ShaderResource>& resource, int definition);
    void ReadVertexData(ShaderResource& resource, int definition);
    void ReadUniformData(ShaderResource& resource, int definition);
    void ReadDetails(ShaderResource& resource, int definition);
    void ReadExtensions(ShaderResource& resource, int definition);
    // Makes the stubs of a copied definition's graph; pushes its stub table
    // or nil.
    void PushStubs(int definition);

private:
    Kel_Allocator* fAllocator;
    Shader* fDefaultShader;
    Shader* fDefaultColorShader;
    lua_State* fL;
    Program* fShellProgram;
    Program* fDefaultKernelProgram;
    ProgramHeader fHeader;
    std::string fBackendName;
    const bool* fCompilerVerbose;
    bool fColorShaderTried;
    VertexLimits fVertexLimits;
    // The definition tables of the graphs being built; the flag is set when
    // one of them is met again, and fails the request.
    std::set<const void*> fGraphsBuilding;
    bool fGraphCycle;
    std::map<std::string, std::vector<uint8_t>> fDataTypes;
    std::map<std::string, std::vector<uint8_t>> fShellTransforms;
    std::map<std::string, SharedPtr<FormatExtensionList>> fVertexExtensions;
};

} // namespace Kel

#endif // KEL_RENDERER_SHADERFACTORY_H
