/*
 * Draws a debug picture of the Box2D world through the engine's renderer. DrawWorld walks bodies,
 * particle systems and joints itself, placing each body where its display object is shown rather
 * than at Box2D's transform. It then lets Box2D's own DebugDraw handle what the remaining flags
 * ask for. Every primitive goes through Emit, which refills the one member geometry with metre
 * points scaled to pixels and inserts the member render data into the renderer. The renderer and
 * the scale are set only for the length of a DrawWorld call; outside it Emit draws nothing.
 */
#include "Physics/PhysicsDebugDraw.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Scene/Display.h"
#include "Physics/LuaPhysicsJoint.h"
#include "Physics/MPhysicsParticleSystem.h"
#include "Physics/PhysicsWorld.h"
#include "Renderer/Effects/Shader.h"
#include "Renderer/Effects/ShaderFactory.h"
#include "Renderer/Renderer.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_world.h>

#include <cmath>

namespace Kel {

namespace {

// Circles become 16-point outlines. The chain marker radius and the axis-cross length are in
// metres, because Emit scales every point by pixels per metre.
const int kCircleSegments = 16;
const float kCircleStep = 0.3926991f; // 2 pi / 16
const float kChainVertexRadius = 0.05f;
const float kCrossLength = 0.4f;

const b2Color kInactive(0.5f, 0.5f, 0.3f);
const b2Color kStatic(0.5f, 0.9f, 0.5f);
const b2Color kKinematic(0.5f, 0.5f, 0.9f);
const b2Color kAsleep(0.55f, 0.55f, 0.55f);
const b2Color kAwake(0.95f, 0.75f, 0.5f);
const b2Color kJoint(0.5f, 0.8f, 0.8f);
const b2Color kTouchPoint(0.0f, 1.0f, 0.0f);
const b2Color kParticle(1.0f, 1.0f, 1.0f);

// Disabled bodies take the inactive colour whatever their type. Only dynamic bodies are split into
// awake and asleep.
const b2Color& BodyColor(const b2Body* body)
{
    if (!body->IsEnabled())
    {
        return kInactive;
    }
    switch (body->GetType())
    {
        case b2_staticBody: return kStatic;
        case b2_kinematicBody: return kKinematic;
        default: return body->IsAwake() ? kAwake : kAsleep;
    }
}

} // namespace

// The geometry starts with no vertices and grows in Emit. The render data is pointed at it once
// here, so each draw only has to refill the geometry.
PhysicsDebugDraw::PhysicsDebugDraw(Display& display)
:   fRenderer(nullptr),
    fScale(1.0f),
    fInverseScale(1.0f),
    fGeometry(display.GetRuntime().GetAllocator(), Geometry::kTriangleFan, 0, 0, false),
    fRenderData(),
    fShader(nullptr)
{
    SetFlags(kDefaultFlags);
    fRenderData.fGeometry = &fGeometry;
    ShaderFactory* factory = display.GetShaderFactory();
    // With no shader factory the shader stays null and is never prepared.
    fShader = factory ? factory->NewShader(kCategoryFilter, "color") : nullptr;
    if (fShader)
    {
        fShader->Prepare(fRenderData, 0, 0, ShaderResource::kDefault);
    }
}

PhysicsDebugDraw::~PhysicsDebugDraw()
{
    // The shader was made by the factory's NewShader and belongs to this object.
    delete fShader;
}

void PhysicsDebugDraw::DrawWorld(PhysicsWorld& owner, Renderer* renderer)
{
    b2World* world = owner.GetWorld();
    if (!world)
    {
        return;
    }
    fRenderer = renderer;
    fScale = owner.GetPixelsPerMeter();
    // Kept so that pixel content positions and pixel sizes can be turned back into metres, which
    // Emit then scales up again.
    fInverseScale = 1.0f / fScale;

    const uint32 flags = GetFlags();
    // Only the shape, centre-of-mass, particle and joint parts that this class draws itself are
    // handled here. The rest is left to Box2D below.
    if (flags & kOwnFlags)
    {
        for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        {
            // The ground body, and bodies whose objects let go of them.
            if (!PhysicsWorld::GetDisplayObject(body))
            {
                continue;
            }
            const b2Transform xf = DrawingTransform(body);
            if (flags & e_shapeBit)
            {
                const b2Color& color = BodyColor(body);
                for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
                {
                    DrawFixture(fixture, xf, color);
                }
            }
            if (flags & e_centerOfMassBit)
            {
                // This cross sits at the drawing transform, that is, where the display object is
                // shown, not at the body's actual centre of mass.
                DrawTransform(xf);
            }
        }
        if (flags & kParticleBit)
        {
            for (MPhysicsParticleSystem* system : owner.GetParticleSystems())
            {
                // Each particle system calls back into this object's Draw methods, so its
                // particles go through Emit too.
                system->DrawDebug(*this);
            }
        }
        if (flags & e_jointBit)
        {
            for (b2Joint* joint = world->GetJointList(); joint; joint = joint->GetNext())
            {
                DrawJoint(joint);
            }
        }
    }

    // Box2D draws the rest (the contact pairs) itself.
    SetFlags(flags & ~uint32(kOwnFlags));
    // The world points at this drawer only for this one call, and the full flags are restored
    // right after. This way Box2D never redraws the shapes or joints at its own transforms.
    world->SetDebugDraw(this);
    world->DebugDraw();
    world->SetDebugDraw(nullptr);
    SetFlags(flags);

    // Cleared so that any Draw call made outside DrawWorld returns at Emit's renderer test.
    fRenderer = nullptr;
    fScale = 1.0f;
    fInverseScale = 1.0f;
}

// The position comes from the display object's content coordinates divided by pixels per metre;
// the rotation comes from the body. For example, an object shown at (300,150) with 30 pixels per
// metre gives a position of (10,5). Bodies without an object keep Box2D's own transform.
b2Transform PhysicsDebugDraw::DrawingTransform(b2Body* body) const
{
    DisplayObject* object = PhysicsWorld::GetDisplayObject(body);
    if (!object)
    {
        return body->GetTransform();
    }
    // Where the object is shown, turned as the body is.
    Point local(0, 0);
    if (object->ShouldOffsetWithAnchor())
    {
        const Point offset = object->GetAnchorOffset();
        // The local point handed to LocalToContent is the negated anchor offset. For example, an
        // offset of (10,-5) gives (-10,5).
        local = Point(-offset.x, -offset.y);
    }
    const Point p = object->LocalToContent(local);
    const b2Rot& q = body->GetTransform().q;
    return b2Transform(b2Vec2(float(p.x) * fInverseScale, float(p.y) * fInverseScale), b2Rot(std::atan2(q.s, q.c)));
}

// Shape coordinates are body-local metres, and each shape is carried into the world through xf.
// Types not listed here draw nothing.
void PhysicsDebugDraw::DrawFixture(b2Fixture* fixture, const b2Transform& xf, const b2Color& color)
{
    switch (fixture->GetType())
    {
        case b2Shape::e_circle:
        {
            const b2CircleShape* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
            DrawSolidCircle(b2Mul(xf, circle->m_p), circle->m_radius, b2Mul(xf.q, b2Vec2(1.0f, 0.0f)), color);
            break;
        }
        case b2Shape::e_edge:
        {
            const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
            DrawSegment(b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2), color);
            break;
        }
        case b2Shape::e_polygon:
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
            // Sized to Box2D's polygon vertex limit, which bounds m_count.
            b2Vec2 vertices[b2_maxPolygonVertices];
            const int32 count = polygon->m_count;
            for (int32 i = 0; i < count; ++i)
            {
                vertices[i] = b2Mul(xf, polygon->m_vertices[i]);
            }
            DrawSolidPolygon(vertices, count, color);
            break;
        }
        case b2Shape::e_chain:
        {
            const b2ChainShape* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
            if (chain->m_count < 1)
            {
                break;
            }
            // Each segment is drawn together with a marker at its start, and the last vertex gets
            // its marker after the loop. Three vertices give two segments and three markers. A
            // single vertex draws only a marker.
            b2Vec2 a = b2Mul(xf, chain->m_vertices[0]);
            for (int32 i = 1; i < chain->m_count; ++i)
            {
                const b2Vec2 b = b2Mul(xf, chain->m_vertices[i]);
                DrawSegment(a, b, color);
                DrawCircle(a, kChainVertexRadius, color);
                a = b;
            }
            DrawCircle(a, kChainVertexRadius, color);
            break;
        }
        default:
            break;
    }
}

