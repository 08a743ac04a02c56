// Kel::KitGLView: the GL view, the counterpart of a GL view with its own
// drawable. Drawing goes into the view's drawable (a frame buffer object
// with a colour texture and a depth-stencil buffer, bound by BindDrawable);
// Present then puts the drawable on the screen and draws the overlays (the
// view's subviews, such as a splash image) over it, and shows the result.
// Keeping the drawable apart from the screen lets overlays fade over a
// picture that the engine does not redraw while it is suspended.
//
// In a window whose frame buffer has the drawable's format and size, and
// unless screenshots are kept, the window's frame buffer is the drawable: pictures are drawn straight into
// it and shown without a copy. The drawable's texture then only keeps a
// copy of the picture, made while overlays show or a screenshot is kept,
// so that overlays can be drawn again over a picture that is not redrawn.
// Without such a copy (the overlay came later), a frame that drew nothing
// asks the subclass to draw its picture again (RedrawPicture). The window
// holds a finished picture back until the next one is about to be drawn
// (see KitGLContext::PresentLater). Which way a view draws is chosen when
// its drawable is first bound and kept: the renderer that draws into it
// learns the frame buffer once.
//
// Display runs one redraw: BindDrawable, DrawRect (the subclass draws),
// Present. The view's controller calls it at its frame rate.
//
// The compositing saves and restores the GL state it touches, so the
// engine's renderer finds its state as it left it.
#ifndef KEL_PLATFORM_IOS_KIT_KITGLVIEW_H
#define KEL_PLATFORM_IOS_KIT_KITGLVIEW_H

#include "platform/ios/kit/KitResponder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class KitGLContext;
class KitOverlay;

class KitGLView : public KitResponder
{
public:
    // Size in points; the context presents at the window's pixel size.
    KitGLView(float width, float height, KitGLContext* context);
    virtual ~KitGLView();
    KitGLView(const KitGLView&) = delete;
    KitGLView& operator=(const KitGLView&) = delete;

    KitGLContext* GetContext() const { return fContext; }
    void SetContext(KitGLContext* context);

    float BoundsWidth() const { return fWidth; }
    float BoundsHeight() const { return fHeight; }
    // New bounds in points (the interface turned); the drawable follows at
    // the next BindDrawable.
    virtual void SetBounds(float width, float height);
    float GetContentScaleFactor() const { return fScale; }
    void SetContentScaleFactor(float scale);
    int DrawableWidth() const;
    int DrawableHeight() const;

    // Makes the context current and binds the drawable (made or resized on
    // demand) with a viewport over all of it. False without a context.
    bool BindDrawable();
    // The frame buffer pictures are drawn into: 0 when it is the window's.
    unsigned GetDrawableFramebuffer() const { return fDrawsInWindow ? 0u : fFramebuffer; }
    // Whether pictures go straight into the window's frame buffer.
    bool DrawsInWindow() const { return fDrawsInWindow; }
    // The drawing of a picture is about to start: a picture the window
    // still holds back is shown first, since the new one goes where it is.
    void WillDrawPicture();
    // A picture was drawn into the drawable since the last Present.
    void DidDrawPicture() { fPictureDrawn = true; }
    // The window lost what it showed (it was covered or unmapped): the next
    // Present shows the picture again.
    void ScreenLost() { fScreenLost = true; }

    void Display();
    // Screen = drawable + overlays; then shown.
    void Present();
    // Shows the screen as it is before any picture was drawn: black, under
    // the one overlay given (the splash; none when null). What the drawable
    // held goes, never shown (a capture drawn into it before the first
    // frame), and so do the other overlays (native views and alerts the
    // game made, never laid out by a frame).
    void PresentBlank(const KitOverlay* shown);
    virtual void DrawRect() {}
    // Draws the current picture into the drawable again, now, if the
    // subclass can (calling DidDrawPicture); by default it cannot.
    virtual void RedrawPicture() {}

    // Subviews drawn over the picture, lowest z first.
    KitOverlay* AddOverlay(std::unique_ptr<KitOverlay> overlay);
    void RemoveOverlay(KitOverlay* overlay);
    size_t OverlayCount() const { return fOverlays.size(); }
    KitOverlay* OverlayAt(size_t i) const { return fOverlays[i].get(); }
    // The top-most shown overlay with a touch handler containing the point
    // (points of the view), or null.
    KitOverlay* TouchableOverlayAt(float x, float y) const;
    // A shown overlay takes touches and keys (see KitOverlay::SwallowsInput).
    bool IsInputSwallowed() const;

