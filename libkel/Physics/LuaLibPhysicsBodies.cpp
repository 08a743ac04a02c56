// physics.addBody and physics.removeBody.
//
// addBody works in two passes, the world owner's lock held and the object
// kept throughout. The first reads every argument into plain records:
// reading a fixture table may run Lua (an __index metamethod) and may raise
// (a fixture argument that is no table), and neither may leave a half-made
// body behind or change the world meanwhile. The second pass, once the
// object is checked again, makes the body and its fixtures; it logs what it
// refuses, fixture by fixture (a log line may start a finalizer, which the
// lock keeps from stopping the world under the new body), and checks every
// number before Box2D sees it.
#include "Physics/LuaLibPhysics.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Sprites/ImageFrame.h"
#include "Display/Sprites/ImageSheetPaint.h"
#include "Display/Paths/LineObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "Display/Textures/TextureResource.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Physics/DisplayObjectExtensions.h"
#include "Physics/OutlineSeparator.h"
#include "Physics/PhysicsWorld.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

// The material of a fixture without a fixture table.
constexpr float kDefaultDensity = 0.01f;
constexpr float kDefaultFriction = 0.3f;
constexpr float kDefaultBounce = 0.5f;
// A circle of a negative radius gets this one (metres).
constexpr float kNegativeRadius = 0.0625f;
// Box2D welds polygon points closer than this (half the linear slop), so a
// box with a half extent no larger has no area: a dynamic body, which
// takes its mass and inertia from its fixtures' areas, refuses it.
constexpr float kMinHalfExtent = 0.0025f;
// Points of a "shape" closer (squared, m²) than this to an earlier one go.
constexpr float kShapeWeldSquared = 0.0025f;

enum ShapeKind
{
    kCircleKey,
    kShapeKey,
    kBoxKey,
    kChainKey,
    kRadiusKey,
    kOutlineKey,
    kDefaultShape,  // a fixture table without a shape key
    kBareBox,       // no fixture table at all
};

// A filter field of a fixture table: present (not nil) and its number.
struct FilterField
{
    bool present = false;
    lua_Number value = 0;
};

// One fixture argument as read from Lua, nothing converted yet.
struct FixtureArgs
{
    ShapeKind kind = kBareBox;
    bool hasTable = false;
    lua_Number density = 0;
    lua_Number friction = 0;
    lua_Number bounce = 0;
    bool sensor = false;
    FilterField category;
    FilterField mask;
    FilterField group;
    // circle: radius, x, y; radius: radius; box: halfWidth, halfHeight, x,
    // y, angle.
    lua_Number values[5] = { 0, 0, 0, 0, 0 };
    bool hasCenter = false;
    bool connect = false;
    std::vector<lua_Number> numbers; // shape, chain, outline
};

