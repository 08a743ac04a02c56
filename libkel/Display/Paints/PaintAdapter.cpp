/*
 * Lets Lua read and write a paint's colour channels, effect, blend mode and blend equation through
 * the paint's userdata proxy. Each access looks the key up in a hash built from the key list and
 * switches on the index it returns. Reads push a value; writes parse the value and call the
 * paint's setters, which raise the paint's dirty bits. A proxy whose paint is gone pushes nothing
 * on read and answers false on write. Finalizing a proxy detaches it from its paint.
 */
#include "Display/Paints/PaintAdapter.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Paints/Paint.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/BlendMode.h"
#include "Renderer/RenderTypes.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/ShaderName.h"
#include "Runtime/Runtime.h"
#include "Core/StringHash.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    // The enumerators are the indices the hash returns for kKeys, so the order here and in kKeys
    // must match; kKeyCount sizes the hash.
    kR = 0,
    kG,
    kB,
    kA,
    kEffect,
    kBlendMode,
    kBlendEquation,

    kKeyCount
};

const char* const kKeys[] = { "r", "g", "b", "a", "effect", "blendMode", "blendEquation" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

// Any key other than kR, kG or kB gives the alpha byte; callers only pass kR to kA.
uint8_t* Channel(RGBA& c, int key)
{
    switch (key)
    {
        case kR: return &c.r;
        case kG: return &c.g;
        case kB: return &c.b;
        default: return &c.a;
    }
}

void SetEffect(Paint& paint, lua_State* L, const char* key, int valueIndex)
{
    // An effect name; nil, and any value that names no effect, removes the
    // effect. A value that is no name at all is also said.
    const int type = lua_type(L, valueIndex);
    if (LUA_TSTRING != type && LUA_TNIL != type)
    {
        char problem[128];
        LuaArgs::Describe(L, valueIndex, LuaArgs::kWrongType, "string", nullptr, true, problem, sizeof(problem));
        LuaArgs::Warning(L, "property '%s' is no effect name (%s): the effect is removed", key, problem);
    }
    DisplayObject* observer = paint.GetObserver();
    // Without an observer there is no geometry to check a new effect against, so the effect is
    // removed; nil and non-string values remove it too.
    if (!observer || LUA_TSTRING != type)
    {
        paint.SetEffect(nullptr);
        return;
    }
    const ShaderName name(lua_tostring(L, valueIndex));
    Shader* shader = nullptr;
    Runtime* runtime = LuaContext::GetRuntime(L);
    ShaderFactory* factory = runtime ? runtime->GetDisplay().GetShaderFactory() : nullptr;
    // A name in the default category, or a missing runtime or factory, leaves shader null, so the
    // effect is removed below.
    if (kCategoryDefault != name.GetCategory() && factory)
    {
        shader = factory->NewShader(name);
    }
    // When the observer gives no paint geometry, the new effect is installed without a
    // compatibility check.
    const Geometry* geometry = shader ? observer->GetPaintGeometry(paint) : nullptr;
    if (shader && geometry && !shader->IsCompatible(*geometry))
    {
        // The old effect stays: the new one cannot read this vertex format.
        delete shader;
        return;
    }
    paint.SetEffect(shader);
}

// A custom blend from a table of four factor names. Unknown alpha factors
// follow their colour factors; unknown colour factors change nothing.
void SetBlendFactors(Paint& paint, lua_State* L, int valueIndex)
{
    BlendMode::Param params[4];
    static const char* const kFields[] = { "srcColor", "dstColor", "srcAlpha", "dstAlpha" };
    for (int i = 0; i < 4; ++i)
    {
        // Each lua_getfield pushes the field and the pop keeps the stack balanced; a missing or
        // non-string field is looked up as null and handled like an unknown name.
        lua_getfield(L, valueIndex, kFields[i]);
        params[i] = BlendMode::ParamForString(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr);
        lua_pop(L, 1);
    }
    // Example: a table with known srcColor and dstColor but no alpha fields gets alpha factors
    // equal to those two. If either colour factor is unknown, the current blend is left as it was.
    if (params[0] >= BlendMode::kNumParams || params[1] >= BlendMode::kNumParams)
    {
        return;
    }
    for (int i = 2; i < 4; ++i)
    {
        if (params[i] >= BlendMode::kNumParams)
        {
            params[i] = params[i - 2];
        }
    }
    paint.SetBlendMode(BlendMode(params[0], params[1], params[2], params[3]));
}

} // namespace

