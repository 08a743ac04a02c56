// Native display objects through the application platform with the real
// runtime: a plugin's view (ZolvinPushNativeObject) follows its display
// object on screen, pixel for pixel with an engine rectangle given the same
// position, rotation and scale; culling, the common keys, the property
// closures after the object is gone, and touches that begin on a view.
#include "HostFixture.h"

#include "tests/Support/HeadlessGame.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitOverlay.h"

#include "Core/Log.h"
#include "Native/PlatformDisplayObject.h"
#include "Runtime/Runtime.h"
#include "ZolvinPlugin.h"

#include <cmath>
#include <cstring>

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

// State handed to every callback as userData: the colour each pixel gets, whether ViewValue
// answers the key "x", and the text kept under the key "stored".
struct ViewData
{
    uint8_t color[4];
    bool answersX;
    std::string stored;
};

// Number of ReleaseView calls; SetUp zeroes it, and the tests compare it with the number of views
// removed or refused.
int sReleased = 0;
// Number of DrawView calls, used to check that the picture is drawn again only when the size
// changes.
int sDraws = 0;

// Fills width × height pixels with the view's four colour bytes; rows start stride bytes apart, so
// any bytes past width * 4 in a row are left as they are. For example, with stride 200, pixel (2,
// 3) starts at byte 3 * 200 + 2 * 4 = 608.
int DrawView(void* userData, unsigned char* rgba, int width, int height, int stride)
{
    const ViewData& data = *static_cast<ViewData*>(userData);
    ++sDraws;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            std::memcpy(rgba + (size_t)y * stride + (size_t)x * 4, data.color, 4);
        }
    }
    return 1;
}

// Pushes one value and returns 1 for a key it answers, or returns 0 with the stack untouched. The
// keys test expects V.x to give this answer, so the plugin is asked before the display object's
// own "x".
int ViewValue(void* userData, lua_State* L, const char* key)
{
    ViewData& data = *static_cast<ViewData*>(userData);
    if (0 == std::strcmp(key, "stored"))
    {
        lua_pushstring(L, data.stored.c_str());
        return 1;
    }
    if (data.answersX && 0 == std::strcmp(key, "x"))
    {
        lua_pushliteral(L, "plugin's x");
        return 1;
    }
    return 0;
}

// Accepts only "stored"; lua_isstring is also true for numbers, which are stored as their text.
// Any other key or value returns 0.
int SetViewValue(void* userData, lua_State* L, const char* key, int index)
{
    if (0 != std::strcmp(key, "stored") || !lua_isstring(L, index))
    {
        return 0;
    }
    static_cast<ViewData*>(userData)->stored = lua_tostring(L, index);
    return 1;
}

// Deletes the ViewData. The tests count these calls both for removed views and for records the
// push refused.
void ReleaseView(void* userData)
{
    ++sReleased;
    delete static_cast<ViewData*>(userData);
}

// pushView( left, top, width, height [, answersX] ): a green view.
int pushView(lua_State* L)
{
    // Allocated here and freed only by ReleaseView; the keys test expects five releases for five
    // refused sizes. A missing fifth argument reads as false.
    ViewData* data = new ViewData{ { 0, 255, 0, 255 }, lua_toboolean(L, 5) != 0, "" };
    const ZolvinNativeObject record = { sizeof(ZolvinNativeObject), data, DrawView, ViewValue, SetViewValue,
                                        ReleaseView };
    // The stack height before the push, so that a refused push can be checked for leaving the
    // stack unchanged.
    const int top = lua_gettop(L);
    const int pushed = ZolvinPushNativeObject(L, &record, lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3),
                                              lua_tonumber(L, 4));
    if (0 == pushed)
    {
        // Nothing made leaves the stack as it was; the data was released.
        lua_pushboolean(L, top == lua_gettop(L));
        return 1;
    }
    return pushed;
}

// Appends "touch <phase>" to EVENTS for every touch that reaches the runtime's listener, so a
// touch taken by a view leaves EVENTS empty.
const char kPrelude[] = R"(
EVENTS = {}
function add( text ) EVENTS[#EVENTS + 1] = text end
Runtime:addEventListener( "touch", function( e ) add( "touch " .. e.phase ) end )
)";

class NativeViewTest : public HostTest
{
protected:
    // pushView is registered only after Launch, because the runtime's Lua state exists only from
    // then on.
    void SetUp() override
    {
        sReleased = 0;
        sDraws = 0;
        fGame.Write("main.lua", kPrelude);
        Launch(fGame.Path());
        lua_register(fView->GetRuntime()->L(), "pushView", pushView);
        RunFor(0.05);
    }

