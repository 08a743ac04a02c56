/*
 * Times three CPU-side image jobs on the Apple-common layer: decoding a generated 2048 x 2048 PNG
 * through the bitmap class, decoding the same file through the codec alone, and rendering a
 * wrapped paragraph into a text bitmap. PhotoFile writes the PNG once with libpng on first use and
 * removes it at exit. Both decode benchmarks ask it for the path and report 16 MiB of RGBA per
 * iteration.
 */
#include "platform/ios/AppleImageFileBitmap.h"
#include "platform/ios/AppleTextRenderBitmap.h"
#include "platform/ios/AppleUIFont.h"
#include "platform/ios/kit/KitImage.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A 2048 x 2048 RGBA PNG with smooth colour and alpha ramps and some noise,
// so it compresses like a real picture rather than like a flat fill. Made
// once per run, removed at exit.
class PhotoFile
{
public:
    // If the file could not be made, fPath stays empty, an empty path is returned, and the
    // destructor removes nothing.
    static const char* Path()
    {
        static PhotoFile file;
        return file.fPath.c_str();
    }

private:
    PhotoFile()
    {
        char pattern[] = "/tmp/kel-bench-XXXXXX";
        // mkstemp only reserves a unique name; the descriptor is closed and the file is reopened
        // by fopen below.
        int fd = mkstemp(pattern);
        if (fd < 0)
        {
            return;
        }
        close(fd);
        fPath = pattern;

        const uint32_t size = 2048;
        std::vector<uint8_t> pixels((size_t)size * size * 4);
        uint32_t noise = 12345;
        for (uint32_t y = 0; y < size; y++)
        {
            for (uint32_t x = 0; x < size; x++)
            {
                // A linear congruential step. Its top three bits (0..7) flip the low bits of blue,
                // which is the only noisy channel.
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = &pixels[((size_t)y * size + x) * 4];
                // Red and green ramp from 0 to 255 across 2048 pixels (2047 >> 3 = 255). Alpha
                // falls from 255 at the top row to 128 at the bottom (255 - (2047 >> 4) = 128).
                p[0] = (uint8_t)(x >> 3);
                p[1] = (uint8_t)(y >> 3);
                p[2] = (uint8_t)((x + y) >> 4) ^ (uint8_t)(noise >> 29);
                p[3] = (uint8_t)(255 - (y >> 4));
            }
        }

        FILE* out = fopen(fPath.c_str(), "wb");
        if (!out)
        {
            return;
        }
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by a longjmp back to here. fPath is already set at that point, so
        // the destructor still removes a partly written file.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            fclose(out);
            return;
        }
        png_init_io(png, out);
        png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < size; y++)
        {
            // Rows are 2048 x 4 = 8192 bytes apart.
            png_write_row(png, &pixels[(size_t)y * size * 4]);
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(out);
    }
    ~PhotoFile()
    {
        if (!fPath.empty())
        {
            remove(fPath.c_str());
        }
    }

    std::string fPath;
};

// What a texture upload costs on the CPU side: the bitmap over the file,
// its pixels decoded and premultiplied, then freed again.
void BM_DecodePng2048(benchmark::State& state)
{
    const char* path = PhotoFile::Path();
    for (auto _ : state)
    {
        Kel::AppleImageFileBitmap bitmap(path, false);
        const uint8_t* bits = bitmap.GetBits(nullptr);
        if (!bits)
        {
            state.SkipWithError("the PNG did not decode");
            break;
        }
        benchmark::DoNotOptimize(bits);
        bitmap.FreeBits();
    }
    state.SetBytesProcessed(state.iterations() * 2048 * 2048 * 4);
}
BENCHMARK(BM_DecodePng2048)->Unit(benchmark::kMillisecond);

// The codec alone, from bytes already in memory.
void BM_DecodePng2048CodecOnly(benchmark::State& state)
{
    // The file is read into memory once, outside the loop, and every pass decodes into the same 16
    // MiB buffer, so only decoding is timed.
    std::shared_ptr<Kel::KitImage> image = Kel::KitImage::CreateWithContentsOfFile(PhotoFile::Path());
    std::vector<uint8_t> pixels((size_t)2048 * 2048 * 4);
    for (auto _ : state)
    {
        if (!image || !image->DecodeRGBA(pixels.data()))
        {
            state.SkipWithError("the PNG did not decode");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * 2048 * 2048 * 4);
}
BENCHMARK(BM_DecodePng2048CodecOnly)->Unit(benchmark::kMillisecond);

// A paragraph of wrapped, centred text as a text object renders it.
void BM_RenderWrappedText(benchmark::State& state)
{
    Kel::AppleUIFont font(0, 24.f);
    const char* text = "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
                       "How vexingly quick daft zebras jump!";
    for (auto _ : state)
    {
        float baseline = 0;
        // A new bitmap is made on each pass, with its lines wrapped to a width of 320 and centred.
        Kel::AppleTextRenderBitmap bitmap(text, font, "center", baseline, 320.f, 0.f);
        benchmark::DoNotOptimize(bitmap.GetBits(nullptr));
    }
}
BENCHMARK(BM_RenderWrappedText)->Unit(benchmark::kMicrosecond);

} // namespace
