/*
 * Gives a game an OpenGL ES 2 drawable and shows its picture, together with overlays of native
 * views, on a KitGLContext's screen. BindDrawable decides once whether the game draws straight
 * into the window's frame buffer or into an off-screen frame buffer (a colour texture with depth
 * and stencil). Present then either shows that picture as it is, or composes it with the overlays
 * onto the screen frame buffer before handing the frame to FinishPresent. SavedState brackets
 * every composition so that the game's GL state survives it. Off screen, a flattened description
 * of the drawable and overlays lets an unchanged frame skip the composition entirely. The last
 * picture can be read back as RGBA or written out as a PNG.
 */
#include "platform/ios/kit/KitGLView.h"

#include "platform/ios/kit/KitGLContext.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitClock.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>

namespace Kel {

namespace {

// Positions arrive already in clip space, since DrawQuad and DrawCorners convert pixels on the
// CPU.
const char kVertexShader[] =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { v_texCoord = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }\n";

// With u_useTexture at 0 the fragment is white times u_color, a solid fill; at 1 it is the texel
// tinted by u_color. Example: u_color (1, 1, 1, 0.4) with a texture gives the texel at 0.4 of its
// alpha.
const char kFragmentShader[] =
    "precision mediump float;\n"
    "uniform sampler2D u_texture;\n"
    "uniform vec4 u_color;\n"
    "uniform float u_useTexture;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  vec4 t = texture2D(u_texture, v_texCoord);\n"
    "  gl_FragColor = mix(vec4(1.0), t, u_useTexture) * u_color;\n"
    "}\n";

// The drawable's copy to the screen: the texel as it is, which the software
// driver draws far faster than the general program.
const char kCopyFragmentShader[] =
    "precision mediump float;\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";

// Both programs read their corners and texture coordinates here.
const GLuint kPositionAttrib = 0;
const GLuint kTexCoordAttrib = 1;

// Returns 0 when compilation fails; the info log is not read.
GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The vertex program with the given fragment program, its attributes at
// kPositionAttrib and kTexCoordAttrib; 0 when either fails.
GLuint Link(const char* fragment)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs)
    {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, kPositionAttrib, "a_position");
    glBindAttribLocation(program, kTexCoordAttrib, "a_texCoord");
    glLinkProgram(program);
    // The shaders stay alive while they are attached, so deleting them here frees them together
    // with the program. glDeleteShader on 0 above is ignored by GL.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool HasExtension(const char* name)
{
    const char* all = (const char*)glGetString(GL_EXTENSIONS);
    if (!all)
    {
        return false;
    }
    const size_t n = strlen(name);
    // Only whole space-separated names count. Asking for "GL_OES_packed_depth_stencil" does not
    // match a longer name that merely starts with it.
    for (const char* at = strstr(all, name); at; at = strstr(at + 1, name))
    {
        if ((at == all || ' ' == at[-1]) && (' ' == at[n] || '\0' == at[n]))
        {
            return true;
        }
    }
    return false;
}

typedef void (*BindVertexArrayFn)(GLuint);

// The entry point is looked up once per process (the OES name first, then the core name) and
// shared by every context. It is null when neither exists.
BindVertexArrayFn BindVertexArray()
{
    static BindVertexArrayFn sFn = []() {
        BindVertexArrayFn fn = (BindVertexArrayFn)eglGetProcAddress("glBindVertexArrayOES");
        return fn ? fn : (BindVertexArrayFn)eglGetProcAddress("glBindVertexArray");
    }();
    return sFn;
}

// The GL state the compositing changes, put back afterwards.
struct SavedState
{
    GLint framebuffer, program, arrayBuffer, activeTexture, texture0, vertexArray;
    GLint viewport[4];
    GLboolean blend, depth, stencil, scissor, cull;
    GLboolean colorMask[4];
    GLint blendSrcRGB, blendDstRGB, blendSrcAlpha, blendDstAlpha, blendEqRGB, blendEqAlpha;
    struct Attrib
    {
        GLint enabled, size, type, normalized, stride, buffer;
        void* pointer;
    } attribs[2];
    GLint attribIndex[2];