void PhysicsDebugDraw::DrawJoint(b2Joint* joint)
{
    // Both ends use the drawing transforms, so a joint line follows the display objects just as
    // the fixtures do.
    const b2Transform xf1 = DrawingTransform(joint->GetBodyA());
    const b2Transform xf2 = DrawingTransform(joint->GetBodyB());
    const b2Vec2 x1 = xf1.p;
    const b2Vec2 x2 = xf2.p;
    b2Vec2 p1;
    b2Vec2 p2;
    if (LuaPhysicsJoint::HasLocalAnchors(joint))
    {
        // The local anchor, unturned, from where the body is shown.
        p1 = x1 + LuaPhysicsJoint::GetLocalAnchorA(joint);
        // The local anchors are added without the body's rotation, so a turned body keeps its
        // anchor at the same offset on screen.
        p2 = x2 + LuaPhysicsJoint::GetLocalAnchorB(joint);
    }
    else
    {
        p1 = joint->GetAnchorA();
        p2 = joint->GetAnchorB();
    }
    // A rope is a Box2D distance joint, drawn as ropes always were.
    const b2JointType type = LuaPhysicsJoint::kRope == LuaPhysicsJoint::KindOf(joint) ? e_unknownJoint : joint->GetType();
    switch (type)
    {
        case e_distanceJoint:
            DrawSegment(p1, p2, kJoint);
            break;
        case e_pulleyJoint:
        {
            const b2PulleyJoint* pulley = static_cast<const b2PulleyJoint*>(joint);
            // Ground anchors come from Box2D in world metres and are drawn as they are.
            const b2Vec2 s1 = pulley->GetGroundAnchorA();
            const b2Vec2 s2 = pulley->GetGroundAnchorB();
            DrawSegment(s1, p1, kJoint);
            DrawSegment(s2, p2, kJoint);
            DrawSegment(s1, s2, kJoint);
            break;
        }
        case e_mouseJoint:
            DrawSegment(p1, p2, kJoint);
            // A 3-pixel radius is turned into metres here because Emit multiplies by the scale
            // again. At 30 pixels per metre that is 0.1 m, which draws 3 px.
            DrawPoint(p1, 3.0f * fInverseScale, kTouchPoint);
            DrawPoint(p2, 3.0f * fInverseScale, kTouchPoint);
            break;
        default:
            DrawSegment(x1, p1, kJoint);
            DrawSegment(p1, p2, kJoint);
            DrawSegment(x2, p2, kJoint);
            break;
    }
}