lua_Number FieldNumber(lua_State* L, int table, const char* key)
{
    lua_getfield(L, table, key);
    const lua_Number v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

// Entries 1, 2, 3 ... of the table on top; those that are no number read
// as 0. A trailing odd entry is left for the pairs to ignore.
void ReadNumbers(lua_State* L, std::vector<lua_Number>& out)
{
    const int n = int(lua_objlen(L, -1));
    out.resize(size_t(n > 0 ? n : 0));
    for (int i = 1; i <= n; ++i)
    {
        lua_rawgeti(L, -1, i);
        out[size_t(i - 1)] = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
}

// The first of the shape keys that holds a value of its kind decides.
void ReadFixture(lua_State* L, int index, FixtureArgs& f)
{
    f.hasTable = true;
    f.density = FieldNumber(L, index, "density");
    f.friction = FieldNumber(L, index, "friction");
    f.bounce = FieldNumber(L, index, "bounce");
    lua_getfield(L, index, "isSensor");
    f.sensor = LuaArgs::Truth(L, -1);
    lua_pop(L, 1);

    lua_getfield(L, index, "filter");
    if (lua_istable(L, -1))
    {
        const int filter = lua_gettop(L);
        FilterField* fields[] = { &f.category, &f.mask, &f.group };
        const char* const keys[] = { "categoryBits", "maskBits", "groupIndex" };
        for (int i = 0; i < 3; ++i)
        {
            lua_getfield(L, filter, keys[i]);
            fields[i]->present = !lua_isnil(L, -1);
            fields[i]->value = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "circle");
    if (lua_istable(L, -1))
    {
        const int t = lua_gettop(L);
        f.kind = kCircleKey;
        f.values[0] = FieldNumber(L, t, "radius");
        f.values[1] = FieldNumber(L, t, "x");
        f.values[2] = FieldNumber(L, t, "y");
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "shape");
    if (lua_istable(L, -1))
    {
        f.kind = kShapeKey;
        ReadNumbers(L, f.numbers);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "box");
    if (lua_istable(L, -1))
    {
        const int t = lua_gettop(L);
        f.kind = kBoxKey;
        f.values[0] = FieldNumber(L, t, "halfWidth");
        f.values[1] = FieldNumber(L, t, "halfHeight");
        f.values[4] = FieldNumber(L, t, "angle");
        lua_getfield(L, t, "x");
        lua_getfield(L, t, "y");
        f.hasCenter = lua_isnumber(L, -2) && lua_isnumber(L, -1);
        f.values[2] = lua_tonumber(L, -2);
        f.values[3] = lua_tonumber(L, -1);
        lua_pop(L, 3);
        return;
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "chain");
    if (lua_istable(L, -1))
    {
        f.kind = kChainKey;
        ReadNumbers(L, f.numbers);
        lua_pop(L, 1);
        lua_getfield(L, index, "connectFirstAndLastChainVertex");
        // Only a boolean counts; the string "true" is false.
        f.connect = LUA_TBOOLEAN == lua_type(L, -1) && lua_toboolean(L, -1);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "radius");
    if (lua_isnumber(L, -1))
    {
        f.kind = kRadiusKey;
        f.values[0] = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "outline");
    if (lua_istable(L, -1))
    {
        f.kind = kOutlineKey;
        ReadNumbers(L, f.numbers);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);

    f.kind = kDefaultShape;
}

// ---------------------------------------------------------------------------
// The build pass: no Lua runs here.

// Box2D recomputes a body's mass from its fixtures (newest first) whenever
// a fixture joins a dynamic body and whenever a body turns dynamic, and
// asserts that the rotational inertia left about the centre of mass is
// positive; otherwise its inverse is infinite and the body's velocities turn
// to NaN. A shape tiny for its distance from the body's origin loses its
// inertia to rounding, and an enormous one overflows. This is that
// computation, step for step, with the shape added, whatever the body's
// type now (it may turn dynamic later).
bool MassStaysSound(b2Body* body, const b2Shape& shape, float density)
{
    b2MassData data;
    shape.ComputeMass(&data, density);
    float mass = data.mass;
    b2Vec2 center = data.mass * data.center;
    float inertia = data.I;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        if (0.0f == f->GetDensity())
        {
            continue;
        }
        f->GetMassData(&data);
        mass += data.mass;
        center += data.mass * data.center;
        inertia += data.I;
    }
    if (!std::isfinite(mass) || !std::isfinite(inertia) || !center.IsValid())
    {
        return false;
    }
    if (mass > 0.0f)
    {
        center *= 1.0f / mass;
    }
    if (inertia > 0.0f)
    {
        inertia -= mass * b2Dot(center, center);
        return inertia > 0.0f && std::isfinite(inertia);
    }
    return true;
}

class BodyBuilder
{
public:
    BodyBuilder(lua_State* L, DisplayObject& object, PhysicsWorld& world, b2Body* body, const b2Vec2& offset)
    :   fL(L), fObject(object), fBody(body), fScale(world.GetPixelsPerMeter()), fOffset(offset), fIndex(1)
    {
    }

    void Add(const FixtureArgs& f);

private:
    static bool AddFixture(b2Body* body, const b2FixtureDef& def, int& index)
    {
        if (!MassStaysSound(body, *def.shape, def.density))
        {
            return false;
        }
        b2FixtureDef copy = def;
        copy.userData.pointer = uintptr_t(index);
        body->CreateFixture(&copy);
        ++index;
        return true;
    }

    void AddShape(b2FixtureDef& def, const b2Shape& shape, const char* what)
    {
        def.shape = &shape;
        if (!AddFixture(fBody, def, fIndex))
        {
            LuaArgs::ErrorLine(fL, "physics.addBody() of a \"%s\" whose mass Box2D cannot take (too small for its "
                                   "distance from the body's origin, or too large) has been rejected.\n", what);
        }
        def.shape = nullptr;
    }

    bool Material(const FixtureArgs& f, b2FixtureDef& def);
    bool Finite(const char* what, float v);
    bool Metres(const char* what, lua_Number x, lua_Number y, bool withOffset, b2Vec2& out);
    bool Vertices(const char* what, const std::vector<lua_Number>& numbers, size_t maxPairs, std::vector<b2Vec2>& out);
    static void DropCloseVertices(std::vector<b2Vec2>& points, bool loop);
    void AddCircle(b2FixtureDef& def, float radius, const b2Vec2& center);
    void AddBox(b2FixtureDef& def, lua_Number halfWidth, lua_Number halfHeight, const b2Vec2& center, float angle);
    void AddPolygon(b2FixtureDef& def, const FixtureArgs& f);
    void AddChain(b2FixtureDef& def, std::vector<b2Vec2>& points, bool loop, const char* tooFew);
    void AddOutline(b2FixtureDef& def, const FixtureArgs& f);
    void AddDefault(b2FixtureDef& def);

    lua_State* fL;
    DisplayObject& fObject;
    b2Body* fBody;
    float fScale;
    b2Vec2 fOffset; // content units
    int fIndex;
};

bool BodyBuilder::Finite(const char* what, float v)
{
    if (std::isfinite(v))
    {
        return true;
    }
    LuaArgs::ErrorLine(fL, "physics.addBody() of a \"%s\" requires finite numbers, got %g\n", what, double(v));
    return false;
}

// A point in content units (relative to the object, plus the anchor offset
// when asked) in metres.
bool BodyBuilder::Metres(const char* what, lua_Number x, lua_Number y, bool withOffset, b2Vec2& out)
{
    const float dx = withOffset ? fOffset.x : 0.0f;
    const float dy = withOffset ? fOffset.y : 0.0f;
    out.Set((float(x) + dx) / fScale, (float(y) + dy) / fScale);
    return Finite(what, out.x) && Finite(what, out.y);
}

bool BodyBuilder::Vertices(const char* what, const std::vector<lua_Number>& numbers, size_t maxPairs,
                           std::vector<b2Vec2>& out)
{
    const size_t pairs = std::min(numbers.size() / 2, maxPairs);
    out.resize(pairs);
    for (size_t i = 0; i < pairs; ++i)
    {
        if (!Metres(what, numbers[2 * i], numbers[2 * i + 1], true, out[i]))
        {
            return false;
        }
    }
    return true;
}

bool BodyBuilder::Material(const FixtureArgs& f, b2FixtureDef& def)
{
    def.density = kDefaultDensity;
    def.friction = kDefaultFriction;
    def.restitution = kDefaultBounce;
    def.isSensor = false;
    if (!f.hasTable)
    {
        return true;
    }

    // Absent keys read as 0: a table without friction has none. A value
    // that is not finite leaves that field as it is.
    const struct { const char* name; lua_Number value; } fields[] = {
        { "density", f.density }, { "friction", f.friction }, { "bounce", f.bounce },
    };
    for (const auto& field : fields)
    {
        if (!std::isfinite(float(field.value)))
        {
            LuaArgs::ErrorLine(fL, "physics.addBody() requires a finite %s, got %g\n", field.name, double(field.value));
        }
    }
    if (std::isfinite(float(f.density)) && f.density > 0)
    {
        def.density = float(f.density);
    }
    if (std::isfinite(float(f.friction)) && f.friction >= 0)
    {
        def.friction = float(f.friction);
    }
    if (std::isfinite(float(f.bounce)) && f.bounce >= 0)
    {
        def.restitution = float(f.bounce);
    }
    def.isSensor = f.sensor;

    // Truncated to 32 bits as Lua truncates numbers, kept in 16.
    const struct { const char* name; const FilterField& field; uint16_t* out; } filters[] = {
        { "filter.categoryBits", f.category, &def.filter.categoryBits },
        { "filter.maskBits", f.mask, &def.filter.maskBits },
        { "filter.groupIndex", f.group, reinterpret_cast<uint16_t*>(&def.filter.groupIndex) },
    };
    for (const auto& filter : filters)
    {
        if (!filter.field.present)
        {
            continue;
        }
        const lua_Number v = filter.field.value;
        if (!std::isfinite(v))
        {
            LuaArgs::ErrorLine(fL, "physics.addBody() requires a finite %s, got %g\n", filter.name, v);
            continue;
        }
        const lua_Number t = std::trunc(std::fmax(-9.2e18, std::fmin(9.2e18, v)));
        *filter.out = uint16_t(uint32_t(int64_t(t)));
    }
    return true;
}

void BodyBuilder::AddCircle(b2FixtureDef& def, float radius, const b2Vec2& center)
{
    if (!Finite("circle", radius))
    {
        return;
    }
    b2CircleShape circle;
    circle.m_radius = radius < 0.0f ? kNegativeRadius : radius;
    circle.m_p = center;
    AddShape(def, circle, "circle");
}

void BodyBuilder::AddBox(b2FixtureDef& def, lua_Number halfWidth, lua_Number halfHeight, const b2Vec2& center,
                         float angle)
{
    const float hx = float(halfWidth) / fScale;
    const float hy = float(halfHeight) / fScale;
    if (!Finite("box", hx) || !Finite("box", hy) || !Finite("box", angle))
    {
        return;
    }
    // A static or kinematic body has no mass to take from its box, so it
    // keeps one of no area (a map's zero-size object) as it is: a polygon
    // without area weighs nothing, should the body turn dynamic later.
    const bool massless = b2_dynamicBody != fBody->GetType();
    if (hx < 0.0f || hy < 0.0f || (!massless && (hx <= kMinHalfExtent || hy <= kMinHalfExtent)))
    {
        LuaArgs::ErrorLine(fL, "physics.addBody() of a \"box\" with no area, or nearly no area, has been rejected.\n");
        return;
    }
    b2PolygonShape box;
    box.SetAsBox(hx, hy, center, angle);
    AddShape(def, box, "box");
}

void BodyBuilder::AddPolygon(b2FixtureDef& def, const FixtureArgs& f)
{
    if (f.numbers.size() / 2 < 3)
    {
        LuaArgs::ErrorLine(fL, "physics.addBody() with a \"shape\" requires at least 3 vertices.\n");
        return;
    }
    std::vector<b2Vec2> points;
    if (!Vertices("shape", f.numbers, b2_maxPolygonVertices, points))
    {
        return;
    }
    b2Vec2 kept[b2_maxPolygonVertices];
    int count = 0;
    for (const b2Vec2& p : points)
    {
        bool unique = true;
        for (int j = 0; j < count && unique; ++j)
        {
            unique = b2DistanceSquared(p, kept[j]) >= kShapeWeldSquared;
        }
        if (unique)
        {
            kept[count++] = p;
        }
    }
    b2PolygonShape polygon;
    if (count < 3 || !polygon.Set(kept, count))
    {
        LuaArgs::ErrorLine(fL, "physics.addBody() of a \"shape\" with no area, or nearly no area, has been rejected.\n");
        return;
    }
    AddShape(def, polygon, "shape");
}

// Box2D needs neighbours farther apart than its linear slop (a loop's last
// and first point too).
void BodyBuilder::DropCloseVertices(std::vector<b2Vec2>& points, bool loop)
{
    const float minSquared = b2_linearSlop * b2_linearSlop;
    size_t count = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (0 == count || b2DistanceSquared(points[i], points[count - 1]) > minSquared)
        {
            points[count++] = points[i];
        }
    }
    if (loop)
    {
        while (count > 1 && !(b2DistanceSquared(points[count - 1], points[0]) > minSquared))
        {
            --count;
        }
    }
    points.resize(count);
}

void BodyBuilder::AddChain(b2FixtureDef& def, std::vector<b2Vec2>& points, bool loop, const char* tooFew)
{
    DropCloseVertices(points, loop);
    const int count = int(points.size());
    if (count < (loop ? 3 : 2))
    {
        if (tooFew)
        {
            LuaArgs::ErrorLine(fL, "%s", tooFew);
        }
        return;
    }
    b2ChainShape chain;
    if (loop)
    {
        chain.CreateLoop(points.data(), count);
    }
    else
    {
        // Ghost vertices that fold back onto the end edges: the ends then
        // collide as plain corners, from both sides.
        chain.CreateChain(points.data(), count, points[1], points[size_t(count - 2)]);
    }
    AddShape(def, chain, loop ? "loop" : "chain");
}

void BodyBuilder::AddOutline(b2FixtureDef& def, const FixtureArgs& f)
{
    OutlineSeparator::Polygon points(f.numbers.size() / 2);
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i].Set(float(f.numbers[2 * i]), float(f.numbers[2 * i + 1]));
        if (!Finite("outline", points[i].x) || !Finite("outline", points[i].y))
        {
            return;
        }
    }
    if (OutlineSeparator::kValid != OutlineSeparator::Validate(points))
    {
        LuaArgs::ErrorLine(fL, "physics.addBody() : invalid \"outline\"\n");
        return;
    }

    // The outline is in the pixels of the image the object shows.
    int imageWidth = int(fObject.GetGeometricProperty(DisplayObject::kWidth));
    int imageHeight = int(fObject.GetGeometricProperty(DisplayObject::kHeight));
    if (const ShapeObject* shape = dynamic_cast<const ShapeObject*>(&fObject))
    {
        const Paint* fill = shape->GetFill();
        const ImageSheetPaint* sheet = fill ? static_cast<const ImageSheetPaint*>(fill->AsPaint(Paint::kImageSheet)) : nullptr;
        const ImageFrame* frame = sheet ? sheet->GetFrameData() : nullptr;
        const Paint* bitmap = fill ? fill->AsPaint(Paint::kBitmap) : nullptr;
        if (frame)
        {
            imageWidth = int(float(frame->GetWidth()) * frame->GetScaleX());
            imageHeight = int(float(frame->GetHeight()) * frame->GetScaleY());
        }
        else if (bitmap && bitmap->GetTextureResource().NotNull())
        {
            imageWidth = int(bitmap->GetTextureResource()->GetWidth());
            imageHeight = int(bitmap->GetTextureResource()->GetHeight());
        }
    }
    const float width = fObject.GetGeometricProperty(DisplayObject::kWidth);
    const float height = fObject.GetGeometricProperty(DisplayObject::kHeight);
    if (imageWidth <= 0 || imageHeight <= 0 || !(width > 0.0f) || !(height > 0.0f))
    {
        LuaArgs::ErrorLine(fL, "physics.addBody() of an \"outline\" on an object without a size has been rejected.\n");
        return;
    }
    const b2Vec2 origin(fOffset.x - float(imageWidth) / 2.0f, fOffset.y - float(imageHeight) / 2.0f);
    const b2Vec2 factor(width / float(imageWidth) / fScale, height / float(imageHeight) / fScale);
    if (!Finite("outline", factor.x) || !Finite("outline", factor.y))
    {
        return;
    }
    OutlineSeparator::AddToBody(fBody, def, fIndex, AddFixture, points, origin, factor);
}

