// Custom display objects made by a test plugin in C (sample/objects_plugin.c)
// and run by the zolvin player headless: every kind made by its own display
// constructor and answering its kind's properties, the hooks' flags (skipBase,
// earlyResult, closeHandles, the property early returns) seen in the
// callbacks' log, in the pixels of a screenshot and in touches, and the
// object's life: OnCreate, OnFinalize once, nothing of the plugin after it.
#include "PluginTestSupport.h"
#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;
using Kel::Test::Count;

namespace {

// The lines between "BEGIN name" and "END name" that the script printed.
std::string Section(const std::string& out, const std::string& name)
{
    // Both markers are searched from the start of the output, so only the first BEGIN and the
    // first END of a name count, each with its newline.
    const size_t begin = out.find("BEGIN " + name + "\n");
    const size_t end = out.find("END " + name + "\n");
    // A missing marker, or an END before its BEGIN, gives an empty string: EXPECT_TRUE checks on
    // it then fail, and EXPECT_FALSE checks pass.
    if (std::string::npos == begin || std::string::npos == end || end < begin)
    {
        return "";
    }
    // The result starts at the BEGIN line itself and stops just before the END line, so it keeps
    // the opening marker but not the closing one.
    return out.substr(begin, end - begin);
}

// Fixture whose constructor registers the objects plugin and writes an 8 x 8 dot.png before any
// test body runs; each test then calls Run once and reads that run's output, exit status and,
// through Pixel, its screenshot.
class CustomObjects : public testing::Test
{
protected:
    CustomObjects()
    {
        game.AddPlugin(KEL_PLUGIN_OBJECTS, "Zolvin_plugin_objects.so");
        game.Folder().WritePNG("dot.png", 8, 8, 0xffffffffu);
    }

    // Runs the player without a window for the given number of frames. The game's main file is a
    // fixed prefix followed by main, events feeds an input script when it is not empty, and size
    // sets the screen, 160 x 160 unless a test asks for another.
    Kel::Test::RunResult Run(const std::string& main, int frames, const std::string& events = "",
                             const std::string& size = "160x160")
    {
        // The black background makes every pixel the script leaves undrawn read 0 in Pixel. The
        // prefix leaves the plugin's Lua half in the global objects, which every test script uses.
        game.SetMainFile("display.setDefault( 'background', 0, 0, 0 )\n"
                         "objects = require 'plugin.objects'\n" + main);
        // The screenshot goes to Shot(), which Pixel reads back, so pixel checks hold only after
        // Run has returned.
        std::string options = "--headless --frames " + std::to_string(frames) + " --size " + size + " --screenshot " + Shot();
        // Without events no events file is written and no --events option is passed.
        if (!events.empty())
        {
            game.Folder().Write("events.txt", events);
            options += " --events " + game.Path() + "/events.txt";
        }
        return Kel::Test::RunZolvin(options + " '" + game.Path() + "'");
    }

    std::string Shot() const { return game.Path() + "/shot.png"; }
    // The result is compared in the tests with 0xRRGGBB values such as 0xff0000u for red, at
    // screen pixel x, y of the last run's screenshot.
    uint32_t Pixel(int x, int y) const { return Kel::Test::PngPixel(Shot(), x, y); }

    PluginGame game;
};

} // namespace

