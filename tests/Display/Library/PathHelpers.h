// Lua helpers of the path tests, given to a headless game:
//
//   pathOf(object)                  object.path
//   pathOfShape(object)             the shape's path proxy, pushed from C++
//   testPolygon(x, y, vertices)     a polygon through the contour reader
//   testMesh(x, y, options)         a mesh through the mesh readers (nil when
//                                   the reader refuses); options.image = true
//                                   fills it with the 2 x 2 test image
//   testRoundedRect(x, y, w, h, r)
//   fill(object, r, g, b)           a colour fill (bytes)
//   floats(...), shorts(...), colors(...)
//                                   strings holding the packed values (memory
//                                   objects: every Lua string is one)
#ifndef KEL_TESTS_DISPLAY_LIBRARY_PATH_HELPERS_H
#define KEL_TESTS_DISPLAY_LIBRARY_PATH_HELPERS_H

#include "tests/Support/HeadlessGame.h"

#include <string>

struct lua_State;

namespace Kel {
class ShapeObject;
class ShapePath;
}

namespace KelPaths {

// The test image: red, green on the top row; blue, white below.
extern const Kel::Test::Color kImageTopLeft;
extern const Kel::Test::Color kImageTopRight;
extern const Kel::Test::Color kImageBottomLeft;
extern const Kel::Test::Color kImageBottomRight;

// Gives the game's Lua state the helpers above.
void InstallPathHelpers(Kel::Test::HeadlessGame& game);

// The shape behind a global Lua variable, and its path.
Kel::ShapeObject* ShapeOf(Kel::Test::HeadlessGame& game, const std::string& global);
Kel::ShapePath* PathOf(Kel::Test::HeadlessGame& game, const std::string& global);

} // namespace KelPaths

#endif