    // Keeps a copy of every presented picture (for screenshots of a window,
    // whose buffers are gone after the swap).
    void SetKeepsLastPicture(bool keep) { fKeepPicture = keep; }
    // For views made from now on.
    static void SetKeepsLastPictureByDefault(bool keep);
    // RGBA rows from the top, of the screen's size; empty before the first
    // Present.
    std::vector<uint8_t> GetLastPicture();
    int GetScreenWidth() const;
    int GetScreenHeight() const;
    bool SaveLastPicture(const char* path, std::string& error);

    // Something was drawn into the drawable (the engine's frame): the next
    // Present composes the screen again. Off screen, a Present with the
    // drawable undrawn and every overlay as the last one showed it leaves
    // the screen frame buffer as it is.
    void SetDrawableChanged() { fDrawableChanged = true; }
    // How many Presents composed the screen frame buffer anew.
    uint32_t GetCompositionCount() const { return fCompositionCount; }

    uint32_t GetPresentCount() const { return fPresentCount; }
    // Presents that copied a picture (into the screen, or into the kept
    // copy of a window's picture): none while a window shows pictures
    // drawn straight into it with nothing over them.
    uint32_t GetPictureCopyCount() const { return fPictureCopyCount; }
    // When the process's first picture was shown (the end of the first
    // Present of any view), in seconds of std::chrono::steady_clock; below
    // 0 before that.
    static double GetFirstPresentTime();

    // Releases the GL objects (with the context current).
    void DeleteDrawable();

private:
    void DrawOverlay(KitOverlay& overlay, float parentAlpha, double now, float sx, float sy);
    // What a composition shows of the overlays (and the sizes it is made
    // at); false when one is animating (it changes by itself).
    bool Describe(std::vector<double>& out, double now) const;
    static bool DescribeOverlay(const KitOverlay& overlay, double now, std::vector<double>& out);
    bool MakeProgram();
    bool MakeCopyProgram();
    // Present for a view that draws straight into its window.
    void PresentInWindow();
    // The kept copy of a window's picture, made black on first use and
    // when the drawable's size changes.
    bool MakeKeptPicture();
    // The drawable's texture over the whole screen frame buffer, exact when
    // of the screen's size.
    void CopyDrawableToScreen();
    // The overlays over the screen frame buffer, lowest z first.
    void DrawOverlays();
    // Shows the screen frame buffer and counts the picture; a window may
    // hold it back (see KitGLContext::PresentLater).
    void FinishPresent(bool mayHold = false);
    // With the general program in use, color tints the quad; null leaves
    // the current program's uniforms as they are (the copy program).
    // corners: top left, top right, bottom left, bottom right, in screen
    // pixels from the top left.
    void DrawCorners(const float corners[8], unsigned texture, const float color[4]);
    void DrawQuad(float x0, float y0, float x1, float y1, unsigned texture, const float color[4],
                  float u0, float v0, float u1, float v1, bool flipV);

    KitGLContext* fContext;
    float fWidth;
    float fHeight;
    float fScale;
    unsigned fFramebuffer;
    unsigned fColorTexture;
    unsigned fDepthStencil;
    int fDrawableWidth;
    int fDrawableHeight;
    unsigned fProgram;
    unsigned fCopyProgram;
    int fCopySamplerUniform;
    int fSamplerUniform;
    int fColorUniform;
    int fUseTextureUniform;
    unsigned fWhiteTexture;
    std::vector<std::unique_ptr<KitOverlay>> fOverlays;
    // While PresentBlank composes: the only overlay drawn (may be null).
    bool fBlankPresent = false;
    const KitOverlay* fBlankShown = nullptr;
    bool fKeepPicture;
    std::vector<uint8_t> fLastPicture;
    uint32_t fPresentCount;
    // Off screen, the last Present left the picture in the drawable (see
    // Present) instead of copying it to the screen frame buffer.
    bool fPictureInDrawable;
    // The drawable was drawn since the last composition; what that
    // composition showed (Describe); how many there were.
    bool fDrawableChanged = true;
    std::vector<double> fComposed;
    std::vector<double> fDescribed; // this frame's, kept to spare allocations
    uint32_t fCompositionCount = 0;
    uint32_t fPictureCopyCount;
    // Chosen at the first BindDrawable: the window's frame buffer is the
    // drawable.
    bool fDrawModeChosen;
    bool fDrawsInWindow;
    // Drawing into the window: a picture was drawn since the last Present;
    // the kept copy (black before any) is the last picture drawn; the
    // window lost what it showed; the window shows more than the picture
    // (overlays over it, or the picture scaled).
    bool fPictureDrawn;
    bool fKeptPictureCurrent;
    bool fScreenLost;
    bool fShowsComposition;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGLVIEW_H