TEST_F(CustomObjects, EveryKindIsMadeByItsOwnConstructorAndFinalizedOnce)
{
    // Each kind: its constructor's arguments, and an expression over the
    // object `o` that only an object of that kind answers.
    const Kel::Test::RunResult r = Run(R"LUA(
        local sheet = graphics.newImageSheet( "dot.png", { width = 4, height = 4, numFrames = 4 } )
        local kinds = {
            { "Rect", { 20, 20, 10, 12 }, "o.path.type .. o.height" },
            { "Circle", { 20, 20, 5 }, "o.path.type .. o.path.radius" },
            { "RoundedRect", { 20, 20, 10, 10, 2 }, "o.path.type .. o.path.radius" },
            { "Polygon", { 20, 20, { 0, 0, 10, 0, 0, 10 } }, "o.path.type" },
            { "Mesh", { { vertices = { 0, 0, 10, 0, 0, 10 } } }, "o.path.type" },
            { "Line", { 0, 0, 10, 10 }, "(function() o.strokeWidth = 3; return 'strokeWidth' .. o.strokeWidth end)()" },
            { "Group", {}, "(function() o:insert( display.newRect( 0, 0, 1, 1 ) ); return o.numChildren end)()" },
            { "Container", { 10, 10 }, "o.numChildren .. type( o.insert )" },
            { "Snapshot", { 10, 10 }, "type( o.group ) .. o.group.numChildren .. type( o.invalidate )" },
            { "Text", { "hi", 10, 10, native.systemFont, 10 }, "o.text" },
            { "EmbossedText", { "ho", 10, 10, native.systemFont, 10 }, "o.text .. type( o.setEmbossColor )" },
            { "Emitter", { { textureFileName = "dot.png", maxParticles = 4, particleLifespan = 1 } },
              "o.maxParticles .. type( o.start )" },
            { "Image", { "dot.png", 30, 30 }, "o.width .. 'x' .. o.height .. o.x" },
            { "ImageRect", { "dot.png", 16, 8 }, "o.width .. 'x' .. o.height" },
            { "Sprite", { sheet, { start = 1, count = 4 } }, "o.numFrames" },
        }
        local made = {}
        for i, k in ipairs( kinds ) do
            local o = objects.push( k[1], { name = k[1], before = "Value", answer = i }, unpack( k[2] ) )
            local check = assert( loadstring( "local o = ...; return " .. k[3] ) )
            print( "KIND", k[1], o ~= nil and o.parent == display.getCurrentStage(), o.answer, check( o ) )
            made[#made + 1] = o
        end
        print( "live", objects.live() )

        -- Anchored at its centre (the default), a corner offset moves
        -- neither a custom rectangle nor a plain one: the anchor offsets
        -- nothing there.
        local custom = objects.push( "Rect", { name = "corner" }, 100, 100, 20, 20 )
        local plainRect = display.newRect( 100, 100, 20, 20 )
        custom.path.x1, plainRect.path.x1 = -30, -30
        local cb, pb = custom.contentBounds, plainRect.contentBounds
        print( "corner", cb.xMin == pb.xMin and cb.xMax == pb.xMax and cb.yMin == pb.yMin, cb.xMin )
        display.remove( custom )
        display.remove( plainRect )

        -- A push whose constructor refuses its arguments: nothing, an empty
        -- stack, and the next plain constructor call makes a plain object.
        print( "failed sprite", select( "#", objects.push( "Sprite", { name = "bad" }, 1, 2 ) ) )
        local plain = display.newRect( 1, 1, 2, 2 )
        print( "plain after", plain.path.type, plain.answer )
        print( "null list", select( "#", objects.push( "Rect", { name = "raw", raw = true }, 1, 1, 2, 2 ) ) )
        print( "stage children", display.getCurrentStage().numChildren )

        -- Half go now, the rest when the game ends.
        for i = 1, 7 do
            display.remove( made[i] )
            made[i] = nil
        end
        collectgarbage()
        timer.performWithDelay( 1, function()
            print( "live after removal", objects.live() )
        end )
    )LUA", 6);
    const std::string& out = r.output;
    // A non-zero status stops the test at once, since every later check would read the output of a
    // run that failed.
    ASSERT_EQ(0, r.status) << out;

    // Each line holds the kind, whether the object exists and sits on the stage, the answer from
    // its hooks (its index in kinds), and the kind's own expression. For example, Image gives
    // width 8 and height 8 from dot.png and x 30, so 8 .. 'x' .. 8 .. 30 reads 8x830; Rect gives
    // path type rect and height 12, so rect12.
    for (const char* line : {
             "KIND\tRect\ttrue\t1\trect12", "KIND\tCircle\ttrue\t2\tcircle5", "KIND\tRoundedRect\ttrue\t3\troundedRect2",
             "KIND\tPolygon\ttrue\t4\tpolygon", "KIND\tMesh\ttrue\t5\tmesh", "KIND\tLine\ttrue\t6\tstrokeWidth3",
             "KIND\tGroup\ttrue\t7\t1", "KIND\tContainer\ttrue\t8\t0function", "KIND\tSnapshot\ttrue\t9\ttable0function",
             "KIND\tText\ttrue\t10\thi", "KIND\tEmbossedText\ttrue\t11\thofunction",
             "KIND\tEmitter\ttrue\t12\t4function", "KIND\tImage\ttrue\t13\t8x830", "KIND\tImageRect\ttrue\t14\t16x8",
             "KIND\tSprite\ttrue\t15\t4" })
    {
        // The trailing newline makes each expected text end where the printed line ends, so a line
        // with more after it does not pass.
        EXPECT_TRUE(Has(out, std::string(line) + "\n")) << line << "\n" << out;
    }
    EXPECT_TRUE(Has(out, "live\t15\n")) << out;
    // The custom rect spans 90 to 110 around x 100. Moving corner x1 by -30 puts xMin at 90 - 30 =
    // 60, and the plain rect must agree on every bound compared.
    EXPECT_TRUE(Has(out, "corner\ttrue\t60\n")) << out;
    // The sprite constructor, given 1 and 2 instead of a sheet, refuses them: the push returns no
    // values, and the player prints that constructor's error.
    EXPECT_TRUE(Has(out, "failed sprite\t0\n")) << out;
    EXPECT_TRUE(Has(out, "ERROR: display.newSprite() requires argument #1")) << out;
    EXPECT_TRUE(Has(out, "plain after\trect\tnil\n")) << out;
    // With raw set, the push returns nothing, and the player reports a NULL method list.
    EXPECT_TRUE(Has(out, "null list\t0\n")) << out;
    EXPECT_TRUE(Has(out, "ERROR: NULL method list")) << out;
    // The corner pair was removed and the failed and raw pushes added nothing, while the Group's
    // extra rect sits inside the group, not on the stage.
    EXPECT_TRUE(Has(out, "stage children\t16\n")) << "15 objects, the plain rect: " << out;
    // Fifteen live objects less the seven removed before the timer fired leave eight.
    EXPECT_TRUE(Has(out, "live after removal\t8\n")) << out;

    // Every object is finalized exactly once: seven on removal, eight as
    // the game ends; no callback reaches an object after that.
    for (const char* kind : { "Rect", "Circle", "RoundedRect", "Polygon", "Mesh", "Line", "Group", "Container",
                              "Snapshot", "Text", "EmbossedText", "Emitter", "Image", "ImageRect", "Sprite" })
    {
        // Each kind is finalized once in total, whether it was among the seven removed early or
        // the eight kept until the game ends.
        EXPECT_EQ(1u, Count(out, std::string("finalized ") + kind + "\n")) << kind << "\n" << out;
    }
    // Line is the sixth object made, so it is among the seven removed and is finalized before the
    // timer prints. Sprite is the fifteenth, so it is finalized only as the game ends.
    EXPECT_LT(out.find("finalized Line\n"), out.find("live after removal")) << out;
    EXPECT_GT(out.find("finalized Sprite\n"), out.find("live after removal")) << out;
    EXPECT_FALSE(Has(out, "AFTER FINALIZE")) << out;
    // The refused push never made an object, so nothing named bad may be finalized.
    EXPECT_FALSE(Has(out, "finalized bad")) << out;
}

TEST_F(CustomObjects, RectanglesAndImagesAnchorOnTheirOwnBoundsCornerOffsetsIncluded)
{
    // 320 x 200, black. Each row a 100 x 40 object at x 100 anchored on its
    // left edge (anchorX 0), its two left corners moved 50 to the left: its
    // own bounds run from -100 to 50, so the left edge of the whole shape
    // stands at 100 and it covers 100 to 250. A plain rectangle anchors on
    // its half extents (-50 to 50): its shape covers 50 to 200.
    game.Folder().WritePNG("wide.png", 100, 40, 0xffffffffu);
    // Each row is anchored at its left edge with its left corners moved 50 to the left. Image is
    // placed at 0, 60 and then moved to y 80, and ImageRect is moved to y 130, so the rows sit at
    // y 30, 80, 130 and 180 on a 320 x 200 screen.
    const Kel::Test::RunResult r = Run(R"LUA(
        local function offset( o, name, r, g, b )
            o.anchorX = 0
            o.x = 100
            o.path.x1, o.path.x2 = -50, -50
            o:setFillColor( r, g, b )
            local bounds = o.contentBounds
            print( "BOUNDS", name, bounds.xMin, bounds.xMax )
        end
        offset( objects.push( "Rect", { name = "rect" }, 0, 30, 100, 40 ), "rect", 1, 0, 0 )
        local image = objects.push( "Image", { name = "image" }, "wide.png", 0, 60 )
        image.y = 80
        offset( image, "image", 0, 1, 0 )
        local imageRect = objects.push( "ImageRect", { name = "imageRect" }, "wide.png", 100, 40 )
        imageRect.y = 130
        offset( imageRect, "imageRect", 0, 0, 1 )
        local plain = display.newRect( 0, 180, 100, 40 )
        offset( plain, "plain", 1, 1, 1 )
    )LUA", 3, "", "320x200");
    const std::string& out = r.output;
    ASSERT_EQ(0, r.status) << out;
    // Custom objects anchor on their own bounds, offsets included, giving 100 to 250. The plain
    // rectangle anchors on its half extents, giving 50 to 200.
    for (const char* line : { "BOUNDS\trect\t100\t250\n", "BOUNDS\timage\t100\t250\n",
                              "BOUNDS\timageRect\t100\t250\n", "BOUNDS\tplain\t50\t200\n" })
    {
        EXPECT_TRUE(Has(out, line)) << line << out;
    }
    // Each row's colour comes from its setFillColor call, and its span, ends excluded, is what the
    // shape must fill.
    const struct { const char* name; int y; uint32_t colour; int from, to; } rows[] = {
        { "rect", 30, 0xff0000u, 100, 250 },
        { "image", 80, 0x00ff00u, 100, 250 },
        { "imageRect", 130, 0x0000ffu, 100, 250 },
        { "plain", 180, 0xffffffu, 50, 200 },
    };
    for (const auto& row : rows)
    {
        // Five pixels inside and outside each edge, and the two stretches
        // where the anchors differ.
        for (int x : { 25, 45, 55, 75, 95, 105, 195, 205, 225, 245, 255, 290 })
        {
            // The strict comparisons leave out the edge columns, and no sampled x equals a from or
            // to value. For rect, 95 is black, 105 red, 245 red and 255 black. For plain, 45 is
            // black, 55 white, 195 white and 205 black. The stretches 55 to 95 and 205 to 245 tell
            // the two anchorings apart.
            const bool inside = x > row.from && x < row.to;
            EXPECT_EQ(inside ? row.colour : 0u, Pixel(x, row.y)) << row.name << " at x " << x;
        }
    }
}

TEST_F(CustomObjects, HookFlagsDecideWhatDrawsAndWhatIsHit)
{
    // 160 x 160, black. Red squares of 20 at y 20 (top row) and y 100.
    const Kel::Test::RunResult r = Run(R"LUA(
        local function square( name, x, y, hooks )
            hooks.name = name
            local o = objects.push( "Rect", hooks, x, y, 20, 20 )
            o:setFillColor( 1, 0, 0 )
            o:addEventListener( "touch", function( e )
                if e.phase == "began" then print( "touched", name ) end
                return true
            end )
            return o
        end
        local plain = display.newRect( 20, 20, 20, 20 )
        plain:setFillColor( 1, 0, 0 )
        square( "zero", 60, 20, { present = "Draw HitTest" } )
        local skip = square( "skip", 100, 20, { skipBase = "Draw" } )
        square( "never", 140, 20, { before = "HitTest", result = { HitTest = 0 } } )
        square( "always", 20, 100, { before = "HitTest", after = "HitTest", result = { HitTest = 1 },
                                     earlyResult = "HitTest" } )
        square( "moved", 60, 60, { before = "AdjustTransform", adjust = 40 } )
        square( "parentCopy", 100, 100, { before = "UpdateTransform", after = "UpdateTransform CanCull",
                                          result = { UpdateTransform = 1 }, afterResult = { CanCull = 1 } } )
        square( "closing", 140, 100, { before = "Prepare Translate", after = "Prepare Translate",
                                       closeHandles = "Prepare Translate", replace = true, message = true } ):translate( 0, 0 )
        square( "callerScope", 140, 140, { before = "Prepare", message = true, callerScope = true } )
        local b = skip.contentBounds
        print( "skip bounds", b.xMax - b.xMin, b.yMax - b.yMin )
        Runtime:addEventListener( "enterFrame", function( e )
            if e.frame == 10 then print( "BEGIN log\n" .. objects.log() .. "END log" ) end
        end )
    )LUA", 12, "150ms down 1 100 20\n170ms up 1 100 20\n"
            "200ms down 2 140 20\n220ms up 2 140 20\n"
            "250ms down 3 20 100\n270ms up 3 20 100\n"
            "300ms down 4 60 20\n320ms up 4 60 20\n");
    const std::string& out = r.output;
    ASSERT_EQ(0, r.status) << out;

    // Pixels: a Draw entry with every field 0 draws as a plain rectangle;
    // skipBase draws nothing; AdjustTransform's move shows; a change to the
    // parent matrix's copy moves nothing.
    EXPECT_EQ(0xff0000u, Pixel(20, 20));
    // zero has a Draw entry with no callbacks, so it must draw just as the plain square at 20, 20
    // does.
    EXPECT_EQ(0xff0000u, Pixel(60, 20));
    // skip, at 100, 20, has skipBase for Draw, so its square must stay black.
    EXPECT_EQ(0x000000u, Pixel(100, 20)) << "skipBase drew";
    // moved was placed at 60, 60, and its AdjustTransform callback shifts it 40. The only red in
    // that row must then show at 100, 60.
    EXPECT_EQ(0x000000u, Pixel(60, 60)) << "AdjustTransform did not move the object";
    EXPECT_EQ(0xff0000u, Pixel(100, 60));
    // parentCopy's UpdateTransform changes only a copy of the parent matrix, so its square stays
    // at 100, 100.
    EXPECT_EQ(0xff0000u, Pixel(100, 100)) << "the parent matrix's copy moved the object";

    // Hits: skipBase keeps the hit area; a before-result of 0 with
    // earlyResult 0 is never hit; 1 with earlyResult 1 is hit at once.
    EXPECT_TRUE(Has(out, "skip bounds\t20\t20\n")) << out;
    // The touch script presses at 100,20, then 140,20, then 20,100, then 60,20, which hits skip,
    // never, always and zero in that order.
    EXPECT_TRUE(Has(out, "touched\tskip\n")) << out;
    // never's HitTest before-result of 0 keeps every touch from reaching it. always's result of 1
    // with earlyResult makes it hit.
    EXPECT_FALSE(Has(out, "touched\tnever\n")) << out;
    EXPECT_TRUE(Has(out, "touched\talways\n")) << out;
    EXPECT_TRUE(Has(out, "touched\tzero\n")) << out;

    // What the callbacks saw: OnCreate's replacement reaches every later
    // callback; with closeHandles the after-callback gets a new handle and
    // the before-handle is dead; a message sent from a callback reaches
    // OnMessage, whose handle outlives it only in the sender's scope; an after-callback of CanCull finds the engine's answer;
    // an early result ends HitTest before its after-callback.
    const std::string log = Section(out, "log");
    // The line "  by 0 0" comes from the translate( 0, 0 ) call on closing. "message handle lives"
    // is 0 for closing and 1 for callerScope, the square whose hooks set callerScope.
    for (const char* line : { "closing OnCreate valid=1 parent=1", "closing Translate before valid=1 replaced=1",
                              "closing Translate after closed=1 differs=1", "  by 0 0",
                              "closing Prepare before valid=1 replaced=1", "closing OnMessage 1 2 3 valid=1",
                              "closing sent 1", "closing message handle lives 0",
                              "callerScope OnMessage 1 2 3 valid=1", "callerScope message handle lives 1",
                              "closing Prepare after closed=1 differs=1",
                              "moved AdjustTransform before valid=1 replaced=0", "parentCopy CanCull after sees 1",
                              "always HitTest before sees 0", "never HitTest before sees 0" })
    {
        // Each expected text must end a line of the log section printed on frame 10.
        EXPECT_TRUE(Has(log, std::string(line) + "\n")) << line << "\n" << log;
    }
    // always ends HitTest with an early result, so its after-callback never runs, even though
    // after lists HitTest.
    EXPECT_FALSE(Has(log, "always HitTest after")) << log;
    // zero's present entry names Draw with no before or after, so the log must hold nothing from
    // it.
    EXPECT_FALSE(Has(log, "zero Draw")) << "a Draw entry without callbacks calls nothing: " << log;
}

