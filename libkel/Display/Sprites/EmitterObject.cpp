/*
 * Implements a particle emitter display object. ReadParameters turns a Lua table of named numbers
 * into emitter fields, a fixed particle array and a triangle geometry pre-sized for six vertices
 * per particle, and Initialize adds the texture, shader and scene registration. Each frame, after
 * QueueUpdate marks the emitter, Prepare calls Advance, which emits particles through Emit, steps
 * each one with AdvanceParticle, swaps dead ones out and writes live ones through WriteQuad and
 * MapPoint. The geometry's used vertex count is kept at six times fParticleCount, so Draw needs a
 * single call. Random values come from a per-emitter xorshift state seeded from a shared atomic
 * sequence.
 */
#include "Display/Sprites/EmitterObject.h"

#include "Display/Sprites/LuaEmitterObjectProxyVTable.h"
#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Lua/LuaConstant.h"
#include "Platform/LuaLibSystem.h"
#include "Lua/Lua.h"

extern "C" {
#include "lauxlib.h"
}
#include "Renderer/Geometry.h"
#include "Renderer/Renderer.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" {
#include "lua.h"
}

namespace Kel
{

namespace
{

const double kPi = 3.141592653589793;
const float kDegreesToRadians = float(kPi / 180.0);
// Lower bound for the lifespan, used both by SetParticleLifespan and as the replacement for a
// non-positive particleLifespan.
const float kMinimumLifespan = 0.05f;
const float kLongFrame = 0.033333335f; // 1/30 s: what a frame over 1 s counts as
// Six vertices per particle must stay within what one geometry can hold.
const int32_t kParticleCap = 1 << 17;

// Each constructor takes the current value and advances it atomically, so emitters created on any
// thread start from distinct seeds.
std::atomic<uint64_t> gNextSeed{ 0x9E3779B97F4A7C15ull };

// Zero, negatives and NaN all give 0, because a comparison with NaN is false.
float Clamped(float value)
{
    return value > 0 ? value : 0;
}

// Clamps to [0, 1]: -0.2 gives 0 and 1.3 gives 1.
float Unit(float value)
{
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

// Only a real Lua number counts: a missing key, nil, a string (even a numeric one), infinity or
// NaN reads as 0. The stack is left as it was.
float NumberField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    float value = 0;
    if (LUA_TNUMBER == lua_type(L, -1))
    {
        const double d = lua_tonumber(L, -1);
        value = std::isfinite(d) ? (float)d : 0;
    }
    lua_pop(L, 1);
    return value;
}

// Values at or beyond ±2147483520 saturate to the int32 limits instead of converting out of range;
// others truncate toward zero, e.g. 3.9 gives 3 and -3.9 gives -3.
int32_t IntegerField(lua_State* L, int index, const char* key)
{
    const float value = NumberField(L, index, key);
    if (value >= 2147483520.0f)
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483520.0f)
    {
        return std::numeric_limits<int32_t>::min();
    }
    return (int32_t)value;
}

} // namespace

// The position of a name in kNames is its Mapping value, so the list must keep the order kLegacy
// .. kRescaleMean. A null or unknown name returns defaultMapping.
EmitterObject::Mapping EmitterObject::MappingForString(const char* name, Mapping defaultMapping)
{
    static const char* const kNames[] = {
        "legacy", "rescale", "rescaleX", "rescaleY", "rescaleMin", "rescaleMax", "rescaleMean" };
    if (name)
    {
        for (int i = 0; i < 7; ++i)
        {
            if (0 == strcmp(name, kNames[i]))
            {
                return Mapping(i);
            }
        }
    }
    return defaultMapping;
}

const char* EmitterObject::StringForState(int state)
{
    switch (state)
    {
        case kPlaying: return "playing";
        case kStopped: return "stopped";
        case kPaused: return "paused";
        default: return "UNKNOWN";
    }
}

EmitterObject::EmitterObject(Kel_Allocator* allocator)
:   DisplayObject(),
    fAllocator(allocator),
    fTextureFileName(allocator)
{
    SetClassName("EmitterObject");
    // fetch_add hands back the value before the increment, so this emitter gets the current seed
    // and the next emitter the following one.
    SetRandomSeed(gNextSeed.fetch_add(0x9E3779B97F4A7C15ull));
}

EmitterObject::EmitterObject(Kel_Allocator* allocator, lua_State* L)
:   DisplayObject(L),
    fAllocator(allocator),
    fTextureFileName(allocator)
{
    SetClassName("EmitterObject");
    SetRandomSeed(gNextSeed.fetch_add(0x9E3779B97F4A7C15ull));
}