void BodyBuilder::AddDefault(b2FixtureDef& def)
{
    const bool isStatic = b2_staticBody == fBody->GetType();
    const ShapeObject* shape = isStatic ? dynamic_cast<const ShapeObject*>(&fObject) : nullptr;
    const ShapePath* path = shape ? dynamic_cast<const ShapePath*>(&shape->GetPath()) : nullptr;
    const TesselatorPolygon* polygon = path && path->GetTesselator()
        ? dynamic_cast<const TesselatorPolygon*>(path->GetTesselator()) : nullptr;
    if (polygon)
    {
        const ArrayPoint& contour = polygon->GetContour();
        std::vector<b2Vec2> points(size_t(contour.Length()));
        for (int i = 0; i < contour.Length(); ++i)
        {
            if (!Metres("polygon", contour[i].x, contour[i].y, true, points[size_t(i)]))
            {
                return;
            }
        }
        AddChain(def, points, true, nullptr);
        return;
    }

    if (const LineObject* line = dynamic_cast<const LineObject*>(&fObject))
    {
        // A line is always static ground.
        fBody->SetType(b2_staticBody);
        const ArrayPoint& linePoints = line->GetPath().GetPoints();
        std::vector<b2Vec2> points(size_t(linePoints.Length()));
        for (int i = 0; i < linePoints.Length(); ++i)
        {
            if (!Metres("line", linePoints[i].x, linePoints[i].y, true, points[size_t(i)]))
            {
                return;
            }
        }
        AddChain(def, points, false, "physics.addBody() with a LineObject requires at least 2 vertices.\n");
        return;
    }

    b2Vec2 center;
    if (Metres("box", 0, 0, true, center))
    {
        AddBox(def, fObject.GetGeometricProperty(DisplayObject::kWidth) * 0.5f,
               fObject.GetGeometricProperty(DisplayObject::kHeight) * 0.5f, center, 0.0f);
    }
}

