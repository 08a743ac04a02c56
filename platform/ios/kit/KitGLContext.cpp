#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitLocale.h"

#include "Renderer/GL/GLDriverThread.h"
#include "Renderer/GL/GLHeadlessContext.h"
#include "RunLoop/KitRunLoop.h"

#include <SDL.h>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

KitGLContext* sCurrent = nullptr;
// The window whose finished picture waits for its swap (at most one: a
// second window's PresentLater shows the first one's picture).
KitGLContext* sHolding = nullptr;

// Whether the window's context comes from EGL. A window system's own GL
// binding (GLX on X11) is tried first: its software driver shows frames
// through shared memory, where the EGL one copies every frame through the
// window system's socket, several milliseconds a frame at this size. The
// engine calls the system's ES 2 library directly, which reaches a GLX
// context only through a vendor-neutral dispatch (libglvnd); where it does
// not, the window is made again with EGL.
bool sForceEGL = false;
// Whether windows are asked for an alpha channel (see CreateWindowed).
bool sWindowAlpha = true;

bool StartVideo(std::string& error)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        return true;
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, sForceEGL ? "1" : "0");
    // The window is opaque whatever alpha its pictures leave.
    SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A mouse press is a touch of the view; SDL must not also make touch
    // events out of mouse events or mouse events out of touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The window system's input methods are opened in the user's locale;
    // the process keeps its own.
    KitLocaleGuard keep;
    if (0 != SDL_InitSubSystem(SDL_INIT_VIDEO))
    {
        error = std::string("cannot start the window system: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Whether the current context answers the engine's ES 2 calls as an ES
// context.
bool AnswersAsES2()
{
    const GLubyte* version = glGetString(GL_VERSION);
    return version && 0 == strncmp(reinterpret_cast<const char*>(version), "OpenGL ES", 9);
}

} // anonymous namespace

void KitGLContext::ShutDownWindowSystem()
{
    SDL_Quit();
}

KitGLContext::KitGLContext()
:   fWindow(nullptr),
    fGLContext(nullptr),
    fHeadless(),
    fWidth(0),
    fHeight(0),
    fDrawableFormat(false)
{
}

KitGLContext::~KitGLContext()
{
    if (sCurrent == this)
    {
        sCurrent = nullptr;
    }
    if (sHolding == this)
    {
        sHolding = nullptr;
    }
    if (fGLContext)
    {
        SDL_GL_MakeCurrent(fWindow, nullptr);
        SDL_GL_DeleteContext((SDL_GLContext)fGLContext);
    }
    if (fWindow)
    {
        SDL_DestroyWindow(fWindow);
    }
    fHeadless.reset();
}

bool KitGLContext::IsDisplayAvailable()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
    {
        return false;
    }
    std::string error;
    return StartVideo(error);
}

