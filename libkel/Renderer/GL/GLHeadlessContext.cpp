/*
 * Runs an OpenGL ES 2 context with no window on Mesa's surfaceless EGL platform, draws into an
 * off-screen framebuffer and reads the pixels back. Create first takes a reference on the one
 * display shared by all contexts, then binds the ES API, chooses an RGBA8 config, creates the
 * context and makes it current (on a 1x1 pbuffer when the display cannot go without a surface),
 * checks GL_VERSION and builds the target. Every failure in Create calls Destroy, which undoes the
 * steps in reverse order and drops the display reference. The read methods give rows from the top
 * down, while GL stores them from the bottom up.
 */
#include "Renderer/GL/GLHeadlessContext.h"

#include "Renderer/GL/GLDriverThread.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Kel {

namespace {

// The process's one surfaceless display, shared by every headless context:
// eglTerminate would pull it from under the others.
EGLDisplay sDisplay = EGL_NO_DISPLAY;
// Counts the headless contexts holding sDisplay. The first one initialises the display and the
// last one terminates it.
int sDisplayUsers = 0;

// Finds name only as a whole space-separated token. "EGL_FOO" is not found in "EGL_FOO_BAR X"
// because the character after the match must be a space or the end. A null list yields false.
bool HasToken(const char* list, const char* name)
{
    if (!list)
    {
        return false;
    }
    size_t n = strlen(name);
    // The search restarts at at + 1, so a match inside a longer token does not hide a later
    // whole-token match.
    for (const char* at = strstr(list, name); at; at = strstr(at + 1, name))
    {
        if ((at == list || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0'))
        {
            return true;
        }
    }
    return false;
}

// eglGetError reports the most recent EGL call on this thread. Callers therefore build this
// message before Destroy, whose own EGL calls would replace the error.
std::string EglFailure(const char* what)
{
    char text[160];
    snprintf(text, sizeof(text), "%s failed (EGL error 0x%04x)", what, (unsigned)eglGetError());
    return text;
}

// Later callers only bump the count. On the first call, any failure returns before sDisplay or the
// count is set, so there is nothing to release and *out is left as it was.
OperationResult AcquireDisplay(EGLDisplay* out)
{
    if (sDisplayUsers > 0)
    {
        ++sDisplayUsers;
        *out = sDisplay;
        return OperationResult::Succeeded();
    }
    GLDriverThread::Request(false);
    // Querying with EGL_NO_DISPLAY returns the client extensions, which is where platform
    // extensions are listed.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasToken(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        return OperationResult::FailedWith(
            "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless): is Mesa's EGL installed?");
    }
    // eglGetPlatformDisplayEXT is an extension entry point, so it is looked up at run time rather
    // than linked.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
    {
        return OperationResult::FailedWith("EGL has no eglGetPlatformDisplayEXT");
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        return OperationResult::FailedWith(EglFailure("eglGetPlatformDisplayEXT (surfaceless)").c_str());
    }
    EGLint major = 0;
    EGLint minor = 0;
    bool initialized = false;
    {
        GLDriverThread::QuietNotices quiet;
        initialized = eglInitialize(display, &major, &minor);
    }
    if (!initialized)
    {
        return OperationResult::FailedWith(EglFailure("eglInitialize").c_str());
    }
    // The display is published only after eglInitialize succeeds.
    sDisplay = display;
    sDisplayUsers = 1;
    *out = display;
    return OperationResult::Succeeded();
}

// Does nothing when the count is already zero. The last release terminates the display and frees
// this thread's EGL state.
void ReleaseDisplay()
{
    if (sDisplayUsers > 0 && --sDisplayUsers == 0)
    {
        eglTerminate(sDisplay);
        eglReleaseThread();
        sDisplay = EGL_NO_DISPLAY;
    }
}

} // namespace

GLHeadlessContext::GLHeadlessContext()
    : fDisplay(nullptr), fConfig(nullptr), fContext(nullptr), fSurface(nullptr), fFramebuffer(0),
      fColorTexture(0), fDepthStencil(0), fWidth(0), fHeight(0)
{
}

GLHeadlessContext::~GLHeadlessContext()
{
    Destroy();
}

