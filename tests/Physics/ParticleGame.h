// Kel::Test::ParticleGame: a physics game (Kel::Test::PhysicsGame) whose
// folder holds "drop.png", a white 4 x 4 image for particle systems, with
// the helpers the particle tests share.
//
//     ParticleGame g;
//     g.Run("ps = physics.newParticleSystem{ filename = 'drop.png', radius = 3 }");
//     Kel::ParticleSolver* solver = g.Solver("ps");
#ifndef KEL_TESTS_PHYSICS_PARTICLE_GAME_H
#define KEL_TESTS_PHYSICS_PARTICLE_GAME_H

#include "tests/Physics/PhysicsGame.h"

#include <string>

namespace Kel
{

class ParticleSolver;

namespace Test
{

class ParticleGame : public PhysicsGame
{
public:
    // 60 fps; main.lua also runs physics.start() and sets `ps` to a
    // particle system of the given options (none when empty).
    explicit ParticleGame(const std::string& options = "", const std::string& more = "");

    // The solver of the particle system held by a global; null without.
    Kel::ParticleSolver* Solver(const char* global) const;
    // The positions (x y pairs in metres) and velocities of every particle,
    // as bytes: equal strings are bit-identical buffers.
    std::string Buffers(const char* global) const;
};

} // namespace Test
} // namespace Kel

#endif