EmitterObject::~EmitterObject()
{
    // Storage first, while the scene is still known: the geometry goes to
    // its release queue like every other object's.
    ReleaseStorage();
    // Leaving the scene removes this object from its updatables, so the scene keeps no pointer to
    // a destroyed emitter.
    SetScene(nullptr);
}

// Frees the particle array and the geometry and nulls both, so a repeated call does nothing more.
// ReadParameters calls it before rebuilding, and Initialize calls it on each failure.
void EmitterObject::ReleaseStorage()
{
    free(fParticles);
    fParticles = nullptr;
    fParticleCount = 0;
    if (fGeometry)
    {
        // The renderer may still draw last frame's geometry: the scene
        // deletes it a few frames later.
        if (fScene)
        {
            fScene->QueueRelease(fGeometry);
        }
        else
        {
            delete fGeometry;
        }
        fGeometry = nullptr;
        // The render data's copy is cleared too, so nothing keeps a pointer to geometry that is
        // queued or deleted.
        fRenderData.fGeometry = nullptr;
    }
}

void EmitterObject::SetScene(Scene* scene)
{
    // Setting the same scene again is a no-op, so the emitter is never added twice to one scene's
    // updatables.
    if (fScene == scene)
    {
        return;
    }
    if (fScene)
    {
        fScene->RemoveUpdatable(this);
    }
    fScene = scene;
    if (fScene)
    {
        fScene->AddUpdatable(this);
    }
}

void EmitterObject::SetRandomSeed(uint64_t seed)
{
    // splitmix64 of the seed: neighbouring seeds give unrelated streams, and
    // the xorshift state is never zero.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Xorshift maps a zero state to zero forever, so a zero mix result is replaced by a fixed
    // nonzero state.
    fRandomState = z ? z : 0x2545F4914F6CDD1Dull;
}

float EmitterObject::Random()
{
    // xorshift64*, 31 bits of it: uniform in [-1, 1) like the C library's
    // rand() scaled by 2^-30, but owned by this emitter.
    uint64_t x = fRandomState;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    fRandomState = x;
    // Shifting the 64-bit product right by 33 keeps its top 31 bits, so bits lies in [0, 2^31).
    const uint32_t bits = (uint32_t)((x * 0x2545F4914F6CDD1Dull) >> 33);
    // Scaling by 2^-30 gives [0, 2), and subtracting 1 gives [-1, 1): bits 0 gives -1 and bits
    // 2^30 gives 0.
    return (float)((double)bits * (1.0 / 1073741824.0) - 1.0);
}