void PhysicsDebugDraw::Emit(const b2Vec2* points, int32 count, Geometry::Mode mode, const b2Color& c, float a)
{
    // Nothing is drawn outside DrawWorld, for an empty primitive, or while the render data has no
    // program.
    if (!fRenderer || count <= 0 || !fRenderData.fProgram)
    {
        return;
    }
    const uint32_t n = uint32_t(count);
    // The geometry only grows and never shrinks. If a needed Resize fails, the whole primitive is
    // dropped.
    if (fGeometry.GetVerticesAllocated() < n && !fGeometry.Resize(n, false))
    {
        return;
    }
    Geometry::Vertex* vertices = fGeometry.GetVertexData();
    for (uint32_t i = 0; i < n; ++i)
    {
        vertices[i].Zero();
        // Metres become pixels here. For example, (2,1) at 30 pixels per metre gives the vertex
        // (60,30).
        vertices[i].SetPos(points[i].x * fScale, points[i].y * fScale);
    }
    Geometry::Vertex::SetColor(n, vertices, c.r, c.g, c.b, a);
    fGeometry.SetVerticesUsed(n);
    fGeometry.SetPrimitiveType(mode);
    fGeometry.Invalidate();
    fRenderer->Insert(&fRenderData);
}

void PhysicsDebugDraw::EmitCircle(const b2Vec2& center, float radius, const b2Color& color, bool fill)
{
    b2Vec2 points[kCircleSegments];
    float theta = 0.0f;
    // The angle runs from 0 upward in steps of kCircleStep. With radius 1 at the origin, points[4]
    // is near (0,1).
    for (int i = 0; i < kCircleSegments; ++i, theta += kCircleStep)
    {
        points[i] = center + radius * b2Vec2(std::cos(theta), std::sin(theta));
    }
    if (fill)
    {
        // The fill uses half the colour at half opacity, and the full-colour outline is inserted
        // after it.
        Emit(points, kCircleSegments, Geometry::kTriangleFan, b2Color(0.5f * color.r, 0.5f * color.g, 0.5f * color.b),
             0.5f);
    }
    Emit(points, kCircleSegments, Geometry::kLineLoop, color, 1.0f);
}

void PhysicsDebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    Emit(vertices, vertexCount, Geometry::kLineLoop, color, 1.0f);
}

void PhysicsDebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    Emit(vertices, vertexCount, Geometry::kTriangleFan, b2Color(0.5f * color.r, 0.5f * color.g, 0.5f * color.b),
         0.5f);
    Emit(vertices, vertexCount, Geometry::kLineLoop, color, 1.0f);
}

// Fills too, exactly like DrawPoint and the solid variants.
void PhysicsDebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    EmitCircle(center, radius, color, true);
}

void PhysicsDebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color)
{
    EmitCircle(center, radius, color, true);
    // The radius line shows the body's turn: axis is the rotated x axis.
    DrawSegment(center, center + radius * axis, color);
}

void PhysicsDebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    const b2Vec2 points[2] = { p1, p2 };
    Emit(points, 2, Geometry::kLines, color, 1.0f);
}

void PhysicsDebugDraw::DrawTransform(const b2Transform& xf)
{
    // The x axis is drawn in red and the y axis in green, each kCrossLength metres long.
    DrawSegment(xf.p, xf.p + kCrossLength * xf.q.GetXAxis(), b2Color(1.0f, 0.0f, 0.0f));
    DrawSegment(xf.p, xf.p + kCrossLength * xf.q.GetYAxis(), b2Color(0.0f, 1.0f, 0.0f));
}

void PhysicsDebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color)
{
    // The size is used as a radius in the same units as the other points.
    EmitCircle(p, size, color, true);
}

void PhysicsDebugDraw::DrawParticles(const b2Vec2* centers, float radius, const b2Color* colors, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        // A null colour array draws every particle in white.
        EmitCircle(centers[i], radius, colors ? colors[i] : kParticle, true);
    }
}

void PhysicsDebugDraw::DrawAABB(const b2AABB& box, const b2Color& color)
{
    // The four corners run around the box starting at the lower bound, so the line loop closes
    // into its outline.
    const b2Vec2 points[4] = {
        box.lowerBound,
        b2Vec2(box.upperBound.x, box.lowerBound.y),
        box.upperBound,
        b2Vec2(box.lowerBound.x, box.upperBound.y),
    };
    Emit(points, 4, Geometry::kLineLoop, color, 1.0f);
}

} // namespace Kel
