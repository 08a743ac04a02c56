// A method of one kind of object called on another kind, and the groups that
// a snapshot, a canvas or the stage own handed to a group as children: one
// game in the zolvin player runs every case, then the player ends and the
// scene is deleted. Each of these once crashed the player, either at the
// call (a shape's method working on a group as if it were a shape) or when
// the scene was deleted (a snapshot's group adopted by a second owner, and
// deleted twice), or quietly worked on the wrong object (emitter.start(rect)).
// Now the other kind is Lua's argument error naming what was expected and
// what was given, and an owned group stays with its owner, with a warning.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Kel::Test::CaseAnswer;
using Kel::Test::GameFolder;
using Kel::Test::RunZolvin;

namespace {

struct Case
{
    const char* chunk;  // a Lua chunk run with pcall; its results are printed
    const char* answer; // what the case prints: "ok" and its results, or a part of its error
};

const char kSetup[] = R"(
r = display.newRect(10, 10, 10, 10)
g = display.newGroup()
box = display.newContainer(20, 20)
l = display.newLine(0, 0, 10, 10)
tx = display.newText("a", 10, 10)
et = display.newEmbossedText("b", 10, 10)
s = display.newSnapshot(16, 16)
m = display.newMesh({ vertices = { 0, 0, 8, 0, 0, 8 } })
sheet = graphics.newImageSheet("sheet.png", { width = 4, height = 4, numFrames = 4 })
sp = display.newSprite(sheet, { start = 1, count = 4 })
em = display.newEmitter({ textureFileName = "sheet.png", maxParticles = 4, particleLifespan = 1 })
canvas = graphics.newTexture({ type = "canvas", width = 8, height = 8 })
image = graphics.newTexture({ type = "image", filename = "sheet.png" })
capture = graphics.newTexture({ type = "capture", width = 8, height = 8 })
stage = display.getCurrentStage()
graphics.defineVertexExtension({ name = "kinds", { name = "a", type = "float" } })
tinted = display.newRect(0, 0, 4, 4)
tinted.fillExtension = "kinds"
ext = tinted.fillExtendedData
physics = require("physics")
physics.start()
particles = physics.newParticleSystem({ filename = "sheet.png" })
)";

