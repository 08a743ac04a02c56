/*
 * Simulates a particle fluid against the body fixtures of a Box2D world. Particle state lives in
 * parallel buffers indexed by particle, kept in creation order, so serials rise along them and can
 * be found by binary search. Append grows every buffer together. Compact is the only path that
 * removes particles: it shifts the survivors down, remaps the pairs, and queues the removed
 * particles' fixture touches as ended, with copies of their last position and colour. Step
 * advances time and removes zombies and expired particles. It then reports those ended touches,
 * adds gravity and forces, sorts cell proxies, finds particle and body contacts, and reports
 * fixture touches. Next come the passes selected by the flags, and finally it moves the particles.
 * Retire detaches the system; after it, Step, DrawDebug and every event return early.
 */
#include "Physics/ParticleSolver.h"

#include "Display/Objects/DisplayObject.h"
#include "Physics/ParticleRecords.h"
#include "Physics/ParticleShapeFill.h"
#include "Core/WorkerPool.h"
#include "Physics/PhysicsContactListener.h"
#include "Physics/PhysicsDebugDraw.h"
#include "Physics/PhysicsDestructionListener.h"
#include "Physics/PhysicsWorld.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace Kel {

namespace {

// The first reservation is 256 slots when none are held yet, doubled until the request fits.
const int kInitialCapacity = 256;
// The stride of a group's particles, in diameters; also what a particle's
// mass is measured by.
const float kStride = 0.75f;
// Pressure counts a particle's neighbour weights between these.
const float kMinWeight = 1.0f;
const float kMaxWeight = 5.0f;
// The most a surface-tension push may change a velocity, in critical
// velocities.
const float kMaxForce = 0.5f;
// A grid of more points than this over a group's bounds makes no group.
const size_t kMaxFillPoints = size_t(1) << 22;
// Doubling stops at INT_MAX / 2, so capacity * 2 never overflows an int.
const int kMaxCapacity = INT_MAX / 2;
// Proxies per task of the contact search.
const size_t kContactBlock = 2048;

// The signed distance from p to the fixture's child and the direction
// away from it (from the surface toward p).
void Distance(const b2Fixture* fixture, int32 child, const b2Vec2& p, float& distance, b2Vec2& normal)
{
    // p is in world space. Circles and edges are moved into the world; for polygons, p is moved
    // into the body's frame instead, and the normal is rotated back.
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
        case b2Shape::e_circle:
        {
            const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
            b2Vec2 d = p - b2Mul(xf, circle->m_p);
            const float length = d.Normalize();
            distance = length - circle->m_radius;
            // A particle exactly at the centre gets an upward normal, so the normal is never zero.
            normal = length > 0.0f ? d : b2Vec2(0.0f, 1.0f);
            return;
        }
        case b2Shape::e_polygon:
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
            const b2Vec2 local = b2MulT(xf.q, p - xf.p);
            // The largest signed distance to the face lines. If it is 0 or less, p is inside or on
            // the polygon, and that face is the nearest, at a negative depth.
            float most = -FLT_MAX;
            b2Vec2 mostNormal(0.0f, 1.0f);
            for (int32 i = 0; i < polygon->m_count; ++i)
            {
                const float s = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
                if (s > most)
                {
                    most = s;
                    mostNormal = polygon->m_normals[i];
                }
            }
            if (most <= 0.0f)
            {
                distance = most;
                normal = b2Mul(xf.q, mostNormal);
                return;
            }
            // Outside: the nearest point of the boundary.
            float best = FLT_MAX;
            // Outside: each edge's nearest point comes from t clamped to [0, 1], and the smallest
            // squared gap wins. The square root is taken once, at the end.
            b2Vec2 bestDelta = mostNormal;
            for (int32 i = 0; i < polygon->m_count; ++i)
            {
                const b2Vec2& a = polygon->m_vertices[i];
                const b2Vec2& b = polygon->m_vertices[i + 1 < polygon->m_count ? i + 1 : 0];
                const b2Vec2 e = b - a;
                const float ee = b2Dot(e, e);
                float t = ee > 0.0f ? b2Dot(local - a, e) / ee : 0.0f;
                t = b2Clamp(t, 0.0f, 1.0f);
                const b2Vec2 delta = local - (a + t * e);
                const float dd = b2Dot(delta, delta);
                if (dd < best)
                {
                    best = dd;
                    bestDelta = delta;
                }
            }
            distance = std::sqrt(best);
            // bestDelta is in the body's frame, so its unit vector is rotated into the world. The
            // mostNormal fallback covers a zero gap.
            normal = b2Mul(xf.q, distance > 0.0f ? (1.0f / distance) * bestDelta : mostNormal);
            return;
        }
        case b2Shape::e_edge:
        case b2Shape::e_chain:
        {
            b2EdgeShape edge;
            if (b2Shape::e_chain == shape->GetType())
            {
                // A chain's child index picks the edge between its vertices child and child + 1
                // into a local copy.
                static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
            }
            else
            {
                edge = *static_cast<const b2EdgeShape*>(shape);
            }
            const b2Vec2 a = b2Mul(xf, edge.m_vertex1);
            const b2Vec2 b = b2Mul(xf, edge.m_vertex2);
            const b2Vec2 e = b - a;
            const float ee = b2Dot(e, e);
            float t = ee > 0.0f ? b2Dot(p - a, e) / ee : 0.0f;
            t = b2Clamp(t, 0.0f, 1.0f);
            b2Vec2 delta = p - (a + t * e);
            const float length = delta.Normalize();
            // Edges have no inside, so the distance is never negative. A particle exactly on the
            // segment takes the perpendicular (e.y, -e.x) of the edge as its normal.
            distance = length;
            if (length > 0.0f)
            {
                normal = delta;
            }
            else
            {
                b2Vec2 n(e.y, -e.x);
                n.Normalize();
                normal = n;
            }
            return;
        }
        default:
            // Any other shape type reports as infinitely far, so it never makes a contact.
            distance = FLT_MAX;
            normal.Set(0.0f, 1.0f);
            return;
    }
}

// Flipping each sign bit maps signed cells to unsigned in the same order: x = -1 becomes
// 0x7FFFFFFF and x = 0 becomes 0x80000000. Keys therefore sort by row y, then by column x, and
// each row's cells are contiguous.
uint64_t CellKey(int32_t x, int32_t y)
{
    return (uint64_t(uint32_t(y) ^ 0x80000000u) << 32) | uint64_t(uint32_t(x) ^ 0x80000000u);
}

int32_t Cell(float v, float inverse)
{
    // The floor is taken in double and clamped to ±1e9 before the conversion, so a huge or
    // infinite coordinate still gives a valid int32 cell.
    const double c = std::floor(double(v) * inverse);
    return int32_t(b2Clamp(c, -1.0e9, 1.0e9));
}

// Gathers every non-sensor fixture whose AABB the world query overlaps. Returning true keeps the
// query going.
struct FixtureCollector : public b2QueryCallback
{
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!fixture->IsSensor())
        {
            fixtures.push_back(fixture);
        }
        return true;
    }
};

} // namespace

ParticleSolver::ParticleSolver(PhysicsWorld& owner, const ParticleSystemDef& def)
:   fOwner(owner),
    fWorld(owner.GetWorld()),
    fDef(def)
{
}

ParticleSolver::~ParticleSolver()
{
    // Clears the owner's pointer to this solver, unless Retire has already cut the link.
    if (fOwnerSlot)
    {
        *fOwnerSlot = nullptr;
    }
}

// Pending touches are dropped without their ended events. Afterwards EndFixtureTouch sends nothing
// and Step and DrawDebug return at once.
void ParticleSolver::Retire()
{
    fRetired = true;
    fObject = nullptr;
    fOwnerSlot = nullptr;
    fTouches.clear();
    fEndedTouches.clear();
}

uint32_t ParticleSolver::GetAllFlags() const
{
    // The OR over every live particle's flags; 0 for an empty system.
    uint32_t all = 0;
    for (uint32_t f : fFlags)
    {
        all |= f;
    }
    return all;
}

void ParticleSolver::SetRadius(float radius)
{
    fDef.radius = radius;
}

float ParticleSolver::GetParticleMass() const
{
    // The density times the area of one grid cell of a group. For example, at a diameter of 2 and
    // density 1, (0.75 × 2)² = 2.25.
    const float stride = kStride * GetDiameter();
    return fDef.density * stride * stride;
}

float ParticleSolver::GetGroupStride(const ParticleGroupDef& def) const
{
    return def.stride > 0.0f ? def.stride : kStride * GetDiameter();
}

int64_t ParticleSolver::Ticks() const
{
    // Whole granularity ticks since creation. The 1e-6 keeps an accumulated time of 2.9999999
    // ticks from flooring to 2.
    return int64_t(std::floor(fTime / double(fDef.lifetimeGranularity) + 1.0e-6));
}

