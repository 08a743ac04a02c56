// A sample plugin in C++: the C sample's tinted rectangles (their own state
// block, command and kernel uniform, here u_TintCpp), and besides:
//
//   tintcpp.install()          registers the block, the command and the
//                              effect data type "tintcpp", whose before-draw
//                              hook writes the effect's `color` (getData /
//                              setData) into the same block
//   tintcpp.newRect(color, x, y, w, h)
//                              a tinted rectangle with the native property
//                              `tint` (read and written as a table of four
//                              numbers) and `shift`, a distance its
//                              AdjustTransform hook moves it to the right
//   tintcpp.newPainted(r, g, b, x, y, w, h)
//                              a rectangle whose Draw hook installs a
//                              "color" vertex writer that paints its
//                              vertices in the given bytes
//   tintcpp.newGroup()         a group whose DidInsert hook walks its
//                              children through handle slots and prints
//                              what it found
//
// Built against the public headers only; loaded by `require
// "plugin.tintcpp"`. Payloads, stream entries and the engine's vertex
// bytes are unaligned: they are copied with memcpy, never cast.
#include "ZolvinEffectDataType.h"
#include "ZolvinPlugin.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

typedef std::array<float, 4> Color;

unsigned long sBlock = 0;
unsigned long sCommand = 0;

// What a tinted rectangle keeps.
struct Tinted
{
    Color color{ { 1, 1, 1, 1 } };
    float shift = 0;
};

// What a painted rectangle keeps: the vertex colour bytes.
struct Painted
{
    std::array<uint8_t, 4> rgba{ { 255, 255, 255, 255 } };
};

void Execute(ZolvinHandle commandBuffer, const uint8_t* payload, unsigned int size)
{
    ZolvinCommandBufferWriteData data;
    data.value = static_cast<uint64_t>(payload - ZolvinCommandBufferGetBaseAddress(commandBuffer));
    data.relative = 1;
    if (!ZolvinCommandBufferWriteNamedUniform(commandBuffer, "u_TintCpp", &data, size))
    {
        std::printf("tintcpp: the uniform was not written\n");
    }
}

void Changed(ZolvinHandle, ZolvinHandle renderer, const void* newContents, const void*, unsigned int size,
             int restore, void*)
{
    if (!restore)
    {
        ZolvinRendererIssueCommand(renderer, sCommand, newContents, size);
    }
}

// Hooks of the tinted rectangles ------------------------------------------

void TintedDraw(ZolvinHandle, void* ud, ZolvinHandle renderer)
{
    const Tinted* t = static_cast<const Tinted*>(ud);
    ZolvinRendererWriteStateBlock(renderer, sBlock, t->color.data(), sizeof(Color));
}

void TintedAdjust(ZolvinHandle, void* ud, float* matrix)
{
    float m[6];
    std::memcpy(m, matrix, sizeof m);
    m[2] += static_cast<const Tinted*>(ud)->shift; // tx
    std::memcpy(matrix, m, sizeof m);
}

void TintedValue(ZolvinHandle, void* ud, lua_State* L, const char* name, int* res)
{
    const Tinted* t = static_cast<const Tinted*>(ud);
    if (0 == std::strcmp(name, "tint"))
    {
        lua_createtable(L, 4, 0);
        for (int i = 0; i < 4; i++)
        {
            lua_pushnumber(L, t->color[i]);
            lua_rawseti(L, -2, i + 1);
        }
        *res = 1;
    }
    else if (0 == std::strcmp(name, "shift"))
    {
        lua_pushnumber(L, t->shift);
        *res = 1;
    }
}

void TintedSetValue(ZolvinHandle h, void* ud, lua_State* L, const char* name, int valueIndex, int* res)
{
    Tinted* t = static_cast<Tinted*>(ud);
    if (0 == std::strcmp(name, "tint") && lua_istable(L, valueIndex))
    {
        for (int i = 0; i < 4; i++)
        {
            lua_rawgeti(L, valueIndex, i + 1);
            t->color[i] = static_cast<float>(luaL_optnumber(L, -1, 1.0));
            lua_pop(L, 1);
        }
        ZolvinObjectInvalidate(h);
        *res = 1;
    }
    else if (0 == std::strcmp(name, "shift"))
    {
        t->shift = static_cast<float>(lua_tonumber(L, valueIndex));
        ZolvinObjectInvalidate(h);
        *res = 1;
    }
}