// The leading Destroy lets Create be called again to replace a live context. The size is checked
// before any EGL work.
OperationResult GLHeadlessContext::Create(int width, int height)
{
    Destroy();
    if (width <= 0 || height <= 0)
    {
        return OperationResult::FailedWith("the off-screen target needs a positive width and height");
    }
    EGLDisplay display = EGL_NO_DISPLAY;
    OperationResult acquired = AcquireDisplay(&display);
    if (acquired.HasFailed())
    {
        return acquired;
    }
    // fDisplay is stored at once, so the Destroy on each later failure also gives back the display
    // reference.
    fDisplay = display;

    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        std::string message = EglFailure("eglBindAPI (OpenGL ES)");
        Destroy();
        return OperationResult::FailedWith(message.c_str());
    }
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only one config is asked for. A count below 1 means none matched, even when the call itself
    // succeeds.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    {
        std::string message = EglFailure("eglChooseConfig (OpenGL ES 2, RGBA 8-bit)");
        Destroy();
        return OperationResult::FailedWith(message.c_str());
    }
    fConfig = config;

    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        std::string message = EglFailure("eglCreateContext (OpenGL ES 2)");
        Destroy();
        return OperationResult::FailedWith(message.c_str());
    }
    fContext = context;

    // A display without EGL_KHR_surfaceless_context needs some surface before it can make a
    // context current. The 1x1 pbuffer serves only that purpose, since drawing goes to the
    // framebuffer object.
    if (!HasToken(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE)
        {
            std::string message = EglFailure("eglCreatePbufferSurface");
            Destroy();
            return OperationResult::FailedWith(message.c_str());
        }
        fSurface = surface;
    }
    EGLSurface surface = fSurface ? static_cast<EGLSurface>(fSurface) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(display, surface, surface, context))
    {
        std::string message = EglFailure("eglMakeCurrent");
        Destroy();
        return OperationResult::FailedWith(message.c_str());
    }
    // GL_VERSION can be read only with the context current. ES contexts report a string that
    // starts with "OpenGL ES ".
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || strncmp(version, "OpenGL ES ", 10) != 0)
    {
        std::string message = std::string("the context is not OpenGL ES (GL_VERSION: ") +
                               (version ? version : "none") + ")";
        Destroy();
        return OperationResult::FailedWith(message.c_str());
    }
    // MakeTarget has already deleted its own partial objects on failure. Destroy then releases the
    // context and the display.
    OperationResult target = MakeTarget(width, height);
    if (target.HasFailed())
    {
        Destroy();
    }
    return target;
}

// Does nothing without a display, for example after a failed acquisition or a second call. GL
// objects can be deleted only with their context current, so DeleteTarget is skipped when
// eglMakeCurrent fails. The fields are still cleared.
void GLHeadlessContext::Destroy()
{
    if (!fDisplay)
    {
        return;
    }
    EGLDisplay display = static_cast<EGLDisplay>(fDisplay);
    if (fContext)
    {
        EGLSurface surface = fSurface ? static_cast<EGLSurface>(fSurface) : EGL_NO_SURFACE;
        if (eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(fContext)))
        {
            DeleteTarget();
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(fContext));
    }
    if (fSurface)
    {
        eglDestroySurface(display, static_cast<EGLSurface>(fSurface));
    }
    fFramebuffer = fColorTexture = fDepthStencil = 0;
    fWidth = fHeight = 0;
    fContext = fSurface = fConfig = nullptr;
    fDisplay = nullptr;
    ReleaseDisplay();
}