    // Save must run before the composition changes anything. A bound vertex array object is
    // unbound before the attributes are read, so the attributes saved and later changed are those
    // of the default object.
    void Save(GLint a0, GLint a1)
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Unit 0 is made active to read its binding. Restore binds that texture back on unit 0
        // before restoring the saved active unit.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
        vertexArray = 0;
        if (BindVertexArray())
        {
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &vertexArray);
            glGetError(); // a context without vertex arrays answers an error
            if (vertexArray)
            {
                BindVertexArray()(0);
            }
        }
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRGB);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRGB);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRGB);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
        attribIndex[0] = a0;
        attribIndex[1] = a1;
        for (int i = 0; i < 2; ++i)
        {
            Attrib& a = attribs[i];
            const GLuint index = (GLuint)attribIndex[i];
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
            glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
        }
    }

    static void Enable(GLenum cap, GLboolean on)
    {
        if (on)
        {
            glEnable(cap);
        }
        else
        {
            glDisable(cap);
        }
    }

    void Restore()
    {
        for (int i = 0; i < 2; ++i)
        {
            const Attrib& a = attribs[i];
            const GLuint index = (GLuint)attribIndex[i];
            // glVertexAttribPointer records the array buffer bound at the time of the call, so
            // each attribute's own buffer is bound first. With buffer 0 the pointer is a client
            // address.
            glBindBuffer(GL_ARRAY_BUFFER, (GLuint)a.buffer);
            glVertexAttribPointer(index, a.size, (GLenum)a.type, (GLboolean)a.normalized, a.stride, a.pointer);
            if (a.enabled)
            {
                glEnableVertexAttribArray(index);
            }
            else
            {
                glDisableVertexAttribArray(index);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, (GLuint)arrayBuffer);
        // The game's vertex array object is bound back only after the attributes. Binding it
        // earlier would write the default object's attribute state into it.
        if (vertexArray && BindVertexArray())
        {
            BindVertexArray()((GLuint)vertexArray);
        }
        glBindTexture(GL_TEXTURE_2D, (GLuint)texture0);
        glActiveTexture((GLenum)activeTexture);
        glUseProgram((GLuint)program);
        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        Enable(GL_BLEND, blend);
        Enable(GL_DEPTH_TEST, depth);
        Enable(GL_STENCIL_TEST, stencil);
        Enable(GL_SCISSOR_TEST, scissor);
        Enable(GL_CULL_FACE, cull);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        glBlendFuncSeparate((GLenum)blendSrcRGB, (GLenum)blendDstRGB, (GLenum)blendSrcAlpha, (GLenum)blendDstAlpha);
        glBlendEquationSeparate((GLenum)blendEqRGB, (GLenum)blendEqAlpha);
    }
};

// Read by the constructor, so it affects only views made after it is set.
bool sKeepPictureByDefault = false;
// Below 0 until the first frame is presented; after that, seconds on the steady clock.
double sFirstPresentTime = -1.0;

} // anonymous namespace

void KitGLView::SetKeepsLastPictureByDefault(bool keep)
{
    sKeepPictureByDefault = keep;
}

KitGLView::KitGLView(float width, float height, KitGLContext* context)
:   fContext(context),
    fWidth(width),
    fHeight(height),
    fScale(1.f),
    fFramebuffer(0),
    fColorTexture(0),
    fDepthStencil(0),
    fDrawableWidth(0),
    fDrawableHeight(0),
    fProgram(0),
    fCopyProgram(0),
    fCopySamplerUniform(-1),
    fSamplerUniform(-1),
    fColorUniform(-1),
    fUseTextureUniform(-1),
    fWhiteTexture(0),
    fKeepPicture(sKeepPictureByDefault),
    fPresentCount(0),
    fPictureInDrawable(false),
    fPictureCopyCount(0),
    fDrawModeChosen(false),
    fDrawsInWindow(false),
    fPictureDrawn(false),
    fKeptPictureCurrent(true),
    // A new window shows nothing yet: the first Present shows at least the
    // black of a new drawable.
    fScreenLost(true),
    fShowsComposition(false)
{
}

KitGLView::~KitGLView()
{
    // The presenter is told before any GL object is deleted.
    KitPresenter::Shared().ViewWillGo(this);
    // GL objects and overlays are released only when the context can be made current, because they
    // belong to it.
    if (fContext && fContext->MakeCurrent())
    {
        fOverlays.clear();
        DeleteDrawable();
    }
}

void KitGLView::SetContext(KitGLContext* context)
{
    fContext = context;
}

void KitGLView::SetBounds(float width, float height)
{
    // Non-positive sizes are ignored and the old bound is kept.
    fWidth = width > 0.f ? width : fWidth;
    fHeight = height > 0.f ? height : fHeight;
}