void TintedFinalize(ZolvinHandle, void* ud) { delete static_cast<Tinted*>(ud); }

// A method list, linked in the order the nodes are added.
template <size_t N>
class MethodList
{
public:
    template <typename Block>
    void Add(uint16_t method, const Block& block)
    {
        Node& n = fNodes[fCount];
        std::memset(&n, 0, sizeof n);
        n.header.method = method;
        std::memcpy(n.block, &block, sizeof block);
        if (fCount > 0)
        {
            fNodes[fCount - 1].header.next = &n.header;
        }
        fCount++;
    }

    const ZolvinObjectParamsHeader* First() const { return &fNodes[0].header; }

private:
    struct Node
    {
        ZolvinObjectParamsHeader header;
        unsigned char block[32];
    };
    std::array<Node, N> fNodes{};
    size_t fCount = 0;
};

template <typename F>
ZolvinObjectCallback Callback(F f)
{
    return reinterpret_cast<ZolvinObjectCallback>(f);
}

ZolvinObjectBasicParams Before(ZolvinObjectCallback f)
{
    ZolvinObjectBasicParams p = {};
    p.before = f;
    return p;
}

// The shared stream of the tinted rectangles, built on first use.
int TintedStream(lua_State* L)
{
    static int reference = -1;
    if (reference < 0)
    {
        MethodList<5> list;
        list.Add(kZolvinObjectMethodDraw, Before(Callback(TintedDraw)));
        list.Add(kZolvinObjectMethodAdjustTransform, Before(Callback(TintedAdjust)));
        ZolvinObjectPropertyParams property = {};
        property.before = Callback(TintedValue);
        list.Add(kZolvinObjectMethodValue, property);
        property.before = Callback(TintedSetValue);
        list.Add(kZolvinObjectMethodSetValue, property);
        ZolvinObjectCallbackParams finalize = {};
        finalize.callback = Callback(TintedFinalize);
        list.Add(kZolvinObjectMethodOnFinalize, finalize);
        reference = ZolvinObjectsBuildMethodStream(L, list.First());
    }
    return reference;
}

int NewRect(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    Tinted* t = new (std::nothrow) Tinted;
    if (!t)
    {
        return 0;
    }
    for (int i = 0; i < 4; i++)
    {
        lua_rawgeti(L, 1, i + 1);
        t->color[i] = static_cast<float>(luaL_optnumber(L, -1, 1.0));
        lua_pop(L, 1);
    }
    lua_remove(L, 1);
    ZolvinObjectsPushParams params = {};
    params.u.streamRef = TintedStream(L);
    params.useStreamRef = 1;
    if (!ZolvinObjectsPushRect(L, t, &params))
    {
        delete t;
        return 0;
    }
    return 1;
}

// Painted rectangles: a vertex writer of their own ------------------------

void WriteColor(void* destination, const void* source, const ZolvinGeometryWriterLayout* layout, uint32_t,
                uint32_t count)
{
    const Painted* p = static_cast<const Painted*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i++)
    {
        std::memcpy(out + size_t(i) * layout->destinationStride, p->rgba.data(), 4);
    }
}

void PaintedDraw(ZolvinHandle, void* ud, ZolvinHandle renderer)
{
    ZolvinGeometrySetComponentWriter(renderer, "color", WriteColor, ud, 0);
}

void PaintedFinalize(ZolvinHandle, void* ud) { delete static_cast<Painted*>(ud); }

int NewPainted(lua_State* L)
{
    Painted* p = new (std::nothrow) Painted;
    if (!p)
    {
        return 0;
    }
    for (int i = 0; i < 3; i++)
    {
        p->rgba[i] = static_cast<uint8_t>(luaL_checkinteger(L, 1));
        lua_remove(L, 1);
    }
    MethodList<2> list;
    list.Add(kZolvinObjectMethodDraw, Before(Callback(PaintedDraw)));
    ZolvinObjectCallbackParams finalize = {};
    finalize.callback = Callback(PaintedFinalize);
    list.Add(kZolvinObjectMethodOnFinalize, finalize);
    ZolvinObjectsPushParams params = {};
    params.u.methods = list.First();
    if (!ZolvinObjectsPushRect(L, p, &params))
    {
        delete p;
        return 0;
    }
    return 1;
}