// eglMakeCurrent is called only when another context is current. The framebuffer is rebound every
// time, so later draws and reads use the off-screen target even if another framebuffer was bound.
bool GLHeadlessContext::MakeCurrent()
{
    if (!fContext)
    {
        return false;
    }
    EGLSurface surface = fSurface ? static_cast<EGLSurface>(fSurface) : EGL_NO_SURFACE;
    if (eglGetCurrentContext() != static_cast<EGLContext>(fContext) &&
        !eglMakeCurrent(static_cast<EGLDisplay>(fDisplay), surface, surface, static_cast<EGLContext>(fContext)))
    {
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
    return true;
}

// A failed MakeTarget leaves the context alive with no target and a size of 0x0.
OperationResult GLHeadlessContext::Resize(int width, int height)
{
    if (!MakeCurrent())
    {
        return OperationResult::FailedWith("no headless GL context to resize");
    }
    if (width <= 0 || height <= 0)
    {
        return OperationResult::FailedWith("the off-screen target needs a positive width and height");
    }
    DeleteTarget();
    return MakeTarget(width, height);
}

// Each side must fit GL_MAX_TEXTURE_SIZE. With a limit of 2048, a 4096x100 target is refused
// before any object is made.
OperationResult GLHeadlessContext::MakeTarget(int width, int height)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
    {
        char text[128];
        snprintf(text, sizeof(text), "off-screen target %dx%d exceeds the GL limit of %d pixels", width, height,
                 (int)maxSize);
        return OperationResult::FailedWith(text);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    fColorTexture = texture;

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    fFramebuffer = framebuffer;

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Packed depth-stencil exists only through this extension. One renderbuffer is attached to
    // both the depth and the stencil attachment points.
    if (HasToken(extensions, "GL_OES_packed_depth_stencil"))
    {
        GLuint buffer = 0;
        glGenRenderbuffers(1, &buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
        fDepthStencil = buffer;
        // If the framebuffer is incomplete with depth-stencil, the renderbuffer is detached and
        // deleted and the target keeps colour only.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            // Colour alone still serves every 2D draw.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            glDeleteRenderbuffers(1, &buffer);
            fDepthStencil = 0;
        }
    }
    // This final check applies to the colour-only or colour plus depth-stencil set-up. On failure,
    // everything made here is deleted.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        DeleteTarget();
        char text[96];
        snprintf(text, sizeof(text), "the off-screen frame buffer is incomplete (status 0x%04x)", (unsigned)status);
        return OperationResult::FailedWith(text);
    }
    fWidth = width;
    fHeight = height;
    glViewport(0, 0, width, height);
    return OperationResult::Succeeded();
}

// Binds the default framebuffer before deleting, skips names that are zero, and zeroes the size so
// reads refuse until a new target exists.
void GLHeadlessContext::DeleteTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fFramebuffer)
    {
        glDeleteFramebuffers(1, &fFramebuffer);
    }
    if (fColorTexture)
    {
        glDeleteTextures(1, &fColorTexture);
    }
    if (fDepthStencil)
    {
        glDeleteRenderbuffers(1, &fDepthStencil);
    }
    fFramebuffer = fColorTexture = fDepthStencil = 0;
    fWidth = fHeight = 0;
}

void GLHeadlessContext::Finish()
{
    if (MakeCurrent())
    {
        glFinish();
    }
}

// Coordinates follow GL, with the origin at the bottom-left. Writing x > fWidth - width avoids
// overflowing x + width. With fWidth 100 and width 40, x may range from 0 to 60. With no target
// fWidth is 0, so every read is refused. out must hold width * height * 4 bytes.
bool GLHeadlessContext::ReadPixels(int x, int y, int width, int height, std::uint8_t* out)
{
    if (!out || width <= 0 || height <= 0 || x < 0 || y < 0 || x > fWidth - width || y > fHeight - height)
    {
        return false;
    }
    if (!MakeCurrent())
    {
        return false;
    }
    // Rows of RGBA bytes are always a multiple of 4 long.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return true;
}

// Returns fWidth * fHeight * 4 bytes with rows from the top down, or an empty vector when there is
// no target or the read fails. The loop swaps mirrored rows: with a height of 3, rows 0 and 2 are
// exchanged and row 1 stays in place.
std::vector<std::uint8_t> GLHeadlessContext::ReadImage()
{
    std::vector<std::uint8_t> pixels;
    if (fWidth <= 0 || fHeight <= 0)
    {
        return pixels;
    }
    pixels.resize((size_t)fWidth * fHeight * 4);
    if (!ReadPixels(0, 0, fWidth, fHeight, pixels.data()))
    {
        pixels.clear();
        return pixels;
    }
    size_t row = (size_t)fWidth * 4;
    std::vector<std::uint8_t> swap(row);
    for (int top = 0, bottom = fHeight - 1; top < bottom; ++top, --bottom)
    {
        memcpy(swap.data(), &pixels[top * row], row);
        memcpy(&pixels[top * row], &pixels[bottom * row], row);
        memcpy(&pixels[bottom * row], swap.data(), row);
    }
    return pixels;
}

// y counts from the top, so with a height of 100, y = 0 reads GL row 99. The result packs the
// bytes as 0xRRGGBBAA. Out-of-range coordinates or a failed read return 0, the same value as
// transparent black.
std::uint32_t GLHeadlessContext::ReadPixel(int x, int y)
{
    std::uint8_t p[4] = {0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight || !ReadPixels(x, fHeight - 1 - y, 1, 1, p))
    {
        return 0;
    }
    return ((std::uint32_t)p[0] << 24) | ((std::uint32_t)p[1] << 16) | ((std::uint32_t)p[2] << 8) | p[3];
}

} // namespace Kel