bool ParticleSolver::Reserve(int count)
{
    // Capacity is what the eleven buffers have reserved, not their size.
    if (count <= fCapacity)
    {
        return true;
    }
    // The request is refused outright when it passes maxCount, or INT_MAX / 2 without one.
    const int limit = fDef.maxCount > 0 ? fDef.maxCount : kMaxCapacity;
    if (count > limit)
    {
        return false;
    }
    int capacity = fCapacity > 0 ? fCapacity : kInitialCapacity;
    while (capacity < count)
    {
        // For example, from capacity 0 a request for 300 goes 256, then 512, and is cut to 400 if
        // maxCount is 400.
        capacity = capacity > kMaxCapacity / 2 ? kMaxCapacity : capacity * 2;
    }
    capacity = std::min(capacity, limit);
    fPosition.reserve(size_t(capacity));
    fVelocity.reserve(size_t(capacity));
    fForce.reserve(size_t(capacity));
    fColor.reserve(size_t(capacity));
    fFlags.reserve(size_t(capacity));
    fUserData.reserve(size_t(capacity));
    fGroup.reserve(size_t(capacity));
    fExpiry.reserve(size_t(capacity));
    fSerial.reserve(size_t(capacity));
    fRest.reserve(size_t(capacity));
    fStaticPressure.reserve(size_t(capacity));
    fCapacity = capacity;
    return true;
}

bool ParticleSolver::MakeRoom()
{
    // Guarantees one free slot. At the limit with destroyByAge set, one particle is removed to
    // make it.
    const int count = GetCount();
    if (Reserve(count + 1))
    {
        return true;
    }
    if (!fDef.destroyByAge || 0 == count)
    {
        return false;
    }
    // The oldest goes: the one that expires first, else the first made.
    int oldest = -1;
    // The oldest is the one with the smallest positive expiry; particles without a lifetime
    // (expiry 0) are passed over.
    for (int i = 0; i < count; ++i)
    {
        if (fExpiry[size_t(i)] > 0 && (oldest < 0 || fExpiry[size_t(i)] < fExpiry[size_t(oldest)]))
        {
            oldest = i;
        }
    }
    if (oldest < 0)
    {
        // With no lifetimes at all, index 0 goes. That is the first created, since removal keeps
        // order.
        oldest = 0;
    }
    std::vector<uint8_t> remove(size_t(count), 0);
    remove[size_t(oldest)] = 1;
    // The destruction listener is told. Indices above oldest drop by one, which callers holding
    // indices must allow for.
    Compact(remove, true);
    return true;
}

int ParticleSolver::Append(const ParticleDef& def, int32_t group)
{
    // Returns the new particle's index, or -1 when there is no room.
    if (!MakeRoom())
    {
        return -1;
    }
    fPosition.push_back(def.position);
    fVelocity.push_back(def.velocity);
    fForce.push_back(b2Vec2(0.0f, 0.0f));
    fColor.push_back(def.color);
    fFlags.push_back(def.flags);
    fUserData.push_back(def.userData);
    fGroup.push_back(group);
    int64_t expiry = 0;
    if (def.lifetime > 0.0f)
    {
        // For example, a lifetime of 0.05 s at 1/60 s is 3 ticks, so the expiry is now + 3. At
        // least 1 tick is added, and the count is capped at 1e15 before the int64 conversion.
        const double ticks = std::ceil(double(def.lifetime) / double(fDef.lifetimeGranularity) - 1.0e-6);
        expiry = Ticks() + std::max<int64_t>(1, int64_t(std::min(ticks, 1.0e15)));
    }
    fExpiry.push_back(expiry);
    // Serials only grow and particles are only appended at the end, so fSerial stays sorted. The
    // lower_bound searches on it rely on that.
    fSerial.push_back(fNextSerial++);
    fRest.push_back(b2Vec2(0.0f, 0.0f));
    fStaticPressure.push_back(0.0f);
    return GetCount() - 1;
}

int ParticleSolver::CreateParticle(const ParticleDef& def)
{
    // NaN or infinite input is refused with -1, as is a full system; group -1 means no group.
    if (!def.position.IsValid() || !def.velocity.IsValid() || !std::isfinite(def.lifetime))
    {
        return -1;
    }
    return Append(def, -1);
}

int ParticleSolver::CreateGroup(const ParticleGroupDef& def, const std::vector<const b2Shape*>& shapes)
{
    std::vector<b2Vec2> points;
    // The grid limit scales with maxCount: 100 particles allow min(2^22, 100 × 64 + 1024) = 7424
    // points.
    const size_t room = fDef.maxCount > 0 ? std::min(kMaxFillPoints, size_t(fDef.maxCount) * 64 + 1024)
                                          : kMaxFillPoints;
    if (!ParticleShapeFill::Fill(shapes, GetGroupStride(def), room, points) || points.empty())
    {
        // Returns the number of particles made; 0 when the fill is refused or finds no point.
        return 0;
    }
    const b2Transform xf(def.position, b2Rot(def.angle));
    const int32_t groupIndex = int32_t(fGroups.size());
    Group group = {};
    group.groupFlags = def.groupFlags;
    group.strength = def.strength;
    // The group record is kept whatever number of members the appends below manage.
    fGroups.push_back(group);

    const uint64_t firstSerial = fNextSerial;
    int made = 0;
    for (const b2Vec2& local : points)
    {
        ParticleDef p;
        p.flags = def.flags;
        p.position = b2Mul(xf, local);
        // Each particle moves with the group's rigid motion, v + ω × r. For example, ω = 1 at r =
        // (1, 0) adds (0, 1).
        p.velocity = def.linearVelocity + b2Cross(def.angularVelocity, p.position - def.position);
        p.color = def.color;
        p.userData = def.userData;
        p.lifetime = def.lifetime;
        if (Append(p, groupIndex) < 0)
        {
            // A refused append ends the group; the remaining points are not made.
            break;
        }
        ++made;
    }
    // The group's members may have moved down if older particles made room.
    const int count = GetCount();
    int first = count;
    // Walks back from the end while serials belong to this group. Rising serials make this the
    // first surviving member.
    for (int i = count - 1; i >= 0 && fSerial[size_t(i)] >= firstSerial; --i)
    {
        first = i;
    }
    if (count > first)
    {
        b2Vec2 center(0.0f, 0.0f);
        for (int i = first; i < count; ++i)
        {
            center += fPosition[size_t(i)];
        }
        center *= 1.0f / float(count - first);
        for (int i = first; i < count; ++i)
        {
            // Each member's offset from the group's centroid at creation; SolveElastic pulls back
            // toward these.
            fRest[size_t(i)] = fPosition[size_t(i)] - center;
        }
        // Springs and barriers join the neighbours the group was made with.
        if (def.flags & (kSpringParticle | kBarrierParticle))
        {
            // For example, at a stride of 0.75 diameters the range is 1.125 diameters. That joins
            // straight neighbours at 0.75 and diagonals at about 1.06, but not points two strides
            // apart at 1.5.
            const float range = std::max(GetDiameter(), 1.5f * GetGroupStride(def));
            const float range2 = range * range;
            for (int a = first; a < count; ++a)
            {
                for (int b = a + 1; b < count; ++b)
                {
                    const float d2 = b2DistanceSquared(fPosition[size_t(a)], fPosition[size_t(b)]);
                    if (d2 < range2)
                    {
                        // Each pair stores its spring and barrier bits, the group's strength, and
                        // its rest length. Every member is compared with every other, so the cost
                        // grows with the square of the group's size.
                        fPairs.push_back(Pair{ a, b, def.flags & (kSpringParticle | kBarrierParticle), def.strength,
                                               std::sqrt(d2) });
                    }
                }
            }
        }
    }
    return made;
}

int ParticleSolver::DestroyInShape(const b2Shape& shape, const b2Transform& xf)
{
    // Removes each particle inside the shape at xf without telling the destruction listener;
    // returns the number removed.
    const int count = GetCount();
    std::vector<uint8_t> remove(size_t(count), 0);
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (shape.TestPoint(xf, fPosition[size_t(i)]))
        {
            remove[size_t(i)] = 1;
            ++n;
        }
    }
    if (n > 0)
    {
        Compact(remove, false);
    }
    return n;
}