void BodyBuilder::Add(const FixtureArgs& f)
{
    b2FixtureDef def;
    Material(f, def);
    switch (f.kind)
    {
        case kCircleKey:
        {
            b2Vec2 center;
            if (Metres("circle", f.values[1], f.values[2], false, center))
            {
                AddCircle(def, float(f.values[0]) / fScale, center);
            }
            break;
        }
        case kRadiusKey:
        {
            b2Vec2 center;
            if (Metres("circle", 0, 0, true, center))
            {
                AddCircle(def, float(f.values[0]) / fScale, center);
            }
            break;
        }
        case kShapeKey:
            AddPolygon(def, f);
            break;
        case kBoxKey:
        {
            b2Vec2 center;
            const bool ok = f.hasCenter ? Metres("box", f.values[2], f.values[3], false, center)
                                        : Metres("box", 0, 0, true, center);
            if (ok)
            {
                AddBox(def, f.values[0], f.values[1], center, PhysicsWorld::DegreesToRadians(float(f.values[4])));
            }
            break;
        }
        case kChainKey:
        {
            std::vector<b2Vec2> points;
            if (Vertices("chain", f.numbers, f.numbers.size(), points))
            {
                AddChain(def, points, f.connect, "physics.addBody() with a \"chain\" requires at least 3 vertices.\n");
            }
            break;
        }
        case kOutlineKey:
            AddOutline(def, f);
            break;
        case kDefaultShape:
            AddDefault(def);
            break;
        case kBareBox:
        {
            b2Vec2 center;
            if (Metres("box", 0, 0, true, center))
            {
                AddBox(def, fObject.GetGeometricProperty(DisplayObject::kWidth) * 0.5f,
                       fObject.GetGeometricProperty(DisplayObject::kHeight) * 0.5f, center, 0.0f);
            }
            break;
        }
    }
}

