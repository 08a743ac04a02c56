// A headless game whose Lua state has a few helpers for path tests:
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
//
// Run() runs Lua and answers the error message ("" on success); Logged()
// runs Lua and answers what it logged.
#ifndef KEL_TESTS_DPATHS_PATHS_FIXTURE_H
#define KEL_TESTS_DPATHS_PATHS_FIXTURE_H

#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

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

class PathsTest : public ::testing::Test
{
protected:
    PathsTest();

    void SetUp() override;

    lua_State* L() const;
    // Runs the chunk; "" on success, else the error message.
    std::string Run(const std::string& chunk);
    // Runs the chunk (which must succeed) and answers its log lines.
    std::string Logged(const std::string& chunk);
    // The number a global Lua expression gives.
    double Number(const std::string& expression);
    std::string String(const std::string& expression);
    // The shape behind the global Lua variable.
    Kel::ShapeObject* Shape(const std::string& global);
    Kel::ShapePath* Path(const std::string& global);

    Kel::Test::HeadlessGame d;
};

} // namespace KelPaths

#endif