void KitGLView::SetContentScaleFactor(float scale)
{
    fScale = scale > 0.f ? scale : 1.f;
}

int KitGLView::DrawableWidth() const
{
    // The size is truncated: bounds of 100.4 at scale 3 give 301.2, so 301 pixels.
    return (int)(fWidth * fScale);
}

int KitGLView::DrawableHeight() const
{
    return (int)(fHeight * fScale);
}

int KitGLView::GetScreenWidth() const
{
    return fContext ? fContext->GetScreenWidth() : 0;
}

int KitGLView::GetScreenHeight() const
{
    return fContext ? fContext->GetScreenHeight() : 0;
}

// The sizes are reset so that the next BindDrawable builds a new drawable.
void KitGLView::DeleteDrawable()
{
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
    if (fProgram)
    {
        glDeleteProgram(fProgram);
    }
    if (fCopyProgram)
    {
        glDeleteProgram(fCopyProgram);
    }
    if (fWhiteTexture)
    {
        glDeleteTextures(1, &fWhiteTexture);
    }
    fFramebuffer = fColorTexture = fDepthStencil = fProgram = fCopyProgram = fWhiteTexture = 0;
    fDrawableWidth = fDrawableHeight = 0;
}

bool KitGLView::BindDrawable()
{
    if (!fContext || !fContext->MakeCurrent())
    {
        return false;
    }
    // Bounds of zero still get a 1 × 1 target.
    const int w = std::max(1, DrawableWidth());
    const int h = std::max(1, DrawableHeight());
    // The mode is chosen on the first bind and never again, so a later resize does not switch
    // between drawing into the window and drawing into the drawable.
    if (!fDrawModeChosen)
    {
        fDrawModeChosen = true;
        // Not while screenshots are kept: the driver may round a picture
        // drawn into the window a little differently (its rows run the
        // other way), and a screenshot is the drawable's picture exactly.
        fDrawsInWindow = fContext->IsWindowed() && fContext->HasDrawableFormat() && !fKeepPicture
            && w == GetScreenWidth() && h == GetScreenHeight();
    }
    if (fDrawsInWindow)
    {
        // In window mode fColorTexture holds only the kept copy of the picture. A kept copy of the
        // old size is dropped, and MakeKeptPicture makes a black one at the new size.
        if (w != fDrawableWidth || h != fDrawableHeight)
        {
            // As a new drawable starts black, so does the kept picture.
            fDrawableWidth = w;
            fDrawableHeight = h;
            fKeptPictureCurrent = true;
            if (fColorTexture)
            {
                glDeleteTextures(1, &fColorTexture);
                fColorTexture = 0;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        return true;
    }
    // The frame buffer and renderbuffer are made once. On a size change only the storage of the
    // texture and renderbuffer is remade, and fDrawableChanged tells Present to compose again.
    if (!fFramebuffer || w != fDrawableWidth || h != fDrawableHeight)
    {
        fDrawableChanged = true;
        if (!fFramebuffer)
        {
            glGenFramebuffers(1, &fFramebuffer);
            glGenRenderbuffers(1, &fDepthStencil);
        }
        KitGLContext::UploadTexture(fColorTexture, w, h, nullptr);

        // A 24-bit depth buffer, with stencil where the driver packs both.
        const bool packed = HasExtension("GL_OES_packed_depth_stencil");
        glBindRenderbuffer(GL_RENDERBUFFER, fDepthStencil);
        // Without the extension the depth buffer has 16 bits and no stencil is attached.
        glRenderbufferStorage(GL_RENDERBUFFER, packed ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT16, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);

        glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fColorTexture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fDepthStencil);
        if (packed)
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fDepthStencil);
        }
        fDrawableWidth = w;
        fDrawableHeight = h;
        // A new drawable starts black, as a fresh window does.
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
    glViewport(0, 0, w, h);
    return true;
}

void KitGLView::WillDrawPicture()
{
    // The held swap must come before the next picture is drawn. In window mode that picture goes
    // into the same back buffer the held picture is in.
    if (fContext && fContext->IsHoldingPicture())
    {
        fContext->ShowHeldPicture();
    }
}

void KitGLView::Display()
{
    // Nothing is drawn or presented when the context cannot be made current.
    if (BindDrawable())
    {
        DrawRect();
        Present();
    }
}