int ParticleSolver::Compact(const std::vector<uint8_t>& remove, bool tellListener)
{
    // remove needs one entry per particle. Survivors keep their order, and the number removed is
    // returned.
    const int count = GetCount();
    std::vector<int> remap(size_t(count), -1);
    PhysicsDestructionListener* goodbye = tellListener ? fOwner.GetDestructionListener() : nullptr;
    int kept = 0;
    int removed = 0;
    for (int i = 0; i < count; ++i)
    {
        const size_t s = size_t(i);
        if (remove[s])
        {
            // Its fixture contacts end with its last position and colour.
            const uint64_t serial = fSerial[s];
            // fTouches is sorted by serial, as ReportFixtureContacts builds it, so this particle's
            // touches are contiguous.
            auto it = std::lower_bound(fTouches.begin(), fTouches.end(), FixtureTouch{ serial, nullptr });
            while (it != fTouches.end() && it->serial == serial)
            {
                fEndedTouches.push_back(EndedTouch{ *it, fPosition[s], fColor[s] });
                it = fTouches.erase(it);
            }
            if (goodbye && (fFlags[s] & kDestructionListenerParticle))
            {
                // Only slots below i have been written so far, so slot i still holds this particle
                // when the listener reads it.
                goodbye->SayGoodbyeToParticle(*this, i);
            }
            ++removed;
            continue;
        }
        const size_t k = size_t(kept);
        remap[s] = kept;
        // kept never passes s, so copying down in place never overwrites a particle not yet read.
        if (k != s)
        {
            fPosition[k] = fPosition[s];
            fVelocity[k] = fVelocity[s];
            fForce[k] = fForce[s];
            fColor[k] = fColor[s];
            fFlags[k] = fFlags[s];
            fUserData[k] = fUserData[s];
            fGroup[k] = fGroup[s];
            fExpiry[k] = fExpiry[s];
            fSerial[k] = fSerial[s];
            fRest[k] = fRest[s];
            fStaticPressure[k] = fStaticPressure[s];
        }
        ++kept;
    }
    const size_t n = size_t(kept);
    fPosition.resize(n);
    fVelocity.resize(n);
    fForce.resize(n);
    fColor.resize(n);
    fFlags.resize(n);
    fUserData.resize(n);
    fGroup.resize(n);
    fExpiry.resize(n);
    fSerial.resize(n);
    fRest.resize(n);
    fStaticPressure.resize(n);
    size_t w = 0;
    for (const Pair& pair : fPairs)
    {
        // Pairs are renumbered through remap; a pair with either end removed is dropped. w never
        // passes the read position.
        const int a = remap[size_t(pair.a)];
        const int b = remap[size_t(pair.b)];
        if (a >= 0 && b >= 0)
        {
            fPairs[w++] = Pair{ a, b, pair.flags, pair.strength, pair.distance };
        }
    }
    fPairs.resize(w);
    // Contacts of this step refer to the old indices.
    fContacts.clear();
    // The proxies go too, so ForEachInBox cannot reach removed slots before the next BuildProxies.
    fBodyContacts.clear();
    fProxies.clear();
    return removed;
}

void ParticleSolver::ApplyForce(int first, int last, const b2Vec2& force)
{
    // The inclusive range is clipped to the live particles. Forces accumulate until the next Step
    // divides them by the mass and scales them by dt, then clears them.
    first = std::max(first, 0);
    last = std::min(last, GetCount() - 1);
    for (int i = first; i <= last; ++i)
    {
        fForce[size_t(i)] += force;
    }
}

void ParticleSolver::ApplyLinearImpulse(int first, int last, const b2Vec2& impulse)
{
    first = std::max(first, 0);
    last = std::min(last, GetCount() - 1);
    const float mass = GetParticleMass();
    if (!(mass > 0.0f))
    {
        return;
    }
    // An impulse changes the velocities at once: impulse / mass per particle.
    const b2Vec2 dv = (1.0f / mass) * impulse;
    for (int i = first; i <= last; ++i)
    {
        fVelocity[size_t(i)] += dv;
    }
}

void ParticleSolver::QueryAABB(const b2AABB& box, std::vector<int>& out) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2& p = fPosition[size_t(i)];
        // The comparisons are strict, so a particle exactly on the box's edge is not reported;
        // every particle is scanned.
        if (p.x > box.lowerBound.x && p.x < box.upperBound.x && p.y > box.lowerBound.y && p.y < box.upperBound.y)
        {
            out.push_back(i);
        }
    }
}

void ParticleSolver::RayCast(const b2Vec2& p1, const b2Vec2& p2, RayCallback callback, void* context) const
{
    const b2Vec2 v = p2 - p1;
    const float vv = b2Dot(v, v);
    if (!(vv > 0.0f))
    {
        return;
    }
    // Circles of radius GetDiameter() around each particle. Solving |p + t v|² = d2 gives the
    // entry fraction t.
    const float d2 = GetDiameter() * GetDiameter();
    float fraction = 1.0f;
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2 p = p1 - fPosition[size_t(i)];
        const float pv = b2Dot(p, v);
        const float qq = b2Dot(p, p) - d2;
        const float determinant = pv * pv - vv * qq;
        if (determinant < 0.0f)
        {
            continue;
        }
        const float root = std::sqrt(determinant);
        // The smaller root is where the ray enters; anything past the current clip fraction is
        // skipped.
        float t = (-pv - root) / vv;
        if (t > fraction)
        {
            continue;
        }
        if (t < 0.0f)
        {
            // Starting inside: where the ray leaves the circle.
            t = (-pv + root) / vv;
            if (t < 0.0f || t > fraction)
            {
                continue;
            }
        }
        b2Vec2 n = p + t * v;
        n.Normalize();
        // Particles are visited in index order, not nearest first. The callback's return value
        // becomes the new clip, and 0 or less stops the cast.
        const float f = callback(context, i, p1 + t * v, n, t);
        fraction = std::min(fraction, f);
        if (fraction <= 0.0f)
        {
            break;
        }
    }
}

void ParticleSolver::FixtureDestroyed(b2Fixture* fixture)
{
    // Touches of particles already gone end now, while the fixture is there.
    for (size_t t = 0; t < fEndedTouches.size();)
    {
        if (fEndedTouches[t].touch.fixture != fixture)
        {
            ++t;
            continue;
        }
        const EndedTouch e = fEndedTouches[t];
        fEndedTouches.erase(fEndedTouches.begin() + long(t));
        EndFixtureTouch(e.touch, e.position, e.color);
    }
    for (size_t t = 0; t < fTouches.size();)
    {
        if (fTouches[t].fixture != fixture)
        {
            ++t;
            continue;
        }
        const FixtureTouch touch = fTouches[t];
        fTouches.erase(fTouches.begin() + long(t));
        // A touch whose particle is gone was moved to fEndedTouches by Compact, so normally this
        // lookup succeeds.
        auto it = std::lower_bound(fSerial.begin(), fSerial.end(), touch.serial);
        if (it != fSerial.end() && *it == touch.serial)
        {
            const size_t i = size_t(it - fSerial.begin());
            EndFixtureTouch(touch, fPosition[i], fColor[i]);
        }
    }
    size_t w = 0;
    for (const BodyContact& c : fBodyContacts)
    {
        if (c.fixture != fixture)
        {
            fBodyContacts[w++] = c;
        }
    }
    // This step's passes will not touch the fixture through a stale body contact.
    fBodyContacts.resize(w);
}

void ParticleSolver::ReportEndedTouches()
{
    // Listeners may destroy particles again (not while the world is
    // locked, which it is here): take the list first.
    std::vector<EndedTouch> ended;
    ended.swap(fEndedTouches);
    for (const EndedTouch& e : ended)
    {
        // A listener that retires the system stops the rest; they are dropped.
        if (fRetired)
        {
            return;
        }
        EndFixtureTouch(e.touch, e.position, e.color);
    }
}

void ParticleSolver::EndFixtureTouch(const FixtureTouch& touch, const b2Vec2& position, const ParticleColor& color)
{
    PhysicsContactListener* listener = fOwner.GetContactListener();
    if (!listener || fRetired)
    {
        return;
    }
    // The event gets a one-particle copy on the stack. Its user data is the system's object, not
    // the particle's fUserData.
    const ParticleData data = { position.x, position.y, { color.r, color.g, color.b, color.a },
                                static_cast<DisplayObject*>(fObject) };
    const ParticleSystem system = { static_cast<DisplayObject*>(fObject), &data, 1 };
    // The fixture's user data is read as an integer element index.
    const ParticleFixture fixture = { PhysicsWorld::GetDisplayObject(touch.fixture->GetBody()),
                                      int(touch.fixture->GetUserData().pointer) };
    listener->EndParticleContact(fixture, system, 0);
}

// ---------------------------------------------------------------------------
// The step

void ParticleSolver::Step(float seconds)
{
    // Zero, negative or NaN seconds do nothing.
    if (fPaused || fRetired || !(seconds > 0.0f) || !fWorld)
    {
        return;
    }
    const float dt = seconds;
    // Time moves before the expiry test. A particle given 1 tick at tick 0 expires at 1, so it
    // goes in the next 1/60 s step.
    fTime += double(dt);
    RemoveZombiesAndExpired();
    ReportEndedTouches();
    // Ended-touch listeners may have retired the system.
    if (0 == GetCount() || fRetired)
    {
        return;
    }
    const int count = GetCount();
    // Gravity is added as a velocity change; forces are divided by the particle mass.
    const b2Vec2 gravity = dt * fDef.gravityScale * fWorld->GetGravity();
    const float invMass = 1.0f / GetParticleMass();
    for (int i = 0; i < count; ++i)
    {
        const size_t s = size_t(i);
        fVelocity[s] += gravity + (dt * invMass) * fForce[s];
        // Forces last one step only.
        fForce[s].SetZero();
    }

    // Proxies must be sorted before any contact search; every pass below reads these contact
    // lists.
    BuildProxies();
    FindContacts();
    FindBodyContacts();
    if (fDef.strictContactCheck)
    {
        RemoveHiddenBodyContacts();
    }
    ReportFixtureContacts();
    // The passes below index the buffers with contacts found for count particles. If that count
    // changed, the step ends without moving anything.
    if (fRetired || GetCount() != count)
    {
        return;
    }
    // One pass over the flags: bonding only takes the reactive flag away.
    uint32_t all = GetAllFlags();
    if (all & kReactiveParticle)
    {
        BondReactiveParticles();
        all &= ~uint32_t(kReactiveParticle);
    }
    if (all & kPowderParticle)
    {
        SolvePowder(dt);
    }
    if (all & kTensileParticle)
    {
        SolveTensile(dt);
    }
    if (all & kViscousParticle)
    {
        SolveViscous();
    }
    if (all & kRepulsiveParticle)
    {
        SolveRepulsive(dt);
    }
    // SolveSolid and SolveRigid check their group flags themselves. Pressure, damping, the
    // velocity limit and collision run every step.
    SolveSolid(dt);
    if (all & kColorMixingParticle)
    {
        SolveColorMixing();
    }
    SolvePressure(dt);
    SolveDamping(dt);
    if (all & kElasticParticle)
    {
        SolveElastic(dt);
    }
    if (all & kSpringParticle)
    {
        SolveSpring(dt);
    }
    // Speeds are capped before barriers and collision, so each swept path is at most one diameter
    // long.
    LimitVelocity(dt);
    if (all & kBarrierParticle)
    {
        // A barrier of walls stands still: what it stops must too.
        if (all & kWallParticle)
        {
            // Walls are stopped before SolveBarrier copies barrier velocities onto crossing
            // particles.
            SolveWall();
        }
        SolveBarrier(dt);
    }
    SolveCollision(dt);
    // SolveRigid runs after collision and replaces the velocities of rigid members.
    SolveRigid(dt);
    if (all & kWallParticle)
    {
        // Walls are zeroed last, so no pass can leave them moving.
        SolveWall();
    }
    for (int i = 0; i < count; ++i)
    {
        // Explicit Euler: positions move by the final velocities.
        fPosition[size_t(i)] += dt * fVelocity[size_t(i)];
    }
}

