// Containers clip what their children draw, and what touches reach, to
// their rectangle, wherever their transform and anchor put it.
#include "QuadObject.h"

#include "Display/Objects/ContainerObject.h"
#include "Display/Objects/HitTestResult.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;
using KelTest::QuadObject;

namespace
{

// Full-alpha colours compared exactly against read-back pixels.
const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);

// The container is made with the stage as its parent and initialized against the display, but is
// not inserted: each caller inserts it into the stage itself.
Kel::ContainerObject* NewContainer(HeadlessGame& d, float w, float h)
{
    auto* c = new Kel::ContainerObject(d.Runtime().GetAllocator(), &d.Stage(), w, h);
    c->Initialize(d.Display());
    return c;
}

// Worked numbers: centred at (100, 100), a 100 x 60 rectangle spans x 50 to 150 and y 70 to 130. A
// quarter turn makes it 60 x 100. Anchoring top left puts its corner at (100, 100), and bottom
// right puts it at (0, 40). The red square covers the whole clip in every case, so anchorChildren
// does not change the expected rectangle.
TEST(Container, ChildrenAreClippedToTheRectangleWhereverTransformAndAnchorPutIt)
{
    struct Case
    {
        const char* what;
        float rotation;
        float anchorX, anchorY;
        bool anchorChildren;
        int x0, y0, x1, y1; // the clip rectangle in pixels
    };
    // A 100 x 60 container at (100, 100) holding a 300 x 300 red square.
    const Case cases[] = {
        { "centred", 0, 0.5f, 0.5f, true, 50, 70, 150, 130 },
        { "turned a quarter", 90, 0.5f, 0.5f, true, 70, 50, 130, 150 },
        { "anchored top left, children move with it", 0, 0, 0, true, 100, 100, 200, 160 },
        { "anchored top left, children stay", 0, 0, 0, false, 100, 100, 200, 160 },
        { "anchored bottom right, children stay", 0, 1, 1, false, 0, 40, 100, 100 },
    };
    // A fresh game per case, so earlier containers cannot add red pixels.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeadlessGame d(200, 200, "content = { width = 200, height = 200 }");
        KEL_REQUIRE_HEADLESS_GAME(d);
        Kel::ContainerObject* container = NewContainer(d, 100, 60);
        container->SetAnchorChildren(c.anchorChildren);
        container->SetAnchorX(c.anchorX);
        container->SetAnchorY(c.anchorY);
        container->Translate(100, 100);
        container->Rotate(c.rotation);
        container->Insert(-1, new QuadObject(d, 300, 300, kRed), false);
        d.Stage().Insert(-1, container, false);
        d.RunFrames();
        const Pixels px = d.ReadPixels();

        const int area = (c.x1 - c.x0) * (c.y1 - c.y0);
        EXPECT_EQ(area, px.Count(c.x0, c.y0, c.x1, c.y1, kRed)) << "inside";
        // Equal counts inside the clip and across the whole window prove no red pixel lies outside
        // the clip.
        EXPECT_EQ(area, px.Count(0, 0, 200, 200, kRed)) << "nothing outside";
    }
}

TEST(Container, EmptyContainersDrawNothingAndResizingMovesTheClip)
{
    HeadlessGame d(200, 200, "content = { width = 200, height = 200 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    // A zero width leaves no clip area, so the oversized child draws nothing.
    Kel::ContainerObject* container = NewContainer(d, 0, 60);
    container->Translate(100, 100);
    container->Insert(-1, new QuadObject(d, 300, 300, kRed), false);
    d.Stage().Insert(-1, container, false);
    d.RunFrames();
    EXPECT_EQ(0, d.ReadPixels().Count(0, 0, 200, 200, kRed));

    // The width becomes 40 and the height keeps its 60. Centred on (100, 100), the clip then spans
    // x 80 to 120 and y 70 to 130.
    container->SetSelfBounds(40, -1); // a negative side is kept
    EXPECT_EQ(60, container->GetHeight());
    d.RunFrames();
    EXPECT_EQ(40 * 60, d.ReadPixels().Count(80, 70, 120, 130, kRed));
    EXPECT_EQ(40 * 60, d.ReadPixels().Count(0, 0, 200, 200, kRed));
}

TEST(Container, TouchesOutsideTheClipDoNotReachChildrenAndOffscreenContainersAreCulled)
{
    HeadlessGame d(200, 200, "content = { width = 200, height = 200 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    Kel::ContainerObject* container = NewContainer(d, 100, 60);
    container->Translate(100, 100);
    QuadObject* child = new QuadObject(d, 300, 300, kRed);
    container->Insert(-1, child, false);
    d.Stage().Insert(-1, container, false);
    d.RunFrames();

    // The stage transform is refreshed before each test point. A hit means the container is the
    // stage's first hit and the quad is the container's first hit.
    auto hits = [&](float x, float y) {
        d.Stage().UpdateTransform(Kel::Matrix());
        Kel::HitTestResult root(&d.Stage(), nullptr);
        d.Stage().HitTestChildren(x, y, root, &d.Display());
        const Kel::HitTestResult* group = root.GetFirstChild();
        return group && group->GetTarget() == container && group->GetFirstChild()
            && group->GetFirstChild()->GetTarget() == child;
    };
    EXPECT_TRUE(hits(100, 100));
    // (50, 70) is the clip's top-left corner. The misses below fall under y 130 and left of x 50.
    EXPECT_TRUE(hits(50, 70)) << "edges are inside";
    EXPECT_FALSE(hits(100, 140));
    EXPECT_FALSE(hits(20, 100));

    // 300 to the right puts the container past the 200-pixel window, which sets the off-screen
    // flag. Moving it back clears the flag and draws its 100 x 60 clip again.
    container->Translate(300, 0);
    d.RunFrames();
    EXPECT_TRUE(container->IsProperty(Kel::DisplayObject::kIsOffScreen));
    container->Translate(-300, 0);
    d.RunFrames();
    EXPECT_FALSE(container->IsProperty(Kel::DisplayObject::kIsOffScreen));
    EXPECT_EQ(100 * 60, d.ReadPixels().Count(0, 0, 200, 200, kRed));
}

} // namespace