// Clears the drawable to opaque black and presents it with only the overlay shown over it (no
// overlay when shown is null). The game's GL state and clear colour are put back afterwards.
void KitGLView::PresentBlank(const KitOverlay* shown)
{
    if (!fContext || !fContext->MakeCurrent())
    {
        return;
    }
    SavedState saved;
    saved.Save(kPositionAttrib, kTexCoordAttrib);
    GLfloat clearColor[4];
    // The clear colour is not part of SavedState, so it is saved and restored here on its own.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    if (BindDrawable())
    {
        // The scissor test is disabled and all channels are unmasked so that the clear covers the
        // whole drawable in every channel. saved.Restore puts both back.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        DidDrawPicture();
        SetDrawableChanged();
    }
    saved.Restore();
    // DrawOverlays reads these two flags to skip every overlay other than fBlankShown, for this
    // one Present only.
    fBlankPresent = true;
    fBlankShown = shown;
    Present();
    fBlankPresent = false;
    fBlankShown = nullptr;
    // What that composition showed is not what the overlays describe.
    SetDrawableChanged();
}

bool KitGLView::MakeProgram()
{
    // The program is linked once and its uniform locations kept until DeleteDrawable.
    if (fProgram)
    {
        return true;
    }
    GLuint program = Link(kFragmentShader);
    if (!program)
    {
        return false;
    }
    fProgram = program;
    fSamplerUniform = glGetUniformLocation(program, "u_texture");
    fColorUniform = glGetUniformLocation(program, "u_color");
    fUseTextureUniform = glGetUniformLocation(program, "u_useTexture");
    return true;
}

bool KitGLView::MakeCopyProgram()
{
    if (fCopyProgram)
    {
        return true;
    }
    fCopyProgram = Link(kCopyFragmentShader);
    fCopySamplerUniform = glGetUniformLocation(fCopyProgram, "u_texture");
    return 0 != fCopyProgram;
}

