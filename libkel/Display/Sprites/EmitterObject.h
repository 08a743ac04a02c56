// A display object that emits and animates textured particles from a table
// of named parameters (the Particle Designer effect format).
//
// Once per frame the scene's updatable pass marks the emitter; its next
// Prepare advances every particle by the frame's time, emits new ones at the
// emission rate, drops dead ones (the last particle moves into the gap) and
// writes two triangles per live particle into the emitter's own geometry,
// drawn in one call. Two motion models: gravity (velocity, gravity, radial
// and tangential acceleration) and radial (orbits at a changing radius).
//
// Randomness comes from a generator of the emitter's own, seeded at
// creation from a process-wide sequence (SetRandomSeed replaces the seed),
// so a given seed and frame times give the same particles every run.
//
// Particle records live in one fixed array sized for maxParticles, and the
// geometry is sized for all of them at initialization: a frame allocates
// nothing.
#ifndef KEL_DISPLAY_EMITTER_OBJECT_H
#define KEL_DISPLAY_EMITTER_OBJECT_H

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Scene/Scene.h"
#include "Renderer/RenderData.h"

#include <cstdint>

struct lua_State;

namespace Kel
{

class Display;
class Geometry;
class GroupObject;
class Shader;
class TextureResource;

class EmitterObject : public DisplayObject, public Scene::MUpdatable
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    enum State
    {
        kPlaying = 0,
        kStopped,
        kPaused,
    };

    enum Mapping
    {
        kLegacy = 0,
        kRescale,
        kRescaleX,
        kRescaleY,
        kRescaleMin,
        kRescaleMax,
        kRescaleMean,
    };

    enum EmitterType
    {
        kGravity = 0,
        kRadial = 1,
    };

    // Where particles live: following the emitter, or keeping the transform
    // they were born with (optionally inside an ancestor group's space).
    enum AbsolutePosition
    {
        kFollowEmitter = 0,
        kBirthTransform = -1,
        kGroupSpace = 1,
    };

    struct Particle
    {
        Matrix birthTransform;
        float x, y;
        float vx, vy;
        float r, g, b, a;
        float dr, dg, db, da;
        float rotation;
        float rotationChange;
        float radialAcceleration;
        float tangentialAcceleration;
        float radius;
        float radiusChange;
        float angle;
        float angleChange;
        float size;
        float sizeChange;
        float life;
    };

    static Mapping MappingForString(const char* name, Mapping defaultMapping);
    static const char* LegacyMappingName() { return "legacy"; }
    static const char* StringForState(int state);

    explicit EmitterObject(Kel_Allocator* allocator);
    // The table on the top of L's stack becomes the emitter's Lua face
    // (popped).
    EmitterObject(Kel_Allocator* allocator, lua_State* L);
    ~EmitterObject() override;

    // Reads the parameter table at index: every number, the corrections of
    // maxParticles and particleLifespan (with warnings), the particle array
    // and the geometry. defaultMapping applies when the table names none.
    // False when the particle storage cannot be made.
    bool ReadParameters(lua_State* L, int index, Mapping defaultMapping);

    // display.newEmitter's second step: the parameter table at stack index 1
    // and an optional base-directory constant at 2. Loads the texture,
    // prepares the render data and joins the scene's updatables. Raises a
    // Lua error when the texture is not named or cannot be found.
    bool Initialize(lua_State* L, Display& display);

    // The particle texture; premultiplied: its colours carry their alpha.
    void SetTexture(const SharedPtr<TextureResource>& texture, Texture* gpuTexture,
                    bool premultiplied);
    const SharedPtr<TextureResource>& GetTexture() const { return fTexture; }
    const char* GetTextureFileName() const { return fTextureFileName.GetString(); }

    // Joins (or, with null, leaves) the scene's per-frame updatables.
    void SetScene(Scene* scene);

    void SetRandomSeed(uint64_t seed);

    void Start();
    void Stop();
    void Pause();
    State GetState() const { return State(fState); }

    void SetEmissionRate(float rate);
    float GetEmissionRate() const { return fEmissionRate; }
    void SetParticleLifespan(float seconds);
    float GetParticleLifespan() const { return fLifespan; }

    // The float parameters a script reads and writes by name, in the order
    // of their Lua keys gravityx .. duration (kParameterCount of them; the
    // emission rate sits between speedVariance and radialAcceleration).
    // Null outside that range.
    enum { kParameterCount = 46 };
    float* GetParameterField(int index);