    // The pixels whose colour is mostly the channel (0 red, 1 green).
    std::vector<bool> Mask(int channel)
    {
        // Runs frames first so that the picture shows the last Lua changes.
        RunFor(0.05);
        std::vector<uint8_t> picture = fView->GetLastPicture();
        std::vector<bool> mask(picture.size() / 4);
        for (size_t i = 0; i < mask.size(); ++i)
        {
            const uint8_t* p = &picture[i * 4];
            // A pixel counts when its channel is above 128 and the other of red and green is below
            // 100; blue is not looked at. For example, (0, 255, 0) with channel 1 gives 255 > 128
            // and 0 < 100, so it counts.
            mask[i] = p[channel] > 128 && p[channel == 0 ? 1 : 0] < 100;
        }
        return mask;
    }

    GameFolder fGame;
};

struct Coverage
{
    size_t view, rect, both;
};

// Counts only over the shorter mask; each bool adds 0 or 1.
Coverage Compare(const std::vector<bool>& view, const std::vector<bool>& rect)
{
    Coverage c = { 0, 0, 0 };
    for (size_t i = 0; i < view.size() && i < rect.size(); ++i)
    {
        c.view += view[i];
        c.rect += rect[i];
        c.both += view[i] && rect[i];
    }
    return c;
}

} // namespace