bool EmitterObject::ReadParameters(lua_State* L, int index, Mapping defaultMapping)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        // Made absolute because every lua_getfield below pushes onto the stack.
        index = lua_gettop(L) + index + 1;
    }
    // Re-reading a table drops all live particles and the old geometry before new ones are sized.
    ReleaseStorage();

    struct Key { const char* name; float* field; };
    const Key keys[] = {
        { "gravityx", &fGravityX }, { "gravityy", &fGravityY },
        { "startColorRed", &fStartColor[0] }, { "startColorGreen", &fStartColor[1] },
        { "startColorBlue", &fStartColor[2] }, { "startColorAlpha", &fStartColor[3] },
        { "startColorVarianceRed", &fStartColorVariance[0] },
        { "startColorVarianceGreen", &fStartColorVariance[1] },
        { "startColorVarianceBlue", &fStartColorVariance[2] },
        { "startColorVarianceAlpha", &fStartColorVariance[3] },
        { "finishColorRed", &fFinishColor[0] }, { "finishColorGreen", &fFinishColor[1] },
        { "finishColorBlue", &fFinishColor[2] }, { "finishColorAlpha", &fFinishColor[3] },
        { "finishColorVarianceRed", &fFinishColorVariance[0] },
        { "finishColorVarianceGreen", &fFinishColorVariance[1] },
        { "finishColorVarianceBlue", &fFinishColorVariance[2] },
        { "finishColorVarianceAlpha", &fFinishColorVariance[3] },
        { "startParticleSize", &fStartSize }, { "startParticleSizeVariance", &fStartSizeVariance },
        { "finishParticleSize", &fFinishSize }, { "finishParticleSizeVariance", &fFinishSizeVariance },
        { "maxRadius", &fMaxRadius }, { "maxRadiusVariance", &fMaxRadiusVariance },
        { "minRadius", &fMinRadius }, { "minRadiusVariance", &fMinRadiusVariance },
        { "rotatePerSecond", &fRotatePerSecond }, { "rotatePerSecondVariance", &fRotatePerSecondVariance },
        { "rotationStart", &fRotationStart }, { "rotationStartVariance", &fRotationStartVariance },
        { "rotationEnd", &fRotationEnd }, { "rotationEndVariance", &fRotationEndVariance },
        { "speed", &fSpeed }, { "speedVariance", &fSpeedVariance },
        { "radialAcceleration", &fRadialAcceleration }, { "radialAccelVariance", &fRadialAccelVariance },
        { "tangentialAcceleration", &fTangentialAcceleration },
        { "tangentialAccelVariance", &fTangentialAccelVariance },
        { "sourcePositionVariancex", &fSourcePositionVarianceX },
        { "sourcePositionVariancey", &fSourcePositionVarianceY },
        { "angle", &fAngle }, { "angleVariance", &fAngleVariance },
        { "particleLifespan", &fLifespan }, { "particleLifespanVariance", &fLifespanVariance },
        { "duration", &fDuration },
    };
    // Every key that is absent or not a number leaves its field at 0.
    for (const Key& key : keys)
    {
        *key.field = NumberField(L, index, key.name);
    }
    // Any emitterType other than kRadial's value selects gravity, including an absent key (0).
    fEmitterType = IntegerField(L, index, "emitterType") == kRadial ? kRadial : kGravity;
    fMaxParticles = IntegerField(L, index, "maxParticles");
    fBlendSource = IntegerField(L, index, "blendFuncSource");
    fBlendDestination = IntegerField(L, index, "blendFuncDestination");

    // Absent or true: particles keep the transform they were born with (as
    // the property's true does); false: they follow the emitter.
    lua_getfield(L, index, "absolutePosition");
    const bool follows = lua_isboolean(L, -1) && !lua_toboolean(L, -1);
    lua_pop(L, 1);
    fAbsolutePosition = follows ? kFollowEmitter : kBirthTransform;
    fAbsoluteGroup = nullptr;

    lua_getfield(L, index, "textureFileName");
    // A missing or non-string name becomes "", which Initialize rejects.
    fTextureFileName.Set(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);

    // maxParticles ends up in [1, kParticleCap]; with an absent key it reads 0 and becomes 1.
    if (fMaxParticles < 1)
    {
        Lua::Warning(L, "Invalid Particle Designer file - \"maxParticles\" MUST be non-zero. We'll set this to 1 for now. Please adjust this value in Particle Designer and re-export the effect\n");
        fMaxParticles = 1;
    }
    else if (fMaxParticles > kParticleCap)
    {
        Lua::Warning(L, "\"maxParticles\" of %d is more than an emitter can draw; using %d\n",
                     (int)fMaxParticles, (int)kParticleCap);
        fMaxParticles = kParticleCap;
    }
    // A lifespan that is not positive would make the emission rate zero,
    // negative or infinite.
    if (!(fLifespan > 0))
    {
        Lua::Warning(L, "Invalid Particle Designer file - \"particleLifespan\" MUST be non-zero. We'll set this to %g for now. Please adjust this value in Particle Designer and re-export the effect\n",
                     (double)kMinimumLifespan);
        fLifespan = kMinimumLifespan;
    }
    // Example: maxParticles 100 and lifespan 2 give 50 particles per second, enough to fill the
    // pool in about one lifespan.
    fEmissionRate = (float)fMaxParticles / fLifespan;
    fEmissionAccumulator = 0;
    fElapsed = 0;

    // A string is looked up with kRescale (not the default) for unknown names. True means
    // kRescale. Anything else (absent, false, a number) takes defaultMapping.
    lua_getfield(L, index, "emitterMapping");
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        fMapping = MappingForString(lua_tostring(L, -1), kRescale);
    }
    else if (lua_isboolean(L, -1) && lua_toboolean(L, -1))
    {
        fMapping = kRescale;
    }
    else
    {
        fMapping = defaultMapping;
    }
    lua_pop(L, 1);

    // calloc zeroes every record; the cap keeps the size product small.
    fParticles = static_cast<Particle*>(calloc((size_t)fMaxParticles, sizeof(Particle)));
    if (!fParticles)
    {
        return false;
    }
    // At most 6 × 2^17 = 786432 vertices, which fits in uint32_t.
    const uint32_t vertexCount = 6u * (uint32_t)fMaxParticles;
    fGeometry = new Geometry(fAllocator, Geometry::kTriangles, vertexCount, 0, false);
    // The geometry may hold fewer vertices than requested; everything is then released, and
    // Initialize reports it as a memory failure.
    if (fGeometry->GetVerticesAllocated() < vertexCount)
    {
        ReleaseStorage();
        return false;
    }
    // Nothing is drawn until Emit raises the used count.
    fGeometry->SetVerticesUsed(0);
    // Texture coordinates follow WriteQuad's corner order c2, c1, c0, c2, c3, c1, giving c0 (0,0),
    // c1 (1,0), c2 (0,1) and c3 (1,1). This means u runs along the a axis and v along the b axis.
    // WriteQuad never rewrites u, v or q, so they are set once here.
    static const float kTexCoords[6][2] = { { 0, 1 }, { 1, 0 }, { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    Geometry::Vertex* v = fGeometry->GetVertexData();
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        v[i].Zero();
        v[i].u = kTexCoords[i % 6][0];
        v[i].v = kTexCoords[i % 6][1];
        v[i].q = 1;
    }
    // A white placeholder; WriteQuad overwrites the colour of each drawn quad.
    Geometry::Vertex::SetColor4ub(vertexCount, v, 255, 255, 255, 255);

    fRenderData.fGeometry = fGeometry;
    const BlendMode::Param source = BlendMode::ParamForGLenum((uint32_t)fBlendSource);
    const BlendMode::Param destination = BlendMode::ParamForGLenum((uint32_t)fBlendDestination);
    // The same source and destination factors serve both colour and alpha.
    fRenderData.fBlendMode = BlendMode(source, destination, source, destination);
    return true;
}

