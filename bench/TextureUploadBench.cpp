// An image's road to the GPU: a 2048 x 2048 PNG decoded by the platform's
// bitmap and uploaded through its texture into a GL texture on the
// headless context, as the renderer's swap does for a new image. The
// B,G,R,A variant measures the reordering upload of engine bitmaps in that
// byte order.
#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/PlatformBitmapTexture.h"
#include "Renderer/GL/GLHeadlessContext.h"
#include "Renderer/GL/GLTexture.h"
#include "platform/ios/AppleImageFileBitmap.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const uint32_t kSize = 2048;

// Colour and alpha ramps with noise, so it compresses like a picture.
// Made once per run, removed at exit.
class RampPng
{
public:
    static const char* Path()
    {
        static RampPng file;
        return file.fPath.c_str();
    }

private:
    RampPng()
    {
        char pattern[] = "/tmp/kel-upload-bench-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0)
        {
            return;
        }
        close(fd);
        FILE* out = fopen(pattern, "wb");
        if (!out)
        {
            return;
        }
        fPath = pattern;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        std::vector<uint8_t> row(kSize * 4);
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            fclose(out);
            return;
        }
        png_init_io(png, out);
        png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        uint32_t noise = 99;
        for (uint32_t y = 0; y < kSize; y++)
        {
            for (uint32_t x = 0; x < kSize; x++)
            {
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = &row[x * 4];
                p[0] = (uint8_t)(x >> 3);
                p[1] = (uint8_t)(y >> 3);
                p[2] = (uint8_t)((x ^ y) >> 3) ^ (uint8_t)(noise >> 29);
                p[3] = (uint8_t)(255 - (x >> 4));
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(out);
    }
    ~RampPng()
    {
        if (!fPath.empty())
        {
            remove(fPath.c_str());
        }
    }

    std::string fPath;
};

// One GL texture made from the texture's pixels and finished on the GPU.
void UploadOnce(Kel::Texture& texture)
{
    Kel::GLTexture gpu;
    gpu.Create(&texture);
    glFinish();
    gpu.Destroy();
}

void BM_DecodeAndUploadPng2048(benchmark::State& state)
{
    Kel::GLHeadlessContext context;
    if (context.Create(16, 16).HasFailed())
    {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    const char* path = RampPng::Path();
    for (auto _ : state)
    {
        Kel::AppleImageFileBitmap bitmap(path, false);
        bitmap.SetProperty(Kel::PlatformBitmap::kIsFullResolution, true);
        if (kSize != bitmap.Width())
        {
            state.SkipWithError("the PNG did not load at full size");
            break;
        }
        Kel::PlatformBitmapTexture texture(nullptr, bitmap);
        UploadOnce(texture); // decodes, uploads, frees the decoded pixels
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
    context.Destroy();
}
BENCHMARK(BM_DecodeAndUploadPng2048)->Unit(benchmark::kMillisecond);

void BM_UploadBitmap2048(benchmark::State& state)
{
    Kel::GLHeadlessContext context;
    if (context.Create(16, 16).HasFailed())
    {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    Kel::PlatformBitmap::Format format = (Kel::PlatformBitmap::Format)state.range(0);
    Kel::BufferBitmap bitmap(nullptr, kSize, kSize, format, Kel::DeviceOrientation::kPortrait);
    for (size_t i = 0; i < bitmap.NumBytes(); i++)
    {
        bitmap.WriteAccess()[i] = (uint8_t)(i * 7);
    }
    Kel::PlatformBitmapTexture texture(nullptr, bitmap);
    for (auto _ : state)
    {
        UploadOnce(texture);
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
    context.Destroy();
}
BENCHMARK(BM_UploadBitmap2048)
    ->Arg(Kel::PlatformBitmap::kRGBA)
    ->Arg(Kel::PlatformBitmap::kBGRA)
    ->Unit(benchmark::kMillisecond);

} // anonymous namespace