void ParticleSolver::RemoveZombiesAndExpired()
{
    const int count = GetCount();
    const int64_t now = Ticks();
    std::vector<uint8_t> remove;
    for (int i = 0; i < count; ++i)
    {
        const size_t s = size_t(i);
        // Zombies and expired particles go in one compaction; the buffer is only allocated once
        // one is found.
        if ((fFlags[s] & kZombieParticle) || (fExpiry[s] > 0 && fExpiry[s] <= now))
        {
            if (remove.empty())
            {
                remove.assign(size_t(count), 0);
            }
            remove[s] = 1;
        }
    }
    if (!remove.empty())
    {
        // Each removed particle with kDestructionListenerParticle is reported to the destruction
        // listener.
        Compact(remove, true);
    }
}

void ParticleSolver::BuildProxies()
{
    const int count = GetCount();
    // Cells are one diameter wide, so any two particles within a diameter lie in the same or
    // adjacent cells.
    const float inverse = 1.0f / GetDiameter();
    fProxies.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2& p = fPosition[size_t(i)];
        fProxies[size_t(i)] = Proxy{ CellKey(Cell(p.x, inverse), Cell(p.y, inverse)), i };
    }
    // Sorting puts each cell's proxies together, rows in order; ForEachInBox and FindContacts
    // search this order.
    std::sort(fProxies.begin(), fProxies.end());
}

template <typename F>
void ParticleSolver::ForEachInBox(const b2AABB& box, F&& visit) const
{
    // Needs fProxies built from the current positions. Each row takes one lower_bound to reach its
    // cells from x0 to x1, and the exact bounds test is inclusive.
    const float inverse = 1.0f / GetDiameter();
    const int32_t x0 = Cell(box.lowerBound.x, inverse), x1 = Cell(box.upperBound.x, inverse);
    const int32_t y0 = Cell(box.lowerBound.y, inverse), y1 = Cell(box.upperBound.y, inverse);
    for (int32_t y = y0; y <= y1; ++y)
    {
        auto it = std::lower_bound(fProxies.begin(), fProxies.end(), Proxy{ CellKey(x0, y), -1 });
        const uint64_t end = CellKey(x1, y);
        for (; it != fProxies.end() && it->key <= end; ++it)
        {
            const b2Vec2& p = fPosition[size_t(it->index)];
            if (p.x >= box.lowerBound.x && p.x <= box.upperBound.x && p.y >= box.lowerBound.y &&
                p.y <= box.upperBound.y)
            {
                visit(it->index);
            }
        }
    }
}

void ParticleSolver::FindContacts()
{
    // In blocks of proxies, each block's contacts in its own list, joined
    // in block order: the same list whatever the number of threads.
    const float diameter = GetDiameter();
    // Contact weight is 1 - distance / diameter. For example, particles 0.25 diameters apart weigh
    // 0.75, touching ones 0, and coincident ones 1 with a zero normal.
    const float d2 = diameter * diameter;
    const float invDiameter = 1.0f / diameter;
    const size_t n = fProxies.size();
    // For example, 5000 proxies in blocks of 2048 make 3 blocks.
    const int blocks = int((n + kContactBlock - 1) / kContactBlock);
    // The per-block lists only grow, so their storage is reused across steps.
    if (fBlockContacts.size() < size_t(blocks))
    {
        fBlockContacts.resize(size_t(blocks));
    }
    auto findBlock = [&](int block) {
        std::vector<Contact>& out = fBlockContacts[size_t(block)];
        out.clear();
        auto consider = [&](int a, int b) {
            const b2Vec2 d = fPosition[size_t(b)] - fPosition[size_t(a)];
            const float dd = b2Dot(d, d);
            if (dd < d2)
            {
                const float length = std::sqrt(dd);
                const b2Vec2 normal = length > 0.0f ? (1.0f / length) * d : b2Vec2(0.0f, 0.0f);
                // The normal points from a to b, and the contact carries both particles' flags
                // ORed.
                out.push_back(Contact{ a, b, 1.0f - length * invDiameter, normal, fFlags[size_t(a)] | fFlags[size_t(b)] });
            }
        };
        const size_t first = size_t(block) * kContactBlock;
        const size_t last = std::min(n, first + kContactBlock);
        // Where the row above starts to matter, found once a cell.
        size_t above = first;
        for (size_t k = first; k < last; ++k)
        {
            const Proxy& proxy = fProxies[k];
            // Each pair is found once. From cell (5, 5), a proxy checks the rest of (5, 5), then
            // (6, 5), then (4, 6), (5, 6) and (6, 6). Pairs with cells below or to the left are
            // found from the other side.
            const uint32_t cx = uint32_t(proxy.key);
            const uint32_t cy = uint32_t(proxy.key >> 32);
            // The rest of this cell and the next one in the row.
            const uint64_t rowEnd = (uint64_t(cy) << 32) | uint64_t(cx + 1);
            // Only proxies after k in the same cell, so a pair in one cell is not found twice.
            for (size_t m = k + 1; m < n && fProxies[m].key <= rowEnd; ++m)
            {
                consider(proxy.index, fProxies[m].index);
            }
            // The three cells of the row above: keys only grow with k, so
            // the search goes on from where the last one ended.
            const uint64_t lowest = (uint64_t(cy + 1) << 32) | uint64_t(cx - 1);
            const uint64_t highest = (uint64_t(cy + 1) << 32) | uint64_t(cx + 1);
            // The cursor never falls behind k and only moves forward within a block.
            above = std::max(above, k);
            while (above < n && fProxies[above].key < lowest)
            {
                ++above;
            }
            for (size_t m = above; m < n && fProxies[m].key <= highest; ++m)
            {
                consider(proxy.index, fProxies[m].index);
            }
        }
    };
    if (blocks > 1)
    {
        // Blocks may run on several threads. Each writes only its own list and reads positions,
        // flags and proxies.
        WorkerPool::Shared().Run(blocks, findBlock);
    }
    else if (1 == blocks)
    {
        findBlock(0);
    }
    fContacts.clear();
    for (int b = 0; b < blocks; ++b)
    {
        // Joining in block order gives the same contact order on any thread count.
        fContacts.insert(fContacts.end(), fBlockContacts[size_t(b)].begin(), fBlockContacts[size_t(b)].end());
    }
}

