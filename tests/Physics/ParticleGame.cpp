/*
 * Builds a 60 fps physics game whose folder holds an opaque white 4 x 4 "drop.png". Its main chunk
 * starts physics, can create the global ps system, and then runs extra Lua. The helpers read a
 * global's particle solver back out, either as a pointer or as its raw buffers.
 */
#include "tests/Physics/ParticleGame.h"

#include "Physics/ParticleSolver.h"
#include "Physics/ParticleSystemObject.h"

#include <cstring>
#include <vector>

namespace Kel
{
namespace Test
{

ParticleGame::ParticleGame(const std::string& options, const std::string& more)
:   PhysicsGame(60, "")
{
    // The image is written before Run, so that the newParticleSystem call in the chunk can load
    // it.
    WritePNG("drop.png", 4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
    std::string chunk = "physics.start()\n";
    if (!options.empty())
    {
        chunk += "ps = physics.newParticleSystem{ filename = 'drop.png', " + options + " }\n";
    }
    Run(chunk + more);
}

Kel::ParticleSolver* ParticleGame::Solver(const char* global) const
{
    Kel::DisplayObject* object = Object(global);
    // The global must hold a particle system object, because the cast is not checked. A missing
    // object gives null.
    return object ? static_cast<Kel::ParticleSystemObject*>(object)->GetSolver() : nullptr;
}

std::string ParticleGame::Buffers(const char* global) const
{
    const Kel::ParticleSolver* solver = Solver(global);
    if (!solver)
    {
        return "";
    }
    const size_t n = size_t(solver->GetCount());
    // GetCount() particles of positions come first, then the same number of velocities, copied
    // byte for byte.
    std::string bytes(reinterpret_cast<const char*>(solver->GetPositions()), n * sizeof(b2Vec2));
    bytes.append(reinterpret_cast<const char*>(solver->GetVelocities()), n * sizeof(b2Vec2));
    return bytes;
}

} // namespace Test
} // namespace Kel