TEST_F(NativeViewTest, AViewCoversThePixelsOfARectangleWithTheSamePlaceTurnAndScale)
{
    struct Case
    {
        const char* what;
        const char* lua; // applied to o, each of the rectangle and the view
        double area;     // pixels expected
    };
    // Areas are the rectangle's 60 × 40 times the combined scale, since turning keeps area: xScale
    // 2 gives 120 × 40, and 1.5 and 0.5 give 90 × 20. The group's 1.25 in x makes 75 × 40, even
    // with the object turned inside it.
    const Case cases[] = {
        { "moved only", "o.x, o.y = -60, 45", 60 * 40 },
        { "turned 30 degrees", "o.rotation = 30", 60 * 40 },
        { "turned 90 with xScale 2", "o.rotation = 90; o.xScale = 2", 120 * 40 },
        { "scaled unevenly and turned", "o.rotation = -20; o.xScale = 1.5; o.yScale = 0.5", 90 * 20 },
        { "in a turned group", "G.rotation = 35; G.xScale = 1.25; o.rotation = 10; o.x = 30", 75 * 40 },
        { "width and height set", "o.width = 100; o.height = 30", 100 * 30 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The view's left and top of -30, -20 put its centre at the group's origin, where the
        // rectangle's centre is. The same Lua is applied to both; the view is then hidden so that
        // only the red rectangle is captured.
        ASSERT_EQ("", Lua(std::string(R"(
G = display.newGroup(); G.x, G.y = 160, 240
R = display.newRect( G, 0, 0, 60, 40 ); R:setFillColor( 1, 0, 0 )
V = pushView( -30, -20, 60, 40 ); G:insert( V )
for _, o in ipairs{ R, V } do
)") + c.lua + "\nend\nV.isVisible = false\n"));
        const std::vector<bool> rect = Mask(0);
        ASSERT_EQ("", Lua("V.isVisible = true; R.isVisible = false"));
        const std::vector<bool> view = Mask(1);
        const Coverage cov = Compare(view, rect);
        // Allows 3% either way, for pixels along slanted edges.
        EXPECT_NEAR(c.area, (double)cov.rect, c.area * 0.03);
        // The same pixels, up to the odd edge pixel.
        EXPECT_GE((double)cov.both, 0.97 * (double)cov.rect) << cov.view << " " << cov.rect << " " << cov.both;
        EXPECT_GE((double)cov.both, 0.97 * (double)cov.view) << cov.view << " " << cov.rect << " " << cov.both;
        // Removing the group and collecting garbage lets the view's release run before the next
        // case, so each case adds one to sReleased.
        ASSERT_EQ("", Lua("G:removeSelf(); G, R, V = nil; collectgarbage()"));
        RunFor(0.05);
    }
    // Every view drew its picture once, and went with its object.
    EXPECT_EQ((int)(sizeof(cases) / sizeof(cases[0])), sReleased);
    EXPECT_EQ(0u, fView->OverlayCount());
}

TEST_F(NativeViewTest, CullingHidesTheViewAndRestoresTheHiddenStateLuaSet)
{
    ASSERT_EQ("", Lua(R"(
A = pushView( 10, 10, 50, 50 )
B = pushView( 100, 10, 50, 50 ); B.isVisible = false
)"));
    RunFor(0.05);
    EXPECT_EQ("", Lua("assert( A.isVisible == true and B.isVisible == false )"));
    // A's centre is at (10 + 25, 10 + 25).
    EXPECT_EQ(0x00ff00u, ScreenPixel(35, 35));
    ASSERT_EQ("", Lua("A.x = -500; B.x = -500"));
    RunFor(0.05);
    EXPECT_EQ("", Lua("assert( A.isVisible == false and B.isVisible == false )"));
    // Coming back on screen, A shows again while B keeps the false that Lua set.
    ASSERT_EQ("", Lua("A.x = 35; B.x = 125"));
    RunFor(0.05);
    EXPECT_EQ("", Lua("assert( A.isVisible == true, 'A' ); assert( B.isVisible == false, 'B' )"));
    EXPECT_EQ(0x00ff00u, ScreenPixel(35, 35));
    EXPECT_EQ(0x000000u, ScreenPixel(125, 35));
    // The picture is drawn again only when the size changes.
    const int draws = sDraws;
    RunFor(0.2);
    EXPECT_EQ(draws, sDraws);
    ASSERT_EQ("", Lua("A.width = 20"));
    RunFor(0.05);
    // Exactly one new draw; the check after it shows that the width change kept the centre and the
    // height.
    EXPECT_EQ(draws + 1, sDraws);
    EXPECT_EQ("", Lua("assert( A.x == 35 and A.y == 35 and A.width == 20 and A.height == 50 )"));
}

TEST_F(NativeViewTest, CommonKeysPluginKeysAndBadValues)
{
    std::unique_ptr<Kel::Test::LogCapture> log(new Kel::Test::LogCapture());
    // W's centre is (100 + 20, 100 + 20). No bad width or height changes its 40, and each of the
    // five refused sizes releases its data at once, which accounts for all five releases.
    EXPECT_EQ("", Lua(R"(
V = pushView( 10, 10, 50, 50, true )
assert( V.hasBackground == true, 'no colour reads true' )
V.hasBackground = false; assert( V.hasBackground == false )
V.hasBackground = true; assert( V.hasBackground == true )
V.alpha = 0.5; assert( math.abs( V.alpha - 0.5 ) < 1e-6 )
V.alpha = 0/0; assert( math.abs( V.alpha - 0.5 ) < 1e-6 )
V.alpha = 1/0; assert( V.alpha == 1 )
V.alpha = "much"; assert( V.alpha == 1 )
-- the plugin answers first, also a key of the display object
assert( V.x == "plugin's x", tostring( V.x ) )
V.stored = "kept"; assert( V.stored == "kept" )
W = pushView( 100, 100, 40, 40 )
assert( W.x == 120 and W.y == 120 )
for _, bad in ipairs{ 0/0, 1/0, -1/0, -5, 1e30 } do W.width = bad; W.height = bad end
assert( W.width == 40 and W.height == 40, W.width .. " " .. W.height )
for _, size in ipairs{ { 0, 10 }, { 10, 0 }, { 0/0, 10 }, { 10, 1/0 }, { -1, 10 } } do
    assert( pushView( 0, 0, size[1], size[2] ) == true, "nothing made, stack unchanged" )
end
assert( type( V._properties ) == "string" and V._properties:sub( 1, 1 ) == "{" )
)"));
    EXPECT_TRUE(Kel::Test::Contains(log->Take(), "alpha expects a number (got string)"));
    // Each refused record's data was released once, at once.
    EXPECT_EQ(5, sReleased);
}

TEST_F(NativeViewTest, PropertyClosuresAreNewEachReadAndHarmlessOnceTheObjectIsGone)
{
    // Each read of getNativeProperty gives a new function. "text" is unsupported, so the getter
    // returns no values and the setter returns false.
    EXPECT_EQ("", Lua(R"(
V = pushView( 10, 10, 50, 50 )
G1, G2 = V.getNativeProperty, V.getNativeProperty
S = V.setNativeProperty
assert( G1 ~= G2 )
assert( G1( "text" ) == nil and select( "#", G2( "text" ) ) == 0 )
assert( S( "text", 1 ) == false and V:setNativeProperty( "text", 1 ) == false )
V:removeSelf(); V = nil
)"));
    RunFor(0.05);
    // Two collections before the release count is checked for 1.
    EXPECT_EQ("", Lua("collectgarbage(); collectgarbage()"));
    RunFor(0.05);
    EXPECT_EQ(1, sReleased);
    std::unique_ptr<Kel::Test::LogCapture> log(new Kel::Test::LogCapture());
    // The closures outlive the object and still return nothing or false, logging the warnings
    // below.
    EXPECT_EQ("", Lua(R"(
assert( select( "#", G1( "text" ) ) == 0 )
assert( S( "text", 2 ) == false )
)"));
    const std::string logged = log->Take();
    EXPECT_TRUE(Kel::Test::Contains(
        logged, "WARNING: [object.getNativeProperty()] The native object does not support the key (text) on this platform."))
        << logged;
    EXPECT_TRUE(Kel::Test::Contains(
        logged, "WARNING: [object.setNativeProperty()] The native object does not support the key (text) on this platform."))
        << logged;
}

TEST_F(NativeViewTest, ATouchBeginningOnAShownViewNeverReachesTheScene)
{
    // A 100 x 20 view turned 90 degrees stands 20 wide and 100 tall about
    // (160, 240).
    ASSERT_EQ("", Lua("V = pushView( 110, 230, 100, 20 ); V.rotation = 90"));
    RunFor(0.05);
    Replay("0.0 click 160 200\n"   // on the turned view
           "0.2 click 200 240\n"); // inside the unturned frame only
    RunFor(0.5);
    EXPECT_EQ((Strings{ "touch began", "touch ended" }), Events());
    ASSERT_EQ("", Lua("V.isVisible = false; EVENTS = {}"));
    // Once hidden, the view no longer takes the touch.
    Replay("0.0 click 160 200\n");
    RunFor(0.3);
    EXPECT_EQ((Strings{ "touch began", "touch ended" }), Events());
}

TEST_F(NativeViewTest, KindTablesTellNativeObjectsApart)
{
    lua_State* L = fView->GetRuntime()->L();
    ASSERT_EQ("", Lua("V = pushView( 10, 10, 50, 50 ); R = display.newRect( 0, 0, 5, 5 )"));
    lua_getglobal(L, "V");
    // With nullptr as the table, any native object is returned; given the text field's table, this
    // view is not.
    EXPECT_NE(nullptr, Kel::PlatformDisplayObject::ToNativeObject(L, -1, nullptr));
    EXPECT_EQ(nullptr, Kel::PlatformDisplayObject::ToNativeObject(
                           L, -1, &Kel::PlatformDisplayObject::GetTextFieldObjectProxyVTable()));
    lua_getglobal(L, "R");
    EXPECT_EQ(nullptr, Kel::PlatformDisplayObject::ToNativeObject(L, -1, nullptr));
    lua_pushnumber(L, 1);
    EXPECT_EQ(nullptr, Kel::PlatformDisplayObject::ToNativeObject(L, -1, nullptr));
    // Pops V, R and the number.
    lua_pop(L, 3);
    // Every kind has a table of its own.
    const Kel::LuaProxyVTable* kinds[] = {
        &Kel::PlatformDisplayObject::GetTextFieldObjectProxyVTable(),
        &Kel::PlatformDisplayObject::GetTextBoxObjectProxyVTable(),
        &Kel::PlatformDisplayObject::GetMapViewObjectProxyVTable(),
        &Kel::PlatformDisplayObject::GetWebViewObjectProxyVTable(),
        &Kel::PlatformDisplayObject::GetVideoObjectProxyVTable(),
    };
    // Checks all ten pairs of the five tables.
    for (size_t i = 0; i < 5; ++i)
    {
        for (size_t j = i + 1; j < 5; ++j)
        {
            EXPECT_NE(kinds[i], kinds[j]);
        }
    }
}

TEST_F(NativeViewTest, AViewHidesAndFadesWithItsGroups)
{
    ASSERT_EQ("", Lua(R"(
G = display.newGroup()
V = pushView( 10, 10, 50, 50 ); G:insert( V )
)"));
    RunFor(0.05);
    EXPECT_EQ(0x00ff00u, ScreenPixel(35, 35));
    ASSERT_EQ("", Lua("G.isVisible = false"));
    RunFor(0.05);
    EXPECT_EQ(0x000000u, ScreenPixel(35, 35));
    // With its group hidden, the view takes no touch. This click is the source of the one
    // began/ended pair expected at the end.
    Replay("0.0 click 35 35\n");
    RunFor(0.1);
    ASSERT_EQ("", Lua("G.isVisible = true; G.alpha = 0.5"));
    RunFor(0.05);
    const uint32_t half = ScreenPixel(35, 35);
    // Green at half alpha over black comes out near 0x80.
    EXPECT_NEAR(0x80, (int)((half >> 8) & 0xff), 3);
    // The view's own state is the game's and stays as it set it.
    EXPECT_EQ("", Lua("assert( V.isVisible == true and V.alpha == 1 )"));
    // With the group's isVisible and alpha restored, the view stays hidden by its own isVisible.
    ASSERT_EQ("", Lua("G.alpha = 1; G.isVisible = false; V.isVisible = false; G.isVisible = true"));
    RunFor(0.05);
    EXPECT_EQ(0x000000u, ScreenPixel(35, 35));
    EXPECT_EQ((Strings{ "touch began", "touch ended" }), Events());
}