    void SetAbsolutePosition(AbsolutePosition mode, GroupObject* group = nullptr);
    AbsolutePosition GetAbsolutePosition() const { return fAbsolutePosition; }
    GroupObject* GetAbsoluteGroup() const { return fAbsoluteGroup; }
    // True for following, birth transforms, and a group that is one of the
    // emitter's ancestors; anything else falls back to birth transforms.
    bool ValidateAbsolutePosition();

    void SetMapping(Mapping mapping) { fMapping = mapping; }
    Mapping GetMapping() const { return Mapping(fMapping); }

    // One step of the particles by dt seconds (Prepare runs it once per
    // marked frame with the display's frame time).
    void Advance(float dt);

    int32_t GetParticleCount() const { return fParticleCount; }
    int32_t GetMaxParticles() const { return fMaxParticles; }
    const Particle& GetParticle(int32_t index) const { return fParticles[index]; }
    const Geometry* GetGeometry() const { return fGeometry; }
    const RenderData& GetRenderData() const { return fRenderData; }
    RenderData& GetRenderData() { return fRenderData; }
    bool IsUpdatePending() const { return 0 != fUpdatePending; }
    int GetEmitterType() const { return fEmitterType; }

    // Scene::MUpdatable
    void QueueUpdate() override { fUpdatePending = 1; }

    // DisplayObject
    void Prepare(const Display* display) override;
    void Draw(Renderer& renderer) override;
    void GetSelfBounds(Rect& rect) const override;
    bool HitTest(Real, Real) override { return false; }
    bool CanCull() const override { return false; }

private:
    void Emit(const Matrix& birth);
    void AdvanceParticle(Particle& p, float dt) const;
    void WriteQuad(const Particle& p, int32_t index, const Matrix& world, const Matrix* group);
    void MapPoint(const Particle& p, const Matrix& world, const Matrix* group, float x, float y,
                  float& outX, float& outY) const;
    float Random();
    float Vary(float value, float variance) { return value + variance * Random(); }
    void ReleaseStorage();

    Kel_Allocator* fAllocator;
    uint8_t fUpdatePending = 0;
    AbsolutePosition fAbsolutePosition = kBirthTransform;
    GroupObject* fAbsoluteGroup = nullptr;
    float fGravityX = 0, fGravityY = 0;
    float fStartColor[4] = {};
    float fStartColorVariance[4] = {};
    float fFinishColor[4] = {};
    float fFinishColorVariance[4] = {};
    float fStartSize = 0, fStartSizeVariance = 0;
    float fFinishSize = 0, fFinishSizeVariance = 0;
    float fMaxRadius = 0, fMaxRadiusVariance = 0;
    float fMinRadius = 0, fMinRadiusVariance = 0;
    float fRotatePerSecond = 0, fRotatePerSecondVariance = 0;
    float fRotationStart = 0, fRotationStartVariance = 0;
    float fRotationEnd = 0, fRotationEndVariance = 0;
    float fSpeed = 0, fSpeedVariance = 0;
    float fEmissionRate = 0;
    float fRadialAcceleration = 0, fRadialAccelVariance = 0;
    float fTangentialAcceleration = 0, fTangentialAccelVariance = 0;
    float fSourcePositionVarianceX = 0, fSourcePositionVarianceY = 0;
    float fAngle = 0, fAngleVariance = 0;
    float fLifespan = 0, fLifespanVariance = 0;
    int32_t fEmitterType = kGravity;
    int32_t fMaxParticles = 0;
    float fDuration = 0;
    int32_t fBlendSource = 0, fBlendDestination = 0;
    float fEmissionAccumulator = 0;
    float fElapsed = 0;
    String fTextureFileName;
    Particle* fParticles = nullptr;
    int32_t fParticleCount = 0;
    int32_t fMapping = kLegacy;
    int32_t fState = kPlaying;
    SharedPtr<TextureResource> fTexture;
    bool fTexturePremultiplied = true;
    Geometry* fGeometry = nullptr;
    RenderData fRenderData;
    Scene* fScene = nullptr;
    Shader* fShader = nullptr; // the display's default effect, not owned
    uint64_t fRandomState = 0;
};

} // namespace Kel

#endif
