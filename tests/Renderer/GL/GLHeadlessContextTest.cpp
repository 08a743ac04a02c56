/*
 * Tests the headless GL ES context, mostly through the GLTest fixture's fContext, which is
 * kContextSize pixels square. Images are read back as RGBA bytes, row-major with four bytes per
 * pixel, and the tests pack each pixel into 0xRRGGBBAA before comparing. The tests cover exact
 * clear colours, a triangle drawn by a hand-compiled program, resizing with out-of-range reads and
 * sizes, and two contexts that are created, made current and destroyed in turn.
 */
#include "tests/Support/GLTestContext.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The GL test context's target: cleared, drawn into and resized.
using GLHeadlessContextTarget = GLTest;

// Returns the shader even when compilation fails. The info log, cut to 1024 bytes, becomes a
// non-fatal failure, so the link check in the caller still runs.
GLuint Compile(GLenum stage, const char* source)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << log;
    }
    return shader;
}

TEST_F(GLHeadlessContextTarget, ClearColourReadsBackExactly)
{
    // Each channel maps to a byte as value × 255: 64/255 gives 0x40, and an alpha of 0.5 (127.5)
    // is expected as 0x80.
    struct Case { float r, g, b, a; std::uint32_t expected; };
    const Case cases[] = {
        {1, 0, 0, 1, 0xff0000ff},
        {0, 1, 0, 0.5f, 0x00ff0080},
        {0, 0, 1, 0, 0x0000ff00},
        {64 / 255.f, 128 / 255.f, 192 / 255.f, 1, 0x4080c0ff},
    };
    for (const Case& c : cases)
    {
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<std::uint8_t> image = fContext.ReadImage();
        ASSERT_EQ((size_t)kContextSize * kContextSize * 4, image.size());
        for (size_t i = 0; i < image.size(); i += 4)
        {
            // R goes in the high byte, so the clear {1,0,0,1} reads as 0xff0000ff.
            std::uint32_t p = ((std::uint32_t)image[i] << 24) | (image[i + 1] << 16) | (image[i + 2] << 8) | image[i + 3];
            ASSERT_EQ(c.expected, p) << "pixel " << i / 4;
        }
    }
}

// A hand-written GLSL ES 1.00 program: the triangle covers the lower left
// half of the target (below the diagonal from the top left to the bottom
// right), and the image rows come back top first.
TEST_F(GLHeadlessContextTarget, HandWrittenProgramDrawsATriangle)
{
    const char* vs =
        "attribute vec2 a_Position;\n"
        "void main() { gl_Position = vec4(a_Position, 0.0, 1.0); }\n";
    const char* fs =
        "precision mediump float;\n"
        "uniform vec4 u_Color;\n"
        "void main() { gl_FragColor = u_Color; }\n";
    GLuint program = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    // Location 0 is bound before linking so that vertex attribute array 0 feeds a_Position.
    glBindAttribLocation(program, 0, "a_Position");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    // In clip space the corners are the bottom left, bottom right and top left.
    const float corners[] = {-1, -1, 1, -1, -1, 1};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "u_Color"), 0, 1, 0, 1);
    // With no buffer bound, the attribute pointer reads straight from the corners array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);

    std::vector<std::uint8_t> image = fContext.ReadImage();
    ASSERT_EQ((size_t)kContextSize * kContextSize * 4, image.size());
    for (int y = 0; y < kContextSize; ++y)
    {
        for (int x = 0; x < kContextSize; ++x)
        {
            // Pixel centres on the diagonal itself are left out: the fill
            // rule decides them.
            int side = x - y;
            if (side == 0)
            {
                continue;
            }
            // Rows come top first, so y grows downward and the lower-left half is where y > x. For
            // example, x=0, y=1 gives side -1, which must be green, while x=1, y=0 must stay
            // opaque black.
            std::uint32_t expected = side < 0 ? 0x00ff00ff : 0x000000ff;
            const std::uint8_t* p = &image[(y * kContextSize + x) * 4];
            std::uint32_t got = ((std::uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
            ASSERT_EQ(expected, got) << x << "," << y;
        }
    }
    glUseProgram(0);
    glDeleteShader(v);
    glDeleteShader(f);
    glDeleteProgram(program);
}

TEST_F(GLHeadlessContextTarget, TargetIsAnEs2ContextThatResizes)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(nullptr, version);
    // Checks only the 10-character prefix of the version string.
    EXPECT_EQ(0, strncmp(version, "OpenGL ES ", 10)) << version;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The context draws into its own framebuffer object, which must be the one bound.
    EXPECT_EQ((GLint)fContext.GetFramebuffer(), bound);

    ASSERT_TRUE(fContext.Resize(7, 3).HasSucceeded());
    EXPECT_EQ(7, fContext.GetWidth());
    EXPECT_EQ(3, fContext.GetHeight());
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(7u * 3 * 4, fContext.ReadImage().size());
    // (6,2) is the last pixel of the 7×3 target; (7,0) is one past the right edge.
    EXPECT_EQ(0xffffffffu, fContext.ReadPixel(6, 2));
    EXPECT_EQ(0u, fContext.ReadPixel(7, 0)); // outside
    std::uint8_t pixel[4];
    // A 3-pixel run from x=5 would end at x=7, so the whole read is refused instead of being
    // clipped.
    EXPECT_FALSE(fContext.ReadPixels(5, 0, 3, 1, pixel));

    // A zero width and an oversized width are both rejected.
    EXPECT_TRUE(fContext.Resize(0, 4).HasFailed());
    EXPECT_TRUE(fContext.Resize(1 << 20, 4).HasFailed());
}

// The test is skipped, not failed, on machines with no headless ES context.
TEST(GLHeadlessContext, TwoContextsShareTheDisplayAndOutliveEachOther)
{
    Kel::GLHeadlessContext a;
    Kel::OperationResult made = a.Create(8, 8);
    if (made.HasFailed())
    {
        GTEST_SKIP() << "no headless OpenGL ES context: " << made.GetMessage();
    }
    {
        Kel::GLHeadlessContext b;
        // Creating b makes it current, so the clear below goes to b.
        ASSERT_TRUE(b.Create(4, 4).HasSucceeded());
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(0x0000ffffu, b.ReadPixel(0, 0));
    }
    // With b gone, a must be made current again before it is drawn into; it still works after its
    // sibling was destroyed.
    ASSERT_TRUE(a.MakeCurrent());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(0xff0000ffu, a.ReadPixel(7, 7));
    // A negative width fails.
    EXPECT_TRUE(Kel::GLHeadlessContext().Create(-1, 5).HasFailed());
}

} // namespace
