// display.loadRemoteImage downloads through network.download and shows the
// served image: the screenshot has its pixels where the game placed it.
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

using namespace KelTest;

namespace {

TEST(NetworkRemoteImage, TheServedImageIsShown)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    Kel::Test::GameFolder served;
    // Left half red, right half blue: the orientation shows too.
    served.WritePNG("picture.png", 100, 60, [](int x, int) { return x < 50 ? 0xff0000ffu : 0x0000ffffu; });
    NetworkGame game;
    const std::string shot = game.data.Path() + "/shot.png";
    const NetworkRun run = game.Run(server.port, "URL = BASE .. '/file?ct=image/png&path=" + served.Path() +
        "/picture.png'\n" + R"lua(
display.loadRemoteImage(URL, "GET", function(e)
	if e.phase == "ended" then
		out("loaded", e.isError, e.status, e.target ~= nil, e.target and e.target.width, e.target and e.target.height)
		timer.performWithDelay(300, function() native.requestExit() end)
	end
end, "remote.png", system.DocumentsDirectory, 160, 240)
)lua", 60, "", "http", "--size 320x480 --screenshot " + shot);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("false\t200\ttrue\t100\t60", run.Out("loaded")) << run.output;
    Kel::Test::PngPixels pixels;
    ASSERT_TRUE(pixels.Read(shot)) << run.output;
    ASSERT_EQ(320, pixels.width);
    auto at = [&pixels](int x, int y) {
        const uint8_t* p = &pixels.rgb[3 * (y * pixels.width + x)];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    EXPECT_EQ("255,0,0", at(130, 240));  // left half of the image
    EXPECT_EQ("0,0,255", at(190, 240));  // right half
    EXPECT_EQ("0,0,0", at(100, 240));    // beside it
    EXPECT_EQ("0,0,0", at(160, 200));    // above it
}

} // namespace