const Case kCases[] = {
    // Methods of every table and adapter, given an object of another kind.
    {"r.setFillColor(g, 1, 0, 0)", "bad argument #1 to 'setFillColor' (shape object expected, got GroupObject)"},
    {"r.setStrokeColor(l, 1)", "bad argument #1 to 'setStrokeColor' (shape object expected, got LineObject)"},
    {"r.setFillVertexColor(em, 1, 1)", "bad argument #1 to 'setFillVertexColor' (shape object expected, got EmitterObject)"},
    {"l.append(r, 1, 2) return r.width", "bad argument #1 to 'append' (line object expected, got ShapeObject)"},
    {"l.setStroke(g, 1)", "bad argument #1 to 'setStroke' (line object expected, got GroupObject)"},
    {"l.setStrokeVertexColor(tx, 1, 1)", "bad argument #1 to 'setStrokeVertexColor' (line object expected, got TextObject)"},
    {"sp.play(g)", "bad argument #1 to 'play' (sprite object expected, got GroupObject)"},
    {"sp.setFrame(r, 1)", "bad argument #1 to 'setFrame' (sprite object expected, got ShapeObject)"},
    {"sp.useFrameForAnchors(r, 1)", "bad argument #1 to 'useFrameForAnchors' (sprite object expected, got ShapeObject)"},
    {"em.start(r)", "bad argument #1 to 'start' (emitter object expected, got ShapeObject)"},
    {"em.pause(sp)", "bad argument #1 to 'pause' (emitter object expected, got SpriteObject)"},
    {"et.setText(r, 'x')", "bad argument #1 to 'setText' (embossed text object expected, got ShapeObject)"},
    {"et.setSize(tx, 12)", "bad argument #1 to 'setSize' (embossed text object expected, got TextObject)"},
    {"et.setEmbossColor(g, {})", "bad argument #1 to 'setEmbossColor' (embossed text object expected, got GroupObject)"},
    {"g.insert(r, tx)", "bad argument #1 to 'insert' (group expected, got ShapeObject)"},
    {"g.remove(s, 1)", "bad argument #1 to 'remove' (group expected, got SnapshotObject)"},
    {"stage.setFocus(g, r)", "bad argument #1 to 'setFocus' (stage expected, got GroupObject)"},
    {"s.invalidate(r)", "bad argument #1 to 'invalidate' (snapshot expected, got ShapeObject)"},
    {"m.path.setVertex(r.path, 1, 0, 0)", "bad argument #1 to 'setVertex' (mesh path expected, got rect path)"},
    {"m.path.getVertex(r.fill, 1)", "bad argument #1 to 'getVertex' (mesh path expected, got paint)"},
    {"canvas.setBackground(r.fill, 1)", "bad argument #1 to 'setBackground' (canvas texture expected, got paint)"},
    {"canvas.draw(image, r)", "bad argument #1 to 'draw' (canvas texture expected, got image texture)"},
    {"canvas.invalidate(m.path)", "bad argument #1 to 'invalidate' (canvas texture expected, got mesh path)"},
    {"image.preload(canvas)", "bad argument #1 to 'preload' (image texture expected, got canvas texture)"},
    {"canvas.releaseSelf(r.fill)", "bad argument #1 to 'releaseSelf' (texture expected, got paint)"},
    {"capture.newCaptureEvent(canvas, 1, 1)",
     "bad argument #1 to 'newCaptureEvent' (capture texture expected, got canvas texture)"},
    {"ext.setAttributeValue(r.fill, 1, 'a', 1)",
     "bad argument #1 to 'setAttributeValue' (vertex extension data expected, got paint)"},
    {"particles.applyForce(r, 1, 1)", "bad argument #1 to 'applyForce' (particle system expected, got ShapeObject)"},
    // The refused calls left their objects as they were.
    {"return r.fill.r, r.fill.g, r.width, sp.frame, em.state, et.text, g.numChildren, canvas.filename ~= nil",
     "ok 1 1 10 1 playing b 0 true"},
    // A kind that extends the method's own is that kind: text, sprites and
    // snapshots are shapes, a container is a group.
    {"r.setFillColor(tx, 1, 0, 0) r.setFillColor(s, 0, 1, 0) return tx.fill.g, s.fill.g", "ok 0 1"},
    {"g.insert(box, tx) return tx.parent == box, box.numChildren", "ok true 1"},

    // Groups that a snapshot, a canvas or the stage own stay with them.
    {"local n = display.newGroup(s.group) return n.numChildren, s.group.parent, n.parent == stage", "ok 0 nil true"},
    {"local n = display.newGroup(s.canvas) return n.numChildren", "ok 0"},
    {"local n = display.newGroup(stage) return n.numChildren, stage.parent", "ok 0 nil"},
    {"local n = display.newGroup(canvas.cache) return n.numChildren", "ok 0"},
    {"local n = display.newGroup(r, s.group) return n.numChildren, r.parent == n", "ok 1 true"},
    {"local h = display.newGroup() h:insert(s.group) return h.numChildren", "ok 0"},
    {"box:insert(s.canvas) return box.numChildren", "ok 1"},
    {"canvas:draw(s.group) return s.group.parent", "ok nil"},
    // What they own they still take: a new object inside a snapshot.
    {"display.newContainer(s.group, 4, 4) return s.group.numChildren", "ok 1"},
};

std::string MainLua()
{
    std::ostringstream main;
    main << kSetup << Kel::Test::kCaseRunnerLua << Kel::Test::RunEachCase(kCases) << "print('CASES DONE')\n";
    return main.str();
}


TEST(ObjectKinds, MethodsRefuseOtherKindsAndOwnedGroupsStayWithTheirOwners)
{
    GameFolder game;
    game.WritePNG("sheet.png", 16, 4, 0xC86432FFu);
    game.Write("config.lua", "application = { content = { width = 64, height = 64 } }\n");
    game.Write("main.lua", MainLua());

    const Kel::Test::RunResult run = RunZolvin("--headless --frames 3 '" + game.Path() + "'");
    // The scene is deleted as the player ends: nothing is owned twice.
    EXPECT_EQ(0, run.status) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("CASES DONE")) << run.output;

    int i = 0;
    for (const Case& c : kCases)
    {
        const std::string answer = CaseAnswer(run.output, ++i);
        SCOPED_TRACE(c.chunk);
        if (0 == std::string(c.answer).compare(0, 3, "ok "))
        {
            EXPECT_EQ(c.answer, answer);
        }
        else
        {
            EXPECT_EQ(0u, answer.find("error case:1: ")) << answer;
            EXPECT_NE(std::string::npos, answer.find(c.answer)) << answer;
        }
    }
    // Each owned group handed over was refused with the warning that says why.
    EXPECT_EQ(4u, Kel::Test::Count(run.output, "display.newGroup() argument #1 not added to group: display objects "
                                               "that are owned by offscreen resources cannot be inserted into groups"))
        << run.output;
    EXPECT_EQ(1u, Kel::Test::Count(run.output, "display.newGroup() argument #2 not added to group: display objects "
                                               "that are owned by offscreen resources"))
        << run.output;
    EXPECT_EQ(3u, Kel::Test::Count(run.output, "Insertion failed: display objects that are owned by offscreen "
                                               "resources cannot be inserted into groups"))
        << run.output;
}

} // namespace
