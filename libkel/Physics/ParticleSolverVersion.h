// The name and version of the engine's own particle solver, which
// physics.engineVersion reports after Box2D's.
#ifndef KEL_PHYSICS_PARTICLE_SOLVER_VERSION_H
#define KEL_PHYSICS_PARTICLE_SOLVER_VERSION_H

namespace Kel {

constexpr const char kParticleSolverName[] = "Zolvin Particles";
constexpr int kParticleSolverMajor = 1;
constexpr int kParticleSolverMinor = 0;
constexpr int kParticleSolverRevision = 0;

} // namespace Kel

#endif
