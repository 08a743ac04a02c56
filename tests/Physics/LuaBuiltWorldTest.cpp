// A scene built through Lua (static ground, a chain, boxes, circles, a
// shape, an outline) and the same scene built directly in Box2D from the
// definitions the library documents end 300 frames with the same positions
// and angles, bit for bit: the library adds nothing to the simulation and
// loses nothing on the way.
#include "tests/Physics/PhysicsGame.h"

#include "Physics/OutlineSeparator.h"
#include "Physics/PhysicsWorld.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Kel::PhysicsWorld;
using Kel::Test::PhysicsGame;

namespace {

const char kScene[] = R"lua(
    physics.start()
    objects = {}
    local function add(o, ...) objects[#objects + 1] = o assert(physics.addBody(o, ...)) end
    add(display.newRect(160, 470, 320, 20), "static")
    add(display.newRect(0, 0, 1, 1), "static", { chain = { 20, 200, 150, 260, 200, 262 }, friction = 0.5 })
    for i = 1, 6 do
        local box = display.newRect(60 + 40 * i, 50 + 10 * i, 20, 20)
        box.rotation = 15 * i
        add(box, { density = 1, friction = 0.4, bounce = 0.2 })
    end
    for i = 1, 4 do
        add(display.newCircle(40 + 60 * i, 0, 8), { radius = 8, density = 2, bounce = 0.6 })
    end
    add(display.newRect(250, 100, 10, 10), { shape = { -20, -10, 20, -10, 0, 20 }, density = 1 })
    add(display.newRect(150, 120, 60, 60), { outline = { 0, 0, 60, 0, 60, 20, 20, 20, 20, 60, 0, 60 }, density = 0.5 })
)lua";

constexpr float kScale = 30.0f;

// The scene built the way the library documents it.
class RawScene
{
public:
    RawScene() : fWorld(b2Vec2(0.0f, 9.8f))
    {
        b2BodyDef ground;
        fWorld.CreateBody(&ground); // the world owner's ground body comes first
    }

    // A dynamic body at the origin, moved to the object's place, then given
    // its type.
    b2Body* Body(float x, float y, float degrees, b2BodyType type)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* body = fWorld.CreateBody(&def);
        body->SetTransform(b2Vec2(x / kScale, y / kScale), PhysicsWorld::DegreesToRadians(degrees));
        body->SetType(type);
        fIndex = 1;
        return body;
    }

    static b2FixtureDef Material(float density, float friction, float bounce)
    {
        b2FixtureDef def;
        def.density = density;
        def.friction = friction;
        def.restitution = bounce;
        return def;
    }

    static bool AddFixture(b2Body* body, const b2FixtureDef& def, int& index)
    {
        b2FixtureDef copy = def;
        copy.userData.pointer = uintptr_t(index++);
        body->CreateFixture(&copy);
        return true;
    }

    void Add(b2Body* body, b2FixtureDef def, const b2Shape& shape)
    {
        def.shape = &shape;
        AddFixture(body, def, fIndex);
    }

    b2World& World() { return fWorld; }
    int& Index() { return fIndex; }

private:
    b2World fWorld;
    int fIndex = 1;
};