bool EmitterObject::Initialize(lua_State* L, Display& display)
{
    if (!lua_istable(L, 1))
    {
        // luaL_argerror raises a Lua error naming argument 1.
        luaL_argerror(L, 1, "table (emitter parameters) expected");
        return false;
    }
    // The display's default emitterMapping applies when the table names no mapping.
    if (!ReadParameters(L, 1, Mapping(display.GetDefaults().emitterMapping)))
    {
        // Storage is released before luaL_error because the error leaves this function and no
        // later step would free it.
        ReleaseStorage();
        luaL_error(L, "ERROR: emitter initialization: not enough memory for %d particles", (int)fMaxParticles);
        return false;
    }
    if ('\0' == *fTextureFileName.GetString())
    {
        ReleaseStorage();
        luaL_error(L, "ERROR: emitter initialization: textureFileName hasn't been specified");
        return false;
    }
    // Stack slot 2 is read as one of the system library's directory constants, with 0 passed as
    // the fallback.
    const int directory = LuaConstant::ToIndex(L, 2, LuaLibSystem::GetDirectoryTokenBase(),
                                               LuaLibSystem::kDirectoryCount, 0);
    const SharedPtr<TextureResource> texture = display.GetTextureFactory().FindOrCreate(
        fTextureFileName.GetString(), directory, 0, false);
    if (texture.IsNull())
    {
        ReleaseStorage();
        luaL_error(L, "ERROR: emitter initialization: can't find texture name: %s", fTextureFileName.GetString());
        return false;
    }
    const PlatformBitmap* bitmap = texture->GetBitmap();
    // Without a bitmap the texture is treated as premultiplied.
    SetTexture(texture, texture->GetTexture(),
               bitmap ? bitmap->IsProperty(PlatformBitmap::kIsPremultiplied) : true);
    // The shared default effect of a paint over this texture (none while no
    // effect system is installed: the fallback program). A paint without a
    // texture would get the colour-only effect, and the particles would
    // draw as plain squares.
    const BitmapPaint textured(texture);
    fShader = textured.GetShader(&display);
    // The emitter joins the scene last, so QueueUpdate only reaches an emitter whose storage,
    // texture and shader are set.
    SetScene(&display.GetScene());
    return true;
}

void EmitterObject::SetTexture(const SharedPtr<TextureResource>& texture, Texture* gpuTexture,
                               bool premultiplied)
{
    // The shared pointer keeps the resource alive while the render data holds only the raw GPU
    // texture.
    fTexture = texture;
    fTexturePremultiplied = premultiplied;
    fRenderData.fFillTexture0 = gpuTexture;
}

void EmitterObject::Start()
{
    // Restarting from stopped zeroes every particle's life, so the next Advance removes them all
    // and emission and duration start again. Resuming from paused keeps particles and timers.
    if (kStopped == fState)
    {
        for (int32_t i = 0; i < fParticleCount; ++i)
        {
            fParticles[i].life = 0;
        }
        fEmissionAccumulator = 0;
        fElapsed = 0;
    }
    fState = kPlaying;
}

