// Kel::Test::GameCenterGame: a game run by the real runtime with the Game
// Center provider over a ScriptedGameService. gameNetwork and the provider
// module are preloaded (a test program exports no openers for `require` to
// find), the host context is set, so that sign-in screens are reported, and
// the game has a global `events` list that `listener(tag)` fills with one
// line per event it hears: "tag: {key=value ...}", keys sorted, images as
// "image WxH", dates as "<date>".
#ifndef KEL_TESTS_PLUGINS_GAMECENTER_GAMECENTERGAME_H
#define KEL_TESTS_PLUGINS_GAMECENTER_GAMECENTERGAME_H

#include "tests/Plugins/GameCenter/ScriptedGameService.h"
#include "tests/Support/HeadlessGame.h"

#include "ZolvinPlugin.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
int luaopen_gameNetwork(lua_State* L);
int luaopen_ZolvinProvider_gameNetwork_gamecenter(lua_State* L);
}

namespace Kel {
namespace Test {

const char kGameCenterPrelude[] = R"(
gameNetwork = require "gameNetwork"
events = {}
function describe( v )
    if type( v ) == "table" and v.removeSelf and v.contentWidth then
        return "image " .. v.contentWidth .. "x" .. v.contentHeight
    elseif type( v ) == "table" then
        local keys = {}
        for k in pairs( v ) do keys[#keys + 1] = k end
        table.sort( keys, function( a, b ) return tostring( a ) < tostring( b ) end )
        local parts = {}
        for _, k in ipairs( keys ) do
            -- dates are the machine's clock in its locale
            local text = ( k == "date" or k == "lastReportedDate" ) and type( v[k] ) == "string" and "<date>"
            parts[#parts + 1] = tostring( k ) .. "=" .. ( text or describe( v[k] ) )
        end
        return "{" .. table.concat( parts, " " ) .. "}"
    elseif type( v ) == "string" then
        return ( v:gsub( "[%z\1-\31\127-\255]", function( c ) return string.format( "\\%d", c:byte() ) end ) )
    end
    return tostring( v )
end
function listener( tag )
    return function( e ) events[#events + 1] = tag .. ": " .. describe( e ) end
end
function taken()
    local all = table.concat( events, "\n" )
    events = {}
    return all
end
)";

class GameCenterGame
{
public:
    GameCenterGame()
    {
        game.OnLuaLibrariesOpen([this](lua_State* L) {
            lua_getglobal(L, "package");
            lua_getfield(L, -1, "preload");
            lua_pushcfunction(L, luaopen_gameNetwork);
            lua_setfield(L, -2, "gameNetwork");
            lua_pushcfunction(L, luaopen_ZolvinProvider_gameNetwork_gamecenter);
            lua_setfield(L, -2, "ZolvinProvider.gameNetwork.gamecenter");
            lua_pop(L, 2);
            ZolvinLuaInitializeContext(L, &fHostContext, nullptr);
        });
        game.Write("main.lua", kGameCenterPrelude);
        started = game.Start();
        service.local.player.playerID = "G:1";
        service.local.player.alias = "me";
    }

    // Runs the chunk, then delivers what the service has for the game;
    // answers the chunk's error ("" for none). The log goes to log.
    std::string Run(const std::string& chunk, std::string* log = nullptr)
    {
        const std::string error = game.Try(chunk, log);
        service.Deliver();
        return error;
    }
    // The events heard since the last call, one a line.
    std::string Events() { return game.Eval("taken()"); }

    // init with the listener "init", signed in; its events are taken.
    void SignIn()
    {
        Run("gameNetwork.init( 'gamecenter', listener( 'init' ) )");
        service.ReportAuthentication(false, true);
        service.Deliver();
        Events();
        service.ClearCalls();
    }

    // A match of the local player (G:1, whose turn it is) with the others,
    // made known to the provider as "createMatch" would; its ID.
    std::string AddMatch(const std::string& matchID, const std::vector<std::string>& others)
    {
        GameServiceMatch match;
        match.matchID = matchID;
        match.status = GameServiceMatch::kOpen;
        match.current = 0;
        for (const std::string& id : others)
        {
            GameServiceParticipant p;
            p.playerID = id;
            p.status = id == service.local.player.playerID ? GameServiceParticipant::kActive
                                                           : GameServiceParticipant::kInvited;
            match.participants.push_back(p);
        }
        service.found = match;
        Run("gameNetwork.request( 'createMatch', { listener = function() end } )");
        service.ClearCalls();
        return matchID;
    }

    ScriptedGameService service; // before the game: it outlives the runtime
    HeadlessGame game;
    bool started = false;

private:
    int fHostContext = 0;
};

} // namespace Test
} // namespace Kel

#endif // KEL_TESTS_PLUGINS_GAMECENTER_GAMECENTERGAME_H