const PaintAdapter& PaintAdapter::Constant()
{
    // One shared adapter holds no state, so every proxy can use the same instance.
    static const PaintAdapter sAdapter;
    return sAdapter;
}

Paint* PaintAdapter::PaintOf(const LuaUserdataProxy& proxy)
{
    return static_cast<Paint*>(proxy.GetObject());
}

int PaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const Paint* paint = PaintOf(proxy);
    if (!paint)
    {
        // The proxy can outlive its paint; reading then yields no value.
        return KEL_LUA_RESULTS(0);
    }
    const int index = GetHash(L)->Lookup(key);
    switch (index)
    {
        case kR:
        case kG:
        case kB:
        case kA:
        {
            RGBA c = RGBA::Unpack(paint->GetColor());
            // Scales the byte back to a level: 255 reads as about 1.0, 127 as about 0.498.
            lua_pushnumber(L, float(*Channel(c, index)) * 0.003921569f);
            return KEL_LUA_RESULTS(1);
        }
        case kEffect:
        {
            const Shader* effect = paint->GetEffect();
            if (!effect)
            {
                return KEL_LUA_RESULTS(0);
            }
            // The result count is whatever PushProxy actually left on the stack.
            const int top = lua_gettop(L);
            effect->PushProxy(L);
            return KEL_LUA_RESULTS(lua_gettop(L) - top);
        }
        case kBlendMode:
            lua_pushstring(L, RenderTypes::StringForBlendType(paint->GetBlend()));
            return KEL_LUA_RESULTS(1);
        case kBlendEquation:
            lua_pushstring(L, RenderTypes::StringForBlendEquation(
                                  RenderTypes::BlendEquation(paint->GetBlendEquation())));
            return KEL_LUA_RESULTS(1);
        default:
            return KEL_LUA_RESULTS(0);
    }
}

bool PaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    Paint* paint = PaintOf(proxy);
    if (!paint)
    {
        return false;
    }
    // An absolute index stays valid after SetBlendFactors pushes fields onto the stack.
    valueIndex = Lua::Normalize(L, valueIndex);
    const int index = GetHash(L)->Lookup(key);
    switch (index)
    {
        case kR:
        case kG:
        case kB:
        case kA:
        {
            // A level: limited to 0..1, then x 255 truncated.
            lua_Number v;
            if (!LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kLevel, v))
            {
                // A rejected value keeps the colour, and true still reports the key as handled.
                return true;
            }
            RGBA c = RGBA::Unpack(paint->GetColor());
            *Channel(c, index) = uint8_t(float(v) * 255.0f);
            paint->SetColor(c.Pack());
            return true;
        }
        case kEffect:
            SetEffect(*paint, L, key, valueIndex);
            return true;
        case kBlendMode:
            // A string names a preset blend; a table gives explicit factors; anything else only
            // warns and the blend stays.
            if (lua_type(L, valueIndex) == LUA_TSTRING)
            {
                paint->SetBlend(RenderTypes::BlendTypeForString(lua_tostring(L, valueIndex)));
            }
            else if (lua_istable(L, valueIndex))
            {
                SetBlendFactors(*paint, L, valueIndex);
            }
            else
            {
                LuaArgs::WarnProperty(L, valueIndex, key, LuaArgs::kWrongType, "string or table");
            }
            return true;
        case kBlendEquation:
        {
            const char* name = nullptr;
            if (LuaArgs::PropertyName(L, valueIndex, key, name))
            {
                paint->SetBlendEquation(uint8_t(RenderTypes::BlendEquationForString(name)));
            }
            return true;
        }
        default:
            // Only unknown keys report false here.
            return false;
    }
}

void PaintAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    // Dropping the pointer means the paint never hands out the finalized proxy again.
    if (Paint* paint = PaintOf(proxy))
    {
        paint->DetachProxy();
    }
}

const StringHash* PaintAdapter::GetHash(lua_State*) const
{
    // Built once from kKeys on first use; the lua_State argument is not used.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