void EmitterObject::Stop()
{
    // Only emission and the duration clock stop; Advance still moves existing particles until they
    // die.
    fState = kStopped;
}

void EmitterObject::Pause()
{
    // Advance returns at once while paused, so particles neither move nor age.
    fState = kPaused;
}

void EmitterObject::SetEmissionRate(float rate)
{
    // The epsilon floor (which also catches NaN) keeps 1 / fEmissionRate in Advance finite.
    fEmissionRate = rate >= kRealEpsilon ? rate : kRealEpsilon;
}

void EmitterObject::SetParticleLifespan(float seconds)
{
    fLifespan = seconds >= kMinimumLifespan ? seconds : kMinimumLifespan;
}

float* EmitterObject::GetParameterField(int index)
{
    // Rebuilt on each call so the pointers are this object's own fields. fEmissionRate is index 34
    // and fDuration index 45. Writes through these pointers skip the bounds applied by
    // SetEmissionRate and SetParticleLifespan.
    float* const fields[kParameterCount] = {
        &fGravityX, &fGravityY,
        &fStartColor[0], &fStartColor[1], &fStartColor[2], &fStartColor[3],
        &fStartColorVariance[0], &fStartColorVariance[1], &fStartColorVariance[2], &fStartColorVariance[3],
        &fFinishColor[0], &fFinishColor[1], &fFinishColor[2], &fFinishColor[3],
        &fFinishColorVariance[0], &fFinishColorVariance[1], &fFinishColorVariance[2], &fFinishColorVariance[3],
        &fStartSize, &fStartSizeVariance, &fFinishSize, &fFinishSizeVariance,
        &fMaxRadius, &fMaxRadiusVariance, &fMinRadius, &fMinRadiusVariance,
        &fRotatePerSecond, &fRotatePerSecondVariance,
        &fRotationStart, &fRotationStartVariance, &fRotationEnd, &fRotationEndVariance,
        &fSpeed, &fSpeedVariance,
        &fEmissionRate,
        &fRadialAcceleration, &fRadialAccelVariance,
        &fTangentialAcceleration, &fTangentialAccelVariance,
        &fSourcePositionVarianceX, &fSourcePositionVarianceY,
        &fAngle, &fAngleVariance,
        &fLifespan, &fLifespanVariance,
        &fDuration,
    };
    return index >= 0 && index < kParameterCount ? fields[index] : nullptr;
}

void EmitterObject::SetAbsolutePosition(AbsolutePosition mode, GroupObject* group)
{
    fAbsolutePosition = mode;
    // A group is kept only for kGroupSpace; group space with a null group falls back to birth
    // transforms.
    fAbsoluteGroup = kGroupSpace == mode ? group : nullptr;
    if (kGroupSpace == mode && !group)
    {
        fAbsolutePosition = kBirthTransform;
    }
}

bool EmitterObject::ValidateAbsolutePosition()
{
    if (kGroupSpace != fAbsolutePosition)
    {
        return true;
    }
    // Compared by address only: a group that has since died is simply not
    // found among the ancestors.
    for (const GroupObject* a = GetParent(); a; a = a->GetParent())
    {
        if (a == fAbsoluteGroup)
        {
            return true;
        }
        // The walk ends at the root or at the first null parent, whichever comes first.
        if (a->IsRoot())
        {
            break;
        }
    }
    fAbsolutePosition = kBirthTransform;
    fAbsoluteGroup = nullptr;
    return false;
}

