// Kel::KitGLContext: an OpenGL ES 2 context and the screen it presents to,
// the counterpart of the GL context and the window's drawable.
//
// Windowed: an SDL2 window with an ES 2 context through EGL; Present swaps
// its buffers. Headless: EGL's surfaceless platform with an off-screen
// frame buffer of the screen's size (Kel::GLHeadlessContext); Present does
// nothing and the last picture stays readable.
//
// A window may also hold a finished picture back (PresentLater): its
// drawing is handed to the driver at once, and the swap, which waits for
// the driver to finish that drawing, comes when the next picture is about
// to be drawn, when the main run loop is about to wait, or when anything
// reads the window. The driver then draws one picture while the engine
// prepares the next, as a GPU works behind its CPU, and a game that keeps
// up with its frame rate still shows each picture before the loop waits.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITGLCONTEXT_H
#define KEL_PLATFORM_IOS_KIT_KITGLCONTEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace Kel {

class GLHeadlessContext;

class KitGLContext
{
public:
    // True when a window system is reachable (an X11 or Wayland display in
    // the environment and SDL's video starts on it).
    static bool IsDisplayAvailable();
    // Ends the window system once no window is left (the end of a
    // windowed run).
    static void ShutDownWindowSystem();

    // Null with error set when the context cannot be made.
    static std::unique_ptr<KitGLContext> CreateWindowed(const char* title, int width, int height,
                                                        std::string& error);
    static std::unique_ptr<KitGLContext> CreateHeadless(int width, int height, std::string& error);

    ~KitGLContext();
    KitGLContext(const KitGLContext&) = delete;
    KitGLContext& operator=(const KitGLContext&) = delete;

    static KitGLContext* Current();
    bool MakeCurrent();

    bool IsWindowed() const { return nullptr != fWindow; }
    SDL_Window* GetWindow() const { return fWindow; }
    uint32_t GetWindowId() const;

    // The frame buffer that is the screen: 0 for a window, the off-screen
    // target headless.
    unsigned GetScreenFramebuffer() const;
    int GetScreenWidth() const { return fWidth; }
    int GetScreenHeight() const { return fHeight; }
    // The screen takes a new size in pixels (the interface turned): the
    // window is resized, or the off-screen frame buffer made again at that
    // size. What the screen showed is lost. False, with error set, when the
    // size cannot be had; the screen then keeps its size.
    bool Resize(int width, int height, std::string& error);

    // Shows what was drawn into the screen frame buffer.
    void Present();
    // A window: shows it when ShowHeldPicture or ShowHeldPictures runs (the
    // next of them), after handing the drawing to the driver. Off screen the
    // same as Present.
    void PresentLater();
    bool IsHoldingPicture() const;
    // Shows the picture PresentLater held back, if any.
    void ShowHeldPicture();
    // The same for whichever window holds one (the main run loop calls it
    // before it waits).
    static void ShowHeldPictures();

    // Fills texture name (made when 0) of the current context with width x
    // height RGBA pixels, rows unpadded (null: storage only), sampled
    // linearly and clamped to its edges; the texture bound before stays
    // bound.
    static void UploadTexture(unsigned& name, int width, int height, const void* pixels);

    // The window's frame buffer has the format of a view's drawable (8-bit
    // red, green, blue and alpha, 24-bit depth, 8-bit stencil): a picture
    // drawn straight into it comes out as one drawn into the drawable.
    bool HasDrawableFormat() const { return fDrawableFormat; }

    // The screen frame buffer as RGBA rows from top to bottom (for a window,
    // what the next Present shows).
    std::vector<uint8_t> ReadScreen();
    // The same from another frame buffer of the screen's size.
    std::vector<uint8_t> ReadFramebuffer(unsigned framebuffer);

private:
    KitGLContext();

    SDL_Window* fWindow;
    void* fGLContext; // SDL_GLContext
    std::unique_ptr<GLHeadlessContext> fHeadless;
    int fWidth;
    int fHeight;
    bool fDrawableFormat;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGLCONTEXT_H
