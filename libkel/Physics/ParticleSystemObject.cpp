/*
 * Connects a display object that Lua creates to a ParticleSolver in the runtime's physics world.
 * Initialize reads the Lua definition table, converting content units to metres with the world's
 * pixels-per-metre, loads the texture, and registers a new solver with the world owner. Each
 * Prepare rebuilds one textured quad per particle. The Lua methods read their tables and call the
 * solver for creation, destruction, forces, ray casts and region queries. Methods that change the
 * particles' layout are refused while the world is locked, and the others hold the world locked
 * while they run Lua. Both the solver's owner slot and the destructor can end the solver, so every
 * method first checks fSolver.
 */
#include "Physics/ParticleSystemObject.h"

#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Paints/Paint.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Lua/LuaProxy.h"
#include "Physics/LuaLibPhysics.h"
#include "Physics/LuaParticleSystemObjectProxyVTable.h"
#include "Physics/OutlineSeparator.h"
#include "Physics/ParticleSolver.h"
#include "Physics/PhysicsWorld.h"
#include "Platform/LuaLibSystem.h"
#include "Renderer/BlendMode.h"
#include "Renderer/Geometry.h"
#include "Renderer/RGBA.h"
#include "Renderer/RenderTypes.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

// Circles given in pixels are raised to at least this radius. At 30 pixels per metre, radius 1
// gives 0.033 m and becomes 0.0625 m, while radius 3 gives 0.1 m and is kept.
const float kMinimumCircle = 0.0625f; // metres
// Six vertices a particle must stay within what one geometry holds.
const int kMostDrawn = 1 << 24;

// Maps a Lua string to its flag bit. Each table ends with a null name, which stops the scan.
struct FlagName
{
    const char* name;
    uint32_t value;
};

// The names accepted in the "flags" field of particle and group definitions.
const FlagName kParticleFlags[] = {
    { "water", kWaterParticle },
    { "zombie", kZombieParticle },
    { "wall", kWallParticle },
    { "spring", kSpringParticle },
    { "elastic", kElasticParticle },
    { "viscous", kViscousParticle },
    { "powder", kPowderParticle },
    { "tensile", kTensileParticle },
    { "colorMixing", kColorMixingParticle },
    { "destructionListener", kDestructionListenerParticle },
    { "barrier", kBarrierParticle },
    { "staticPressure", kStaticPressureParticle },
    { "reactive", kReactiveParticle },
    { "repulsive", kRepulsiveParticle },
    { "fixtureContactListener", kFixtureContactListenerParticle },
    { "particleContactListener", kParticleContactListenerParticle },
    { "fixtureContactFilter", kFixtureContactFilterParticle },
    { "particleContactFilter", kParticleContactFilterParticle },
    { nullptr, 0 },
};

// The names accepted in a group definition's "groupFlags" field.
const FlagName kGroupFlags[] = {
    { "solid", kSolidParticleGroup },
    { "rigid", kRigidParticleGroup },
    { "canBeEmpty", kParticleGroupCanBeEmpty },
    { "willBeDestroyed", kParticleGroupWillBeDestroyed },
    { "needsUpdateDepth", kParticleGroupNeedsUpdateDepth },
    { "internalMask", kParticleGroupInternalMask },
    { nullptr, 0 },
};

// Scans the table linearly. A non-string or an unknown name gives 0, which adds nothing to an OR,
// so misspelt names are ignored without a message.
uint32_t FlagValue(lua_State* L, int index, const FlagName* names)
{
    if (LUA_TSTRING != lua_type(L, index))
    {
        return 0;
    }
    const char* name = lua_tostring(L, index);
    for (const FlagName* f = names; f->name; ++f)
    {
        if (0 == strcmp(f->name, name))
        {
            return f->value;
        }
    }
    return 0;
}

// A name, or an array of names, ORed.
uint32_t ReadFlags(lua_State* L, int table, const char* key, const FlagName* names)
{
    lua_getfield(L, table, key);
    uint32_t flags = 0;
    // An array is read from 1 to its length and ORed, so {"water", "wall"} gives kWaterParticle |
    // kWallParticle. Each rawgeti is popped, keeping the table at -1.
    if (lua_istable(L, -1))
    {
        const int n = int(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i)
        {
            lua_rawgeti(L, -1, i);
            flags |= FlagValue(L, -1, names);
            lua_pop(L, 1);
        }
    }
    else
    {
        flags = FlagValue(L, -1, names);
    }
    // Pops the field that getfield pushed, so the stack is left as it was found.
    lua_pop(L, 1);
    return flags;
}

bool IsNumber(lua_State* L, int index)
{
    // This follows lua_isnumber, which is also true for a numeric string such as "3".
    return 0 != lua_isnumber(L, index);
}

// The number at the stack index into out when it is one a float holds
// finitely; an ERROR line naming what otherwise, and out stays.
bool FiniteAt(lua_State* L, int index, const char* what, float& out)
{
    const lua_Number d = lua_tonumber(L, index);
    // A double such as 1e39 is finite but would become infinity as a float, so it is refused
    // before the narrowing.
    if (!std::isfinite(d) || std::fabs(d) > lua_Number(FLT_MAX))
    {
        char text[64];
        LuaArgs::ValueText(L, index, true, text, sizeof(text));
        LuaArgs::ErrorLine(L, "%s must be a finite number, got %s\n", what, text);
        return false;
    }
    out = float(d);
    return true;
}

// Field key of the table at index, when it is a number. Answers whether
// it was a number (whether or not it was taken).
bool NumberField(lua_State* L, int table, const char* key, float& out, bool& taken)
{
    // Only numbers are checked. A refused number logs an error and leaves out at the caller's
    // default, yet the answer is still true, so callers that branch on it take the branch using
    // that default.
    lua_getfield(L, table, key);
    const bool number = IsNumber(L, -1);
    taken = false;
    if (number)
    {
        char what[96];
        snprintf(what, sizeof(what), "'%s'", key);
        taken = FiniteAt(L, -1, what, out);
    }
    lua_pop(L, 1);
    return number;
}