void EmitterObject::Emit(const Matrix& birth)
{
    // With a full pool the request is dropped; Advance does not call Emit in that case.
    if (fParticleCount >= fMaxParticles)
    {
        return;
    }
    Particle& p = fParticles[fParticleCount];
    p.birthTransform = birth;
    // The birth offset is within ±variance of the emitter's origin on each axis, since Random()
    // lies in [-1, 1).
    p.x = fSourcePositionVarianceX * Random();
    p.y = fSourcePositionVarianceY * Random();

    // Direction here and the orbital angle below each take their own Vary draw, so one particle's
    // heading and orbit angle differ.
    const float direction = Vary(fAngle, fAngleVariance) * kDegreesToRadians;
    const float speed = Clamped(Vary(fSpeed, fSpeedVariance));
    p.vx = std::cos(direction) * speed;
    p.vy = std::sin(direction) * speed;

    const float life = Clamped(Vary(fLifespan, fLifespanVariance));
    p.life = life;
    // A particle without life dies at its first step and is never drawn;
    // its rates must not be divided by zero on the way.
    const float perSecond = life > kRealEpsilon ? 1.0f / life : 0.0f;

    p.radius = Clamped(Vary(fMaxRadius, fMaxRadiusVariance));
    // Example: radius 100, min radius 20 and life 2 give radiusChange -40 per second, reaching 20
    // as life runs out.
    p.radiusChange = (Clamped(Vary(fMinRadius, fMinRadiusVariance)) - p.radius) * perSecond;

    p.angle = Vary(fAngle, fAngleVariance) * kDegreesToRadians;
    p.angleChange = Vary(fRotatePerSecond, fRotatePerSecondVariance) * kDegreesToRadians;

    p.radialAcceleration = Vary(fRadialAcceleration, fRadialAccelVariance);
    p.tangentialAcceleration = Vary(fTangentialAcceleration, fTangentialAccelVariance);

    p.size = Clamped(Vary(fStartSize, fStartSizeVariance));
    p.sizeChange = (Clamped(Vary(fFinishSize, fFinishSizeVariance)) - p.size) * perSecond;

    // Indexing from &p.r and &p.dr relies on r, g, b, a and dr, dg, db, da being consecutive
    // floats in Particle.
    float* start = &p.r;
    float* change = &p.dr;
    for (int c = 0; c < 4; ++c)
    {
        start[c] = Unit(Vary(fStartColor[c], fStartColorVariance[c]));
    }
    for (int c = 0; c < 4; ++c)
    {
        // Both ends are clamped to [0, 1], but AdvanceParticle does not clamp the colour between
        // them.
        change[c] = (Unit(Vary(fFinishColor[c], fFinishColorVariance[c])) - start[c]) * perSecond;
    }

    p.rotation = Vary(fRotationStart, fRotationStartVariance);
    // Rotation is kept in degrees and converted in WriteQuad.
    p.rotationChange = (Vary(fRotationEnd, fRotationEndVariance) - p.rotation) * perSecond;

    ++fParticleCount;
    if (fGeometry)
    {
        // Emit runs before Advance's update loop, so these new vertices are written by WriteQuad
        // in the same frame.
        fGeometry->SetVerticesUsed(6u * (uint32_t)fParticleCount);
    }
}

