// Kel::Test::GLTestContext: a real headless OpenGL ES 2 context (EGL on
// Mesa here), current from Open() on, for every test that draws on the GPU:
// the GL tests (the GLTest fixture below), the renderer's pixel tests (on
// GLTest) and the headless game (Kel::Test::HeadlessGame).
//
// GLTest: a test on a 64 x 64 context, with the GL capabilities probed
// afresh for it (ZOLVIN_GL_DISABLE applies to every test, and no test's
// forcing outlives it) and no GL error left at its end. Where no EGL/Mesa
// context can be made the test is skipped with the reason, never failed.
#ifndef KEL_TESTS_SUPPORT_GL_TEST_CONTEXT_H
#define KEL_TESTS_SUPPORT_GL_TEST_CONTEXT_H

#include "Renderer/GL/GLCapabilities.h"
#include "Renderer/GL/GLHeadlessContext.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

namespace Kel
{
namespace Test
{

class GLTestContext : public Kel::GLHeadlessContext
{
public:
    // Makes the context with a target of the given pixel size; false, with
    // the reason in Error(), when none can be made.
    bool Open(int width, int height)
    {
        Kel::OperationResult made = Create(width, height);
        if (made.HasFailed())
        {
            fError = std::string("no headless OpenGL ES context: ") + made.GetMessage();
            return false;
        }
        fError.clear();
        return true;
    }

    const std::string& Error() const { return fError; }

private:
    std::string fError;
};

} // namespace Test
} // namespace Kel

class GLTest : public ::testing::Test
{
protected:
    static const int kContextSize = 64;

    void SetUp() override
    {
        if (!fContext.Open(kContextSize, kContextSize))
        {
            GTEST_SKIP() << fContext.Error();
        }
        Kel::GLCapabilities::Forget();
    }

    void TearDown() override
    {
        Kel::GLCapabilities::Forget();
        if (fContext.IsValid())
        {
            EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        }
        fContext.Destroy();
    }

    Kel::Test::GLTestContext fContext;
};

#endif