// Answers whether the value was taken, so a missing field and a refused one look the same to
// callers.
bool NumberField(lua_State* L, int table, const char* key, float& out)
{
    bool taken;
    NumberField(L, table, key, out, taken);
    return taken;
}

ParticleColor ReadColor(lua_State* L, int table)
{
    // Stays the default-constructed colour unless "color" is a table.
    ParticleColor color;
    lua_getfield(L, table, "color");
    if (lua_istable(L, -1))
    {
        // The packed colour starts white before ArrayToColor fills it from the array. The absolute
        // index from lua_gettop names the table, which stays at the top until the pop.
        Color packed = ColorWhite();
        LuaLibDisplay::ArrayToColor(L, lua_gettop(L), packed, false);
        const RGBA rgba = RGBA::Unpack(packed);
        color.r = rgba.r;
        color.g = rgba.g;
        color.b = rgba.b;
        color.a = rgba.a;
    }
    lua_pop(L, 1);
    return color;
}

// A flat list x1, y1, x2, y2 ... of field key, each divided by ppm: at most
// most vertices; a NaN or infinite element refuses the whole list.
bool ReadVertices(lua_State* L, int table, const char* key, float metersPerPixel, size_t most,
                  std::vector<b2Vec2>& out)
{
    // Elements are taken in pairs from 1, so an odd count drops the last: 7 elements make 3
    // vertices. A non-number element is not refused and stays 0. Reading stops once out holds most
    // vertices.
    lua_getfield(L, table, key);
    bool ok = lua_istable(L, -1);
    if (ok)
    {
        const int n = int(lua_objlen(L, -1)) / 2;
        for (int i = 0; i < n && out.size() < most; ++i)
        {
            float xy[2] = { 0.0f, 0.0f };
            for (int k = 0; k < 2 && ok; ++k)
            {
                lua_rawgeti(L, -1, 2 * i + k + 1);
                if (IsNumber(L, -1))
                {
                    char what[96];
                    snprintf(what, sizeof(what), "'%s' element %d", key, 2 * i + k + 1);
                    ok = FiniteAt(L, -1, what, xy[k]);
                }
                lua_pop(L, 1);
            }
            if (!ok)
            {
                break;
            }
            out.push_back(b2Vec2(xy[0] * metersPerPixel, xy[1] * metersPerPixel));
        }
    }
    lua_pop(L, 1);
    if (!ok)
    {
        // Any refusal, or a field that is not a table, empties out, so a caller never sees a
        // partial list.
        out.clear();
    }
    return ok;
}

// The convex polygon Box2D would make of points, without its refusals
// (which abort a checked build and otherwise make a 1 m box): false when
// the hull keeps fewer than three points or no area.
bool MakePolygon(const std::vector<b2Vec2>& input, b2PolygonShape& out)
{
    // A vertex that is not valid refuses the whole input at once.
    std::vector<b2Vec2> points;
    for (const b2Vec2& v : input)
    {
        if (!v.IsValid())
        {
            return false;
        }
        bool unique = true;
        for (const b2Vec2& p : points)
        {
            // A point closer than half of b2_linearSlop to one already kept is a duplicate. Only
            // the first b2_maxPolygonVertices unique points are kept, and later ones are ignored
            // before the hull is built.
            if (b2DistanceSquared(v, p) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop))
            {
                unique = false;
                break;
            }
        }
        if (unique && points.size() < size_t(b2_maxPolygonVertices))
        {
            points.push_back(v);
        }
    }
    if (points.size() < 3)
    {
        return false;
    }
    // Gift wrapping as Box2D does it, to count the hull.
    int i0 = 0;
    // The start is the point with the largest x, and the lowest y on ties, which always lies on
    // the hull.
    for (size_t i = 1; i < points.size(); ++i)
    {
        if (points[i].x > points[size_t(i0)].x ||
            (points[i].x == points[size_t(i0)].x && points[i].y < points[size_t(i0)].y))
        {
            i0 = int(i);
        }
    }
    std::vector<b2Vec2> hull;
    int ih = i0;
    // The guard bounds the wrap at points.size() + 1 rounds, so input that never returns to i0
    // stops. The size check below then refuses an overlong hull.
    for (size_t guard = 0; guard <= points.size(); ++guard)
    {
        hull.push_back(points[size_t(ih)]);
        int ie = 0;
        // A negative cross product means j lies clockwise of the current candidate, so j takes
        // over. On collinear ties the farther point wins, which drops points in the middle of an
        // edge.
        for (int j = 1; j < int(points.size()); ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const b2Vec2 r = points[size_t(ie)] - points[size_t(ih)];
            const b2Vec2 v = points[size_t(j)] - points[size_t(ih)];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
            {
                ie = j;
            }
        }
        ih = ie;
        if (ie == i0)
        {
            break;
        }
    }
    if (hull.size() < 3 || hull.size() > size_t(b2_maxPolygonVertices))
    {
        return false;
    }
    // A fan from hull[0] sums twice the signed area. For the square (0,0), (1,0), (1,1), (0,1) the
    // terms are 0, 1, 1, 0, so half the sum is 1. Reverse winding gives a negative sum, which is
    // refused, and NaN fails the > test.
    float area = 0.0f;
    for (size_t i = 0; i < hull.size(); ++i)
    {
        area += b2Cross(hull[i] - hull[0], hull[(i + 1) % hull.size()] - hull[0]);
    }
    if (!(0.5f * area > b2_epsilon) || !std::isfinite(area))
    {
        return false;
    }
    out.Set(hull.data(), int32(hull.size()));
    return true;
}

