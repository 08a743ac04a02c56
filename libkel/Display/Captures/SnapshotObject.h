// Kel::SnapshotObject: a rectangle filled with a texture that it renders
// itself. It owns two groups: the main group, drawn into the texture after
// a clear, and the canvas group, painted over what the texture holds. After
// a canvas pass its children either join the main group (append) or go to
// the orphanage (discard). Nothing is rendered into the texture until the
// snapshot is invalidated; between invalidations it costs one textured
// rectangle.
#ifndef KEL_DISPLAY_CAPTURES_SNAPSHOTOBJECT_H
#define KEL_DISPLAY_CAPTURES_SNAPSHOTOBJECT_H

#include "Display/Paths/RectObject.h"
#include "Renderer/RGBA.h"
#include "Renderer/Texture.h"

struct lua_State;

namespace Kel
{

class Display;
class FrameBufferObject;
class GroupObject;
class StageObject;

class SnapshotObject : public RectObject
{
public:
    const LuaProxyVTable& ProxyVTable() const override;
    typedef RectObject Super;

    enum RenderFlag : uint8_t
    {
        kRenderMain = 1,
        kRenderCanvas = 2,
    };

    enum CanvasMode : uint8_t
    {
        kAppendMode = 0,
        kDiscardMode,
    };

    static RenderFlag InvalidateFlagForString(const char* text);
    static CanvasMode CanvasModeForString(const char* text);
    static const char* StringForCanvasMode(int mode);

    SnapshotObject(Kel_Allocator* allocator, Display& display, Real width, Real height);
    ~SnapshotObject() override;

    // Makes the texture (pixel size of the snapshot), the fill over it and
    // the frame buffer; L may be null when no Lua faces are wanted.
    void Initialize(lua_State* L, Display& display, Real width, Real height);

    bool UpdateTransform(const Matrix& parentMatrix) override;
    void Prepare(const Display* display) override;
    bool PreparesAlone() const override { return false; }
    void Draw(Renderer& renderer) override;
    void Finalize(lua_State* L) override;

    // snapshot:invalidate(): renders the group at the next draw.
    void SetDirty(RenderFlag flag);
    uint8_t GetRenderFlags() const { return fRenderFlags; }

    Texture::Filter GetTextureFilter() const;
    Texture::Wrap GetTextureWrapX() const;
    Texture::Wrap GetTextureWrapY() const;
    void SetTextureFilter(Texture::Filter filter);
    void SetTextureWrapX(Texture::Wrap wrap);
    void SetTextureWrapY(Texture::Wrap wrap);

    GroupObject& GetGroup() const { return *fGroup; }
    GroupObject& GetCanvas() const { return *fCanvas; }
    CanvasMode GetCanvasMode() const { return CanvasMode(fCanvasMode); }
    void SetCanvasMode(CanvasMode mode) { fCanvasMode = mode; }
    Color GetClearColor() const { return fClearColor; }
    void SetClearColor(Color color) { fClearColor = color; }
    Texture* GetFillTexture() const;

private:
    void RenderToTexture(Renderer& renderer, GroupObject& group, bool clear);
    void MoveChildren(GroupObject& from, GroupObject& to, bool lastFirst);

    Display& fDisplay;
    GroupObject* fGroup;
    GroupObject* fCanvas;
    FrameBufferObject* fFrameBufferObject;
    Color fClearColor;
    StageObject* fOrphanage;
    uint8_t fRenderFlags;
    uint8_t fCanvasMode;
};

} // namespace Kel

#endif
