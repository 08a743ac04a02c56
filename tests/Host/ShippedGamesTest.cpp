// The games that ship with the engine (the demos in examples/ and the
// benchmark games in bench/games/) run off screen without a Lua error or a
// warning, and draw a picture with something on it.
#include "ProcessHelpers.h"
#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace KelTest;

namespace {

// The number of distinct colours of a PNG file; 0 when it cannot be read.
size_t DistinctColours(const std::string& path)
{
    Kel::Test::PngPixels png;
    std::set<uint32_t> colours;
    if (png.Read(path))
    {
        for (int y = 0; y < png.height; ++y)
        {
            for (int x = 0; x < png.width; ++x)
            {
                colours.insert(png.At(x, y));
            }
        }
    }
    return colours.size();
}

class ShippedGame : public testing::TestWithParam<const char*>
{
};

TEST_P(ShippedGame, RunsCleanlyAndDraws)
{
    const std::string game = std::string(KEL_SOURCE_DIR) + "/" + GetParam();
    const std::string shot = std::string(KEL_BINARY_DIR) + "/shipped-" + std::to_string(getpid()) + ".png";
    const RunResult r = RunZolvin("--headless --frames 30 --size 320x480 --screenshot " + shot + " " + game);
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("ERROR:")) << r.output;
    // A machine without a sound device says so; that is no fault of a game.
    std::string output = r.output;
    const std::string silent = "WARNING: No audio output device: sound is silent";
    for (size_t at = output.find(silent); at != std::string::npos; at = output.find(silent))
    {
        output.erase(at, silent.size());
    }
    EXPECT_EQ(std::string::npos, output.find("WARNING:")) << r.output;
    EXPECT_GT(DistinctColours(shot), 8u) << "an empty picture";
    std::remove(shot.c_str());
}

INSTANTIATE_TEST_SUITE_P(Games, ShippedGame,
                         testing::Values("examples/playground", "examples/sprites", "examples/effects",
                                         "examples/physics", "examples/scenes", "bench/games/rects", "bench/games/sprites",
                                         "bench/games/text", "bench/games/physics"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                             {
                                 if (c == '/')
                                 {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