// A group that walks its children -----------------------------------------

void GroupDidInsert(ZolvinHandle group, void*, int fromOtherParent)
{
    const int n = ZolvinGroupObjectGetNumChildren(group);
    // Two slots, filled again for every child.
    const ZolvinHandle child = ZolvinObjectGetAvailableSlot();
    const ZolvinHandle parent = ZolvinObjectGetAvailableSlot();
    int walked = 0;
    for (int i = 0; i < n; i++)
    {
        if (ZolvinGroupObjectGetChild(group, i, child) && ZolvinObjectGetParent(child, parent) &&
            n == ZolvinGroupObjectGetNumChildren(parent))
        {
            walked++;
        }
    }
    std::printf("tintcpp group: %d children, %d walked back, from other parent %d, past the end %d\n", n, walked,
                fromOtherParent, ZolvinGroupObjectGetChild(group, n, child));
    std::fflush(stdout);
}

int NewGroup(lua_State* L)
{
    MethodList<1> list;
    ZolvinObjectBasicParams didInsert = {};
    didInsert.after = Callback(GroupDidInsert);
    list.Add(kZolvinObjectMethodDidInsert, didInsert);
    ZolvinObjectsPushParams params = {};
    params.u.methods = list.First();
    return ZolvinObjectsPushGroup(L, nullptr, &params);
}

// The effect data type ------------------------------------------------------

void EffectBeforeDraw(uintptr_t, void* extra, uintptr_t renderer, uintptr_t)
{
    Color color;
    std::memcpy(color.data(), extra, sizeof color);
    ZolvinRendererWriteStateBlock(renderer, sBlock, color.data(), sizeof color);
}

int EffectDataIndex(const char* name) { return 0 == std::strcmp(name, "color") ? 0 : -1; }

int EffectGetData(lua_State* L, int, void* extra, int*)
{
    Color color;
    std::memcpy(color.data(), extra, sizeof color);
    for (float c : color)
    {
        lua_pushnumber(L, c);
    }
    return 4;
}

int EffectSetData(lua_State* L, int, int valueIndex, void* extra, int*, int* error)
{
    if (!lua_istable(L, valueIndex))
    {
        *error = 1;
        lua_pushstring(L, "color takes a table of four numbers");
        return 1;
    }
    Color color;
    for (int i = 0; i < 4; i++)
    {
        lua_rawgeti(L, valueIndex, i + 1);
        color[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    std::memcpy(extra, color.data(), sizeof color);
    return 1;
}

int Install(lua_State* L)
{
    static const Color kDefaults{ { 0, 0, 0, 0 } };
    ZolvinStateBlock block = {};
    block.size = sizeof(Color);
    block.defaults = kDefaults.data();
    block.onChange = Changed;
    ZolvinCommand command = {};
    command.onExecute = Execute;
    ZolvinEffectDataType type = {};
    type.size = sizeof type;
    type.beforeDraw = EffectBeforeDraw;
    type.dataIndex = EffectDataIndex;
    type.getData = EffectGetData;
    type.setData = EffectSetData;
    type.extraSpace = sizeof(Color);
    lua_pushboolean(L, ZolvinRendererRegisterStateBlock(L, &block, &sBlock) &&
                           ZolvinRendererRegisterCommand(L, &command, &sCommand) &&
                           ZolvinShaderRegisterEffectDataType(L, "tintcpp", &type));
    return 1;
}

} // namespace

ZOLVIN_API int luaopen_plugin_tintcpp(lua_State* L)
{
    static const ZolvinLuaFunction kFunctions[] = {
        { "install", Install },       { "newRect", NewRect }, { "newPainted", NewPainted },
        { "newGroup", NewGroup },     { nullptr, nullptr },
    };
    return ZolvinLibraryNew(L, "plugin.tintcpp", "com.example", 1, 0, kFunctions, nullptr);
}
