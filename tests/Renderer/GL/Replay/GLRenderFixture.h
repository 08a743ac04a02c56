// A GL renderer on the GL test context (64x64 pixels), with helpers to
// build the resources of small frames, run frames through the whole
// pipeline (record, batch, swap, replay) and read the pixels back. Where no
// EGL/Mesa is available the tests are skipped with the reason.
//
// Content coordinates are pixels with the origin at the top left, so
// content (x, y) is the pixel (x, y) of ReadImage / ReadPixel.
#ifndef KEL_TESTS_RENDERER_GL_REPLAY_GL_RENDER_FIXTURE_H
#define KEL_TESTS_RENDERER_GL_REPLAY_GL_RENDER_FIXTURE_H

#include "tests/Support/GLTestContext.h"
#include "tests/Support/GLTestPrograms.h"

#include "Core/Log.h"
#include "Renderer/GL/GLCommandBuffer.h"
#include "Renderer/GL/GLRenderer.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"
#include "Renderer/TextureBitmap.h"
#include "Renderer/Uniform.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace KelTest {

// 8-bit colour in red, green, blue, alpha order, as read back from the context.
struct RGBA8
{
    uint8_t r, g, b, a;
};

class GLRenderTest : public GLTest
{
protected:
    static const int kWidth = kContextSize;
    static const int kHeight = kContextSize;

