// Draws every built-in effect over one test picture (with its defaults, or
// with values that show it at work where the defaults change nothing) and
// writes the results side by side into <build>/kernels-contact-sheet.png,
// so that a person can look at all of them at once; the tiles' order is
// written to <build>/kernels-contact-sheet.txt (-mediump for the run without
// high-precision fragments). The first tile is the
// picture itself. Graph effects are drawn node by node, each node's output
// read back and fed to the next. Every effect must draw something visible
// (the noise generators that need high precision excepted where it is
// missing).
#include "KernelFixture.h"

#include "Renderer/GL/GLCapabilities.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

using namespace Kel;
using KelTest::KernelDefinition;
using KelTest::KernelTest;

namespace
{

const int kTile = 64;
const int kColumns = 10;
const int kGap = 2;

bool WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
    {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info; // survives png's longjmp
    if (ok && setjmp(png_jmpbuf(png)))
    {
        ok = false;
    }
    else if (ok)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++)
        {
            png_write_row(png, const_cast<png_bytep>(&rgba[(size_t)y * width * 4]));
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return ok;
}

// Sky-to-grass gradient, a red disc, a half-transparent blue square and a
// white bar: colour, edges, flat areas and alpha for every effect.
std::vector<uint8_t> TestPicture()
{
    std::vector<uint8_t> p((size_t)kTile * kTile * 4);
    for (int y = 0; y < kTile; y++)
    {
        for (int x = 0; x < kTile; x++)
        {
            float t = (float)y / (kTile - 1);
            float r = 0.3f + 0.3f * t, g = 0.6f + 0.2f * t, b = 0.95f - 0.7f * t, a = 1.f;
            float dx = x - 22.f, dy = y - 24.f;
            if (dx * dx + dy * dy < 14.f * 14.f)
            {
                r = 0.9f, g = 0.15f + 0.01f * x, b = 0.1f;
            }
            if (x >= 34 && x < 56 && y >= 30 && y < 52)
            {
                r = 0.f, g = 0.2f, b = 1.f, a = 0.5f;
            }
            if (y >= 54 && y < 58 && x > 6)
            {
                r = g = b = 1.f;
            }
            uint8_t* q = &p[((size_t)y * kTile + x) * 4];
            q[0] = (uint8_t)std::lround(r * a * 255);
            q[1] = (uint8_t)std::lround(g * a * 255);
            q[2] = (uint8_t)std::lround(b * a * 255);
            q[3] = (uint8_t)std::lround(a * 255);
        }
    }
    return p;
}

// The second input of composites: a field of bumps encoded as normals,
// which also serves as a colourful picture for the blend modes.
std::vector<uint8_t> BlendPicture()
{
    std::vector<uint8_t> p((size_t)kTile * kTile * 4);
    for (int y = 0; y < kTile; y++)
    {
        for (int x = 0; x < kTile; x++)
        {
            float u = std::fmod(x / 16.f, 1.f) * 2 - 1, v = std::fmod(y / 16.f, 1.f) * 2 - 1;
            float d = u * u + v * v;
            float nz = d < 1 ? std::sqrt(1 - d) : 1.f;
            float nx = d < 1 ? u : 0.f, ny = d < 1 ? v : 0.f;
            uint8_t* q = &p[((size_t)y * kTile + x) * 4];
            q[0] = (uint8_t)std::lround((nx * 0.5f + 0.5f) * 255);
            q[1] = (uint8_t)std::lround((ny * 0.5f + 0.5f) * 255);
            q[2] = (uint8_t)std::lround((nz * 0.5f + 0.5f) * 255);
            q[3] = 255;
        }
    }
    return p;
}

// Where the defaults leave the picture as it is (or draw nothing), values
// that show what the effect does.
const std::map<std::string, KelTest::KernelValues> kShowcase = {
    {"filter.iris", {{"aperture", {0.5f}}, {"smoothness", {0.2f}}}},
    {"filter.linearWipe", {{"progress", {0.5f}}, {"smoothness", {0.3f}}, {"direction", {1, 1}}}},
    {"filter.radialWipe", {{"progress", {0.35f}}, {"smoothness", {0.1f}}}},
    {"filter.swirl", {{"intensity", {0.6f}}}},
    {"filter.bulge", {{"intensity", {0.6f}}}},
    {"filter.straighten", {{"angle", {20}}}},
    {"filter.hue", {{"angle", {120}}}},
    {"filter.dissolve", {{"threshold", {0.6f}}}},
    {"filter.brightness", {{"intensity", {0.3f}}}},
    {"filter.exposure", {{"exposure", {-1}}}},
    {"filter.contrast", {{"contrast", {2}}}},
    {"filter.sharpenLuminance", {{"sharpness", {1}}}},
    {"filter.chromaKey", {{"color", {0.6f, 0.8f, 0.25f, 1}}, {"sensitivity", {0.1f}}}},
    {"filter.monotone", {{"r", {1}}, {"g", {0.6f}}, {"b", {0.2f}}}},
};

class KernelContactSheetTest : public KernelTest
{
};

} // namespace