void EmitterObject::AdvanceParticle(Particle& p, float dt) const
{
    // Life is reduced first. At or below zero nothing else changes, and Advance removes the
    // particle.
    p.life -= dt;
    if (p.life <= 0)
    {
        return;
    }
    if (kRadial == fEmitterType)
    {
        p.angle += p.angleChange * dt;
        p.radius += p.radiusChange * dt;
        // The particle sits on a circle of the current radius around the emitter's origin, on the
        // side opposite its angle.
        p.x = -std::cos(p.angle) * p.radius;
        p.y = -std::sin(p.angle) * p.radius;
    }
    else
    {
        float ux = p.x;
        float uy = p.y;
        const float length = std::sqrt(ux * ux + uy * uy);
        // Near the origin the offset is left unnormalised (almost zero), so only gravity acts
        // there and there is no division by a tiny length.
        if (length >= kRealEpsilon)
        {
            ux /= length;
            uy /= length;
        }
        // Radial acceleration acts along the unit offset, and tangential acceleration acts along
        // that offset turned a quarter turn.
        const float ax = ux * p.radialAcceleration - uy * p.tangentialAcceleration;
        const float ay = uy * p.radialAcceleration + ux * p.tangentialAcceleration;
        p.vx += (fGravityX + ax) * dt;
        p.vy += (fGravityY + ay) * dt;
        // Velocity is updated before position: with gravity y 100 and dt 0.1, vy gains 10 and y
        // then moves by 0.1 × the new vy.
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    p.r += p.dr * dt;
    p.g += p.dg * dt;
    p.b += p.db * dt;
    p.a += p.da * dt;
    // Size is kept non-negative on every step; rotation and colour are not bounded.
    p.size = Clamped(p.size + p.sizeChange * dt);
    p.rotation += p.rotationChange * dt;
}

void EmitterObject::Advance(float dt)
{
    if (kPaused == fState || !fParticles)
    {
        return;
    }
    if (dt > 1.0f)
    {
        dt = kLongFrame; // a resumed application must not jump
    }
    // Negative and NaN steps become 0, since every comparison with NaN is false.
    if (!(dt > 0))
    {
        dt = 0;
    }
    // Validation runs before fAbsoluteGroup is read, so a group that is no longer an ancestor is
    // never dereferenced below.
    ValidateAbsolutePosition();

    const Matrix& world = GetWorldMatrix();
    Matrix groupWorld;
    const Matrix* group = nullptr;
    if (kGroupSpace == fAbsolutePosition)
    {
        groupWorld = fAbsoluteGroup->GetWorldMatrix();
        group = &groupWorld;
    }

    if (kStopped != fState)
    {
        // Time is added to the accumulator only while the pool has room, so a full pool does not
        // build up a burst for later.
        if (fParticleCount < fMaxParticles)
        {
            const float interval = 1.0f / fEmissionRate;
            fEmissionAccumulator += dt;
            // Example: rate 50 gives an interval of 0.02 s. A 0.05 s frame emits twice and carries
            // 0.01. The strict > makes an exact interval wait one more frame.
            if (fEmissionAccumulator > interval)
            {
                // One birth matrix, computed once, is shared by every particle emitted this frame.
                Matrix birth = world;
                if (group)
                {
                    // The emitter's transform in the group's space.
                    Matrix inverse;
                    if (group->IsIdentity())
                    {
                        inverse.SetIdentity();
                    }
                    else
                    {
                        group->Invert(inverse);
                    }
                    birth = inverse;
                    // The group's inverse combined with the emitter's world matrix; MapPoint later
                    // applies the group's current world matrix again.
                    birth.Concat(world);
                }
                Emit(birth);
                fEmissionAccumulator -= interval;
                while (fParticleCount < fMaxParticles && fEmissionAccumulator > interval)
                {
                    Emit(birth);
                    fEmissionAccumulator -= interval;
                }
            }
        }
        fElapsed += dt;
        // A duration of -1 runs without end. An absent duration reads 0, so the emitter stops
        // after its first frame with a positive dt.
        if (-1.0f != fDuration && fDuration < fElapsed)
        {
            fState = kStopped;
        }
    }

    int32_t i = 0;
    while (i < fParticleCount)
    {
        Particle& p = fParticles[i];
        AdvanceParticle(p, dt);
        if (p.life > 0)
        {
            WriteQuad(p, i, world, group);
            ++i;
            continue;
        }
        // The last particle takes the dead one's place and is processed at
        // this index in the same frame.
        --fParticleCount;
        if (i != fParticleCount)
        {
            // A whole-record copy, birth transform included.
            fParticles[i] = fParticles[fParticleCount];
        }
        if (fGeometry)
        {
            fGeometry->SetVerticesUsed(6u * (uint32_t)fParticleCount);
        }
    }
    if (fGeometry)
    {
        // The geometry is marked changed every advanced frame, since every live quad was
        // rewritten.
        fGeometry->Invalidate();
    }
}

void EmitterObject::MapPoint(const Particle& p, const Matrix& world, const Matrix* group, float x,
                             float y, float& outX, float& outY) const
{
    Point q(x, y);
    // Following particles use the emitter's current world matrix, so they move with it.
    if (kFollowEmitter == fAbsolutePosition)
    {
        world.ApplyToPoint(q);
    }
    else
    {
        // Other particles keep the matrix they were born with; in group space the group's current
        // world matrix is applied after it, so they follow the group but not the emitter.
        p.birthTransform.ApplyToPoint(q);
        if (group)
        {
            group->ApplyToPoint(q);
        }
    }
    outX = q.x;
    outY = q.y;
}

void EmitterObject::WriteQuad(const Particle& p, int32_t index, const Matrix& world, const Matrix* group)
{
    if (!fGeometry)
    {
        return;
    }
    float px, py;
    MapPoint(p, world, group, p.x, p.y, px, py);

    // A cumulative alpha of 255 gives e ≈ 1 and 0 gives 0.
    const float e = (float)GetAlphaCumulative() * 0.003921569f;
    // Premultiplied textures need the colour channels faded with alpha; otherwise only the alpha
    // channel is faded.
    const float tint = fTexturePremultiplied ? e : 1.0f;
    const float r = p.r * tint, g = p.g * tint, b = p.b * tint, a = p.a * e;

    // Half the size, because the corners sit at ±a ±b around the centre. With unit legacy axes the
    // quad is p.size on each side.
    const float h = p.size * 0.5f;
    float ax = 1, ay = 0, bx = 0, by = 1;
    // Legacy keeps axis-aligned unit axes regardless of transforms. Other mappings map the local
    // unit vectors through MapPoint, and kRescale uses those images unchanged, skew and uneven
    // scale included.
    if (kLegacy != fMapping)
    {
        float x1, y1, x2, y2;
        MapPoint(p, world, group, p.x + 1, p.y, x1, y1);
        MapPoint(p, world, group, p.x, p.y + 1, x2, y2);
        ax = x1 - px;
        ay = y1 - py;
        bx = x2 - px;
        by = y2 - py;
        const float lengthA = std::sqrt(ax * ax + ay * ay);
        const float lengthB = std::sqrt(bx * bx + by * by);
        int mapping = fMapping;
        // With a collapsed axis the mean would divide by zero, so max is used instead.
        if (kRescaleMean == mapping && (lengthA < kRealEpsilon || lengthB < kRealEpsilon))
        {
            mapping = kRescaleMax;
        }
        if (kRescaleMin == mapping)
        {
            // Min keeps the shorter axis: with lengthA 2 and lengthB 0.5, kRescaleY keeps b and
            // builds a from it, giving a square of the smaller scale.
            mapping = lengthA < lengthB ? kRescaleX : kRescaleY;
        }
        else if (kRescaleMax == mapping)
        {
            mapping = lengthA < lengthB ? kRescaleY : kRescaleX;
        }
        if (kRescaleX == mapping)
        {
            // kRescaleX keeps a and replaces b with a turned a quarter turn, keeping a's length;
            // kRescaleY does the same from b.
            bx = -ay;
            by = ax;
        }
        else if (kRescaleY == mapping)
        {
            ax = by;
            ay = -bx;
        }
        else if (kRescaleMean == mapping)
        {
            // Both axes keep their directions and take the mean of the two
            // scales, so a stretched parent gives square particles of the
            // average size.
            const float mean = 0.5f * (lengthA + lengthB);
            ax *= mean / lengthA;
            ay *= mean / lengthA;
            bx *= mean / lengthB;
            by *= mean / lengthB;
        }
    }
    // Both axes turn by the same angle; a zero rotation skips the trigonometry.
    if (0 != p.rotation)
    {
        const float radians = p.rotation * kDegreesToRadians;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const float rax = ax * c - ay * s, ray = ay * c + ax * s;
        const float rbx = bx * c - by * s, rby = by * c + bx * s;
        ax = rax; ay = ray; bx = rbx; by = rby;
    }
    ax *= h; ay *= h; bx *= h; by *= h;
    // c0 .. c3 are the quad's corners; the split into two triangles follows the texture
    // coordinates set in ReadParameters.
    const float c0x = px - ax - bx, c0y = py - ay - by;
    const float c1x = px + ax - bx, c1y = py + ay - by;
    const float c2x = px - ax + bx, c2y = py - ay + by;
    const float c3x = px + ax + bx, c3y = py + ay + by;

    // Each particle index owns six consecutive vertices, matching the used count kept as six times
    // fParticleCount.
    Geometry::Vertex* v = fGeometry->GetVertexData() + 6 * index;
    v[0].SetPos(c2x, c2y);
    v[1].SetPos(c1x, c1y);
    v[2].SetPos(c0x, c0y);
    v[3].SetPos(c2x, c2y);
    v[4].SetPos(c3x, c3y);
    v[5].SetPos(c1x, c1y);
    // All six vertices share one colour.
    Geometry::Vertex::SetColor(6, v, r, g, b, a);
}

void EmitterObject::Prepare(const Display* display)
{
    if (!ShouldPrepare())
    {
        return;
    }
    // The flag makes Advance run once per QueueUpdate, however many times Prepare is called in
    // between. Without a display the step is 0, which only rewrites the quads.
    if (fUpdatePending)
    {
        fUpdatePending = 0;
        Advance(display ? display->GetDeltaTime() : 0.0f);
    }
    DisplayObject::Prepare(display);
    Paint::PrepareShader(*this, fShader, fRenderData, 1, 1, false);
    ClearDirtyBits(kGeometryFlag | kPaintFlag | kColorFlag | kProgramFlag | kMiscFlag);
}

void EmitterObject::Draw(Renderer& renderer)
{
    // Nothing is drawn without geometry, live particles or a program in the render data.
    if (!ShouldDraw() || !fGeometry || 0 == fGeometry->GetVerticesUsed() || !fRenderData.fProgram)
    {
        return;
    }
    Paint::DrawShader(fShader, renderer, fRenderData); // one call for every particle
}

void EmitterObject::GetSelfBounds(Rect& rect) const
{
    // A fixed unit square around the origin, independent of where the particles are.
    rect = Rect(-0.5f, -0.5f, 0.5f, 0.5f);
}

const LuaProxyVTable& EmitterObject::ProxyVTable() const
{
    return LuaEmitterObjectProxyVTable::Constant();
}

} // namespace Kel