TEST(LuaBuiltWorld, MatchesTheSameWorldBuiltDirectlyInBox2DBitForBit)
{
    PhysicsGame g(60);
    g.Run(kScene);

    RawScene raw;
    std::vector<b2Body*> bodies;
    {
        // The ground: the default box of a 320 x 20 rectangle, default material.
        b2Body* b = raw.Body(160, 470, 0, b2_staticBody);
        b2PolygonShape box;
        box.SetAsBox(160.0f / kScale, 10.0f / kScale, b2Vec2(0, 0), 0);
        raw.Add(b, RawScene::Material(0.01f, 0.3f, 0.5f), box);
        bodies.push_back(b);
    }
    {
        // The chain, its open ends folded back onto its end edges.
        b2Body* b = raw.Body(0, 0, 0, b2_staticBody);
        const b2Vec2 v[] = { b2Vec2(20 / kScale, 200 / kScale), b2Vec2(150 / kScale, 260 / kScale),
                             b2Vec2(200 / kScale, 262 / kScale) };
        b2ChainShape chain;
        chain.CreateChain(v, 3, v[1], v[1]);
        raw.Add(b, RawScene::Material(0.01f, 0.5f, 0.0f), chain);
        bodies.push_back(b);
    }
    for (int i = 1; i <= 6; ++i)
    {
        b2Body* b = raw.Body(float(60 + 40 * i), float(50 + 10 * i), float(15 * i), b2_dynamicBody);
        b2PolygonShape box;
        box.SetAsBox(10.0f / kScale, 10.0f / kScale, b2Vec2(0, 0), 0);
        raw.Add(b, RawScene::Material(1.0f, 0.4f, 0.2f), box);
        bodies.push_back(b);
    }
    for (int i = 1; i <= 4; ++i)
    {
        b2Body* b = raw.Body(float(40 + 60 * i), 0, 0, b2_dynamicBody);
        b2CircleShape circle;
        circle.m_radius = 8.0f / kScale;
        raw.Add(b, RawScene::Material(2.0f, 0.0f, 0.6f), circle);
        bodies.push_back(b);
    }
    {
        b2Body* b = raw.Body(250, 100, 0, b2_dynamicBody);
        const b2Vec2 v[] = { b2Vec2(-20 / kScale, -10 / kScale), b2Vec2(20 / kScale, -10 / kScale),
                             b2Vec2(0 / kScale, 20 / kScale) };
        b2PolygonShape triangle;
        ASSERT_TRUE(triangle.Set(v, 3));
        raw.Add(b, RawScene::Material(1.0f, 0.0f, 0.0f), triangle);
        bodies.push_back(b);
    }
    {
        // The outline in the pixels of a 60 x 60 "image": centred on the
        // object, one pixel a content unit.
        b2Body* b = raw.Body(150, 120, 0, b2_dynamicBody);
        const Kel::OutlineSeparator::Polygon outline = { b2Vec2(0, 0), b2Vec2(60, 0), b2Vec2(60, 20),
                                                          b2Vec2(20, 20), b2Vec2(20, 60), b2Vec2(0, 60) };
        b2FixtureDef def = RawScene::Material(0.5f, 0.0f, 0.0f);
        ASSERT_TRUE(Kel::OutlineSeparator::AddToBody(b, def, raw.Index(), RawScene::AddFixture, outline,
                                                     b2Vec2(-30, -30), b2Vec2(60.0f / 60.0f / kScale, 60.0f / 60.0f / kScale)));
        bodies.push_back(b);
    }

    ASSERT_EQ("14", g.Eval("#objects"));
    ASSERT_EQ(14u, bodies.size());
    for (int frame = 0; frame < 300; ++frame)
    {
        g.RunFrames(1);
        raw.World().Step(1.0f / 60.0f, 8, 3);
    }

    // The objects show their bodies; the dynamic ones have moved.
    int written = 0;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        g.Run("o = objects[" + std::to_string(i + 1) + "]");
        b2Body* engine = g.Body("o");
        ASSERT_TRUE(engine) << i;
        EXPECT_EQ(bodies[i]->GetPosition().x, engine->GetPosition().x) << "body " << i + 1;
        EXPECT_EQ(bodies[i]->GetPosition().y, engine->GetPosition().y) << "body " << i + 1;
        EXPECT_EQ(bodies[i]->GetAngle(), engine->GetAngle()) << "body " << i + 1;
        EXPECT_EQ(bodies[i]->GetFixtureList() != nullptr, engine->GetFixtureList() != nullptr) << "body " << i + 1;
        written += engine->GetPosition().y * kScale == float(g.Number("o.y"));
    }
    EXPECT_EQ(14, written);
    EXPECT_EQ("true true", g.Results("return objects[3].y > 200, objects[14].y > 200"));
}

} // namespace