void ParticleSolver::FindBodyContacts()
{
    fBodyContacts.clear();
    const int count = GetCount();
    const float diameter = GetDiameter();
    b2AABB all;
    all.lowerBound.Set(FLT_MAX, FLT_MAX);
    all.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < count; ++i)
    {
        all.lowerBound = b2Min(all.lowerBound, fPosition[size_t(i)]);
        all.upperBound = b2Max(all.upperBound, fPosition[size_t(i)]);
    }
    // Continuous collision reaches one diameter further.
    const b2Vec2 margin(2.0f * diameter, 2.0f * diameter);
    all.lowerBound -= margin;
    all.upperBound += margin;
    FixtureCollector collector;
    // Every non-sensor fixture overlapping the particles' bounds, grown by two diameters.
    fWorld->QueryAABB(&collector, all);
    const float invDiameter = 1.0f / diameter;
    const float particleInvMass = 1.0f / GetParticleMass();
    for (b2Fixture* fixture : collector.fixtures)
    {
        b2Body* body = fixture->GetBody();
        const b2Vec2 center = body->GetWorldCenter();
        // Static and kinematic bodies get inverse mass 0; FLT_MIN avoids dividing by a zero mass.
        const float bodyInvMass = body->GetType() == b2_dynamicBody ? 1.0f / std::max(body->GetMass(), FLT_MIN) : 0.0f;
        // Box2D's inertia is about the body origin. Subtracting m|c|² moves it to the centre of
        // mass.
        const float inertia = body->GetInertia() - body->GetMass() * b2Dot(body->GetLocalCenter(), body->GetLocalCenter());
        const float bodyInvI = body->GetType() == b2_dynamicBody && inertia > 0.0f ? 1.0f / inertia : 0.0f;
        const int32 children = fixture->GetShape()->GetChildCount();
        for (int32 child = 0; child < children; ++child)
        {
            b2AABB box = fixture->GetAABB(child);
            box.lowerBound -= b2Vec2(diameter, diameter);
            box.upperBound += b2Vec2(diameter, diameter);
            ForEachInBox(box, [&](int i) {
                const b2Vec2& p = fPosition[size_t(i)];
                float d;
                b2Vec2 n;
                Distance(fixture, child, p, d, n);
                // For example, d = 0.5 diameters gives weight 0.5, and inside a polygon d < 0
                // gives a weight above 1. The stored normal -n points from the particle toward the
                // surface.
                if (d < diameter)
                {
                    const float invAm = (fFlags[size_t(i)] & kWallParticle) ? 0.0f : particleInvMass;
                    const float rn = b2Cross(p - center, n);
                    // The effective mass along the normal is 1 / (1/mp + 1/mb + rn²/I). A wall
                    // particle counts as immovable, and a wall against a static body gets mass 0.
                    const float invM = invAm + bodyInvMass + bodyInvI * rn * rn;
                    fBodyContacts.push_back(BodyContact{ i, body, fixture, 1.0f - d * invDiameter, -n,
                                                         invM > 0.0f ? 1.0f / invM : 0.0f, child });
                }
            });
        }
    }
}

void ParticleSolver::RemoveHiddenBodyContacts()
{
    // Runs only with strictContactCheck. It drops a contact whose surface point lies on a nearer
    // fixture piece, such as the seam where two tiles meet.
    const size_t n = fBodyContacts.size();
    if (n < 2)
    {
        return;
    }
    // Each particle's contacts together, nearest first; equal distances
    // keep the order they were found in.
    std::vector<uint32_t>& order = fBodyContactOrder;
    // The order and hidden buffers are members, reused across steps.
    order.resize(n);
    for (size_t k = 0; k < n; ++k)
    {
        order[k] = uint32_t(k);
    }
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const BodyContact& ca = fBodyContacts[a];
        const BodyContact& cb = fBodyContacts[b];
        return ca.index != cb.index ? ca.index < cb.index : ca.weight > cb.weight;
    });
    const float diameter = GetDiameter();
    // Tiles laid edge to edge share their corners to within rounding; a
    // particle kept off a surface by the continuous collision is a linear
    // slop from it, which this stays below.
    const float tolerance = 0.5f * b2_linearSlop;
    std::vector<uint8_t>& hidden = fHiddenBodyContacts;
    hidden.assign(n, 0);
    size_t dropped = 0;
    for (size_t first = 0; first < n;)
    {
        const int particle = fBodyContacts[order[first]].index;
        size_t last = first + 1;
        while (last < n && fBodyContacts[order[last]].index == particle)
        {
            ++last;
        }
        for (size_t k = first + 1; k < last; ++k)
        {
            const BodyContact& c = fBodyContacts[order[k]];
            // The point of c's fixture nearest the particle.
            const b2Vec2 touch = fPosition[size_t(particle)] + ((1.0f - c.weight) * diameter) * c.normal;
            for (size_t j = first; j < k; ++j)
            {
                const BodyContact& nearer = fBodyContacts[order[j]];
                if (nearer.fixture == c.fixture && nearer.child == c.child)
                {
                    // Another child of the same fixture piece is not compared with itself.
                    continue;
                }
                float distance;
                b2Vec2 normal;
                Distance(nearer.fixture, nearer.child, touch, distance, normal);
                if (distance < tolerance)
                {
                    hidden[order[k]] = 1;
                    ++dropped;
                    break;
                }
            }
        }
        first = last;
    }
    if (0 == dropped)
    {
        return;
    }
    // The kept contacts stay in the order they were found.
    size_t w = 0;
    for (size_t k = 0; k < n; ++k)
    {
        if (!hidden[k])
        {
            fBodyContacts[w++] = fBodyContacts[k];
        }
    }
    fBodyContacts.resize(w);
}

void ParticleSolver::BondReactiveParticles()
{
    // The bonds there are, so that none is made twice: sorted once the
    // first candidate is found, in a buffer kept warm across steps.
    auto key = [](int a, int b) {
        // Order-free: (3, 7) and (7, 3) give the same key.
        return a < b ? (uint64_t(uint32_t(a)) << 32) | uint32_t(b) : (uint64_t(uint32_t(b)) << 32) | uint32_t(a);
    };
    std::vector<uint64_t>& bonded = fBondKeys;
    bool bondedSorted = false;
    // Both ends must be wall, spring or elastic particles, or members of a rigid group.
    auto canBond = [this](int i) {
        const int32_t g = fGroup[size_t(i)];
        return 0 != (fFlags[size_t(i)] & (kWallParticle | kSpringParticle | kElasticParticle)) ||
               (g >= 0 && 0 != (fGroups[size_t(g)].groupFlags & kRigidParticleGroup));
    };
    auto strength = [this](int i) {
        const int32_t g = fGroup[size_t(i)];
        return g >= 0 ? fGroups[size_t(g)].strength : 1.0f;
    };
    // The contact list holds each pair of particles once, so the new bonds
    // are unique too.
    for (const Contact& c : fContacts)
    {
        // One end's spring, elastic or barrier bit decides the kind of bond for the pair.
        const uint32_t bond = c.flags & (kSpringParticle | kElasticParticle | kBarrierParticle);
        if (!(c.flags & kReactiveParticle) || (c.flags & kZombieParticle) || 0 == bond)
        {
            continue;
        }
        // A group's own bonds were made with it.
        const int32_t ga = fGroup[size_t(c.a)];
        // Two particles of the same group are never bonded here; ungrouped particles (-1) pass
        // this test.
        if (ga >= 0 && ga == fGroup[size_t(c.b)])
        {
            continue;
        }
        if (!canBond(c.a) || !canBond(c.b))
        {
            continue;
        }
        if (!bondedSorted)
        {
            bonded.clear();
            for (const Pair& pair : fPairs)
            {
                bonded.push_back(key(pair.a, pair.b));
            }
            std::sort(bonded.begin(), bonded.end());
            bondedSorted = true;
        }
        if (std::binary_search(bonded.begin(), bonded.end(), key(c.a, c.b)))
        {
            continue;
        }
        // The rest length is the current distance, and the strength is the weaker of the two
        // groups' (1 when ungrouped).
        fPairs.push_back(Pair{ c.a, c.b, bond, std::min(strength(c.a), strength(c.b)),
                               b2Distance(fPosition[size_t(c.a)], fPosition[size_t(c.b)]) });
    }
    // The reactive bit is cleared from every particle after one pass, so a reactive particle bonds
    // in a single step only.
    for (uint32_t& flags : fFlags)
    {
        flags &= ~uint32_t(kReactiveParticle);
    }
}

void ParticleSolver::ReportFixtureContacts()
{
    // Even with no particle listening, existing touches still have to end, so the work goes on.
    if (!(GetAllFlags() & kFixtureContactListenerParticle))
    {
        if (fTouches.empty())
        {
            return;
        }
    }
    std::vector<FixtureTouch> now;
    for (const BodyContact& c : fBodyContacts)
    {
        if (fFlags[size_t(c.index)] & kFixtureContactListenerParticle)
        {
            now.push_back(FixtureTouch{ fSerial[size_t(c.index)], c.fixture });
        }
    }
    // Sorted and unique: a particle touching a fixture through several children counts once.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    std::vector<FixtureTouch> began, ended;
    // Both inputs are sorted, as set_difference requires. began holds touches new this step, ended
    // holds touches that stopped.
    std::set_difference(now.begin(), now.end(), fTouches.begin(), fTouches.end(), std::back_inserter(began));
    std::set_difference(fTouches.begin(), fTouches.end(), now.begin(), now.end(), std::back_inserter(ended));
    // The new set is kept even when there is no listener, so the next step compares against it.
    fTouches.swap(now);
    PhysicsContactListener* listener = fOwner.GetContactListener();
    if (!listener)
    {
        return;
    }
    // The events' listeners may change anything but the buffers' layout
    // (creation and destruction are refused while the world is locked).
    for (const FixtureTouch& touch : ended)
    {
        // The particles in ended are still alive; removed ones had their touches taken out by
        // Compact.
        auto it = std::lower_bound(fSerial.begin(), fSerial.end(), touch.serial);
        if (fRetired)
        {
            return;
        }
        if (it != fSerial.end() && *it == touch.serial)
        {
            const size_t i = size_t(it - fSerial.begin());
            EndFixtureTouch(touch, fPosition[i], fColor[i]);
        }
    }
    for (const FixtureTouch& touch : began)
    {
        if (fRetired)
        {
            return;
        }
        auto it = std::lower_bound(fSerial.begin(), fSerial.end(), touch.serial);
        if (it == fSerial.end() || *it != touch.serial)
        {
            continue;
        }
        const size_t i = size_t(it - fSerial.begin());
        // The normal of the first body contact of this particle and fixture, pointing toward the
        // surface; zero if none is found.
        b2Vec2 normal(0.0f, 0.0f);
        for (const BodyContact& c : fBodyContacts)
        {
            if (size_t(c.index) == i && c.fixture == touch.fixture)
            {
                normal = c.normal;
                break;
            }
        }
        const ParticleData data = { fPosition[i].x, fPosition[i].y,
                                    { fColor[i].r, fColor[i].g, fColor[i].b, fColor[i].a },
                                    static_cast<DisplayObject*>(fObject) };
        const ParticleSystem system = { static_cast<DisplayObject*>(fObject), &data, 1 };
        const ParticleFixture fixture = { PhysicsWorld::GetDisplayObject(touch.fixture->GetBody()),
                                          int(touch.fixture->GetUserData().pointer) };
        // Index 0 is the single particle of the copy.
        const ParticleBodyContact contact = { &fixture, 0, normal.x, normal.y };
        listener->BeginParticleContact(system, contact);
    }
}

