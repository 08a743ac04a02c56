// Scene changes and overlays that the game asks for while others still move,
// in games run by the zolvin player with replayed taps and keys. Whatever
// the game asks meanwhile, each game ends with one scene current and drawn
// and at most one overlay (drawn, and modal when asked); every scene hears
// show "will" before show "did", once per change, with the params of its
// own call; nothing hears an event after its destroy; and taps reach no
// scene until the last movement has ended.
#include "ComposerGame.h"

#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

const int kW = 160, kH = 240;

// A scene module: a scene's view is a rectangle over the whole content, an
// overlay's (its create has a sceneName) one over the middle quarter, in
// COLORS[name]; both print their taps. Each event is printed as "HEARD
// name event[ phase] to", `to` being the params' scene name (every call of
// the games names its own), then HOOKS["name event[ phase]"] runs.
constexpr const char kOverlapScene[] = R"lua(
local composer = require "composer"
local name = ...
local scene = composer.newScene()

local function heard( event )
	local line = name .. " " .. event.name .. ( event.phase and ( " " .. event.phase ) or "" )
	local p = event.params
	print( "HEARD " .. line .. " " .. tostring( type( p ) == "table" and p.to or p ) )
	local hook = HOOKS[line]
	if hook then
		hook( event )
	end
end

function scene:create( event )
	local w, h = display.contentWidth, display.contentHeight
	if event.sceneName then
		w, h = w / 2, h / 2
	end
	local r = display.newRect( self.view, display.contentCenterX, display.contentCenterY, w, h )
	r:setFillColor( unpack( COLORS[name] ) )
	r:addEventListener( "tap", function( e )
		print( "TAP " .. name .. " " .. e.x .. "," .. e.y )
		return true
	end )
	heard( event )
end
function scene:show( event ) heard( event ) end
function scene:hide( event ) heard( event ) end
function scene:destroy( event ) heard( event ) end

for _, n in ipairs{ "create", "show", "hide", "destroy" } do
	scene:addEventListener( n, scene )
end
return scene
)lua";

// The start of main.lua: go and show put the scene's name into the params
// of every call; menu becomes current at once. At END ms the game prints
// what it sees: the current scene, the overlay, and the scenes whose views
// are drawn.
constexpr const char kOverlapPrelude[] = R"lua(
composer = require "composer"
COLORS = { menu = { 1, 0, 0 }, play = { 0, 0, 1 }, shop = { 0, 1, 0 }, pop = { 1, 1, 0 }, info = { 0, 1, 1 },
	broken = { 1, 1, 1 } }
HOOKS = {}
function go( name, options )
	options = options or {}
	options.params = { to = name }
	composer.gotoScene( name, options )
end
function show( name, options )
	options = options or {}
	options.params = { to = name }
	composer.showOverlay( name, options )
end
function at( ms, f )
	timer.performWithDelay( ms, f )
end
Runtime:addEventListener( "tap", function( e )
	print( "TAP runtime " .. e.x .. "," .. e.y )
end )
at( END, function()
	local drawn = {}
	for name, scene in pairs( composer.loadedScenes ) do
		local v = scene.view
		if v and v.parent == composer.stage and v.isVisible and v.alpha > 0 then
			drawn[#drawn + 1] = name
		end
	end
	table.sort( drawn )
	print( "END current=" .. tostring( composer.getSceneName( "current" ) ) .. " overlay="
		.. tostring( composer.getSceneName( "overlay" ) ) .. " drawn=" .. table.concat( drawn, "," ) )
end )
go( "menu" )
)lua";

uint32_t ColorOf(const std::string& scene)
{
    static const std::map<std::string, uint32_t> colors = {
        { "menu", 0xff0000 }, { "play", 0x0000ff }, { "shop", 0x00ff00 }, { "pop", 0xffff00 }, { "info", 0x00ffff },
    };
    const auto it = colors.find(scene);
    return colors.end() == it ? 0xdeadbeef : it->second;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
    {
        words.push_back(w);
    }
    return words;
}