// The self argument is at stack index 1. Anything but a table gives null, and every Lua method
// then returns without work.
ParticleSystemObject* ToObject(lua_State* L)
{
    if (!lua_istable(L, 1))
    {
        return nullptr;
    }
    // A display object of another kind is refused, as every method's is.
    return static_cast<ParticleSystemObject*>(
        LuaDisplayArgs::MethodObject(L, LuaParticleSystemObjectProxyVTable::Constant(), "particle system"));
}

// The locked world refuses changes to the particles' layout.
bool Locked(lua_State* L, ParticleSystemObject& object, const char* name)
{
    // A call from inside the step or a collision event is refused with an error line. Callers
    // return at once when this answers true.
    PhysicsWorld* owner = object.GetWorldOwner();
    if (owner && owner->IsLocked())
    {
        LuaArgs::ErrorLine(L,
                           "%s cannot be called when the world is locked and in the middle of number crunching, "
                           "such as during a collision event\n",
                           name);
        return true;
    }
    return false;
}

} // namespace

ParticleSystemObject::ParticleSystemObject(Kel_Allocator* allocator)
:   DisplayObject(),
    fAllocator(allocator)
{
    // The class name is set once here, in the constructor.
    SetClassName("ParticleSystemObject");
}

ParticleSystemObject::~ParticleSystemObject()
{
    // The scene stops calling this object's update first, so Prepare cannot rebuild from a solver
    // that is going.
    if (fScene)
    {
        fScene->RemoveUpdatable(this);
    }
    if (fSolver && fOwner)
    {
        // Clearing the slot keeps a later deletion of the solver from writing into this object,
        // which is being destroyed.
        fSolver->SetOwnerSlot(nullptr);
        if (fOwner->IsLocked())
        {
            // Inside the step: the owner deletes it once its list is walked.
            fSolver->Retire();
        }
        else if (fOwner->RemoveParticleSystem(fSolver))
        {
            delete fSolver;
        }
        fSolver = nullptr;
    }
    ReleaseGeometry();
}

// With a scene, the geometry goes to the scene's release queue rather than being deleted at once.
// Both pointers are cleared, so the render data never names a released geometry.
void ParticleSystemObject::ReleaseGeometry()
{
    if (fGeometry)
    {
        if (fScene)
        {
            fScene->QueueRelease(fGeometry);
        }
        else
        {
            delete fGeometry;
        }
        fGeometry = nullptr;
        fRenderData.fGeometry = nullptr;
    }
}

// Fields that are absent or of the wrong type keep def's values. The radius is converted with
// fMetersPerPixel, so Initialize sets that first.
void ParticleSystemObject::ReadSystemDefinition(lua_State* L, int index, ParticleSystemDef& def)
{
    struct Strength
    {
        const char* key;
        float* value;
    };
    float value;
    lua_getfield(L, index, "strictContactCheck");
    if (lua_isboolean(L, -1))
    {
        def.strictContactCheck = lua_toboolean(L, -1);
    }
    lua_pop(L, 1);
    lua_getfield(L, index, "destroyByAge");
    if (lua_isboolean(L, -1))
    {
        def.destroyByAge = lua_toboolean(L, -1);
    }
    lua_pop(L, 1);

    if (NumberField(L, index, "density", value))
    {
        if (value > 0.0f)
        {
            def.density = value;
        }
        else
        {
            LuaArgs::ErrorLine(L, "'density' must be above 0, got %g\n", double(value));
        }
    }
    if (NumberField(L, index, "radius", value))
    {
        // At 30 pixels per metre, radius 10 becomes 0.333 m. The product is checked again because
        // it can leave float range even when the value did not.
        const float metres = value * fMetersPerPixel;
        if (metres > 0.0f && std::isfinite(metres))
        {
            def.radius = metres;
        }
        else
        {
            LuaArgs::ErrorLine(L, "'radius' must be above 0, got %g\n", double(value));
        }
    }
    if (NumberField(L, index, "maxCount", value))
    {
        // The value is truncated toward zero on conversion, so 100.7 gives 100.
        if (value >= 0.0f && double(value) <= double(INT32_MAX))
        {
            def.maxCount = int32_t(std::min(double(value), 2147483520.0));
        }
        else
        {
            LuaArgs::ErrorLine(L, "'maxCount' must be from 0 to 2147483647, got %g\n", double(value));
        }
    }
    // These fields are read without any range check. A missing or refused value keeps the default
    // in def.
    const Strength strengths[] = {
        { "gravityScale", &def.gravityScale },
        { "pressureStrength", &def.pressureStrength },
        { "dampingStrength", &def.dampingStrength },
        { "elasticStrength", &def.elasticStrength },
        { "springStrength", &def.springStrength },
        { "viscousStrength", &def.viscousStrength },
        { "surfaceTensionPressureStrength", &def.surfaceTensionPressureStrength },
        { "surfaceTensionNormalStrength", &def.surfaceTensionNormalStrength },
        { "repulsiveStrength", &def.repulsiveStrength },
        { "powderStrength", &def.powderStrength },
        { "ejectionStrength", &def.ejectionStrength },
        { "staticPressureStrength", &def.staticPressureStrength },
        { "staticPressureRelaxation", &def.staticPressureRelaxation },
        { "colorMixingStrength", &def.colorMixingStrength },
    };
    for (const Strength& s : strengths)
    {
        NumberField(L, index, s.key, *s.value);
    }
    if (NumberField(L, index, "staticPressureIterations", value))
    {
        // The value is clamped before conversion so that int32_t cannot overflow, and any fraction
        // is truncated.
        def.staticPressureIterations = int32_t(b2Clamp(value, -1.0e6f, 1.0e6f));
    }
    bool number;
    bool taken;
    number = NumberField(L, index, "lifetimeGranularity", value, taken);
    // A non-number keeps the default. Zero or a negative value is replaced by 0.01 and logged, not
    // refused.
    if (number && taken)
    {
        if (value > 0.0f)
        {
            def.lifetimeGranularity = value;
        }
        else
        {
            Kel_Log("Invalid lifetimeGranularity (this value MUST be non-zero). We'll set this to 0.01 for now.\n");
            def.lifetimeGranularity = 0.01f;
        }
    }

    // The blend settings go into the render data, not into the solver's definition.
    lua_getfield(L, index, "blendEquation");
    if (LUA_TSTRING == lua_type(L, -1))
    {
        fRenderData.fBlendEquation = RenderTypes::BlendEquationForString(lua_tostring(L, -1));
    }
    lua_pop(L, 1);
    lua_getfield(L, index, "blendMode");
    if (LUA_TSTRING == lua_type(L, -1))
    {
        fRenderData.fBlendMode = BlendMode(RenderTypes::BlendTypeForString(lua_tostring(L, -1)), false);
    }
    else if (lua_istable(L, -1))
    {
        const int t = lua_gettop(L);
        BlendMode::Param params[4];
        const char* const keys[4] = { "srcColor", "dstColor", "srcAlpha", "dstAlpha" };
        for (int k = 0; k < 4; ++k)
        {
            lua_getfield(L, t, keys[k]);
            // A missing or non-string key passes nullptr to ParamForString.
            params[k] = BlendMode::ParamForString(LUA_TSTRING == lua_type(L, -1) ? lua_tostring(L, -1) : nullptr);
            lua_pop(L, 1);
        }
        // The copy starts from the current mode. The colour factors are always replaced, while an
        // unknown alpha factor keeps its previous value.
        BlendMode mode = fRenderData.fBlendMode;
        mode.srcColor = params[0];
        mode.dstColor = params[1];
        if (BlendMode::kUnknownParam != params[2])
        {
            mode.srcAlpha = params[2];
        }
        if (BlendMode::kUnknownParam != params[3])
        {
            mode.dstAlpha = params[3];
        }
        fRenderData.fBlendMode = mode;
    }
    lua_pop(L, 1);
}