// Corners in screen pixels, origin at the top left.
void KitGLView::DrawQuad(float x0, float y0, float x1, float y1, unsigned texture, const float color[4],
                         float u0, float v0, float u1, float v1, bool flipV)
{
    // Pixels map to clip space with y flipped. Example: on a 640 × 480 screen, x 320 maps to 0, y
    // 0 maps to 1 (the top) and y 480 maps to -1. The strip runs top-left, top-right, bottom-left,
    // bottom-right.
    const float sw = (float)GetScreenWidth();
    const float sh = (float)GetScreenHeight();
    const float nx0 = 2.f * x0 / sw - 1.f, nx1 = 2.f * x1 / sw - 1.f;
    const float ny0 = 1.f - 2.f * y0 / sh, ny1 = 1.f - 2.f * y1 / sh;
    // flipV puts v1 at the top, for textures whose rows run bottom up as a rendered drawable's do.
    const float top = flipV ? v1 : v0;
    const float bottom = flipV ? v0 : v1;
    const float positions[] = { nx0, ny0, nx1, ny0, nx0, ny1, nx1, ny1 };
    const float coords[] = { u0, top, u1, top, u0, bottom, u1, bottom };
    // With no buffer bound, the attribute pointers read the local arrays. They only need to live
    // until glDrawArrays returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kPositionAttrib, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kTexCoordAttrib, 2, GL_FLOAT, GL_FALSE, 0, coords);
    glEnableVertexAttribArray(kPositionAttrib);
    glEnableVertexAttribArray(kTexCoordAttrib);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A null colour leaves the uniforms alone, which the copy program needs because it has none of
    // them.
    if (color)
    {
        glUniform1f(fUseTextureUniform, texture ? 1.f : 0.f);
        glUniform4fv(fColorUniform, 1, color);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void KitGLView::DrawCorners(const float corners[8], unsigned texture, const float color[4])
{
    // The corners come in strip order with texture coordinates (0,0) at the first corner, so the
    // texture is not flipped.
    const float sw = (float)GetScreenWidth();
    const float sh = (float)GetScreenHeight();
    float positions[8];
    for (int i = 0; i < 4; ++i)
    {
        positions[2 * i] = 2.f * corners[2 * i] / sw - 1.f;
        positions[2 * i + 1] = 1.f - 2.f * corners[2 * i + 1] / sh;
    }
    const float coords[] = { 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f };
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kPositionAttrib, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kTexCoordAttrib, 2, GL_FLOAT, GL_FALSE, 0, coords);
    glEnableVertexAttribArray(kPositionAttrib);
    glEnableVertexAttribArray(kTexCoordAttrib);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1f(fUseTextureUniform, texture ? 1.f : 0.f);
    glUniform4fv(fColorUniform, 1, color);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

KitOverlay* KitGLView::TouchableOverlayAt(float x, float y) const
{
    // Only top-level overlays are tested. The >= comparison lets a later overlay win at equal z,
    // matching the stable sort in DrawOverlays.
    KitOverlay* found = nullptr;
    float foundZ = 0.f;
    // The last added of the highest z is drawn on top.
    for (const auto& o : fOverlays)
    {
        o->WillDraw();
        if (o->TakesTouches() && o->IsShown() && o->GetAlpha() * o->GetInheritedOpacity() > 0.f
            && o->ContainsPoint(x, y)
            && (!found || o->GetZPosition() >= foundZ))
        {
            found = o.get();
            foundZ = o->GetZPosition();
        }
    }
    return found;
}

void KitGLView::DrawOverlay(KitOverlay& overlay, float parentAlpha, double now, float sx, float sy)
{
    // Alpha multiplies down the tree. Example: a parent alpha of 0.5 and a presentation alpha of
    // 0.8 with an inherited opacity of 1 give 0.4 for this overlay and the base for its subviews.
    // An overlay that is hidden or fully transparent skips its whole subtree.
    const float alpha = parentAlpha * overlay.GetPresentationAlpha(now) * overlay.GetInheritedOpacity();
    if (alpha <= 0.f || !overlay.IsShown())
    {
        return;
    }
    if (overlay.HasContentDrawer() || !overlay.HasIdentityTransform())
    {
        // A native view: background and content follow its transform.
        float corners[8];
        overlay.GetCorners(corners);
        for (int i = 0; i < 4; ++i)
        {
            corners[2 * i] *= sx;
            corners[2 * i + 1] *= sy;
        }
        const float* bg = overlay.GetBackgroundColor();
        if (bg[3] > 0.f)
        {
            const float color[4] = { bg[0], bg[1], bg[2], bg[3] * alpha };
            DrawCorners(corners, 0, color);
        }
        // The content texture is requested at the overlay's size in screen pixels. Example: 100 ×
        // 40 points at a scale of 2 asks for 200 × 80.
        const int pw = (int)std::lround(overlay.Width() * sx);
        const int ph = (int)std::lround(overlay.Height() * sy);
        if (unsigned texture = overlay.GetContentTexture(pw, ph))
        {
            const float color[4] = { 1.f, 1.f, 1.f, alpha };
            DrawCorners(corners, texture, color);
        }
        for (size_t i = 0; i < overlay.SubviewCount(); ++i)
        {
            DrawOverlay(*overlay.SubviewAt(i), alpha, now, sx, sy);
        }
        return;
    }
    const float x0 = overlay.X() * sx, y0 = overlay.Y() * sy;
    const float x1 = (overlay.X() + overlay.Width()) * sx, y1 = (overlay.Y() + overlay.Height()) * sy;
    const float* bg = overlay.GetBackgroundColor();
    if (bg[3] > 0.f)
    {
        const float color[4] = { bg[0], bg[1], bg[2], bg[3] * alpha };
        DrawQuad(x0, y0, x1, y1, 0, color, 0.f, 0.f, 1.f, 1.f, false);
    }
    if (unsigned texture = overlay.GetTexture())
    {
        // Aspect fit, centred in the frame.
        const float iw = (float)overlay.GetImage()->Width();
        const float ih = (float)overlay.GetImage()->Height();
        const float scale = std::min((x1 - x0) / iw, (y1 - y0) / ih);
        const float w = iw * scale, h = ih * scale;
        const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
        const float color[4] = { 1.f, 1.f, 1.f, alpha };
        DrawQuad(cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h, texture, color,
                 0.f, 0.f, 1.f, 1.f, false);
    }
    for (size_t i = 0; i < overlay.SubviewCount(); ++i)
    {
        DrawOverlay(*overlay.SubviewAt(i), alpha, now, sx, sy);
    }
}

bool KitGLView::DescribeOverlay(const KitOverlay& overlay, double now, std::vector<double>& out)
{
    // Animation makes the description fail, so a moving overlay is always composed again.
    if (overlay.IsAnimating())
    {
        return false;
    }
    const float* t = overlay.GetTransform();
    const float* bg = overlay.GetBackgroundColor();
    // The address tells a different overlay apart from one with equal state at the same place. The
    // content draw count changes whenever the content is redrawn.
    const double values[] = {
        (double)(uintptr_t)&overlay, overlay.X(), overlay.Y(), overlay.Width(), overlay.Height(),
        t[0], t[1], t[2], t[3], bg[0], bg[1], bg[2], bg[3],
        overlay.GetPresentationAlpha(now), overlay.GetInheritedOpacity(), overlay.IsShown() ? 1.0 : 0.0,
        overlay.GetZPosition(), (double)overlay.GetImageSerial(),
        overlay.HasContentDrawer() ? 1.0 : 0.0, overlay.IsContentStale() ? 1.0 : 0.0,
        (double)overlay.ContentDrawCount(), (double)overlay.SubviewCount(),
    };
    out.insert(out.end(), std::begin(values), std::end(values));
    // Subviews follow their parent depth-first, after the parent's subview count, so the tree's
    // shape is part of the description.
    for (size_t i = 0; i < overlay.SubviewCount(); ++i)
    {
        if (!DescribeOverlay(*overlay.SubviewAt(i), now, out))
        {
            return false;
        }
    }
    return true;
}

bool KitGLView::Describe(std::vector<double>& out, double now) const
{
    // The screen, bounds and drawable sizes lead, so any change of size also changes the
    // description.
    out.clear();
    const double sizes[] = { (double)GetScreenWidth(), (double)GetScreenHeight(), fWidth, fHeight,
                             (double)fDrawableWidth, (double)fDrawableHeight, (double)fOverlays.size() };
    out.insert(out.end(), std::begin(sizes), std::end(sizes));
    for (const auto& o : fOverlays)
    {
        o->WillDraw();
        if (!DescribeOverlay(*o, now, out))
        {
            return false;
        }
    }
    return true;
}

void KitGLView::Present()
{
    // Once the window mode is chosen, every present goes through PresentInWindow.
    if (fDrawsInWindow)
    {
        PresentInWindow();
        return;
    }
    if (!fContext || !fContext->MakeCurrent() || !fFramebuffer)
    {
        return;
    }
    // Off screen nobody sees the screen frame buffer but GetLastPicture:
    // with nothing to draw over the drawable, and the drawable of the
    // screen's size, the picture stays where it is and is read from there.
    // Copying it would make the driver finish the frame's drawing before the
    // copy could sample it, every frame.
    if (!fContext->IsWindowed() && fOverlays.empty() && !fKeepPicture
        && fDrawableWidth == GetScreenWidth() && fDrawableHeight == GetScreenHeight())
    {
        fPictureInDrawable = true;
        FinishPresent();
        return;
    }
    // Off screen the screen frame buffer keeps the last composition: when
    // neither the drawable nor any overlay changed since, it is shown as it
    // is (an idle native view over an idle game costs no copy, no blending).
    const bool describable = !fContext->IsWindowed() && Describe(fDescribed, KitClock::Now());
    // fCompositionCount > 0 guarantees that the screen frame buffer has held a composition.
    // fPictureInDrawable false guarantees that the last frame left its picture there rather than
    // only in the drawable.
    if (describable && !fDrawableChanged && !fPictureInDrawable && fCompositionCount > 0 && fDescribed == fComposed)
    {
        FinishPresent();
        return;
    }
    if (!MakeCopyProgram())
    {
        return;
    }
    // These flags are updated before drawing, so a failure further down does not leave them stale.
    fPictureInDrawable = false;
    fDrawableChanged = false;
    ++fCompositionCount;
    SavedState saved;
    saved.Save(kPositionAttrib, kTexCoordAttrib);

    glBindFramebuffer(GL_FRAMEBUFFER, fContext->GetScreenFramebuffer());
    glViewport(0, 0, GetScreenWidth(), GetScreenHeight());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    CopyDrawableToScreen();
    DrawOverlays();

    // What this composition shows, its views' pictures now drawn.
    if (!describable || !Describe(fComposed, KitClock::Now()))
    {
        fComposed.clear();
    }
    if (fKeepPicture)
    {
        // Each kept screenshot reads the whole screen back on every present.
        fLastPicture = fContext->ReadScreen();
    }
    saved.Restore();
    FinishPresent();
}

void KitGLView::CopyDrawableToScreen()
{
    glUseProgram(fCopyProgram);
    glUniform1i(fCopySamplerUniform, 0);
    glActiveTexture(GL_TEXTURE0);

    // The drawable fills the screen; its rows run bottom up, as the screen's.
    // Of the same size, every pixel takes its own texel: sampled nearest,
    // the copy is exact and the driver's cheapest.
    glDisable(GL_BLEND);
    // Example: a 640 × 480 drawable on a 1280 × 960 screen is scaled, so it is sampled linearly.
    const GLint filter = fDrawableWidth == GetScreenWidth() && fDrawableHeight == GetScreenHeight() ? GL_NEAREST : GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, fColorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // The copy is flipped because the drawable's texture rows run bottom up, while DrawQuad puts
    // v0 at the top.
    DrawQuad(0.f, 0.f, (float)GetScreenWidth(), (float)GetScreenHeight(), fColorTexture, nullptr,
             0.f, 0.f, 1.f, 1.f, true);
    ++fPictureCopyCount;
}

void KitGLView::DrawOverlays()
{
    if (fOverlays.empty() || !MakeProgram())
    {
        return;
    }
    glUseProgram(fProgram);
    glUniform1i(fSamplerUniform, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Colour blends by the source alpha. Alpha accumulates as coverage, so the screen's alpha is
    // the combined opacity of everything drawn over it.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // Overlay points are scaled to screen pixels. Example: a 1280-pixel screen over 640-point
    // bounds gives sx 2. The max keeps zero bounds from dividing by zero.
    const float sx = (float)GetScreenWidth() / std::max(1.f, fWidth);
    const float sy = (float)GetScreenHeight() / std::max(1.f, fHeight);
    const double now = KitClock::Now();
    std::vector<KitOverlay*> order;
    for (auto& o : fOverlays)
    {
        if (fBlankPresent && o.get() != fBlankShown)
        {
            continue;
        }
        o->WillDraw();
        order.push_back(o.get());
    }
    // stable_sort keeps the order in which overlays were added within the same z, so the one added
    // last is drawn on top.
    std::stable_sort(order.begin(), order.end(),
                     [](KitOverlay* a, KitOverlay* b) { return a->GetZPosition() < b->GetZPosition(); });
    for (KitOverlay* o : order)
    {
        DrawOverlay(*o, 1.f, now, sx, sy);
    }
}

// Used in window mode, where fColorTexture keeps the last picture. It starts as opaque black at
// the drawable's size, as a new window does, and is made only when no kept picture exists.
bool KitGLView::MakeKeptPicture()
{
    if (fColorTexture)
    {
        return true;
    }
    std::vector<uint8_t> black((size_t)fDrawableWidth * fDrawableHeight * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4)
    {
        black[i] = 255;
    }
    KitGLContext::UploadTexture(fColorTexture, fDrawableWidth, fDrawableHeight, black.data());
    return 0 != fColorTexture;
}

void KitGLView::PresentInWindow()
{
    if (!fContext || !fContext->MakeCurrent())
    {
        return;
    }
    const int sw = GetScreenWidth(), sh = GetScreenHeight();
    const bool sameSize = fDrawableWidth == sw && fDrawableHeight == sh;
    // The picture goes to the window as it is unless something is drawn
    // over it, a copy of the screen is kept, or it must be scaled.
    const bool compose = !fOverlays.empty() || fKeepPicture || !sameSize;
    // The window must be drawn again even without a new picture: it lost
    // what it showed, or it shows overlays that may have gone.
    const bool redo = fScreenLost || fShowsComposition;
    // fPictureDrawn tells whether a new picture was drawn since the last present. When none was,
    // and the kept copy is stale while the frame must be composed or redone, the picture is asked
    // for again.
    if (!fPictureDrawn && (compose || redo) && !fKeptPictureCurrent)
    {
        RedrawPicture();
    }
    const bool drawn = fPictureDrawn;
    fPictureDrawn = false;
    fScreenLost = false;
    // The picture is swapped as it is unless the frame composes, or must be redone from a kept
    // copy that is current while no new picture was drawn.
    if (!compose && !(redo && !drawn && fKeptPictureCurrent))
    {
        fShowsComposition = false;
        if (drawn)
        {
            fKeptPictureCurrent = false;
            FinishPresent(true);
        }
        else
        {
            // Nothing new: the window shows the last picture already (or
            // has nothing to show it again from).
            fContext->ShowHeldPicture();
            ++fPresentCount;
        }
        return;
    }
    if (!MakeCopyProgram() || !MakeKeptPicture())
    {
        return;
    }
    SavedState saved;
    saved.Save(kPositionAttrib, kTexCoordAttrib);
    // Frame buffer 0 is the window's back buffer, which holds the new picture when drawn is true.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, sw, sh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    if (drawn)
    {
        // Kept for frames that draw no picture (of a picture bigger than
        // the window, what the window holds of it).
        glBindTexture(GL_TEXTURE_2D, fColorTexture);
        // The copy is clipped to the window. Example: an 800 × 600 picture in a 640 × 480 window
        // keeps its lower-left 640 × 480.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(fDrawableWidth, sw), std::min(fDrawableHeight, sh));
        fKeptPictureCurrent = true;
        ++fPictureCopyCount;
    }
    // A new picture of the window's size is already in place. Otherwise the kept copy is drawn,
    // scaled to fill the window.
    if (!drawn || !sameSize)
    {
        CopyDrawableToScreen();
    }
    DrawOverlays();
    if (fKeepPicture)
    {
        fLastPicture = fContext->ReadScreen();
    }
    saved.Restore();
    // The next present must then draw the window again, since the overlays it now shows may have
    // gone.
    fShowsComposition = compose;
    FinishPresent(true);
}

void KitGLView::FinishPresent(bool mayHold)
{
    // The first picture is shown at once: it marks when the game appeared.
    if (mayHold && sFirstPresentTime >= 0.0)
    {
        fContext->PresentLater();
    }
    else
    {
        fContext->Present();
    }
    ++fPresentCount;
    if (sFirstPresentTime < 0.0)
    {
        // The time is taken after the first Present returns.
        sFirstPresentTime = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
}

double KitGLView::GetFirstPresentTime()
{
    return sFirstPresentTime;
}

// The view owns the overlay. The pointer returned stays valid until RemoveOverlay erases it or the
// view is destroyed.
KitOverlay* KitGLView::AddOverlay(std::unique_ptr<KitOverlay> overlay)
{
    fOverlays.push_back(std::move(overlay));
    return fOverlays.back().get();
}

bool KitGLView::IsInputSwallowed() const
{
    // Only top-level overlays are checked, using their own alpha and hidden flag.
    for (const auto& o : fOverlays)
    {
        if (o->SwallowsInput() && !o->IsHidden() && o->GetAlpha() > 0.f)
        {
            return true;
        }
    }
    return false;
}

// An overlay that is not in the list is ignored. The context is made current so that the overlay
// is destroyed with its own context current.
void KitGLView::RemoveOverlay(KitOverlay* overlay)
{
    for (auto it = fOverlays.begin(); it != fOverlays.end(); ++it)
    {
        if (it->get() == overlay)
        {
            if (fContext)
            {
                fContext->MakeCurrent();
            }
            fOverlays.erase(it);
            return;
        }
    }
}

std::vector<uint8_t> KitGLView::GetLastPicture()
{
    // A window keeps a picture only when screenshots are kept, copied at each present; otherwise
    // the result is empty.
    if (!fContext || fContext->IsWindowed())
    {
        return fLastPicture;
    }
    // Off screen the presented picture stays in the screen frame buffer, or
    // in the drawable when nothing was drawn over it.
    if (0 == fPresentCount || !fContext->MakeCurrent())
    {
        return std::vector<uint8_t>();
    }
    // fPictureInDrawable says whether the last Present left the picture in the drawable or
    // composed it onto the screen.
    return fPictureInDrawable ? fContext->ReadFramebuffer(fFramebuffer) : fContext->ReadScreen();
}

bool KitGLView::SaveLastPicture(const char* path, std::string& error)
{
    std::vector<uint8_t> rgba = GetLastPicture();
    if (rgba.empty())
    {
        error = "no picture was shown yet";
        return false;
    }
    png_image image;
    // Zeroing the struct leaves the opaque pointer null, as the simplified libpng write API
    // requires.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)GetScreenWidth();
    image.height = (png_uint_32)GetScreenHeight();
    image.format = PNG_FORMAT_RGBA;
    // The screen is opaque; its alpha channel is whatever the blending left.
    for (size_t i = 3; i < rgba.size(); i += 4)
    {
        rgba[i] = 255;
    }
    // A row stride of 0 means tightly packed rows of width × 4 bytes, matching what
    // ReadFramebuffer returns.
    if (!png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr))
    {
        error = std::string("cannot write ") + path + ": " + image.message;
        return false;
    }
    return true;
}

} // namespace Kel