// Where shapes given in object coordinates sit relative to the body origin
// (the object's position), in content units.
b2Vec2 AnchorOffset(lua_State* L, DisplayObject& object)
{
    const GroupObject* group = object.AsGroupObject();
    const bool offsets = group ? group->IsProperty(DisplayObject::kIsAnchorChildren) : object.ShouldOffsetWithAnchor();
    b2Vec2 offset(0.0f, 0.0f);
    if (offsets)
    {
        const Point p = object.GetAnchorOffset();
        offset.Set(p.x, p.y);
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (group && runtime && runtime->GetDisplay().GetDefaults().isV1Compatibility)
    {
        Rect bounds;
        object.GetSelfBounds(bounds);
        if (!bounds.IsEmpty())
        {
            const Point c = bounds.GetCenter();
            offset += b2Vec2(c.x, c.y);
        }
    }
    return offset;
}

} // namespace

int LuaLibPhysics::addBody(lua_State* L)
{
    if (CheckWorldUnlocked(L, "physics.addBody()"))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    PhysicsWorld& world = *GetWorldOwner(L);
    // From here on Lua may run: the fixture tables' metamethods, and any
    // finalizer that a new string or an error line starts. The world is
    // held still and the object kept throughout.
    PhysicsWorld::LockScope lock(world);
    PhysicsWorld::KeepObjectsScope keep;
    LuaArgs::Problem problem;
    DisplayObject* object = LuaDisplayArgs::ToDisplayObject(L, 1, problem);
    if (!object || object->GetExtensions())
    {
        lua_pushboolean(L, 0);
        return 1;
    }

    const float scale = world.GetPixelsPerMeter();
    const b2Vec2 offset = AnchorOffset(L, *object);
    const b2Vec2 position(object->GetGeometricProperty(DisplayObject::kOriginX) / scale,
                          object->GetGeometricProperty(DisplayObject::kOriginY) / scale);
    const float angle = PhysicsWorld::DegreesToRadians(object->GetGeometricProperty(DisplayObject::kRotation));
    if (!position.IsValid() || !std::isfinite(angle))
    {
        LuaArgs::ErrorLine(L, "physics.addBody() requires an object at a finite position in metres\n");
        lua_pushboolean(L, 0);
        return 1;
    }

    int first = 2;
    b2BodyType type = b2_dynamicBody;
    if (lua_isstring(L, 2))
    {
        lua_pushvalue(L, 2); // a number gives its text on the copy
        const char* name = lua_tostring(L, -1);
        type = 0 == std::strcmp(name, "static") ? b2_staticBody
            : 0 == std::strcmp(name, "kinematic") ? b2_kinematicBody : b2_dynamicBody;
        lua_pop(L, 1);
        first = 3;
    }

    // Pass 1: the arguments.
    std::vector<FixtureArgs> fixtures;
    if (lua_istable(L, first))
    {
        const int last = lua_gettop(L);
        fixtures.resize(size_t(last - first + 1));
        for (int i = first; i <= last; ++i)
        {
            // A fixture that is no table: the argument error, before any body.
            LuaArgs::CheckTable(L, i);
            ReadFixture(L, i, fixtures[size_t(i - first)]);
        }
    }
    else
    {
        fixtures.resize(1);
    }

    // What the metamethods may have done meanwhile: the object may have
    // been removed, or given another proxy.
    DisplayObject* again = LuaDisplayArgs::ToDisplayObject(L, 1, problem);
    if (again != object || object->GetExtensions() || !world.GetWorld())
    {
        lua_pushboolean(L, 0);
        return 1;
    }

    // Pass 2: the body.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.userData.pointer = reinterpret_cast<uintptr_t>(object);
    b2Body* body = world.GetWorld()->CreateBody(&def);
    body->SetTransform(position, angle);
    body->SetType(type);

    BodyBuilder builder(L, *object, world, body, offset);
    for (const FixtureArgs& f : fixtures)
    {
        builder.Add(f);
    }
    // A dynamic body whose fixtures were all rejected weighs one kilogram,
    // as one whose fixtures have no mass: it still falls and takes impulses.
    if (b2_dynamicBody == body->GetType() && !body->GetFixtureList())
    {
        body->ResetMassData();
    }

    DisplayObjectExtensions* extensions = new DisplayObjectExtensions(*object, world);
    if (!object->InitializeExtensions(extensions))
    {
        world.GetWorld()->DestroyBody(body);
        lua_pushboolean(L, 0);
        return 1;
    }
    extensions->SetBody(body, world.GetWorld());
    lua_pushboolean(L, 1);
    return 1;
}

int LuaLibPhysics::removeBody(lua_State* L)
{
    if (CheckWorldUnlocked(L, "physics.removeBody()"))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    LuaArgs::Problem problem;
    DisplayObject* object = LuaDisplayArgs::ToDisplayObject(L, 1, problem);
    if (!object)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!object->GetExtensions())
    {
        LuaArgs::Warning(L, "physics.removeBody() given a display object that is not a physics object\n");
        lua_pushboolean(L, 0);
        return 1;
    }
    // The body lets go of the object now; the next step destroys it.
    object->RemoveExtensions();
    lua_pushboolean(L, 1);
    return 1;
}

} // namespace Kel