bool ParticleSystemObject::Initialize(lua_State* L, Display& display)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    // A runtime without a world, or a world owner without a b2World, raises a Lua error before
    // anything is made.
    PhysicsWorld* owner = runtime ? &runtime->GetPhysicsWorld() : nullptr;
    if (!owner || !owner->GetWorld())
    {
        luaL_error(L, "No physics world present.");
        return false;
    }
    // The scale must be known before ReadSystemDefinition converts the radius.
    fPixelsPerMeter = owner->GetPixelsPerMeter();
    fMetersPerPixel = 1.0f / fPixelsPerMeter;

    ParticleSystemDef def;
    if (!lua_istable(L, 1))
    {
        luaL_error(L, "\"filename\" is missing.");
        return false;
    }
    ReadSystemDefinition(L, 1, def);
    lua_getfield(L, 1, "filename");
    if (LUA_TSTRING != lua_type(L, -1))
    {
        lua_pop(L, 1);
        luaL_error(L, "\"filename\" is missing.");
        return false;
    }
    std::string filename(lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_getfield(L, 1, "baseDir");
    const int directory = LuaLibSystem::ToDirectoryOrDefault(L, lua_gettop(L), 0);
    lua_pop(L, 1);
    // The radius as given (content units), so that radius 3 draws 3.
    float imageRadius = def.radius * fPixelsPerMeter;
    lua_getfield(L, 1, "radius");
    // The given radius is drawn only if it is the value that produced def.radius. A refused radius
    // of -3 leaves the default radius, which is converted back to pixels for drawing.
    if (IsNumber(L, -1) && float(lua_tonumber(L, -1)) * fMetersPerPixel == def.radius)
    {
        imageRadius = float(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    // An explicit imageRadius, in content units, overrides both.
    NumberField(L, 1, "imageRadius", imageRadius);
    SetImageRadius(imageRadius);

    const SharedPtr<TextureResource> texture =
        display.GetTextureFactory().FindOrCreate(filename.c_str(), directory, 0xa, false);
    if (texture.IsNull())
    {
        luaL_error(L, "CAN'T find texture name: %s", filename.c_str());
        return false;
    }
    const PlatformBitmap* bitmap = texture->GetBitmap();
    fTexture = texture;
    // Without a bitmap, the texture is treated as premultiplied.
    fTexturePremultiplied = bitmap ? bitmap->IsProperty(PlatformBitmap::kIsPremultiplied) : true;
    fRenderData.fFillTexture0 = texture->GetTexture();
    const BitmapPaint textured(texture);
    fShader = textured.GetShader(&display);

    fOwner = owner;
    // The owner slot points at fSolver, so when the owner deletes the solver (physics.stop())
    // fSolver becomes null and every method returns early.
    fSolver = new ParticleSolver(*owner, def);
    fSolver->SetObject(this);
    fSolver->SetOwnerSlot(&fSolver);
    owner->AddParticleSystem(fSolver);

    // The geometry starts empty, and UpdateGeometry grows it as the solver's capacity grows.
    fGeometry = new Geometry(fAllocator, Geometry::kTriangles, 0, 0, false);
    fGeometry->SetVerticesUsed(0);
    fRenderData.fGeometry = fGeometry;
    fScene = &display.GetScene();
    fScene->AddUpdatable(this);
    return true;
}

void ParticleSystemObject::UpdateGeometry()
{
    if (!fGeometry)
    {
        return;
    }
    // Storage follows capacity rather than count, so it is resized only when the solver's capacity
    // grows, not for each new particle.
    const int count = fSolver ? std::min(fSolver->GetCount(), kMostDrawn) : 0;
    const int slots = fSolver ? std::min(fSolver->GetCapacity(), kMostDrawn) : 0;
    const uint32_t needed = 6u * uint32_t(slots);
    if (fGeometry->GetVerticesAllocated() < needed)
    {
        const uint32_t had = fGeometry->GetVerticesAllocated();
        if (fGeometry->Resize(needed, true))
        {
            // Texture coordinates are written only for newly allocated vertices, so the update
            // below touches only positions and colours.
            static const float kTexCoords[6][2] = { { 0, 1 }, { 1, 0 }, { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
            Geometry::Vertex* v = fGeometry->GetVertexData();
            // The start is rounded down to a whole quad, so a partly written quad is redone: 1538
            // vertices already held restarts at 1536.
            for (uint32_t i = had - had % 6; i < needed; ++i)
            {
                v[i].Zero();
                v[i].u = kTexCoords[i % 6][0];
                v[i].v = kTexCoords[i % 6][1];
                v[i].q = 1;
            }
        }
    }
    // Only whole quads of what is allocated are drawn. If Resize failed with 1536 vertices held,
    // 300 particles draw as 256.
    const uint32_t drawn = std::min(6u * uint32_t(count), fGeometry->GetVerticesAllocated() / 6u * 6u);
    fGeometry->SetVerticesUsed(drawn);
    if (0 == drawn)
    {
        fGeometry->Invalidate();
        return;
    }
    const Matrix& world = GetWorldMatrix();
    // The cumulative alpha is scaled from 0..255 to 0..1.
    const float e = float(GetAlphaCumulative()) * (1.0f / 255.0f);
    const float tint = fTexturePremultiplied ? e : 1.0f;
    const b2Vec2* positions = fSolver->GetPositions();
    const ParticleColor* colors = fSolver->GetColors();
    const float rx = fImageRadiusX, ry = fImageRadiusY;
    Geometry::Vertex* v = fGeometry->GetVertexData();
    for (uint32_t i = 0; i < drawn / 6u; ++i, v += 6)
    {
        // Centres go from metres to content units and then through the world matrix. The
        // half-sizes rx and ry are not transformed, so quads stay upright and unscaled whatever
        // the object's rotation or scale.
        Point c(positions[i].x * fPixelsPerMeter, positions[i].y * fPixelsPerMeter);
        world.ApplyToPoint(c);
        const float x = c.x, y = c.y;
        v[0].SetPos(x - rx, y + ry);
        v[1].SetPos(x + rx, y - ry);
        v[2].SetPos(x - rx, y - ry);
        v[3].SetPos(x - rx, y + ry);
        v[4].SetPos(x + rx, y + ry);
        v[5].SetPos(x + rx, y - ry);
        const ParticleColor& pc = colors[i];
        const float a = pc.a * (1.0f / 255.0f) * e;
        // For a premultiplied texture, rgb is scaled by particle alpha and e. Colour (255, 128, 0,
        // 128) with e = 1 gives r 0.502, g 0.252, b 0 and a 0.502. Otherwise rgb is passed
        // straight through, and alpha alone carries e.
        const float k = (1.0f / 255.0f) * (fTexturePremultiplied ? tint * pc.a * (1.0f / 255.0f) : 1.0f);
        Geometry::Vertex::SetColor(6, v, pc.r * k, pc.g * k, pc.b * k, a);
    }
    fGeometry->Invalidate();
}

void ParticleSystemObject::Prepare(const Display* display)
{
    if (!ShouldPrepare())
    {
        return;
    }
    // The geometry is rebuilt only when an update has been flagged, not on every Prepare.
    if (fNeedsUpdate)
    {
        fNeedsUpdate = false;
        UpdateGeometry();
    }
    // Once the solver is gone, no vertices are drawn even though the geometry is kept.
    if (!fSolver && fGeometry)
    {
        fGeometry->SetVerticesUsed(0);
    }
    DisplayObject::Prepare(display);
    Paint::PrepareShader(*this, fShader, fRenderData, 1, 1, false);
    ClearDirtyBits(kGeometryFlag | kPaintFlag | kColorFlag | kProgramFlag | kMiscFlag);
}

void ParticleSystemObject::Draw(Renderer& renderer)
{
    // Nothing is drawn without a solver, with no vertices, or before the shader has produced a
    // program.
    if (!fSolver || !ShouldDraw() || !fGeometry || 0 == fGeometry->GetVerticesUsed() || !fRenderData.fProgram)
    {
        return;
    }
    Paint::DrawShader(fShader, renderer, fRenderData);
}

void ParticleSystemObject::GetSelfBounds(Rect& rect) const
{
    // A fixed unit box around the origin, independent of where the particles are.
    rect = Rect(-0.5f, -0.5f, 0.5f, 0.5f);
}

const LuaProxyVTable& ParticleSystemObject::ProxyVTable() const
{
    return LuaParticleSystemObjectProxyVTable::Constant();
}

// ---------------------------------------------------------------------------
// Lua methods

int ParticleSystemObject::CreateParticle(lua_State* L)
{
    // The Lua call always returns nothing, so a particle the solver refuses goes unnoticed by the
    // script.
    ParticleSystemObject* object = ToObject(L);
    if (!object || !object->fSolver)
    {
        return 0;
    }
    if (Locked(L, *object, "createParticle()"))
    {
        return 0;
    }
    // Reading the definition may run Lua (metamethods, finalizers).
    PhysicsWorld::LockScope lock(*object->fOwner);
    // Reading the definition runs inside both scopes, which end when the function returns.
    PhysicsWorld::KeepObjectsScope keep;
    LuaArgs::CheckTable(L, 2);
    const float mpp = object->fMetersPerPixel;
    ParticleDef def;
    def.flags = ReadFlags(L, 2, "flags", kParticleFlags);
    float x = 0, y = 0, vx = 0, vy = 0, lifetime = 0;
    NumberField(L, 2, "x", x);
    NumberField(L, 2, "y", y);
    NumberField(L, 2, "velocityX", vx);
    NumberField(L, 2, "velocityY", vy);
    NumberField(L, 2, "lifetime", lifetime);
    // Position and velocity are both converted from content units to metres.
    def.position.Set(x * mpp, y * mpp);
    def.velocity.Set(vx * mpp, vy * mpp);
    def.color = ReadColor(L, 2);
    // A lifetime of zero or below means the particle has no expiry.
    def.lifetime = lifetime > 0.0f ? lifetime : 0.0f;
    // The particle's user data is this display object.
    def.userData = object;
    object->fSolver->CreateParticle(def);
    return 0;
}

int ParticleSystemObject::CreateGroup(lua_State* L)
{
    // Picks one shape in order: a box if halfWidth, halfHeight or angle is a number; otherwise a
    // circle from radius; otherwise a convex "shape" of at most 8 vertices; otherwise an "outline"
    // separated into convex pieces.
    ParticleSystemObject* object = ToObject(L);
    if (!object || !object->fSolver)
    {
        return 0;
    }
    if (Locked(L, *object, "createGroup()"))
    {
        return 0;
    }
    PhysicsWorld::LockScope lock(*object->fOwner);
    PhysicsWorld::KeepObjectsScope keep;
    LuaArgs::CheckTable(L, 2);
    const float mpp = object->fMetersPerPixel;
    ParticleGroupDef def;
    def.flags = ReadFlags(L, 2, "flags", kParticleFlags);
    def.groupFlags = ReadFlags(L, 2, "groupFlags", kGroupFlags);
    float x = 0, y = 0, angle = 0, vx = 0, vy = 0, spin = 0, stride = 0, lifetime = 0;
    NumberField(L, 2, "x", x);
    NumberField(L, 2, "y", y);
    bool angleIsNumber, angleTaken;
    angleIsNumber = NumberField(L, 2, "angle", angle, angleTaken);
    NumberField(L, 2, "linearVelocityX", vx);
    NumberField(L, 2, "linearVelocityY", vy);
    NumberField(L, 2, "angularVelocity", spin);
    NumberField(L, 2, "strength", def.strength);
    if (NumberField(L, 2, "stride", stride))
    {
        if (stride >= 0.0f)
        {
            def.stride = stride;
        }
        else
        {
            LuaArgs::ErrorLine(L, "'stride' must not be negative, got %g\n", double(stride));
        }
    }
    NumberField(L, 2, "lifetime", lifetime);
    def.position.Set(x * mpp, y * mpp);
    // Degrees from Lua become radians, for both the angle and the angular velocity.
    def.angle = PhysicsWorld::DegreesToRadians(angle);
    def.linearVelocity.Set(vx * mpp, vy * mpp);
    def.angularVelocity = PhysicsWorld::DegreesToRadians(spin);
    def.color = ReadColor(L, 2);
    def.lifetime = lifetime > 0.0f ? lifetime : 0.0f;
    def.userData = object;

    std::vector<b2PolygonShape> polygons;
    b2CircleShape circle;
    std::vector<const b2Shape*> shapes;
    float hw = 0, hh = 0, radius = 0;
    bool hwTaken, hhTaken;
    const bool hwNumber = NumberField(L, 2, "halfWidth", hw, hwTaken);
    const bool hhNumber = NumberField(L, 2, "halfHeight", hh, hhTaken);
    if (hwNumber || hhNumber || angleIsNumber)
    {
        // The group's angle turns the box: the box itself is not turned.
        b2PolygonShape box;
        // An angle alone selects this branch, with the missing half-sizes at 0. The absolute value
        // makes negative half-sizes give the same box.
        box.SetAsBox(std::fabs(hw) * mpp, std::fabs(hh) * mpp);
        polygons.push_back(box);
    }
    else if (NumberField(L, 2, "radius", radius))
    {
        circle.m_radius = std::max(std::fabs(radius) * mpp, kMinimumCircle);
        shapes.push_back(&circle);
    }
    else
    {
        std::vector<b2Vec2> points;
        lua_getfield(L, 2, "shape");
        const bool hasShape = lua_istable(L, -1);
        lua_pop(L, 1);
        if (hasShape)
        {
            b2PolygonShape polygon;
            if (ReadVertices(L, 2, "shape", mpp, 8, points) && points.size() >= 3 && MakePolygon(points, polygon))
            {
                polygons.push_back(polygon);
            }
        }
        else if (ReadVertices(L, 2, "outline", 1.0f, SIZE_MAX, points) && points.size() >= 3)
        {
            // The outline is read in content units and scaled only after separation. Its first
            // vertex becomes the group's local origin: with first vertex (100, 50) and 0.01 metres
            // per pixel, (120, 50) becomes (0.2, 0).
            OutlineSeparator::Polygon outline(points.begin(), points.end());
            if (OutlineSeparator::kValid == OutlineSeparator::Validate(outline))
            {
                std::vector<OutlineSeparator::Polygon> pieces;
                OutlineSeparator::Separate(outline, pieces);
                const b2Vec2 origin = outline[0];
                for (const OutlineSeparator::Polygon& piece : pieces)
                {
                    // Pieces with fewer than three vertices are skipped, and a part that
                    // MakePolygon refuses is dropped while the rest of the outline stands.
                    if (piece.size() < 3)
                    {
                        continue;
                    }
                    std::vector<OutlineSeparator::Polygon> parts;
                    OutlineSeparator::SplitIntoPolygons(piece, parts);
                    for (const OutlineSeparator::Polygon& part : parts)
                    {
                        std::vector<b2Vec2> scaled;
                        for (const b2Vec2& p : part)
                        {
                            scaled.push_back(mpp * (p - origin));
                        }
                        b2PolygonShape polygon;
                        if (scaled.size() >= 3 && MakePolygon(scaled, polygon))
                        {
                            polygons.push_back(polygon);
                        }
                    }
                }
            }
        }
    }
    // Pointers are taken only after polygons has stopped growing, because a reallocation would
    // leave earlier pointers dangling.
    for (const b2PolygonShape& p : polygons)
    {
        shapes.push_back(&p);
    }
    // If no shape was accepted, no group is made and nothing is reported.
    if (!shapes.empty())
    {
        object->fSolver->CreateGroup(def, shapes);
    }
    return 0;
}

int ParticleSystemObject::DestroyParticles(lua_State* L)
{
    // Answers the count destroyed. It answers 0 with no solver or a locked world, and nothing at
    // all when self is not a particle system.
    ParticleSystemObject* object = ToObject(L);
    if (!object)
    {
        return 0;
    }
    if (!object->fSolver)
    {
        lua_pushinteger(L, 0);
        return 1;
    }
    if (Locked(L, *object, "destroyParticles()"))
    {
        lua_pushinteger(L, 0);
        return 1;
    }
    PhysicsWorld::LockScope lock(*object->fOwner);
    PhysicsWorld::KeepObjectsScope keep;
    LuaArgs::CheckTable(L, 2);
    const float mpp = object->fMetersPerPixel;
    float x = 0, y = 0, angle = 0, hw = 0, hh = 0, radius = 0;
    NumberField(L, 2, "x", x);
    NumberField(L, 2, "y", y);
    NumberField(L, 2, "angle", angle);
    // The shape is placed at x and y, turned by the angle in degrees.
    const b2Transform xf(b2Vec2(x * mpp, y * mpp), b2Rot(PhysicsWorld::DegreesToRadians(angle)));
    bool hwTaken, hhTaken;
    const bool hwNumber = NumberField(L, 2, "halfWidth", hw, hwTaken);
    const bool hhNumber = NumberField(L, 2, "halfHeight", hh, hhTaken);
    int destroyed = 0;
    // Here, unlike in CreateGroup, the angle does not select the box branch. Without half-sizes or
    // a radius, only a "shape" list is tried.
    if (hwNumber || hhNumber)
    {
        b2PolygonShape box;
        box.SetAsBox(std::fabs(hw) * mpp, std::fabs(hh) * mpp);
        destroyed = object->fSolver->DestroyInShape(box, xf);
    }
    else if (NumberField(L, 2, "radius", radius))
    {
        b2CircleShape circle;
        circle.m_radius = std::max(std::fabs(radius) * mpp, kMinimumCircle);
        destroyed = object->fSolver->DestroyInShape(circle, xf);
    }
    else
    {
        std::vector<b2Vec2> points;
        b2PolygonShape polygon;
        if (ReadVertices(L, 2, "shape", mpp, 8, points) && points.size() >= 3 && MakePolygon(points, polygon))
        {
            destroyed = object->fSolver->DestroyInShape(polygon, xf);
        }
    }
    lua_pushinteger(L, destroyed);
    return 1;
}

namespace {

bool ReadVector(lua_State* L, const char* name, b2Vec2& out)
{
    // Reads stack arguments 2 and 3. They are passed to the solver as given, with no pixel
    // conversion, unlike positions.
    if (!IsNumber(L, 2) || !IsNumber(L, 3))
    {
        LuaArgs::ErrorLine(L, "%s requires 2 parameters (number, number)\n", name);
        return false;
    }
    float x, y;
    if (!FiniteAt(L, 2, name, x) || !FiniteAt(L, 3, name, y))
    {
        return false;
    }
    out.Set(x, y);
    return true;
}

} // namespace

int ParticleSystemObject::ApplyForce(lua_State* L)
{
    ParticleSystemObject* object = ToObject(L);
    b2Vec2 force;
    if (object && object->fSolver && ReadVector(L, "applyForce()", force))
    {
        // The range covers every particle. With none, last is -1.
        object->fSolver->ApplyForce(0, object->fSolver->GetCount() - 1, force);
    }
    return 0;
}

int ParticleSystemObject::ApplyLinearImpulse(lua_State* L)
{
    ParticleSystemObject* object = ToObject(L);
    b2Vec2 impulse;
    if (object && object->fSolver && ReadVector(L, "applyLinearImpulse()", impulse))
    {
        object->fSolver->ApplyLinearImpulse(0, object->fSolver->GetCount() - 1, impulse);
    }
    return 0;
}

namespace {

bool ReadBox(lua_State* L, const char* message, const char* name, float out[4])
{
    // All four arguments 2 to 5 are type-checked before any is read, so a missing argument gets
    // the count message rather than the finiteness one.
    for (int i = 0; i < 4; ++i)
    {
        if (!IsNumber(L, 2 + i))
        {
            LuaArgs::ErrorLine(L, "%s", message);
            return false;
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        if (!FiniteAt(L, 2 + i, name, out[i]))
        {
            return false;
        }
    }
    return true;
}

struct RayHit
{
    int index;
    b2Vec2 point, normal;
    float fraction;
};

struct RayCollector
{
    // The mode decides what Report answers to the solver: 0 stops at the first hit, 1 collects
    // every hit, and the hit's own fraction clips the ray so that only closer hits follow.
    enum Mode
    {
        kClosest,
        kAny,
        kUnsorted,
        kSorted,
    } mode;
    std::vector<RayHit> hits;

    static float Report(void* context, int index, const b2Vec2& point, const b2Vec2& normal, float fraction)
    {
        RayCollector& self = *static_cast<RayCollector*>(context);
        const RayHit hit = { index, point, normal, fraction };
        switch (self.mode)
        {
            case kAny:
                self.hits.push_back(hit);
                return 0.0f;
            case kUnsorted:
            case kSorted:
                self.hits.push_back(hit);
                return 1.0f;
            default:
                // Closest mode replaces the list each time. Because the ray is clipped to each
                // hit, the last one kept is the nearest.
                self.hits.assign(1, hit);
                return fraction;
        }
    }
};

} // namespace

int ParticleSystemObject::RayCast(lua_State* L)
{
    ParticleSystemObject* object = ToObject(L);
    if (!object || !object->fSolver)
    {
        return 0;
    }
    // The answer's tables may start a finalizer: it may not stop the world
    // or delete the object meanwhile.
    PhysicsWorld::LockScope lock(*object->fOwner);
    // The lock also blocks the solver's layout changes during the cast.
    PhysicsWorld::KeepObjectsScope keep;
    float v[4];
    if (!ReadBox(L, "physics.rayCast() requires at least 4 parameters (number, number, number, number)\n",
                 "rayCast()", v))
    {
        return 0;
    }
    const float mpp = object->fMetersPerPixel;
    RayCollector collector;
    collector.mode = RayCollector::kClosest;
    // An unknown string or a non-string argument falls back to closest.
    if (LUA_TSTRING == lua_type(L, 6))
    {
        const char* mode = lua_tostring(L, 6);
        collector.mode = 0 == strcmp(mode, "any")        ? RayCollector::kAny
                         : 0 == strcmp(mode, "unsorted") ? RayCollector::kUnsorted
                         : 0 == strcmp(mode, "sorted")   ? RayCollector::kSorted
                                                         : RayCollector::kClosest;
    }
    object->fSolver->RayCast(b2Vec2(v[0] * mpp, v[1] * mpp), b2Vec2(v[2] * mpp, v[3] * mpp), RayCollector::Report,
                             &collector);
    if (collector.hits.empty())
    {
        return 0;
    }
    if (RayCollector::kSorted == collector.mode)
    {
        // The stable sort keeps hits with equal fractions in the order they were reported.
        std::stable_sort(collector.hits.begin(), collector.hits.end(),
                         [](const RayHit& a, const RayHit& b) { return a.fraction < b.fraction; });
    }
    const float ppm = object->fPixelsPerMeter;
    lua_createtable(L, int(collector.hits.size()), 0);
    int n = 0;
    for (const RayHit& hit : collector.hits)
    {
        lua_createtable(L, 0, 5);
        lua_pushnumber(L, hit.point.x * ppm);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, hit.point.y * ppm);
        lua_setfield(L, -2, "y");
        // Normals and fractions have no units, so only points are scaled back to content units.
        lua_pushnumber(L, hit.normal.x);
        lua_setfield(L, -2, "normalX");
        lua_pushnumber(L, hit.normal.y);
        lua_setfield(L, -2, "normalY");
        lua_pushnumber(L, hit.fraction);
        lua_setfield(L, -2, "fraction");
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int ParticleSystemObject::QueryRegion(lua_State* L)
{
    ParticleSystemObject* object = ToObject(L);
    if (!object || !object->fSolver)
    {
        return 0;
    }
    // The hit properties' metamethods and the answer's tables run Lua while
    // the particles found are walked: the world may not stop (deleting the
    // buffers) nor the object go meanwhile.
    PhysicsWorld::LockScope lock(*object->fOwner);
    // An optional table at argument 6 changes the particles found: delta is added to positions,
    // velocity replaces velocities, then deltaVelocity is added. Giving both 10 and 5 leaves 15,
    // in content units converted to metres.
    PhysicsWorld::KeepObjectsScope keep;
    float v[4];
    if (!ReadBox(L, "physics.queryRegion() requires 4 parameters (number, number, number, number)\n",
                 "queryRegion()", v))
    {
        return 0;
    }
    const float mpp = object->fMetersPerPixel;
    b2Vec2 delta(0, 0), velocity(0, 0), deltaVelocity(0, 0);
    bool hasDelta = false, hasVelocity = false, hasDeltaVelocity = false;
    if (lua_istable(L, 6))
    {
        auto pair = [&](const char* kx, const char* ky, b2Vec2& out, bool& has) {
            float x = 0, y = 0;
            bool xTaken, yTaken;
            const bool xn = NumberField(L, 6, kx, x, xTaken);
            const bool yn = NumberField(L, 6, ky, y, yTaken);
            // A pair counts as given when either component is a number. The missing one is 0, so
            // {deltaX = 5} moves along x only.
            has = (xn || yn);
            out.Set(x * mpp, y * mpp);
        };
        pair("deltaX", "deltaY", delta, hasDelta);
        pair("velocityX", "velocityY", velocity, hasVelocity);
        pair("deltaVelocityX", "deltaVelocityY", deltaVelocity, hasDeltaVelocity);
    }
    b2AABB box;
    box.lowerBound.Set(v[0] * mpp, v[1] * mpp);
    box.upperBound.Set(v[2] * mpp, v[3] * mpp);
    std::vector<int> found;
    object->fSolver->QueryAABB(box, found);
    if (found.empty())
    {
        return 0;
    }
    // The pointers are taken after the query. The lock keeps these buffers in place while the
    // answer's tables run Lua.
    b2Vec2* positions = object->fSolver->GetPositions();
    b2Vec2* velocities = object->fSolver->GetVelocities();
    const float ppm = object->fPixelsPerMeter;
    lua_createtable(L, int(found.size()), 0);
    int n = 0;
    for (int i : found)
    {
        if (hasDelta)
        {
            positions[i] += delta;
        }
        if (hasVelocity)
        {
            velocities[i] = velocity;
        }
        if (hasDeltaVelocity)
        {
            velocities[i] += deltaVelocity;
        }
        lua_createtable(L, 0, 2);
        // Positions are reported after any delta has moved them.
        lua_pushnumber(L, positions[i].x * ppm);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, positions[i].y * ppm);
        lua_setfield(L, -2, "y");
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

} // namespace Kel