std::unique_ptr<KitGLContext> KitGLContext::CreateWindowed(const char* title, int width, int height,
                                                           std::string& error)
{
    if (width <= 0 || height <= 0)
    {
        error = "the window needs a positive size";
        return nullptr;
    }
    GLDriverThread::Request(true);
    if (!StartVideo(error))
    {
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // An alpha channel lets pictures be drawn straight into the window as
    // into a view's drawable (blending may read the alpha drawn so far).
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, sWindowAlpha ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    std::unique_ptr<KitGLContext> context(new KitGLContext());
    {
        GLDriverThread::QuietNotices quiet; // the driver may start here
        context->fWindow = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    }
    if (!context->fWindow)
    {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (sWindowAlpha && SDL_ISPIXELFORMAT_ALPHA(SDL_GetWindowPixelFormat(context->fWindow)))
    {
        // The window system would show the alpha as see-through: a window
        // without one, whose pictures then go through a drawable.
        context.reset();
        sWindowAlpha = false;
        return CreateWindowed(title, width, height, error);
    }
    {
        GLDriverThread::QuietNotices quiet; // or here
        context->fGLContext = SDL_GL_CreateContext(context->fWindow);
    }
    if (!sForceEGL && (!context->fGLContext || !AnswersAsES2()))
    {
        // The window system's binding gave no context the engine can use:
        // start the window system again on EGL.
        context.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sForceEGL = true;
        return CreateWindowed(title, width, height, error);
    }
    if (!context->fGLContext)
    {
        error = std::string("cannot make an OpenGL ES 2 context: ") + SDL_GetError();
        return nullptr;
    }
    // Frames are paced by the run loop, not by the swap.
    SDL_GL_SetSwapInterval(0);
    SDL_GL_GetDrawableSize(context->fWindow, &context->fWidth, &context->fHeight);
    context->MakeCurrent();
    GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    context->fDrawableFormat = 8 == red && 8 == green && 8 == blue && 8 == alpha && 24 == depth && 8 == stencil;
    KitRunLoop::SetWillWaitHook(&KitGLContext::ShowHeldPictures);
    return context;
}

std::unique_ptr<KitGLContext> KitGLContext::CreateHeadless(int width, int height, std::string& error)
{
    std::unique_ptr<KitGLContext> context(new KitGLContext());
    context->fHeadless.reset(new GLHeadlessContext());
    OperationResult result = context->fHeadless->Create(width, height);
    if (result.HasFailed())
    {
        error = result.GetMessage();
        return nullptr;
    }
    context->fWidth = width;
    context->fHeight = height;
    sCurrent = context.get();
    return context;
}

KitGLContext* KitGLContext::Current()
{
    return sCurrent;
}

bool KitGLContext::MakeCurrent()
{
    bool ok = false;
    if (fWindow)
    {
        ok = 0 == SDL_GL_MakeCurrent(fWindow, (SDL_GLContext)fGLContext);
    }
    else if (fHeadless)
    {
        ok = fHeadless->MakeCurrent();
    }
    if (ok)
    {
        sCurrent = this;
    }
    return ok;
}

uint32_t KitGLContext::GetWindowId() const
{
    return fWindow ? SDL_GetWindowID(fWindow) : 0;
}

bool KitGLContext::Resize(int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0)
    {
        error = "the screen needs a positive size";
        return false;
    }
    if (width == fWidth && height == fHeight)
    {
        return true;
    }
    if (fHeadless)
    {
        OperationResult result = fHeadless->Resize(width, height);
        if (result.HasFailed())
        {
            error = result.GetMessage();
            // The old target is gone with the failed one: make one of the
            // old size again, so that the screen stays usable.
            fHeadless->Resize(fWidth, fHeight);
            return false;
        }
    }
    else if (fWindow)
    {
        if (sHolding == this)
        {
            // The picture held back has the old size: show it now.
            ShowHeldPicture();
        }
        SDL_SetWindowSize(fWindow, width, height);
    }
    fWidth = width;
    fHeight = height;
    return true;
}

unsigned KitGLContext::GetScreenFramebuffer() const
{
    return fHeadless ? fHeadless->GetFramebuffer() : 0;
}

void KitGLContext::Present()
{
    if (fWindow)
    {
        if (sHolding == this)
        {
            sHolding = nullptr;
        }
        SDL_GL_SwapWindow(fWindow);
    }
    else
    {
        glFlush();
    }
}

void KitGLContext::PresentLater()
{
    if (!fWindow)
    {
        Present();
        return;
    }
    if (sHolding && sHolding != this)
    {
        sHolding->ShowHeldPicture();
    }
    // The driver starts on the picture now; the swap would wait for it.
    glFlush();
    sHolding = this;
}

bool KitGLContext::IsHoldingPicture() const
{
    return sHolding == this;
}

void KitGLContext::ShowHeldPicture()
{
    if (sHolding != this)
    {
        return;
    }
    KitGLContext* previous = sCurrent;
    if (previous != this)
    {
        MakeCurrent();
    }
    Present();
    if (previous && previous != this)
    {
        previous->MakeCurrent();
    }
}

void KitGLContext::ShowHeldPictures()
{
    if (sHolding)
    {
        sHolding->ShowHeldPicture();
    }
}

void KitGLContext::UploadTexture(unsigned& name, int width, int height, const void* pixels)
{
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (0 == name)
    {
        glGenTextures(1, &name);
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
}

std::vector<uint8_t> KitGLContext::ReadScreen()
{
    return ReadFramebuffer(GetScreenFramebuffer());
}

std::vector<uint8_t> KitGLContext::ReadFramebuffer(unsigned framebuffer)
{
    std::vector<uint8_t> rows((size_t)fWidth * fHeight * 4);
    if (rows.empty())
    {
        return rows;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bottomUp(rows.size());
    glReadPixels(0, 0, fWidth, fHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    const size_t stride = (size_t)fWidth * 4;
    for (int y = 0; y < fHeight; ++y)
    {
        memcpy(&rows[(size_t)y * stride], &bottomUp[(size_t)(fHeight - 1 - y) * stride], stride);
    }
    return rows;
}

} // namespace Kel
