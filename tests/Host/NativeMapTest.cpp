// The native map view in a launched application: tiles from a game folder
// and from a server on 127.0.0.1 drawn where Web Mercator puts them (and
// from the cache once the server is gone), the graticule without a source,
// taps giving the coordinate under them, markers and their callouts, drags,
// pinches and the wheel, and geocoding against the test server
// (tests/Host/data/mapserver/server.py).
#include "HostFixture.h"

#include "platform/ios/IPhoneNativeMap.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitLocationManager.h"
#include "platform/ios/kit/KitOverlay.h"
#include "RunLoop/KitClock.h"

#include "Native/PlatformDisplayObject.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace KelTest;

namespace {

const double kPi = 3.14159265358979323846;

// The colour of tile (x, y) of zoom 2 in the test tile sets.
uint32_t TileColor(int x, int y)
{
    return ((uint32_t)(30 + 60 * x) << 16) | ((uint32_t)(30 + 60 * y) << 8) | 200u;
}

// Writes the 16 tiles of zoom 2 as folder/2/x/y.png.
void WriteTiles(const GameFolder& game, const std::string& folder)
{
    for (int x = 0; x < 4; ++x)
    {
        std::filesystem::create_directories(game.Path() + "/" + folder + "/2/" + std::to_string(x));
        for (int y = 0; y < 4; ++y)
        {
            game.WritePNG(folder + "/2/" + std::to_string(x) + "/" + std::to_string(y) + ".png", 256, 256,
                          (TileColor(x, y) << 8) | 0xffu);
        }
    }
}

// Web Mercator, written out again: the world's unit square.
void Project(double lat, double lon, double& u, double& v)
{
    const double r = lat * kPi / 180.0;
    u = (lon + 180.0) / 360.0;
    v = (1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / kPi) / 2.0;
}

class MapServer
{
public:
    explicit MapServer(const std::string& tiles)
    {
        const std::string portFile = fFolder.Path() + "/port";
        fLog = fFolder.Path() + "/requests";
        fPid = fork();
        if (0 == fPid)
        {
            execlp("python3", "python3", KEL_MAP_TEST_SERVER, portFile.c_str(), fLog.c_str(), tiles.c_str(),
                   (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 1200 && port.empty(); ++i)
        {
            std::ifstream in(portFile);
            std::getline(in, port);
            if (port.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
    }
    ~MapServer() { Stop(); }
    void Stop()
    {
        if (fPid > 0)
        {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
            fPid = -1;
        }
    }
    // The paths asked for so far.
    std::string Requests() const
    {
        std::ifstream in(fLog);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string port;

private:
    GameFolder fFolder;
    std::string fLog;
    pid_t fPid = -1;
};

const char kPrelude[] = R"(
EVENTS = {}
function add( text ) EVENTS[#EVENTS + 1] = text end
FRAMES = 0
Runtime:addEventListener( "enterFrame", function() FRAMES = FRAMES + 1 end )
)";

class NativeMapTest : public HostTest
{
protected:
    // Launches the game with these Info.plist entries (key, string value).
    void Start(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
        for (const auto& entry : entries)
        {
            plist += "<key>" + entry.first + "</key><string>" + entry.second + "</string>\n";
        }
        fGame.Write("Info.plist", plist + "</dict></plist>\n");
        fGame.Write("main.lua", kPrelude);
        Launch(fGame.Path());
        RunFor(0.05);
    }

    std::string Lua(const std::string& chunk)
    {
        lua_State* L = fView->GetRuntime()->L();
        const int top = lua_gettop(L);
        std::string result;
        if (0 != luaL_dostring(L, chunk.c_str()))
        {
            result = std::string("error: ") + lua_tostring(L, -1);
        }
        else if (lua_gettop(L) > top)
        {
            result = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : "nil";
        }
        lua_settop(L, top);
        return result;
    }

    // Turns the run loop until the chunk answers true, for at most that
    // many seconds of real time (the network keeps real time).
    bool WaitUntil(const std::string& condition, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            RunFor(0.02);
            if ("true" == Lua("return " + condition))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The expected colour of view point (px, py) of a 256-point view at
    // zoom 2 centred on (lat, lon); 0 near a tile edge (not checked).
    static uint32_t Expected(double lat, double lon, double px, double py)
    {
        double cu, cv;
        Project(lat, lon, cu, cv);
        const double wx = cu * 1024.0 + px - 128.0, wy = cv * 1024.0 + py - 128.0;
        const double fx = std::fmod(wx + 4096.0, 256.0), fy = std::fmod(wy, 256.0);
        if (fx < 2.0 || fx > 254.0 || fy < 2.0 || fy > 254.0 || wy < 0.0 || wy >= 1024.0)
        {
            return 0;
        }
        return TileColor(((int)std::floor(wx / 256.0) % 4 + 4) % 4, (int)std::floor(wy / 256.0));
    }

    // Checks a grid of points of the view at (32, 112), 256 x 256 points
    // (made centred on 160, 240).
    int Mismatches(double lat, double lon)
    {
        int bad = 0, checked = 0;
        for (int py = 4; py < 256; py += 21)
        {
            for (int px = 4; px < 256; px += 21)
            {
                uint32_t want = Expected(lat, lon, px + 0.5, py + 0.5);
                if (0 == want)
                {
                    continue;
                }
                if (want == fBrokenTile)
                {
                    want = 0xDDDDDDu; // no tile: the grey beyond the map
                }
                ++checked;
                const uint32_t got = ScreenPixel(32 + px, 112 + py);
                if (got != want)
                {
                    ADD_FAILURE() << "at " << px << "," << py << " got " << std::hex << got << " want " << want;
                    ++bad;
                }
            }
        }
        EXPECT_GT(checked, 100);
        return bad;
    }

    // The map object of the global M.
    Kel::IPhoneNativeMap* Map()
    {
        lua_State* L = fView->GetRuntime()->L();
        lua_getglobal(L, "M");
        Kel::PlatformDisplayObject* object = Kel::PlatformDisplayObject::ToNativeObject(
            L, -1, &Kel::PlatformDisplayObject::GetMapViewObjectProxyVTable());
        lua_pop(L, 1);
        return dynamic_cast<Kel::IPhoneNativeMap*>(object);
    }

    // How many pixels of the screen's rectangle [x0, x1) x [y0, y1) the
    // test accepts.
    template <typename Test>
    int Count(int x0, int y0, int x1, int y1, Test test)
    {
        const std::vector<uint8_t> picture = fView->GetLastPicture();
        const int w = fView->GetScreenWidth(), h = fView->GetScreenHeight();
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
        {
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
            {
                const uint8_t* p = &picture[((size_t)y * w + x) * 4];
                n += test(((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2]) ? 1 : 0;
            }
        }
        return n;
    }

    GameFolder fGame;
    uint32_t fBrokenTile = 0; // a tile that is no picture
};

bool IsWhite(uint32_t p)
{
    return 0xFFFFFFu == p;
}

// Text of the callout's title (black) or subtitle (grey).
bool IsTitleInk(uint32_t p)
{
    return ((p >> 16) & 0xff) < 0x50 && ((p >> 8) & 0xff) < 0x50 && (p & 0xff) < 0x50;
}

bool IsSubtitleInk(uint32_t p)
{
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return r >= 0x60 && r <= 0x90 && std::abs(r - g) <= 4 && b >= r && b - r <= 8;
}

} // namespace

TEST_F(NativeMapTest, TilesFromAFolderLandWhereWebMercatorSays)
{
    WriteTiles(fGame, "maps/tiles");
    Start({ { "ZolvinMapTiles", "maps/tiles" } });
    // A longitude span of 90 degrees over 256 points is zoom 2 exactly.
    const struct
    {
        double lat, lon;
    } centres[] = { { 40, -100 }, { -33.5, 151.2 }, { 0, 179.5 } };
    for (const auto& c : centres)
    {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
        ASSERT_EQ("", Lua("if not M then M = native.newMapView( 160, 240, 256, 256 ) end\n"
                          "M:setRegion( " + std::to_string(c.lat) + ", " + std::to_string(c.lon) + ", 1, 90 )"));
        RunFor(0.05);
        EXPECT_EQ(0, Mismatches((float)c.lat, (float)c.lon));
    }
    // Outside the view the game shows.
    EXPECT_EQ(0x000000u, ScreenPixel(20, 240));
    // An idle map over an idle game draws nothing again, and the screen is
    // not composed again either; a change composes it once more.
    ASSERT_EQ(1u, fView->OverlayCount());
    const unsigned draws = fView->OverlayAt(0)->ContentDrawCount();
    const unsigned compositions = fView->GetCompositionCount();
    const unsigned presents = fView->GetPresentCount();
    RunFor(0.5);
    EXPECT_EQ(draws, fView->OverlayAt(0)->ContentDrawCount());
    EXPECT_EQ(compositions, fView->GetCompositionCount());
    EXPECT_GE(fView->GetPresentCount(), presents + 10);
    EXPECT_EQ(0, Mismatches((float)0, (float)179.5));
    ASSERT_EQ("", Lua("M:setCenter( 40, -100 )"));
    RunFor(0.1);
    EXPECT_EQ(draws + 1, fView->OverlayAt(0)->ContentDrawCount());
    EXPECT_EQ(compositions + 1, fView->GetCompositionCount());
    EXPECT_EQ(0, Mismatches((float)40, (float)-100));
    // No geocoding service: error events.
    ASSERT_EQ("", Lua("M:requestLocation( 'Paris', function( e ) add( tostring( e.isError ) .. '|' .. e.errorMessage ) end )"));
    ASSERT_TRUE(WaitUntil("#EVENTS == 1", 5));
    EXPECT_EQ("true|No geocoding service is configured.", Lua("return EVENTS[1]"));
}

TEST_F(NativeMapTest, TilesFromAServerAreCachedAndShownOnceTheServerIsGone)
{
    GameFolder tiles;
    WriteTiles(tiles, "t");
    // One tile the server sends is no picture: it is not shown nor kept.
    tiles.Write("t/2/1/2.png", "<html>not found</html>");
    fBrokenTile = TileColor(1, 2);
    MapServer server(tiles.Path() + "/t");
    ASSERT_FALSE(server.port.empty());
    Start({ { "ZolvinMapTiles", "http://127.0.0.1:" + server.port + "/tiles/{z}/{x}/{y}.png" } });
    ASSERT_EQ("", Lua("M = native.newMapView( 160, 240, 256, 256 ); M:setRegion( 40, -100, 1, 90 )"));
    // The tiles come in over the network; then the map shows them.
    const uint32_t want = Expected(40, -100, 128.5, 128.5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ScreenPixel(32 + 128, 112 + 128) != want
            || std::string::npos == server.Requests().find("/tiles/2/1/2.png"))
           && std::chrono::steady_clock::now() < deadline)
    {
        RunFor(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The last answers land.
    WaitUntil("false", 2.0);
    EXPECT_EQ(0, Mismatches(40, -100));
    EXPECT_NE(std::string::npos, server.Requests().find("/tiles/2/0/1.png"));
    EXPECT_NE(std::string::npos, server.Requests().find("/tiles/2/1/2.png")) << server.Requests();
    int cached = 0;
    const std::string caches =
        Kel::KitFileManager::SearchPathForDirectory(Kel::KitFileManager::kCachesDirectory, Kel::KitBundle::MainBundle());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(caches))
    {
        const std::string path = entry.path().string();
        cached += path.size() > 4 && 0 == path.compare(path.size() - 4, 4, ".png");
        EXPECT_EQ(std::string::npos, path.find("2/1/2.png")) << path;
    }
    EXPECT_GE(cached, 3);

    // A new map with the server gone draws the cached tiles.
    server.Stop();
    ASSERT_EQ("", Lua("M:removeSelf(); M = native.newMapView( 160, 240, 256, 256 ); M:setRegion( 40, -100, 1, 90 )"));
    RunFor(0.1);
    EXPECT_EQ(0, Mismatches(40, -100));
}

TEST_F(NativeMapTest, TapsGiveTheCoordinateAndMarkersTheirEvents)
{
    fGame.WritePNG("pin.png", 20, 10, 0x0000ffffu);
    Start({});
    ASSERT_EQ("", Lua(R"(
M = native.newMapView( 160, 240, 320, 480 )
M:setRegion( 40, -100, 1, 112.5 )
M:addEventListener( "mapLocation", function( e )
    add( string.format( "%s %.6f %.6f", e.type, e.latitude, e.longitude ) ) end )
)"));
    RunFor(0.05);
    // No tile source: the plain graticule.
    EXPECT_EQ(0xEEEADFu, ScreenPixel(13, 17));

    // A 320-point span of 112.5 degrees: zoom 2 again.
    Replay("0 click 250 60\n");
    RunFor(0.1);
    double cu, cv;
    Project((float)40, (float)-100, cu, cv);
    const double u = cu + (250.5 - 160.0) / 1024.0, v = cv + (60.5 - 240.0) / 1024.0;
    const double lon = u * 360.0 - 180.0, lat = std::atan(std::sinh(kPi * (1.0 - 2.0 * v))) * 180.0 / kPi;
    ASSERT_EQ("1", Lua("return #EVENTS"));
    double gotLat = 0, gotLon = 0;
    char type[8] = "";
    ASSERT_EQ(3, std::sscanf(Lua("return EVENTS[1]").c_str(), "%7s %lf %lf", type, &gotLat, &gotLon));
    EXPECT_STREQ("ui", type);
    // Half a point at this zoom.
    EXPECT_NEAR(lon, gotLon, 0.18);
    EXPECT_NEAR(lat, gotLat, 0.18);

    // Ids from 1, never used again (a marker whose image is missing uses
    // one up too); bad ids remove nothing.
    EXPECT_EQ("1 2 3 5 true", Lua(R"(
local a = M:addMarker( 40, -100 )
local b = M:addMarker( 41, -99 )
M:removeMarker( b )
local c = M:addMarker( 42, -98, { title = "T" } )
M:removeMarker( 0/0 ); M:removeMarker( math.huge ); M:removeMarker( "1" )
local d, message = M:addMarker( 40, -90, { imageFile = "missing.png" } )
local e = M:addMarker( 40, -95, { imageFile = "pin.png", listener = function( e )
    add( "marker " .. e.markerId ) end } )
return table.concat( { a, b, c, e, tostring( d == nil and message == "The image file specified was not valid." ) }, " " )
)"));
    RunFor(0.05);
    // The pin of marker 1 stands on the centre; the image's bottom centre
    // is on its coordinate.
    EXPECT_EQ(0xE03030u, ScreenPixel(160, 240 - 19));
    double mx, my;
    {
        double mu, mv;
        Project((float)40, (float)-95, mu, mv);
        mx = 160.0 + (mu - cu) * 1024.0;
        my = 240.0 + (mv - cv) * 1024.0;
    }
    EXPECT_EQ(0x0000ffu, ScreenPixel((int)mx, (int)my - 1));
    EXPECT_EQ(0x0000ffu, ScreenPixel((int)mx - 9, (int)my - 9));
    EXPECT_NE(0x0000ffu, ScreenPixel((int)mx, (int)my + 2));
    EXPECT_NE(0x0000ffu, ScreenPixel((int)mx - 12, (int)my - 5));
    EXPECT_NE(0x0000ffu, ScreenPixel((int)mx, (int)my - 12));

    // A tap on the image marker goes to its listener, not the map's.
    Replay("0 click " + std::to_string((int)mx) + " " + std::to_string((int)my - 4) + "\n");
    RunFor(0.5);
    EXPECT_EQ("2 marker 5", Lua("return #EVENTS .. ' ' .. EVENTS[2]"));

    // A double tap zooms in one level around the same centre.
    Replay("0 click 100 100\n0.1 click 100 100\n");
    RunFor(0.5);
    EXPECT_EQ(0xE03030u, ScreenPixel(160, 240 - 19));
    EXPECT_EQ(0x0000ffu, ScreenPixel((int)(160 + 2 * (mx - 160)), (int)(240 + 2 * (my - 240)) - 1));
    EXPECT_EQ("true", Lua("return #EVENTS == 3"));

    EXPECT_EQ("", Lua("M:removeAllMarkers()"));
    RunFor(0.05);
    EXPECT_NE(0xE03030u, ScreenPixel(160, 240 - 19));
    EXPECT_NE(0x0000ffu, ScreenPixel((int)mx, (int)my - 1));
}

TEST_F(NativeMapTest, GeocodingAgainstAServer)
{
    MapServer server(fGame.Path());
    ASSERT_FALSE(server.port.empty());
    Start({ { "ZolvinGeocoder", "http://127.0.0.1:" + server.port } });
    ASSERT_EQ("", Lua(R"(
M = native.newMapView( 100, 100, 200, 200 )
local function located( e )
    if e.isError then add( "error " .. e.request .. " " .. tostring( e.errorMessage ) .. " " .. e.errorCode )
    else add( string.format( "%s %s %.5f %.5f", e.type, e.request, e.latitude, e.longitude ) ) end
end
local function addressed( e )
    if e.isError then add( "address error " .. tostring( e.errorMessage ) )
    else add( table.concat( { e.street, e.streetDetail, e.city, e.cityDetail, e.region, e.regionDetail,
        e.postalCode, e.country, e.countryCode }, "|" ) ) end
end
for _, a in ipairs{ "Eiffel Tower", "Nowhere", "garbage", "fail" } do M:requestLocation( a, located ) end
M:nearestAddress( 48.85, 2.29, addressed )
M:nearestAddress( 85, 0, addressed )
M:nearestAddress( 10.5, 0, addressed )
M:nearestAddress( 20.5, 0, addressed )
M:nearestAddress( 30, 0 )
)"));
    ASSERT_TRUE(WaitUntil("#EVENTS == 8", 20)) << Lua("return table.concat( EVENTS, '\\n' )");
    std::string all = Lua("table.sort( EVENTS ); return table.concat( EVENTS, '\\n' )");
    EXPECT_EQ("Avenue Anatole France|5|Paris|Gros-Caillou|\xC3\x8Ele-de-France|Paris|75007|France|FR\n"
              "address error The geocoding service answered with status 500.\n"
              "address error The geocoding service's answer could not be read.\n"
              "address error Unable to geocode\n"
              "error Nowhere  0\n"
              "error fail The geocoding service answered with status 500. 500\n"
              "error garbage The geocoding service's answer could not be read. -1\n"
              "request Eiffel Tower 48.85837 2.29448",
              all);
    // Without a listener nothing was looked up.
    EXPECT_EQ(std::string::npos, server.Requests().find("lat=30")) << server.Requests();
    // A listener that is neither a function nor a table is refused.
    EXPECT_NE(std::string::npos, Lua("M:requestLocation( 'x', 5 )").find("A function, or an object able to respond to mapLocation, is expected"));

    // getAddressLocation waits for its own answer: no frame runs meanwhile.
    EXPECT_EQ("48.85837 2.29448 0", Lua(R"(
local before = FRAMES
local lat, lon = M:getAddressLocation( "Eiffel Tower" )
return string.format( "%.5f %.5f %d", lat, lon, FRAMES - before )
)"));
    EXPECT_EQ("0 0", Lua("local lat, lon = M:getAddressLocation( 'fail' ); return lat .. ' ' .. lon"));
    // A service that never answers: 0, 0 after 10 s.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("0 0 0", Lua(R"(
local before = FRAMES
local lat, lon = M:getAddressLocation( "slow" )
return lat .. " " .. lon .. " " .. ( FRAMES - before )
)"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 9.5);
    EXPECT_LT(waited, 15.0);
}

TEST_F(NativeMapTest, DragsPanTheWheelZoomsAndTheUserLocationComesFromTheLocationSource)
{
    // A location source staged by an earlier run in this process goes.
    Kel::KitLocationManager::Shared().Reset();
    Start({});
    ASSERT_EQ("", Lua(R"(
M = native.newMapView( 160, 240, 320, 480 )
M:setRegion( 40, -100, 1, 112.5 )
M:addMarker( 40, -100 )
local l = M:getUserLocation()
assert( l.errorCode == -1 and l.errorMessage == "Location services are disabled.", l.errorMessage )
-- Methods called on something else than a map do nothing.
assert( select( "#", M.addMarker( {}, 1, 2 ) ) == 0 )
)"));
    RunFor(0.05);
    EXPECT_EQ(0xE03030u, ScreenPixel(160, 240 - 19));
    // The point under the finger follows it; the drag is no tap.
    ASSERT_EQ("", Lua("M:addEventListener( 'mapLocation', function() add( 'tap' ) end )"));
    Replay("0 down 1 160 300\n0.05 move 1 180 300\n0.1 move 1 200 310\n0.15 up 1 200 310\n");
    RunFor(0.3);
    EXPECT_EQ(0xE03030u, ScreenPixel(200, 250 - 19));
    EXPECT_NE(0xE03030u, ScreenPixel(160, 240 - 19));
    EXPECT_EQ("0", Lua("return #EVENTS"));

    Replay("0 location 40 -100\n");
    ASSERT_EQ("", Lua("M.isLocationUpdating = true"));
    RunFor(0.2);
    EXPECT_EQ("40 -100 true", Lua(R"(
local l = M:getUserLocation()
return string.format( "%g %g %s", l.latitude, l.longitude, tostring( M.isLocationVisible ) )
)"));
    // The user's blue dot sits on the (moved) coordinate.
    EXPECT_EQ(0x207AFFu, ScreenPixel(200, 250));

    // Two wheel notches zoom in a level about the pointer, 100 points to the
    // left: the coordinate goes twice as far from it.
    Replay("0 wheel 100 250 2\n");
    RunFor(0.1);
    EXPECT_EQ(0x207AFFu, ScreenPixel(300, 250));
    EXPECT_EQ(0xE03030u, ScreenPixel(300, 250 - 19));
    EXPECT_EQ("0", Lua("return #EVENTS"));
    Shutdown();
    Kel::KitLocationManager::Shared().Reset();
}

// isLocationUpdating reads whether the map shows the user's location: not
// without location services, not while the user has not allowed it or
// denied it, and once allowed, as the game asked; a map made after that
// shows it from the start.
TEST_F(NativeMapTest, LocationUpdatingFollowsTheUsersAnswer)
{
    Kel::KitLocationManager::Shared().Reset();
    Start({});
    const char* updating = "return tostring( M.isLocationUpdating )";
    ASSERT_EQ("", Lua("M = native.newMapView( 160, 240, 320, 480 )"));
    EXPECT_EQ("false", Lua(updating));
    ASSERT_EQ("", Lua("M.isLocationUpdating = true"));
    EXPECT_EQ("false", Lua(updating)) << "no location services";
    Replay("0.1 location error 1\n");
    EXPECT_EQ("false", Lua(updating)) << "not answered yet";
    RunFor(0.2);
    EXPECT_EQ("false", Lua(updating)) << "denied";
    ASSERT_EQ("", Lua("M.isLocationUpdating = true"));
    Replay("0.1 location 40 -100\n");
    RunFor(0.2);
    EXPECT_EQ("true", Lua(updating)) << "allowed";
    ASSERT_EQ("", Lua("M.isLocationUpdating = false"));
    EXPECT_EQ("false", Lua(updating));
    ASSERT_EQ("", Lua("M.isLocationUpdating = true"));
    EXPECT_EQ("true", Lua(updating));
    ASSERT_EQ("", Lua("M = native.newMapView( 160, 240, 320, 480 )"));
    EXPECT_EQ("true", Lua(updating)) << "a map made once location use was allowed";
    Shutdown();
    Kel::KitLocationManager::Shared().Reset();
}

TEST_F(NativeMapTest, ATappedMarkerShowsItsCalloutUntilATapElsewhere)
{
    Start({});
    ASSERT_EQ("", Lua(R"(
M = native.newMapView( 160, 240, 320, 480 )
M:setRegion( 40, -100, 1, 112.5 )
M:addEventListener( "mapLocation", function( e ) add( "tap" ) end )
A = M:addMarker( 40, -100, { title = "Harbour", subtitle = "Pier 39, the old quay",
    listener = function( e ) add( "marker " .. e.markerId ) end } )
B = M:addMarker( 40, -80, { title = "B" } )
C = M:addMarker( 40, -120, { listener = function( e ) add( "marker " .. e.markerId ) end } )
)"));
    RunFor(0.05);
    // Above the pins (their heads reach y = 214): no callout yet.
    const auto white = [this]() { return Count(0, 100, 320, 214, IsWhite); };
    // The highest row of the open callout.
    const auto top = [this]() {
        for (int y = 100; y < 214; ++y)
        {
            if (Count(0, y, 320, y + 1, IsWhite) > 0)
            {
                return y;
            }
        }
        return -1;
    };
    EXPECT_EQ(0, white());

    // Marker A: its callout with the title in black and the subtitle in
    // grey above the pin, and the marker's event only.
    Replay("0 click 160 230\n");
    RunFor(0.5);
    EXPECT_EQ("marker 1", Lua("return table.concat( EVENTS, ',' )"));
    EXPECT_EQ(1, Map()->SelectedMarker());
    EXPECT_GT(white(), 2000);
    const int topA = top();
    ASSERT_GT(topA, 100);
    EXPECT_GT(Count(60, topA, 260, topA + 24, IsTitleInk), 30);
    EXPECT_EQ(0, Count(60, topA + 24, 260, 214, IsTitleInk));
    EXPECT_GT(Count(60, topA + 20, 260, 214, IsSubtitleInk), 20);
    // The arrow's tip sits over the pin.
    EXPECT_TRUE(IsWhite(ScreenPixel(160, 214 - 3)));

    // A tap on the callout keeps it and tells no one.
    Replay("0 click 160 " + std::to_string(topA + 10) + "\n");
    RunFor(0.5);
    EXPECT_EQ("marker 1", Lua("return table.concat( EVENTS, ',' )"));
    EXPECT_EQ(1, Map()->SelectedMarker());

    // Marker B (title only, no listener): A's callout closes, B's is lower.
    Replay("0 click 217 230\n");
    RunFor(0.5);
    EXPECT_EQ(2, Map()->SelectedMarker());
    EXPECT_EQ(0, Count(60, 100, 180, 214, IsWhite));
    EXPECT_GT(top(), topA + 10);
    EXPECT_EQ("marker 1", Lua("return table.concat( EVENTS, ',' )"));

    // Marker C has neither title nor subtitle: no callout, its event.
    Replay("0 click 103 230\n");
    RunFor(0.5);
    EXPECT_EQ(0, white());
    EXPECT_EQ("marker 1,marker 3", Lua("return table.concat( EVENTS, ',' )"));

    // A tap on the map closes the callout and gives the map's event.
    Replay("0 click 217 230\n0.5 click 100 400\n");
    RunFor(1.0);
    EXPECT_EQ(0, white());
    EXPECT_EQ(0, Map()->SelectedMarker());
    EXPECT_EQ("marker 1,marker 3,tap", Lua("return table.concat( EVENTS, ',' )"));

    // Removing the marker removes its callout.
    Replay("0 click 160 230\n");
    RunFor(0.5);
    EXPECT_GT(white(), 2000);
    ASSERT_EQ("", Lua("M:removeMarker( A )"));
    RunFor(0.05);
    EXPECT_EQ(0, white());
}

TEST_F(NativeMapTest, TwoFingersZoomAboutTheirMiddleWithinTheZoomLimits)
{
    // The game keeps one touch at a time: the map still gets both fingers.
    Start({});
    ASSERT_EQ("", Lua(R"(
M = native.newMapView( 160, 240, 320, 480 )
M:setRegion( 40, -100, 1, 112.5 )
M:addEventListener( "mapLocation", function( e ) add( "tap" ) end )
M:addMarker( 40, -100 )
M:addMarker( 40, -100 + 40 / 1024 * 360 )
Runtime:addEventListener( "touch", function( e ) add( "game touch" ) end )
)"));
    RunFor(0.05);
    ASSERT_NEAR(2.0, Map()->Zoom(), 1e-6);
    // The pins stand 40 points apart (their heads 19 points up).
    EXPECT_EQ(0xE03030u, ScreenPixel(160, 240 - 19));
    EXPECT_EQ(0xE03030u, ScreenPixel(200, 240 - 19));

    // The fingers' middle goes from (160, 300) to (200, 300) and their
    // distance from 80 to 160: one level in, the point of the middle
    // under the middle.
    Replay("0 down 1 120 300\n0.05 down 2 200 300\n0.1 move 2 240 300\n0.15 move 2 280 300\n0.2 up 2 280 300\n");
    RunFor(0.3);
    EXPECT_NEAR(3.0, Map()->Zoom(), 1e-6);
    EXPECT_EQ(0xE03030u, ScreenPixel(200, 180 - 19));
    EXPECT_EQ(0xE03030u, ScreenPixel(280, 180 - 19));
    EXPECT_NE(0xE03030u, ScreenPixel(160, 240 - 19));
    // The finger left pans on; nothing was a tap, and the game saw nothing.
    Replay("0 move 1 130 310\n0.05 move 1 140 320\n0.1 up 1 140 320\n");
    RunFor(0.3);
    EXPECT_EQ(0xE03030u, ScreenPixel(220, 200 - 19));
    EXPECT_EQ(0xE03030u, ScreenPixel(300, 200 - 19));
    EXPECT_EQ("", Lua("return table.concat( EVENTS, ',' )"));
    // A tap afterwards is a tap again.
    Replay("0.5 click 60 420\n");
    RunFor(0.8);
    EXPECT_EQ("tap", Lua("return table.concat( EVENTS, ',' )"));

    // Zoom limits, and a map that does not zoom: the point under the
    // fingers' middle follows the middle all the same.
    const struct
    {
        double zoom;       // before
        double spread;     // the second finger's move: the distance grows from 40 to 40 + spread
        bool zoomEnabled;
        double expected;
    } cases[] = {
        { 19.0, 120.0, true, 20.0 }, // x4 from 19: stops at 20
        { 1.0, -30.0, true, 0.0 },   // /4 from 1: stops at 0
        { 5.0, 40.0, false, 5.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        Kel::IPhoneNativeMap* map = Map();
        ASSERT_NE(nullptr, map);
        map->SetCenter(40, -100);
        map->SetZoom(c.zoom);
        ASSERT_EQ("", Lua(std::string("M.isZoomEnabled = ") + (c.zoomEnabled ? "true" : "false")));
        double lat, lon;
        map->PointToCoordinate(160, 240, lat, lon);
        const double x2 = 180 + c.spread;
        Replay("0 down 3 140 240\n0.05 down 4 180 240\n0.1 move 4 " + std::to_string(x2) + " 240\n"
               "0.15 up 4 " + std::to_string(x2) + " 240\n0.2 up 3 140 240\n");
        RunFor(0.3);
        EXPECT_NEAR(c.expected, map->Zoom(), 1e-9);
        double x, y;
        map->CoordinateToPoint(lat, lon, x, y);
        EXPECT_NEAR((140 + x2) / 2, x, 1e-3);
        EXPECT_NEAR(240, y, 1e-3);
    }
    EXPECT_EQ("tap", Lua("return table.concat( EVENTS, ',' )"));

    // The map and the game each take their own finger: with one finger on
    // a map over the left half, one more reaches the game, a third does
    // not (the game takes one at a time).
    ASSERT_EQ("", Lua("M:removeSelf(); M = native.newMapView( 80, 240, 160, 480 ); EVENTS = {}\n"
                      "M:addEventListener( 'mapLocation', function( e ) add( 'tap' ) end )"));
    RunFor(0.05);
    Replay("0 down 5 40 100\n0.05 down 6 250 100\n0.1 down 7 260 140\n0.15 up 7 260 140\n0.2 up 6 250 100\n"
           "0.25 up 5 40 100\n");
    RunFor(0.4);
    EXPECT_EQ("game touch,game touch,tap", Lua("return table.concat( EVENTS, ',' )"));
}

TEST_F(NativeMapTest, AnimatedMovesTakeTheirTimeAndAFingerStopsThem)
{
    Start({});
    ASSERT_EQ("", Lua(R"(
M = native.newMapView( 160, 240, 320, 480 )
M:setRegion( 40, -100, 1, 112.5 )
M:setRegion( 10, 20, 1, 112.5 / 8, true )
)"));
    Kel::IPhoneNativeMap* map = Map();
    ASSERT_NE(nullptr, map);
    // Not there at once; on the way after half the time; there at the end,
    // as a move without animation puts it.
    EXPECT_NEAR(2.0, map->Zoom(), 1e-9);
    EXPECT_NEAR(40.0, map->CenterLatitude(), 1e-4);
    RunFor(Kel::IPhoneNativeMap::kAnimationTime * 0.5);
    EXPECT_GT(map->Zoom(), 2.5);
    EXPECT_LT(map->Zoom(), 4.5);
    EXPECT_GT(map->CenterLongitude(), -95.0);
    EXPECT_LT(map->CenterLongitude(), 15.0);
    RunFor(Kel::IPhoneNativeMap::kAnimationTime);
    EXPECT_FALSE(map->IsAnimating());
    EXPECT_NEAR(5.0, map->Zoom(), 1e-6);
    EXPECT_NEAR(10.0, map->CenterLatitude(), 1e-6);
    EXPECT_NEAR(20.0, map->CenterLongitude(), 1e-6);

    // setCenter keeps the zoom; the short way round the world; a finger
    // stops the move where it is.
    ASSERT_EQ("", Lua("M:setCenter( 10, 170, false ); M:setCenter( 10, -170, true )"));
    RunFor(Kel::IPhoneNativeMap::kAnimationTime * 0.5);
    const double lon = map->CenterLongitude();
    EXPECT_TRUE(lon > 170.0 || lon < -170.0) << lon;
    Replay("0 down 1 100 100\n");
    RunFor(Kel::IPhoneNativeMap::kAnimationTime);
    EXPECT_FALSE(map->IsAnimating());
    EXPECT_NEAR(5.0, map->Zoom(), 1e-9);
    EXPECT_NE(-170.0, map->CenterLongitude());
    Replay("0 up 1 100 100\n");
    RunFor(0.05);
}