void ParticleSolver::SolvePressure(float dt)
{
    const int count = GetCount();
    const float diameter = GetDiameter();
    // The critical velocity is one diameter per step, and pressure is measured against density ×
    // that velocity squared.
    const float criticalVelocity = diameter / dt;
    const float criticalPressure = fDef.density * criticalVelocity * criticalVelocity;
    const float pressurePerWeight = fDef.pressureStrength * criticalPressure;
    const float velocityPerPressure = dt / (fDef.density * diameter);
    fWeight.assign(size_t(count), 0.0f);
    for (const Contact& c : fContacts)
    {
        fWeight[size_t(c.a)] += c.weight;
        fWeight[size_t(c.b)] += c.weight;
    }
    for (const BodyContact& c : fBodyContacts)
    {
        fWeight[size_t(c.index)] += c.weight;
    }
    // Static pressure reads fWeight, so it must follow the weight sums.
    const bool staticPressure = 0 != (GetAllFlags() & kStaticPressureParticle);
    if (staticPressure)
    {
        SolveStaticPressure(criticalPressure);
    }
    fAccumulation.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const float w = fWeight[size_t(i)];
        // Only weight above 1 and up to 5 counts. For example, with w = 3 and strength 0.05, h =
        // 0.05 × cp × 2 = 0.1 cp.
        float h = pressurePerWeight * std::max(0.0f, std::min(w, kMaxWeight) - kMinWeight);
        if (staticPressure && (fFlags[size_t(i)] & kStaticPressureParticle))
        {
            h += fStaticPressure[size_t(i)];
        }
        // Powder and tensile particles push by their own rules.
        fAccumulation[size_t(i)] = (fFlags[size_t(i)] & (kPowderParticle | kTensileParticle)) ? 0.0f : h;
    }
    const float invMass = 1.0f / GetParticleMass();
    for (const BodyContact& c : fBodyContacts)
    {
        const size_t a = size_t(c.index);
        // The contact's own weight adds to the particle's pressure. The body takes the opposite
        // impulse even when a wall particle does not move.
        const float h = fAccumulation[a] + pressurePerWeight * c.weight;
        const b2Vec2 f = (velocityPerPressure * c.weight * c.mass * h) * c.normal;
        if (!(fFlags[a] & kWallParticle))
        {
            fVelocity[a] -= invMass * f;
        }
        c.body->ApplyLinearImpulse(f, fPosition[a], true);
    }
    for (const Contact& c : fContacts)
    {
        const float h = fAccumulation[size_t(c.a)] + fAccumulation[size_t(c.b)];
        const b2Vec2 f = (velocityPerPressure * c.weight * h) * c.normal;
        // Equal masses share the change equally, and a is pushed away from b along the a-to-b
        // normal.
        fVelocity[size_t(c.a)] -= f;
        fVelocity[size_t(c.b)] += f;
    }
}

void ParticleSolver::SolveStaticPressure(float criticalPressure)
{
    // A pressure that builds up over the steps toward what holds the
    // weight above each particle, relaxed a few times a step, so that a
    // deep column of such particles keeps its height.
    const int count = GetCount();
    const float pressurePerWeight = fDef.staticPressureStrength * criticalPressure;
    // Static pressure stays between 0 and a quarter of the critical pressure.
    const float maxPressure = 0.25f * criticalPressure;
    const float relaxation = fDef.staticPressureRelaxation;
    const int iterations = b2Clamp(fDef.staticPressureIterations, 0, 100);
    std::vector<float> accumulation(static_cast<size_t>(count), 0.0f);
    for (int t = 0; t < iterations; ++t)
    {
        std::fill(accumulation.begin(), accumulation.end(), 0.0f);
        for (const Contact& c : fContacts)
        {
            if (c.flags & kStaticPressureParticle)
            {
                accumulation[size_t(c.a)] += c.weight * fStaticPressure[size_t(c.b)];
                accumulation[size_t(c.b)] += c.weight * fStaticPressure[size_t(c.a)];
            }
        }
        for (int i = 0; i < count; ++i)
        {
            const size_t s = size_t(i);
            const float w = fWeight[s];
            if ((fFlags[s] & kStaticPressureParticle) && w + relaxation > 0.0f)
            {
                const float wh = accumulation[s] + pressurePerWeight * (w - kMinWeight);
                // For example, with relaxation 0.2, weight 3, no prior pressure and no neighbours,
                // the new value is 0.2 × strength × cp × 2 / 3.2.
                fStaticPressure[s] = b2Clamp((1.0f - relaxation) * fStaticPressure[s] + relaxation * wh / (w + relaxation),
                                             0.0f, maxPressure);
            }
            else
            {
                fStaticPressure[s] = 0.0f;
            }
        }
    }
}

void ParticleSolver::SolveDamping(float dt)
{
    const float linear = fDef.dampingStrength;
    const float quadratic = dt / GetDiameter();
    const float invMass = 1.0f / GetParticleMass();
    for (const BodyContact& c : fBodyContacts)
    {
        const size_t a = size_t(c.index);
        const b2Vec2& p = fPosition[a];
        // The body's velocity minus the particle's, along the normal toward the surface; negative
        // means they are closing.
        const float vn = b2Dot(c.body->GetLinearVelocityFromWorldPoint(p) - fVelocity[a], c.normal);
        if (vn < 0.0f)
        {
            // The larger of a linear term and a speed-dependent term capped at 0.5. For example,
            // strength 1 and weight 0.3 give at least 0.3 of the closing speed.
            const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
            const b2Vec2 f = (damping * c.mass * vn) * c.normal;
            if (!(fFlags[a] & kWallParticle))
            {
                fVelocity[a] += invMass * f;
            }
            c.body->ApplyLinearImpulse(-f, p, true);
        }
    }
    for (const Contact& c : fContacts)
    {
        const float vn = b2Dot(fVelocity[size_t(c.b)] - fVelocity[size_t(c.a)], c.normal);
        if (vn < 0.0f)
        {
            const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
            const b2Vec2 f = (damping * vn) * c.normal;
            fVelocity[size_t(c.a)] += f;
            fVelocity[size_t(c.b)] -= f;
        }
    }
}

void ParticleSolver::SolveViscous()
{
    const float strength = fDef.viscousStrength;
    const float invMass = 1.0f / GetParticleMass();
    for (const BodyContact& c : fBodyContacts)
    {
        const size_t a = size_t(c.index);
        if (fFlags[a] & kViscousParticle)
        {
            const b2Vec2& p = fPosition[a];
            // This pass pulls toward the neighbours' velocity: the body term uses the contact's
            // effective mass, and the body takes the opposite impulse.
            const b2Vec2 f = (strength * c.mass * c.weight) * (c.body->GetLinearVelocityFromWorldPoint(p) - fVelocity[a]);
            fVelocity[a] += invMass * f;
            c.body->ApplyLinearImpulse(-f, p, true);
        }
    }
    for (const Contact& c : fContacts)
    {
        if (c.flags & kViscousParticle)
        {
            const b2Vec2 f = (strength * c.weight) * (fVelocity[size_t(c.b)] - fVelocity[size_t(c.a)]);
            fVelocity[size_t(c.a)] += f;
            fVelocity[size_t(c.b)] -= f;
        }
    }
}

void ParticleSolver::SolveRepulsive(float dt)
{
    const float strength = fDef.repulsiveStrength * GetDiameter() / dt;
    for (const Contact& c : fContacts)
    {
        // Only across groups; ungrouped particles all share -1, so they do not repel each other.
        if ((c.flags & kRepulsiveParticle) && fGroup[size_t(c.a)] != fGroup[size_t(c.b)])
        {
            const b2Vec2 f = (strength * c.weight) * c.normal;
            fVelocity[size_t(c.a)] -= f;
            fVelocity[size_t(c.b)] += f;
        }
    }
}