    // With a skipped context no renderer is made; otherwise the log sink is saved and pointed at
    // stdout so tests can capture renderer messages.
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
        {
            return;
        }
        sink = Kel_LogGetSink();
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        MakeRenderer();
    }

    void TearDown() override
    {
        if (fContext.IsValid())
        {
            DestroyRenderer();
            Kel_LogSetSink(sink);
        }
        GLTest::TearDown();
    }

    // Capabilities are forced before the renderer and its resources exist.
    void MakeRenderer()
    {
        renderer.reset(new Kel::GLRenderer(nullptr));
        renderer->Initialize();
    }

    // CPU halves go first: they hand their GPU halves to the renderer,
    // which destroys them as it goes.
    void DestroyRenderer()
    {
        effects.clear();
        resources.clear();
        white = nullptr;
        defaultProgram = nullptr;
        renderer.reset();
    }

    // Takes ownership of a CPU resource until DestroyRenderer, which frees resources before the
    // renderer.
    template <typename T>
    T* Keep(T* resource)
    {
        resources.emplace_back(resource);
        return resource;
    }

    Kel::TextureBitmap* NewTexture(uint32_t w, uint32_t h, Kel::Texture::Format format,
                                   const uint8_t* pixels = nullptr,
                                   Kel::Texture::Filter filter = Kel::Texture::kNearest)
    {
        Kel::TextureBitmap* texture =
            Keep(new Kel::TextureBitmap(nullptr, w, h, format, filter));
        // Pixels are copied only when given and the bitmap offers write access; the copy is
        // GetSizeInBytes long, so the caller's buffer must cover the whole texture.
        if (pixels && texture->WriteAccess())
        {
            memcpy(texture->WriteAccess(), pixels, texture->GetSizeInBytes());
        }
        return texture;
    }

    Kel::Texture* White()
    {
        // Made once per renderer; DestroyRenderer clears the pointer because it frees the texture.
        if (!white)
        {
            const uint8_t bytes[4] = {255, 255, 255, 255};
            white = NewTexture(1, 1, Kel::Texture::kRGBA, bytes);
        }
        return white;
    }

    Kel::Uniform* NewUniform(Kel::Uniform::DataType type, const float* values)
    {
        Kel::Uniform* uniform = Keep(new Kel::Uniform(nullptr, type));
        // Copies GetNumValues floats, so values must hold as many as the type needs.
        memcpy(uniform->GetData(), values, uniform->GetNumValues() * sizeof(float));
        return uniform;
    }

    // A strip over the rectangle with texture coordinates 0..1 from its
    // top left corner.
    Kel::Geometry* Rect(float x0, float y0, float x1, float y1, RGBA8 color = {255, 255, 255, 255},
                        bool storedOnGPU = false)
    {
        Kel::Geometry* g =
            Keep(new Kel::Geometry(nullptr, Kel::Geometry::kTriangleStrip, 4, 0, storedOnGPU));
        FillRect(*g, x0, y0, x1, y1, color);
        return g;
    }

    static void FillRect(Kel::Geometry& g, float x0, float y0, float x1, float y1, RGBA8 color)
    {
        // Corner order top left, bottom left, top right, bottom right gives a two-triangle strip;
        // each row holds x, y, u, v.
        const float corners[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y0, 1, 0}, {x1, y1, 1, 1}};
        for (int i = 0; i < 4; i++)
        {
            Kel::Geometry::Vertex& v = g.GetVertexData()[i];
            v.Zero();
            v.Set(corners[i][0], corners[i][1], corners[i][2], corners[i][3], &color.r, nullptr);
        }
        g.SetVerticesUsed(4);
    }

    GLTestPrograms::Effect& NewEffect(const GLTestPrograms::Texts& kernel,
                                      const Kel::SharedPtr<Kel::FormatExtensionList>& format =
                                          Kel::SharedPtr<Kel::FormatExtensionList>())
    {
        // Effects live in a deque, so the reference returned stays valid after later effects are
        // added.
        effects.push_back(GLTestPrograms::MakeEffect(kernel, false, true, format));
        return effects.back();
    }

    Kel::Program* DefaultProgram()
    {
        if (!defaultProgram)
        {
            // Kernel text is loaded once for the whole test run, while the program is made once
            // per renderer.
            static const GLTestPrograms::Texts kernel = GLTestPrograms::LoadChunk("kernel_default_gl");
            defaultProgram = NewEffect(kernel).program;
        }
        return defaultProgram;
    }

    Kel::RenderData Data(Kel::Geometry* geometry, Kel::Texture* texture = nullptr,
                         const Kel::BlendMode& blend = Kel::BlendMode())
    {
        Kel::RenderData data;
        data.fGeometry = geometry;
        data.fProgram = DefaultProgram();
        // With no texture the fill is the 1x1 white texture, so the vertex colour shows unchanged.
        data.fFillTexture0 = texture ? texture : White();
        data.fBlendMode = blend;
        return data;
    }

    // Content pixels to clip space, y down.
    void BeginFrame(float r = 0.f, float g = 0.f, float b = 0.f, float a = 0.f)
    {
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Column-major: x 0..64 maps to -1..1 and y 0..64 to 1..-1; x 64 gives 2/64*64 - 1 = 1,
        // and y 0 gives 1, the top.
        const float ortho[16] = {2.f / kWidth, 0, 0, 0, 0, -2.f / kHeight, 0, 0,
                                 0,            0, 1, 0, -1, 1,             0, 1};
        // Each frame advances the time by one 60th of a second.
        frameTime += 1.f / 60.f;
        renderer->BeginFrame(frameTime, 1.f / 60.f, nullptr, 1.f, 1.f);
        renderer->SetViewport(0, 0, kWidth, kHeight);
        renderer->SetFrustum(identity, ortho);
        renderer->Clear(r, g, b, a);
    }

    void EndFrame()
    {
        // Ends recording, Swap hands the stream to the front, Render replays it and Finish waits,
        // so pixel reads see the frame.
        renderer->EndFrame();
        renderer->Swap();
        renderer->Render();
        fContext.Finish();
    }

    void Draw(Kel::RenderData data) { renderer->Insert(&data); }

    RGBA8 PixelAt(const std::vector<uint8_t>& image, int x, int y) const
    {
        // Rows of kWidth pixels, four bytes each, with row y counted from the top.
        const uint8_t* p = &image[((size_t)y * kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    RGBA8 Pixel(int x, int y)
    {
        uint32_t v = fContext.ReadPixel(x, y);
        // ReadPixel packs red in the top byte, down to alpha in the lowest.
        return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    }

    static bool Near(RGBA8 a, RGBA8 b, int tolerance = 1)
    {
        // Channels are promoted to int before subtracting, so the differences don't wrap.
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
    }

    std::unique_ptr<Kel::GLRenderer> renderer;
    std::vector<std::unique_ptr<Kel::CPUResource>> resources;
    std::deque<GLTestPrograms::Effect> effects; // references stay valid as it grows
    Kel::Texture* white = nullptr;
    Kel::Program* defaultProgram = nullptr;
    float frameTime = 0.f;
    // The sink in place before SetUp, put back at teardown.
    Kel_LogSink sink = kKel_LogSinkUndecided;
};

inline std::ostream& operator<<(std::ostream& out, const RGBA8& c)
{
    return out << "(" << (int)c.r << ", " << (int)c.g << ", " << (int)c.b << ", " << (int)c.a << ")";
}

} // namespace KelTest

#endif