TEST_F(CustomObjects, NativePropertiesSharedStreamsAndGroupHooks)
{
    // Each rect is 20 x 20 at 20, 20, so a read of width that reaches the base gives 20.
    const Kel::Test::RunResult r = Run(R"LUA(
        local function rect( hooks ) return objects.push( "Rect", hooks, 20, 20, 20, 20 ) end
        -- Property reads: the name, the hooks, what the read gives.
        local reads = {
            { "answer", { before = "Value", answer = 42 }, "answer" },
            { "kindAnswers", { before = "Value" }, "width" },
            { "earlyOnZero", { before = "Value", earlyReturnOnZero = "Value" }, "width" },
            { "skipBase", { before = "Value", skipBase = "Value" }, "width" },
            { "overReport", { before = "Value", answer = 42, valueReport = 5 }, "answer" },
            { "negative", { before = "Value", answer = 42, valueReport = -3 }, "answer" },
            { "pushNothing", { before = "Value", answer = 42, valuePush = 0, valueReport = 2 }, "answer" },
            { "noEarly", { before = "Value", after = "Value", noEarlyReturn = "Value", answer = 42 }, "answer" },
        }
        for _, c in ipairs( reads ) do
            c[2].name = c[1]
            local o = rect( c[2] )
            print( "READ", c[1], o[c[3]] )
        end

        -- A Lua error of the constructor reaches the plugin's caller, and
        -- the next plain constructor call makes a plain object.
        print( "RAISED", ( pcall( objects.push, "Circle", { name = "raised", before = "Value", answer = 5 } ) ),
               display.newCircle( 1, 1, 1 ).answer )

        -- Property writes.
        local handled = rect( { name = "handled", before = "SetValue", after = "SetValue", setKey = "x" } )
        handled.x = 99
        handled.y = 50
        print( "WRITE handled", handled.x, handled.y )
        local answer = rect( { name = "stored", before = "SetValue Value", answer = 1 } )
        answer.answer = 7
        print( "WRITE stored", answer.answer )

        -- Two objects on one shared stream; the first goes, and the
        -- plugin lets its own reference go: the second still reads it.
        local first = objects.push( "Rect", { name = "shared1", before = "Value", answer = 1, shared = true }, 0, 0, 2, 2 )
        local second = objects.push( "Rect", { name = "shared2", before = "Value", answer = 2, shared = true }, 0, 0, 2, 2 )
        display.remove( first )
        first = nil
        objects.releaseShared()
        collectgarbage()
        timer.performWithDelay( 1, function()
            collectgarbage()
            print( "SHARED", second.answer, second.width )

            -- A custom group hears its inserts; a custom container does not.
            local g = objects.push( "Group", { name = "group", before = "DidInsert" } )
            local c = objects.push( "Container", { name = "container", before = "DidInsert" }, 10, 10 )
            g:insert( display.newRect( 0, 0, 1, 1 ) )
            c:insert( display.newRect( 0, 0, 1, 1 ) )
            print( "BEGIN log\n" .. objects.log() .. "END log" )
        end )
    )LUA", 6);
    const std::string& out = r.output;
    ASSERT_EQ(0, r.status) << out;

    // kindAnswers falls through to the rect's width of 20. earlyOnZero, skipBase and pushNothing
    // read nil, while the over-reported and negative counts still give 42. handled keeps x 20
    // because its SetValue before-callback handles that write, while y 50 is applied. RAISED holds
    // pcall's false and the plain circle's missing answer.
    for (const char* line : { "READ\tanswer\t42", "READ\tkindAnswers\t20", "READ\tearlyOnZero\tnil",
                              "READ\tskipBase\tnil", "READ\toverReport\t42", "READ\tnegative\t42",
                              "READ\tpushNothing\tnil", "READ\tnoEarly\t42", "WRITE handled\t20\t50",
                              "WRITE stored\t7", "SHARED\t2\t2", "RAISED\tfalse\tnil" })
    {
        EXPECT_TRUE(Has(out, std::string(line) + "\n")) << line << "\n" << out;
    }
    const std::string log = Section(out, "log");
    // noEarly's after-callback runs and sees 1. handled's before-callback sees the x write, and
    // its after-callback sees the y write.
    for (const char* line : { "noEarly Value after answer sees 1", "handled SetValue before x",
                              "handled SetValue after y sees 1", "group DidInsert before valid=1 replaced=0" })
    {
        EXPECT_TRUE(Has(log, std::string(line) + "\n")) << line << "\n" << log;
    }
    // The x write was handled in the before-callback, so no after-callback for it may appear.
    EXPECT_FALSE(Has(log, "handled SetValue after x")) << "a handled write ends at once: " << log;
    // The container was pushed with DidInsert hooks too, yet its insert must log nothing.
    EXPECT_FALSE(Has(log, "container DidInsert")) << log;
    // shared1 is finalized once, although the plugin released its shared stream after removal.
    EXPECT_EQ(1u, Count(out, "finalized shared1\n")) << out;
}