void ParticleSolver::SolvePowder(float dt)
{
    const float strength = fDef.powderStrength * GetDiameter() / dt;
    // 1 - 0.75 = 0.25: only contacts closer than 0.75 diameters push.
    const float minWeight = 1.0f - kStride;
    const float invMass = 1.0f / GetParticleMass();
    for (const BodyContact& c : fBodyContacts)
    {
        const size_t a = size_t(c.index);
        if ((fFlags[a] & kPowderParticle) && c.weight > minWeight)
        {
            const b2Vec2 f = (strength * (c.weight - minWeight) * c.mass) * c.normal;
            fVelocity[a] -= invMass * f;
            c.body->ApplyLinearImpulse(f, fPosition[a], true);
        }
    }
    for (const Contact& c : fContacts)
    {
        if ((c.flags & kPowderParticle) && c.weight > minWeight)
        {
            const b2Vec2 f = (strength * (c.weight - minWeight)) * c.normal;
            fVelocity[size_t(c.a)] -= f;
            fVelocity[size_t(c.b)] += f;
        }
    }
}

void ParticleSolver::SolveTensile(float dt)
{
    const int count = GetCount();
    // A first pass sums every contact's weight and, for tensile contacts, a (1 - w)w-weighted
    // normal; the second pass reads both.
    fAccumulation2.assign(size_t(count), b2Vec2(0.0f, 0.0f));
    std::vector<float> weight(size_t(count), 0.0f);
    for (const Contact& c : fContacts)
    {
        weight[size_t(c.a)] += c.weight;
        weight[size_t(c.b)] += c.weight;
        if (c.flags & kTensileParticle)
        {
            const b2Vec2 v = ((1.0f - c.weight) * c.weight) * c.normal;
            fAccumulation2[size_t(c.a)] -= v;
            fAccumulation2[size_t(c.b)] += v;
        }
    }
    const float critical = GetDiameter() / dt;
    const float pressureStrength = fDef.surfaceTensionPressureStrength * critical;
    const float normalStrength = fDef.surfaceTensionNormalStrength * critical;
    const float maxVariation = kMaxForce * critical;
    for (const Contact& c : fContacts)
    {
        if (c.flags & kTensileParticle)
        {
            const float h = weight[size_t(c.a)] + weight[size_t(c.b)];
            const b2Vec2 s = fAccumulation2[size_t(c.b)] - fAccumulation2[size_t(c.a)];
            // Pressure above a weight sum of 2, plus the normals' difference, capped at half the
            // critical velocity from above only.
            const float fn = std::min(pressureStrength * (h - 2.0f) + normalStrength * b2Dot(s, c.normal),
                                      maxVariation) * c.weight;
            const b2Vec2 f = fn * c.normal;
            fVelocity[size_t(c.a)] -= f;
            fVelocity[size_t(c.b)] += f;
        }
    }
}

void ParticleSolver::SolveSolid(float dt)
{
    bool any = false;
    for (const Group& g : fGroups)
    {
        any = any || (g.groupFlags & kSolidParticleGroup);
    }
    if (!any)
    {
        return;
    }
    const float strength = fDef.ejectionStrength * GetDiameter() / dt;
    for (const Contact& c : fContacts)
    {
        const int32_t ga = fGroup[size_t(c.a)], gb = fGroup[size_t(c.b)];
        // Pairs in the same group, or both ungrouped, are skipped; a pair pushes apart when either
        // side's group is solid.
        if (ga == gb)
        {
            continue;
        }
        const bool solid = (ga >= 0 && (fGroups[size_t(ga)].groupFlags & kSolidParticleGroup)) ||
                           (gb >= 0 && (fGroups[size_t(gb)].groupFlags & kSolidParticleGroup));
        if (solid)
        {
            const b2Vec2 f = (strength * c.weight) * c.normal;
            fVelocity[size_t(c.a)] -= f;
            fVelocity[size_t(c.b)] += f;
        }
    }
}

void ParticleSolver::SolveColorMixing()
{
    // The mix runs from 0 to 256. For example, strength 0.5 gives 64, so 0 and 200 become 50 and
    // 150, and 256 swaps the two values.
    const int mixing = int(128.0f * b2Clamp(fDef.colorMixingStrength, 0.0f, 2.0f));
    for (const Contact& c : fContacts)
    {
        const size_t a = size_t(c.a), b = size_t(c.b);
        // Both particles must carry the mixing flag. Integer division truncates toward zero,
        // keeping each channel within 0..255.
        if ((fFlags[a] & fFlags[b]) & kColorMixingParticle)
        {
            ParticleColor& ca = fColor[a];
            ParticleColor& cb = fColor[b];
            uint8_t* pa[4] = { &ca.r, &ca.g, &ca.b, &ca.a };
            uint8_t* pb[4] = { &cb.r, &cb.g, &cb.b, &cb.a };
            for (int k = 0; k < 4; ++k)
            {
                // Whatever a gains b loses: the sums stay.
                const int d = (mixing * (int(*pb[k]) - int(*pa[k]))) / 256;
                *pa[k] = uint8_t(int(*pa[k]) + d);
                *pb[k] = uint8_t(int(*pb[k]) - d);
            }
        }
    }
}