// The lines of the output that start with the prefix, without it.
std::vector<std::string> LinesAfter(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        if (0 == line.compare(0, prefix.size(), prefix))
        {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

// What each scene heard, checked event by event: show "will" (with its own
// name in the params) before show "did" with the same params, once, and
// nothing while it has no view. The faults found, one a line.
std::string FaultsInWhatScenesHeard(const std::string& output)
{
    struct State
    {
        bool alive = false;
        bool willPending = false;
        std::string willTo;
    };
    std::map<std::string, State> scenes;
    std::string faults;
    for (const std::string& line : LinesAfter(output, "HEARD "))
    {
        const std::vector<std::string> w = Words(line);
        if (w.size() < 3)
        {
            continue;
        }
        const std::string& scene = w[0];
        const std::string& event = w[1];
        const std::string phase = 4 == w.size() ? w[2] : "";
        const std::string& to = w.back();
        State& s = scenes[scene];
        if ("create" == event)
        {
            s.alive = true;
            continue;
        }
        if (!s.alive)
        {
            faults += scene + " heard " + event + " " + phase + " without a view (after its destroy)\n";
        }
        if ("destroy" == event)
        {
            s.alive = false;
            if (s.willPending)
            {
                faults += scene + " was destroyed between show will and show did\n";
                s.willPending = false;
            }
        }
        else if ("show" == event && "will" == phase)
        {
            if (s.willPending)
            {
                faults += scene + " heard show will twice without show did\n";
            }
            if (to != scene)
            {
                faults += scene + " heard show will with the params of a call for " + to + "\n";
            }
            s.willPending = true;
            s.willTo = to;
        }
        else if ("show" == event && "did" == phase)
        {
            if (!s.willPending)
            {
                faults += scene + " heard show did without show will\n";
            }
            else if (to != s.willTo)
            {
                faults += scene + " heard show did with params for " + to + " after show will for " + s.willTo + "\n";
            }
            s.willPending = false;
        }
    }
    for (const auto& s : scenes)
    {
        if (s.second.willPending)
        {
            faults += s.first + " heard show will and never show did\n";
        }
    }
    return faults;
}

struct OverlapCase
{
    const char* name;
    // main.lua after the prelude; the game's own timers and listeners make
    // the calls overlap.
    const char* game;
    // events-file lines sent while a movement runs (a tap there must reach
    // nothing), and a key the game's listener acts on.
    const char* events;
    // The time (ms) by which every movement has ended.
    int end;
    const char* current;
    const char* overlay; // nullptr: none
    bool modal;
    // broken.lua, for the changes that fail.
    const char* broken;
    // Lines the game prints that must be there.
    std::vector<const char*> printed;
};

// A scene that raises in its create, and a module that raises.
constexpr const char kCreateRaises[] = "local s = require( 'composer' ).newScene()\n"
                                       "s:addEventListener( 'create', function() error( 'no level data' ) end )\n"
                                       "return s\n";
constexpr const char kModuleRaises[] = "error( 'no level data' )\n";

// The rule every case keeps, checked from what the game printed and the
// picture it showed last.
void CheckTheRule(const OverlapCase& c)
{
    SCOPED_TRACE(c.name);
    GameFolder game;
    for (const char* name : { "menu", "play", "shop", "pop", "info" })
    {
        game.Write(std::string(name) + ".lua", kOverlapScene);
    }
    if (c.broken)
    {
        game.Write("broken.lua", c.broken);
    }
    game.Write("config.lua", "application = { " + PixelContent(kW, kH) + " }\n");
    game.Write("main.lua", "END = " + std::to_string(c.end) + "\n" + kOverlapPrelude + c.game);
    // After every movement: a tap in a corner, outside any overlay, and one
    // in the middle, on the overlay when there is one.
    const double after = c.end / 1000.0 + 0.1;
    std::ostringstream events;
    events << c.events << "\n" << after << " click 5 5\n" << after + 0.1 << " click " << kW / 2 << " " << kH / 2 << "\n";
    game.Write("events.txt", events.str());
    const std::string shot = game.Path() + "/shot.png";
    const int frames = (int)std::ceil((after + 0.4) * 30);
    const RunResult r = RunZolvin("--headless --frames " + std::to_string(frames) + " --screenshot " + shot
                                  + " --events " + game.Path() + "/events.txt " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;

    // One scene current and drawn, at most one overlay (the game lists the
    // views drawn by name).
    const std::string current = c.current;
    std::string drawn = current;
    if (c.overlay)
    {
        drawn = current < c.overlay ? current + "," + c.overlay : c.overlay + ("," + current);
    }
    const std::string seen = "current=" + current + " overlay=" + (c.overlay ? c.overlay : "nil") + " drawn=" + drawn;
    EXPECT_EQ(std::vector<std::string>{ seen }, LinesAfter(r.output, "END ")) << r.output;
    PngPixels png;
    ASSERT_TRUE(png.Read(shot));
    EXPECT_EQ(ColorOf(c.current), png.At(2, 2)) << "the current scene fills the screen";
    EXPECT_EQ(ColorOf(c.overlay ? c.overlay : c.current), png.At(kW / 2, kH / 2)) << "the overlay above it";

    // Taps while anything moves reach nothing; afterwards the current
    // scene gets the one in the corner (a modal overlay swallows it) and the
    // overlay the one in the middle.
    std::vector<std::string> taps;
    if (!c.modal)
    {
        taps.push_back(std::string(c.current) + " 5,5");
    }
    taps.push_back((c.overlay ? c.overlay : c.current) + (" " + std::to_string(kW / 2) + "," + std::to_string(kH / 2)));
    EXPECT_EQ(taps, LinesAfter(r.output, "TAP ")) << r.output;

    EXPECT_EQ("", FaultsInWhatScenesHeard(r.output)) << r.output;
    for (const char* line : c.printed)
    {
        EXPECT_NE(std::string::npos, r.output.find(line)) << line << "\n" << r.output;
    }
}

TEST(ComposerOverlap, EachGameEndsWithOneSceneCurrentAndDrawn)
{
    const OverlapCase cases[] = {
        // Play fades in; 0.3 s into it the back key goes to the menu. The
        // change asked last replaces the one running, which ends at once.
        { "the back key during a fade",
          R"lua(
            at( 100, function() go( "play", { effect = "fade", time = 500 } ) end )
            Runtime:addEventListener( "key", function( e )
                if e.phase == "down" then
                    go( "menu", { effect = "fade", time = 500 } )
                end
            end )
          )lua",
          "0.4 key down b\n0.6 click 7 7\n1.2 click 9 9", 1700, "menu", nullptr, false, nullptr, {} },
        { "a redirect in show will",
          R"lua(
            HOOKS["play show will"] = function() go( "shop", { effect = "crossFade", time = 300 } ) end
            at( 100, function() go( "play", { effect = "slideLeft", time = 300 } ) end )
          )lua",
          "0.3 click 7 7", 700, "shop", nullptr, false, nullptr, {} },
        { "a redirect in show will after a fade out",
          R"lua(
            HOOKS["play show will"] = function() go( "shop", { effect = "fade", time = 300 } ) end
            at( 100, function() go( "play", { effect = "fade", time = 300 } ) end )
          )lua",
          "0.3 click 7 7\n0.7 click 9 9", 1300, "shop", nullptr, false, nullptr, {} },
        { "a redirect in create",
          R"lua(
            HOOKS["play create"] = function() go( "shop", { effect = "fade", time = 200 } ) end
            at( 100, function() go( "play", { effect = "fade", time = 300 } ) end )
          )lua",
          "0.3 click 7 7", 900, "shop", nullptr, false, nullptr, {} },
        { "a redirect in the leaving scene's hide will",
          R"lua(
            HOOKS["menu hide will"] = function()
                if not AWAY then
                    AWAY = true
                    go( "shop", { effect = "slideUp", time = 200 } )
                end
            end
            at( 100, function() go( "play", { effect = "fade", time = 300 } ) end )
          )lua",
          "0.2 click 7 7", 900, "shop", nullptr, false, nullptr, {} },
        { "going to the overlay's scene while it fades out",
          R"lua(
            at( 100, function() show( "pop" ) end )
            at( 300, function() composer.hideOverlay( "fade", 400 ) end )
            at( 400, function() go( "pop", { effect = "crossFade", time = 300 } ) end )
          )lua",
          "0.35 click 7 7\n0.6 click 9 9", 1100, "pop", nullptr, false, nullptr, {} },
        { "the same overlay shown again while it fades out",
          R"lua(
            at( 100, function() show( "pop" ) end )
            at( 300, function() composer.hideOverlay( "fade", 400 ) end )
            at( 400, function() show( "pop" ) end )
          )lua",
          "0.35 click 7 7", 1000, "menu", "pop", false, nullptr, {} },
        { "an overlay replaced during its own fade in",
          R"lua(
            at( 100, function() show( "pop", { effect = "fade", time = 500 } ) end )
            at( 300, function() show( "info" ) end )
          )lua",
          "0.2 click 7 7", 1000, "menu", "info", false, nullptr, {} },
        { "an overlay's fade out that ends during a scene change",
          R"lua(
            at( 100, function() go( "play", { effect = "crossFade", time = 2000 } ) end )
            at( 200, function() show( "pop", { effect = "fade", time = 200 } ) end )
            at( 500, function() composer.hideOverlay( "fade", 300 ) end )
          )lua",
          "0.3 click 7 7\n1.3 click 9 9", 2400, "play", nullptr, false, nullptr, {} },
        { "an overlay without effect during a scene change",
          R"lua(
            at( 100, function() go( "play", { effect = "crossFade", time = 2000 } ) end )
            at( 200, function() show( "pop" ) end )
          )lua",
          "1.3 click 7 7", 2400, "play", "pop", false, nullptr, {} },
        { "a modal overlay shown by the entering scene's create during slideLeft",
          R"lua(
            HOOKS["play create"] = function() show( "pop", { isModal = true } ) end
            at( 100, function() go( "play", { effect = "slideLeft", time = 400 } ) end )
          )lua",
          "0.3 click 7 7", 900, "play", "pop", true, nullptr, {} },
        { "a modal overlay shown by the entering scene's create during fromBottom",
          R"lua(
            HOOKS["play create"] = function() show( "pop", { isModal = true } ) end
            at( 100, function() go( "play", { effect = "fromBottom", time = 400 } ) end )
          )lua",
          "0.3 click 7 7", 900, "play", "pop", true, nullptr, {} },
        { "an overlay shown in show did while scenes are recycled",
          R"lua(
            composer.recycleOnSceneChange = true
            HOOKS["play show did"] = function() show( "pop" ) end
            at( 100, function() go( "play", { effect = "fade", time = 200 } ) end )
          )lua",
          "0.3 click 7 7", 900, "play", "pop", false, nullptr, {} },
        { "removing the modal overlay shown",
          R"lua(
            at( 100, function() show( "pop", { isModal = true } ) end )
            at( 300, function() composer.removeScene( "pop" ) end )
          )lua",
          "", 600, "menu", nullptr, false, nullptr, {} },
        // The scene that stays hears show with the params it was shown
        // with: its listener that reads them does not raise, and the game
        // gets the module's own error.
        { "a change whose create raises",
          R"lua(
            HOOKS["menu show will"] = function( e ) LEVEL = e.params.to:upper() end
            at( 100, function()
                local _, err = pcall( go, "broken", { effect = "fade", time = 300 } )
                print( "CAUGHT " .. err:match( "[^/]*$" ) )
            end )
          )lua",
          "", 600, "menu", nullptr, false, kCreateRaises, { "CAUGHT broken.lua:2: no level data" } },
        { "a change whose module raises",
          R"lua(
            HOOKS["menu show will"] = function( e ) LEVEL = e.params.to:upper() end
            at( 100, function()
                local _, err = pcall( go, "broken", { effect = "slideLeft", time = 300 } )
                print( "CAUGHT " .. err:match( "[^/]*$" ) )
            end )
          )lua",
          "", 600, "menu", nullptr, false, kModuleRaises, { "CAUGHT broken.lua:1: no level data" } },
        // Play's own hide "will" raises once: the change is abandoned, play
        // stays, its previous scene is still the menu and what it runs each
        // frame runs on.
        { "an error in the leaving scene's hide will",
          R"lua(
            TICKS = 0
            HOOKS["play create"] = function()
                local r = display.newRect( composer.getScene( "play" ).view, 0, 0, 4, 4 )
                r.isVisible = false
                function r:enterFrame() TICKS = TICKS + 1 end
                Runtime:addEventListener( "enterFrame", r )
            end
            HOOKS["play hide will"] = function()
                if not FAILED then
                    FAILED = true
                    error( "cannot leave" )
                end
            end
            at( 100, function() go( "play", { effect = "fade", time = 100 } ) end )
            at( 500, function()
                print( "CAUGHT " .. select( 2, pcall( go, "shop", { effect = "fade", time = 200 } ) ) )
                local ticks = TICKS
                at( 200, function()
                    print( "PREVIOUS " .. tostring( composer.getSceneName( "previous" ) ) .. " TICKING "
                        .. tostring( TICKS > ticks ) )
                end )
            end )
          )lua",
          "", 900, "play", nullptr, false, nullptr, { "cannot leave", "PREVIOUS menu TICKING true" } },
    };
    for (const OverlapCase& c : cases)
    {
        CheckTheRule(c);
    }
}

} // namespace
