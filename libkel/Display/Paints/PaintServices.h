// Kel::PaintServices (Paint::Services): what the paints drawn on a display
// reach through it. Every display fills its own table when it is made; a
// paint finds it through its observer's stage (textures, the fallback
// program) or through the display it is drawn on (the default effect). A
// stage without a display (tests of the tree alone) keeps a table of its
// own, empty until its owner fills it.
//
// Any entry may be null; the paint then does without: the resource's own
// texture, no default effect, no program.
#ifndef KEL_DISPLAY_PAINTS_PAINTSERVICES_H
#define KEL_DISPLAY_PAINTS_PAINTSERVICES_H

namespace Kel
{

class Display;
class Paint;
class Program;
class Shader;
class Texture;
class TextureResource;

struct PaintServices
{
    // The renderer texture of a texture resource.
    Texture* (*textureOf)(const TextureResource& resource);
    // The shared default effect for a paint that has none of its own.
    Shader* (*defaultShader)(const Display& display, const Paint& paint);
    // What a paint drawn without any effect uses.
    Program* fallbackProgram;
    // What a paint without a texture resource draws through.
    Texture* fallbackTexture;
};

} // namespace Kel

#endif