void ParticleSolver::SolveElastic(float dt)
{
    // Each elastic group is pulled back toward its shape at creation, turned
    // and moved as the group best fits it now. The pulls sum to zero.
    const int count = GetCount();
    const int groups = int(fGroups.size());
    std::vector<b2Vec2> center(size_t(groups), b2Vec2(0.0f, 0.0f)), restMean(size_t(groups), b2Vec2(0.0f, 0.0f));
    std::vector<int> members(size_t(groups), 0);
    std::vector<float> dotSum(size_t(groups), 0.0f), crossSum(size_t(groups), 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const int32_t g = fGroup[size_t(i)];
        if (g >= 0 && (fFlags[size_t(i)] & kElasticParticle))
        {
            center[size_t(g)] += fPosition[size_t(i)];
            restMean[size_t(g)] += fRest[size_t(i)];
            ++members[size_t(g)];
        }
    }
    for (int g = 0; g < groups; ++g)
    {
        if (members[size_t(g)] > 0)
        {
            center[size_t(g)] *= 1.0f / float(members[size_t(g)]);
            restMean[size_t(g)] *= 1.0f / float(members[size_t(g)]);
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const int32_t g = fGroup[size_t(i)];
        if (g >= 0 && (fFlags[size_t(i)] & kElasticParticle))
        {
            const b2Vec2 r = fRest[size_t(i)] - restMean[size_t(g)];
            const b2Vec2 q = fPosition[size_t(i)] - center[size_t(g)];
            dotSum[size_t(g)] += b2Dot(r, q);
            crossSum[size_t(g)] += b2Cross(r, q);
        }
    }
    const float strength = fDef.elasticStrength / dt;
    for (int i = 0; i < count; ++i)
    {
        const int32_t g = fGroup[size_t(i)];
        // A group with one elastic member has no shape to keep.
        if (g >= 0 && (fFlags[size_t(i)] & kElasticParticle) && members[size_t(g)] > 1)
        {
            // The best-fit rotation angle from the sums of dot and cross products of rest and
            // current offsets.
            const b2Rot rot(std::atan2(crossSum[size_t(g)], dotSum[size_t(g)]));
            const b2Vec2 goal = center[size_t(g)] + b2Mul(rot, fRest[size_t(i)] - restMean[size_t(g)]);
            // The velocity is elasticStrength / dt times the gap, so each step closes that
            // fraction of the gap: 0.25 closes a quarter.
            fVelocity[size_t(i)] += (strength * fGroups[size_t(g)].strength) * (goal - fPosition[size_t(i)]);
        }
    }
    // Elastic bonds between groups (made by reactive particles).
    SolveBonds(kElasticParticle, fDef.elasticStrength, dt);
}

void ParticleSolver::SolveSpring(float dt)
{
    SolveBonds(kSpringParticle, fDef.springStrength, dt);
}

void ParticleSolver::SolveBonds(uint32_t flag, float bondStrength, float dt)
{
    const float strength = bondStrength / dt;
    for (const Pair& pair : fPairs)
    {
        if (!(pair.flags & flag))
        {
            continue;
        }
        // Lengths are measured at the positions the current velocities predict for the end of the
        // step.
        const b2Vec2 d = fPosition[size_t(pair.b)] + dt * fVelocity[size_t(pair.b)] -
                         (fPosition[size_t(pair.a)] + dt * fVelocity[size_t(pair.a)]);
        const float r1 = d.Length();
        if (r1 > 0.0f)
        {
            // For example, rest length 1, predicted length 1.2 and strength 0.25 move each end
            // 0.05, closing half of the 0.2 stretch in one step.
            const b2Vec2 f = (strength * pair.strength * (pair.distance - r1) / r1) * d;
            fVelocity[size_t(pair.a)] -= f;
            fVelocity[size_t(pair.b)] += f;
        }
    }
}

void ParticleSolver::SolveBarrier(float dt)
{
    // A particle whose path crosses the segment between two joined barrier
    // particles this step takes the segment's velocity at the crossing.
    const float diameter = GetDiameter();
    for (const Pair& pair : fPairs)
    {
        if (!(pair.flags & kBarrierParticle))
        {
            continue;
        }
        const b2Vec2 pa = fPosition[size_t(pair.a)], pb = fPosition[size_t(pair.b)];
        const b2Vec2 va = fVelocity[size_t(pair.a)], vb = fVelocity[size_t(pair.b)];
        b2AABB box;
        box.lowerBound = b2Min(pa, pb) - b2Vec2(diameter, diameter);
        box.upperBound = b2Max(pa, pb) + b2Vec2(diameter, diameter);
        ForEachInBox(box, [&](int c) {
            // The pair's own ends and other barrier or wall particles are skipped.
            if (c == pair.a || c == pair.b || (fFlags[size_t(c)] & (kBarrierParticle | kWallParticle)))
            {
                return;
            }
            const b2Vec2 e = pb - pa;
            const float ee = b2Dot(e, e);
            if (!(ee > 0.0f))
            {
                return;
            }
            const b2Vec2 pc = fPosition[size_t(c)];
            const b2Vec2 vSegment = 0.5f * (va + vb);
            // Motion is taken relative to the segment's mean velocity, so a barrier moving with
            // the particle does not count as a crossing.
            const b2Vec2 next = pc + dt * (fVelocity[size_t(c)] - vSegment);
            const float s0 = b2Cross(e, pc - pa);
            const float s1 = b2Cross(e, next - pa);
            // Both ends strictly on one side means no crossing; touching the line counts.
            if ((s0 > 0.0f && s1 > 0.0f) || (s0 < 0.0f && s1 < 0.0f))
            {
                return;
            }
            const float denominator = s0 - s1;
            const float u = denominator != 0.0f ? s0 / denominator : 0.0f;
            const b2Vec2 hit = pc + u * (next - pc);
            // u is where along the path the line is met, and t is where along the segment; outside
            // 0..1 misses it.
            const float t = b2Dot(hit - pa, e) / ee;
            if (t < 0.0f || t > 1.0f)
            {
                return;
            }
            fVelocity[size_t(c)] = va + t * (vb - va);
        });
    }
}

void ParticleSolver::LimitVelocity(float dt)
{
    const float critical = GetDiameter() / dt;
    const float critical2 = critical * critical;
    for (b2Vec2& v : fVelocity)
    {
        const float v2 = b2Dot(v, v);
        if (v2 > critical2)
        {
            v *= std::sqrt(critical2 / v2);
        }
    }
}

void ParticleSolver::SolveCollision(float dt)
{
    // Every particle's path of this step against the fixtures near it: a
    // particle that would pass a surface stops just before it.
    const int count = GetCount();
    if (0 == count)
    {
        return;
    }
    b2AABB all;
    all.lowerBound.Set(FLT_MAX, FLT_MAX);
    all.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2 p0 = fPosition[size_t(i)];
        const b2Vec2 p1 = p0 + dt * fVelocity[size_t(i)];
        all.lowerBound = b2Min(all.lowerBound, b2Min(p0, p1));
        all.upperBound = b2Max(all.upperBound, b2Max(p0, p1));
    }
    FixtureCollector collector;
    fWorld->QueryAABB(&collector, all);
    if (collector.fixtures.empty())
    {
        return;
    }
    const float mass = GetParticleMass();
    // Particles within a diameter plus slop of a fixture's box are tested.
    const float reach = GetDiameter() + b2_linearSlop;
    for (b2Fixture* fixture : collector.fixtures)
    {
        b2Body* body = fixture->GetBody();
        const int32 children = fixture->GetShape()->GetChildCount();
        for (int32 child = 0; child < children; ++child)
        {
            b2AABB box = fixture->GetAABB(child);
            box.lowerBound -= b2Vec2(reach, reach);
            box.upperBound += b2Vec2(reach, reach);
            ForEachInBox(box, [&](int i) {
                const size_t s = size_t(i);
                const b2Vec2 p0 = fPosition[s];
                const b2Vec2 v = fVelocity[s];
                b2RayCastInput input;
                input.p1 = p0;
                input.p2 = p0 + dt * v;
                input.maxFraction = 1.0f;
                // A particle with no motion this step casts no ray.
                if (!(b2DistanceSquared(input.p1, input.p2) > 0.0f))
                {
                    return;
                }
                b2RayCastOutput output;
                if (!fixture->RayCast(&output, input, child))
                {
                    return;
                }
                // The hit point, moved out by one linear slop along the surface normal.
                const b2Vec2 p = (1.0f - output.fraction) * input.p1 + output.fraction * input.p2 +
                                 b2_linearSlop * output.normal;
                // The velocity that lands the particle exactly there at the end of the step.
                const b2Vec2 vNew = (1.0f / dt) * (p - p0);
                if (!(fFlags[s] & kWallParticle))
                {
                    fVelocity[s] = vNew;
                }
                // This equals mass × (v - vNew), the momentum the particle loses; a wall particle
                // keeps its velocity, but the body is still pushed. A later fixture's ray starts
                // from the velocity already changed here.
                const b2Vec2 f = (mass / dt) * dt * (v - vNew);
                body->ApplyLinearImpulse(f, p, true);
            });
        }
    }
}

void ParticleSolver::SolveRigid(float dt)
{
    if (fGroups.empty())
    {
        return;
    }
    bool any = false;
    // Every group's totals are reset each step; mass and inertia are zeroed but not summed here.
    for (Group& g : fGroups)
    {
        any = any || (g.groupFlags & kRigidParticleGroup);
        g.count = 0;
        g.mass = 0.0f;
        g.inertia = 0.0f;
        g.center.SetZero();
        g.linearVelocity.SetZero();
        g.angularVelocity = 0.0f;
    }
    if (!any)
    {
        return;
    }
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
    {
        const int32_t gi = fGroup[size_t(i)];
        if (gi >= 0 && (fGroups[size_t(gi)].groupFlags & kRigidParticleGroup))
        {
            Group& g = fGroups[size_t(gi)];
            ++g.count;
            g.center += fPosition[size_t(i)];
            g.linearVelocity += fVelocity[size_t(i)];
        }
    }
    for (Group& g : fGroups)
    {
        if (g.count > 0)
        {
            g.center *= 1.0f / float(g.count);
            g.linearVelocity *= 1.0f / float(g.count);
        }
    }
    std::vector<float> angular(fGroups.size(), 0.0f), inertia(fGroups.size(), 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const int32_t gi = fGroup[size_t(i)];
        if (gi >= 0 && (fGroups[size_t(gi)].groupFlags & kRigidParticleGroup))
        {
            const Group& g = fGroups[size_t(gi)];
            const b2Vec2 r = fPosition[size_t(i)] - g.center;
            angular[size_t(gi)] += b2Cross(r, fVelocity[size_t(i)] - g.linearVelocity);
            inertia[size_t(gi)] += b2Dot(r, r);
        }
    }
    for (size_t gi = 0; gi < fGroups.size(); ++gi)
    {
        Group& g = fGroups[gi];
        // Angular velocity is Σ r × v / Σ |r|², 0 for a group with a single member or whose
        // members all sit at its centre.
        g.angularVelocity = inertia[gi] > 0.0f ? angular[gi] / inertia[gi] : 0.0f;
    }
    // Each member moves as the group's body does over the step.
    for (int i = 0; i < count; ++i)
    {
        const int32_t gi = fGroup[size_t(i)];
        if (gi >= 0 && (fGroups[size_t(gi)].groupFlags & kRigidParticleGroup))
        {
            const Group& g = fGroups[size_t(gi)];
            const b2Rot rotation(dt * g.angularVelocity);
            const b2Vec2 p = fPosition[size_t(i)];
            const b2Vec2 moved = g.center + dt * g.linearVelocity + b2Mul(rotation, p - g.center);
            // Each member's velocity takes it to where the group's rigid motion would carry it
            // over dt.
            fVelocity[size_t(i)] = (1.0f / dt) * (moved - p);
        }
    }
}

void ParticleSolver::SolveWall()
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (fFlags[size_t(i)] & kWallParticle)
        {
            // Wall particles never move: every pass's change to them is undone.
            fVelocity[size_t(i)].SetZero();
        }
    }
}

void ParticleSolver::DrawDebug(PhysicsDebugDraw& drawer)
{
    if (fRetired || fPosition.empty())
    {
        return;
    }
    // Drawn where the object draws them: offset by where its world matrix
    // takes its origin.
    b2Vec2 offset(0.0f, 0.0f);
    if (const DisplayObject* object = static_cast<const DisplayObject*>(fObject))
    {
        Point origin(0.0f, 0.0f);
        object->GetWorldMatrix().ApplyToPoint(origin);
        const float ppm = fOwner.GetPixelsPerMeter();
        // The origin in pixels becomes an offset in metres. For example, (200, 100) at 100 pixels
        // per metre is (2, 1).
        offset.Set(float(origin.x) / ppm, float(origin.y) / ppm);
    }
    if (0.0f == offset.x && 0.0f == offset.y)
    {
        // Without an offset the positions are drawn straight from the buffer, with no copy.
        drawer.DrawParticles(fPosition.data(), fDef.radius, nullptr, int32(fPosition.size()));
        return;
    }
    std::vector<b2Vec2> centers(fPosition);
    for (b2Vec2& c : centers)
    {
        c += offset;
    }
    drawer.DrawParticles(centers.data(), fDef.radius, nullptr, int32(centers.size()));
}

} // namespace Kel