TEST_F(KernelContactSheetTest, WritesEveryEffectIntoOneSheet)
{
    std::vector<uint8_t> picture = TestPicture();
    std::vector<uint8_t> blendPicture = BlendPicture();
    Texture* base = TextureOf(picture, kTile, kTile, Texture::kLinear);
    Texture* blend = TextureOf(blendPicture, kTile, kTile, Texture::kLinear);

    std::vector<std::string> names = {"(picture)"};
    std::vector<std::vector<uint8_t>> tiles = {picture};
    bool highp = GLCapabilities::Has(GLCapabilities::kFragmentHighp);
    for (const std::string& chunk : KelTest::KernelChunkNames())
    {
        KernelDefinition def = KelTest::LoadKernelDefinition(chunk);
        ASSERT_EQ("", def.error) << chunk;
        auto showcase = kShowcase.find(def.FullName());
        KelTest::KernelValues values = showcase != kShowcase.end() ? showcase->second : KelTest::KernelValues();
        std::vector<uint8_t> tile =
            def.IsGraph() ? ApplyGraph(def, base, blend, kTile, kTile) : Apply(def, base, blend, values, kTile, kTile);
        bool visible = false;
        for (size_t i = 3; i < tile.size() && !visible; i += 4)
        {
            visible = tile[i] > 0;
        }
        bool mayBeBlank = !highp && def.category == "generator" &&
                          (def.name == "random" || def.name == "sunbeams" || def.name == "lenticularHalo");
        EXPECT_TRUE(visible || mayBeBlank) << def.FullName() << " draws nothing";
        std::string name = def.FullName() + (def.IsGraph() ? " (graph, drawn node by node)" : "");
        for (const auto& v : values)
        {
            name += " " + v.first + " =";
            for (float f : v.second)
            {
                name += " " + std::to_string(f);
            }
        }
        names.push_back(name);
        tiles.push_back(tile);
    }

    // Tiles on a mid-grey ground so that transparent parts show as grey.
    int rows = ((int)tiles.size() + kColumns - 1) / kColumns;
    int width = kColumns * (kTile + kGap) + kGap, height = rows * (kTile + kGap) + kGap;
    std::vector<uint8_t> sheet((size_t)width * height * 4);
    for (size_t i = 0; i < sheet.size(); i += 4)
    {
        sheet[i] = sheet[i + 1] = sheet[i + 2] = 96;
        sheet[i + 3] = 255;
    }
    // The run with high precision forced off writes its own sheet.
    std::string stem =
        std::string(KEL_BINARY_DIR) + (highp ? "/kernels-contact-sheet" : "/kernels-contact-sheet-mediump");
    std::ofstream index(stem + ".txt");
    for (size_t t = 0; t < tiles.size(); t++)
    {
        int col = (int)t % kColumns, row = (int)t / kColumns;
        index << "row " << row + 1 << ", column " << col + 1 << ": " << names[t] << "\n";
        for (int y = 0; y < kTile; y++)
        {
            for (int x = 0; x < kTile; x++)
            {
                const uint8_t* s = &tiles[t][((size_t)y * kTile + x) * 4];
                uint8_t* d =
                    &sheet[((size_t)(kGap + row * (kTile + kGap) + y) * width + kGap + col * (kTile + kGap) + x) * 4];
                for (int c = 0; c < 3; c++)
                {
                    // Premultiplied over the ground.
                    d[c] = (uint8_t)std::min(255, s[c] + d[c] * (255 - s[3]) / 255);
                }
            }
        }
    }
    std::string path = stem + ".png";
    EXPECT_TRUE(WritePNG(path, width, height, sheet)) << path;
    std::cout << "contact sheet: " << path << "\n";
}
