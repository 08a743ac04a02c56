// A fixture with a real headless OpenGL ES 2 context of 64x64 pixels,
// current for the whole test. Where no EGL/Mesa is available the test is
// skipped with the reason, never failed.
#ifndef KEL_TESTS_GLTESTCONTEXT_H
#define KEL_TESTS_GLTESTCONTEXT_H

#include "Renderer/GL/GLCapabilities.h"
#include "Renderer/GL/GLHeadlessContext.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

class GLTest : public ::testing::Test
{
protected:
    static const int kSize = 64;

    void SetUp() override
    {
        Kel::OperationResult made = fContext.Create(kSize, kSize);
        if (made.HasFailed())
        {
            GTEST_SKIP() << "no headless OpenGL ES context: " << made.GetMessage();
        }
        // Probe afresh: ZOLVIN_GL_DISABLE applies to every test, and no
        // test's forcing outlives it.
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

    Kel::GLHeadlessContext fContext;
};

#endif
