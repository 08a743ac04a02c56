// Kel::TextureResourceCanvas: a texture whose pixels are display objects
// rendered into it (graphics.newTexture types "canvas" and "maskCanvas").
// Objects handed to it wait in the children group; at the frame's texture
// update they are drawn over the existing pixels and join the cache group,
// so that an update with the cache flag can draw everything again.
#ifndef KEL_DISPLAY_TEXTURES_TEXTURERESOURCECANVAS_H
#define KEL_DISPLAY_TEXTURES_TEXTURERESOURCECANVAS_H

#include "Display/Textures/TextureResource.h"
#include "Renderer/RGBA.h"
#include "Core/Real.h"

namespace Kel {

class FrameBufferObject;
class GroupObject;

class TextureResourceCanvas : public TextureResource
{
public:
    typedef TextureResource Super;

    // The Lua adapter of canvas textures, installed by the graphics library.
    static void SetAdapter(const MLuaUserdataAdapter* adapter);

    // width and height in content units, the pixel sides of the texture;
    // the texture is four-byte RGBA whatever format is asked for.
    static TextureResourceCanvas* Create(TextureFactory& factory, Real width, Real height,
                                         int pixelWidth, int pixelHeight, Texture::Format format);

public:
    TextureResourceCanvas(TextureFactory& factory, Texture* texture, Real width, Real height,
                          int pixelWidth, int pixelHeight);
    ~TextureResourceCanvas() override;

public:
    void Render(Renderer& renderer) override;
    void ReleaseLuaReferences(lua_State* L) override;
    const MLuaUserdataAdapter* GetObjectAdapter() const override;

public:
    // ORs the flags in and queues the canvas for the next frame's update.
    void Invalidate(bool cache, bool clear);

    GroupObject& GetChildrenGroup() const { return *fChildren; }
    GroupObject& GetCacheGroup() const { return *fCache; }
    Color GetClearColor() const { return fClearColor; }
    void SetClearColor(Color color) { fClearColor = color; }
    Real GetContentWidth() const { return fWidth; }
    Real GetContentHeight() const { return fHeight; }
    // The content area drawn into the texture; the pixel size stays.
    void SetContentWidth(Real width) { fWidth = width; }
    void SetContentHeight(Real height) { fHeight = height; }
    int GetPixelWidth() const { return fPixelWidth; }
    int GetPixelHeight() const { return fPixelHeight; }
    Real GetAnchorX() const { return fAnchorX; }
    Real GetAnchorY() const { return fAnchorY; }
    void SetAnchorX(Real value) { fAnchorX = value; }
    void SetAnchorY(Real value) { fAnchorY = value; }
    FrameBufferObject* GetFrameBufferObject() const { return fFrameBuffer; }

private:
    void RenderGroup(Renderer& renderer, GroupObject& group, bool clear);
    void MoveToCache();

    bool fCacheFlag;
    bool fClearFlag;
    Color fClearColor;
    GroupObject* fCache;
    GroupObject* fChildren;
    FrameBufferObject* fFrameBuffer;
    int fPixelWidth;
    int fPixelHeight;
    Real fWidth;
    Real fHeight;
    Real fAnchorX;
    Real fAnchorY;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_TEXTURERESOURCECANVAS_H
