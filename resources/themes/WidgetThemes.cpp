// kel-widget-themes: draws the widget themes' image sheets and writes the Lua
// modules that describe them, at build time.
//
//   kel-widget-themes LUA_DIR IMAGE_DIR
//
// For each of the five themes it draws every part of every control (nine-
// slice button bodies, slider and progress tracks, handles, switch tracks,
// check boxes, radio buttons, stepper halves, segments, the spinner ring,
// the tab bar, the picker wheel's background and overlay, scroll bars and
// the search field) in the theme's palette, packs them into one sheet and
// writes:
//   IMAGE_DIR/widget_theme_NAME.png      the sheet at 1x
//   IMAGE_DIR/widget_theme_NAME@2x.png   the same parts at twice the pixels
//   LUA_DIR/widget_theme_NAME_sheet.lua  frames (in 1x content units), the
//                                        frame index and its accessors
//   LUA_DIR/widget_theme_NAME.lua        the theme: one table per control
//                                        kind naming the sheet, its frames,
//                                        sizes, font and colours
// Sheet, frame data and theme come from the one layout below, so they
// cannot disagree. Every part is drawn flat (no gradients across a part's
// middle) so that a stretched middle keeps its colour.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

struct Rgb
{
    double r, g, b;
};

// Splits a 0xRRGGBB value into its three bytes and scales each by 1/255, so 0xff0000 gives r = 1,
// g = 0, b = 0; any bits above the low 24 are ignored.
Rgb Hex(unsigned v)
{
    return { ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0 };
}

// One theme's colours and corner radius. Every block's draw callback reads only this, so one
// layout drawn with another palette gives another theme with identical frame positions.
struct Palette
{
    const char* name;      // the theme's module suffix
    Rgb fill;              // button body, segment, stepper
    Rgb fillOver;          // the same pressed
    Rgb border;            // outlines and dividers
    Rgb accent;            // filled tracks, selected segment, check marks
    Rgb track;             // unfilled tracks, switch off
    Rgb switchOn;          // switch on track
    Rgb handle;            // slider and switch handles
    Rgb bar;               // tab bar, picker background
    Rgb barSelected;       // selected tab
    Rgb label;             // label colour
    Rgb labelOver;         // label colour pressed
    Rgb barLabel;          // tab label
    Rgb rowLine;           // table view row lines
    Rgb rowFill;           // table view row default fill
    Rgb rowOver;           // table view row pressed fill
    // Passed to RoundedRect for button, segment, stepper and selected-tab bodies, where it is
    // clamped to half the shorter side.
    double radius;         // corner radius of bodies
};

// The themes written, in this order; main stops at the first one that fails, so later entries are
// then not written. Each name becomes the module suffix, so two equal names would write to the
// same files.
const Palette kPalettes[] = {
    { "ios7", Hex(0xffffff), Hex(0xd9e8fb), Hex(0x007aff), Hex(0x007aff), Hex(0xb6b6b6), Hex(0x4cd964),
      Hex(0xfdfdfd), Hex(0xf7f7f7), Hex(0xd6e6fa), Hex(0x007aff), Hex(0x004fa8), Hex(0x929292),
      Hex(0xe0e0e0), Hex(0xffffff), Hex(0xd9d9d9), 6 },
    { "ios", Hex(0xe6e9ee), Hex(0x4a7fd1), Hex(0x7a8596), Hex(0x2f6ad0), Hex(0xc4c8cf), Hex(0x2f6ad0),
      Hex(0xf2f2f2), Hex(0x262626), Hex(0x4d4d4d), Hex(0x334466), Hex(0xffffff), Hex(0xbfbfbf),
      Hex(0xd0d4da), Hex(0xffffff), Hex(0x2f6ad0), 9 },
    { "android", Hex(0x5a5a5a), Hex(0xff9a00), Hex(0x2a2a2a), Hex(0xff9a00), Hex(0x3c3c3c), Hex(0x8cc63f),
      Hex(0xd8d8d8), Hex(0x1c1c1c), Hex(0x4a4a4a), Hex(0xf0f0f0), Hex(0x000000), Hex(0xcfcfcf),
      Hex(0x3a3a3a), Hex(0x000000), Hex(0xff9a00), 4 },
    { "android_holo_light", Hex(0xdedede), Hex(0x8ed7f0), Hex(0xa8a8a8), Hex(0x33b5e5), Hex(0xbdbdbd), Hex(0x33b5e5),
      Hex(0xf4f4f4), Hex(0xefefef), Hex(0xc7e9f5), Hex(0x222222), Hex(0x000000), Hex(0x333333),
      Hex(0xd0d0d0), Hex(0xfafafa), Hex(0x8ed7f0), 2 },
    { "android_holo_dark", Hex(0x404040), Hex(0x0f6f91), Hex(0x262626), Hex(0x33b5e5), Hex(0x555555), Hex(0x33b5e5),
      Hex(0x9a9a9a), Hex(0x161616), Hex(0x0f4a60), Hex(0xeeeeee), Hex(0xffffff), Hex(0xdddddd),
      Hex(0x303030), Hex(0x111111), Hex(0x0f6f91), 2 },
};

// A named rectangle cut from a block. Its name becomes the key in the sheet's frame index and must
// match the frame names quoted in ThemeModule.
struct Frame
{
    std::string name;
    int x, y, w, h; // within its block, 1x units
};

// A block is drawn once and cut into frames (a nine-slice body is one
// block of nine frames, so that neighbouring slices blend seamlessly).
struct Block
{
    // Size in 1x units: Pack reserves exactly this much and Draw clips drawing to it, so anything
    // the callback draws outside is cut off.
    int w, h;
    // Called with the origin at the block's top-left corner and the output scale already applied,
    // so it always draws in 1x units.
    std::function<void(cairo_t*, const Palette&)> draw;
    std::vector<Frame> frames;
    // SheetModule adds these to each frame's own x and y, so Pack must run before the sheet module
    // is written.
    int x = 0, y = 0; // placed by the packer
};

void SetColor(cairo_t* cr, const Rgb& c, double a = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Clamping keeps the corner arcs from overlapping; for the switch track Body passes a 51 by 31
    // rectangle with radius 16, which becomes 15.5.
    r = std::min(r, std::min(w, h) / 2);
    // A new sub-path, so the first arc is not joined by a line to a current point left by earlier
    // drawing.
    cairo_new_sub_path(cr);
    // The arcs run clockwise in cairo's downward y, from the top-right corner round to the
    // top-left, and cairo joins consecutive arcs with straight edges.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A filled rounded body with a one-unit outline.
void Body(cairo_t* cr, double w, double h, double r, const Rgb& fill, const Rgb& border)
{
    // Inset by half a unit so the one-unit stroke, centred on the path, lies on whole pixels at 1x
    // rather than spreading across two; width and height shrink by one to keep the outline inside
    // the block.
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
    SetColor(cr, fill);
    // Preserving the path lets the same outline be stroked next.
    cairo_fill_preserve(cr);
    SetColor(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void Circle(cairo_t* cr, double cx, double cy, double r, const Rgb& fill, const Rgb* border)
{
    // Clears any path left from earlier, since cairo_arc would otherwise draw a line from the
    // current point to the arc's start.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    SetColor(cr, fill);
    // With no border the disc is filled only, as for the inner dot of radio_on.
    if (border)
    {
        cairo_fill_preserve(cr);
        SetColor(cr, *border);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    else
    {
        cairo_fill(cr);
    }
}

// Nine frames prefix_topLeft ... prefix_bottomRight (suffix appended) of a
// block of 3c x 3c.
std::vector<Frame> NineSlice(const std::string& prefix, const std::string& suffix, int c)
{
    const char* names[3][3] = { { "topLeft", "topMiddle", "topRight" },
                                { "middleLeft", "middle", "middleRight" },
                                { "bottomLeft", "bottomMiddle", "bottomRight" } };
    std::vector<Frame> frames;
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            // Frames go row by row, left to right, so the index lists topLeft first and
            // bottomRight last; with c = 8, middleRight lies at x = 16, y = 8.
            frames.push_back({ prefix + "_" + names[row][col] + suffix, col * c, row * c, c, c });
        }
    }
    return frames;
}

// Three frames (left cap, middle, right cap) of a horizontal bar of height h,
// caps c wide and a two-unit middle.
std::vector<Frame> ThreeSlice(const std::string& prefix, const std::string& suffix, int c, int h)
{
    // With c = 10 and h = 30 the frames cover x 0..10, 10..12 and 12..22, which is why the blocks
    // using this are 2c + 2 wide.
    return { { prefix + "_left" + suffix, 0, 0, c, h },
             { prefix + "_middle" + suffix, c, 0, 2, h },
             { prefix + "_right" + suffix, c + 2, 0, c, h } };
}

// A part stretched along x: drawn two units wider than its frame, so that
// sampling at the frame's edges finds the part's own colour, never the
// transparent gap beside it.
Block Stretched(const std::string& name, int w, int h, std::function<void(cairo_t*, const Palette&)> draw)
{
    // With w = 4 the block is 6 wide and its frame covers x 1..5, leaving one drawn unit on each
    // side.
    Block b{ w + 2, h, std::move(draw), { { name, 1, 0, w, h } } };
    return b;
}

// The frame covers the whole block, for parts shown at their own size.
Block Single(const std::string& name, int w, int h, std::function<void(cairo_t*, const Palette&)> draw)
{
    Block b{ w, h, std::move(draw), { { name, 0, 0, w, h } } };
    return b;
}

// A 12 by 2 bar centred on (cx, cy).
void Minus(cairo_t* cr, double cx, double cy, const Rgb& c)
{
    SetColor(cr, c);
    cairo_rectangle(cr, cx - 6, cy - 1, 12, 2);
    cairo_fill(cr);
}

void Plus(cairo_t* cr, double cx, double cy, const Rgb& c)
{
    // Reuses the horizontal bar and adds a 2 by 12 vertical bar through the same centre.
    Minus(cr, cx, cy, c);
    cairo_rectangle(cr, cx - 1, cy - 6, 2, 12);
    cairo_fill(cr);
}

// Linear blend: t = 0 gives a, t = 1 gives b. The disabled stepper mark uses t = 0.35, about a
// third of the way from fill to border.
Rgb Mix(const Rgb& a, const Rgb& b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

std::vector<Block> Layout()
{
    // Block order fixes both the packing order and the 1-based numbers in the frame index, so
    // inserting a block renumbers every later frame.
    std::vector<Block> blocks;
    // Buttons (and the search field body): nine slices of 8 units.
    blocks.push_back({ 24, 24, [](cairo_t* cr, const Palette& p) { Body(cr, 24, 24, p.radius, p.fill, p.border); },
                       NineSlice("button", "", 8) });
    // The pressed body is a separate block with the same frame layout; its frames carry the Over
    // suffix that the theme's ...OverFrame keys name.
    blocks.push_back({ 24, 24, [](cairo_t* cr, const Palette& p) { Body(cr, 24, 24, p.radius, p.fillOver, p.border); },
                       NineSlice("button", "Over", 8) });
    // Slider: filled left cap and middle, unfilled middle and right cap.
    blocks.push_back({ 14, 8,
                       [](cairo_t* cr, const Palette& p) {
                           // The track is drawn 20 wide but clipped to the 14-unit block, so only
                           // its left end is rounded: slider_left takes that rounded cap and
                           // slider_fill a flat piece at x 8..10.
                           RoundedRect(cr, 0, 0, 20, 8, 4);
                           SetColor(cr, p.accent);
                           cairo_fill(cr);
                       },
                       { { "slider_left", 0, 0, 6, 8 }, { "slider_fill", 8, 0, 2, 8 } } });
    blocks.push_back({ 14, 8,
                       [](cairo_t* cr, const Palette& p) {
                           // Shifted left by 6, the same shape is rounded only at its right end
                           // inside the block, giving a flat slider_middle at x 2..4 and the
                           // rounded slider_right at x 8..14, matching the theme's frameWidth 6
                           // and frameHeight 8.
                           RoundedRect(cr, -6, 0, 20, 8, 4);
                           SetColor(cr, p.track);
                           cairo_fill(cr);
                       },
                       { { "slider_middle", 2, 0, 2, 8 }, { "slider_right", 8, 0, 6, 8 } } });
    blocks.push_back(Single("slider_handle", 26, 26, [](cairo_t* cr, const Palette& p) {
        Circle(cr, 13, 13, 12, p.handle, &p.border);
    }));
    // Switch: on and off tracks, the handle, check boxes and radio buttons.
    blocks.push_back(Single("switch_onTrack", 52, 32, [](cairo_t* cr, const Palette& p) {
        // Fill and outline share the on colour so the on track shows no separate border;
        // RoundedRect clamps the radius 16 to 15.5.
        Body(cr, 52, 32, 16, p.switchOn, p.switchOn);
    }));
    blocks.push_back(Single("switch_offTrack", 52, 32, [](cairo_t* cr, const Palette& p) {
        Body(cr, 52, 32, 16, p.track, p.border);
    }));
    blocks.push_back(Single("switch_handle", 28, 28, [](cairo_t* cr, const Palette& p) {
        Circle(cr, 14, 14, 13, p.handle, &p.border);
    }));
    blocks.push_back(Single("checkbox_off", 26, 26, [](cairo_t* cr, const Palette& p) {
        Body(cr, 26, 26, 4, p.fill, p.border);
    }));
    blocks.push_back(Single("checkbox_on", 26, 26, [](cairo_t* cr, const Palette& p) {
        Body(cr, 26, 26, 4, p.accent, p.accent);
        // The check mark is a three-point polyline stroked three units wide in the handle colour
        // over the accent body.
        cairo_move_to(cr, 6, 13);
        cairo_line_to(cr, 11, 19);
        cairo_line_to(cr, 20, 7);
        SetColor(cr, p.handle);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }));
    blocks.push_back(Single("radio_off", 26, 26, [](cairo_t* cr, const Palette& p) {
        Circle(cr, 13, 13, 12, p.fill, &p.border);
    }));
    blocks.push_back(Single("radio_on", 26, 26, [](cairo_t* cr, const Palette& p) {
        // The on state keeps the normal fill, outlines it in accent and adds a solid accent dot of
        // radius 7.
        Circle(cr, 13, 13, 12, p.fill, &p.accent);
        Circle(cr, 13, 13, 7, p.accent, nullptr);
    }));
    // Stepper: the minus and plus halves, normal, pressed and disabled.
    const struct { const char* name; bool plus; int state; } halves[] = {
        { "stepper_minus", false, 0 }, { "stepper_minusActive", false, 1 }, { "stepper_minusDisabled", false, 2 },
        { "stepper_plus", true, 0 },   { "stepper_plusActive", true, 1 },   { "stepper_plusDisabled", true, 2 },
    };
    // Each entry becomes its own 48 by 30 block; two halves side by side make the 96-unit width
    // the stepper theme gives.
    for (const auto& half : halves)
    {
        // Captured by value because halves is local to Layout and the callbacks run later, in
        // Draw.
        const bool plus = half.plus;
        const int state = half.state;
        blocks.push_back(Single(half.name, 48, 30, [plus, state](cairo_t* cr, const Palette& p) {
            // A half of one rounded body: the body drawn wider and cut.
            cairo_save(cr);
            cairo_rectangle(cr, 0, 0, 48, 30);
            cairo_clip(cr);
            // The body spans about 56 units but each half only 48, so the minus half shows the
            // body's left end and the plus half, shifted left by 8, its right end; the inner end
            // of each is clipped flat where the halves meet.
            cairo_translate(cr, plus ? -8 : 0, 0);
            // State 1 is pressed and uses fillOver; states 0 and 2 share the normal fill and
            // differ only in the mark's colour.
            const Rgb fill = state == 1 ? p.fillOver : p.fill;
            RoundedRect(cr, 0.5, 0.5, 55, 29, p.radius);
            SetColor(cr, fill);
            cairo_fill_preserve(cr);
            SetColor(cr, p.border);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            // Restored before the mark so the plus or minus is drawn unshifted and unclipped at
            // the half's centre (24, 15).
            cairo_restore(cr);
            const Rgb mark = state == 2 ? Mix(p.fill, p.border, 0.35) : p.border;
            if (plus)
            {
                Plus(cr, 24, 15, mark);
            }
            else
            {
                Minus(cr, 24, 15, mark);
            }
        }));
    }
    // Progress view: the outer track and the fill, three slices each.
    blocks.push_back({ 14, 8,
                       [](cairo_t* cr, const Palette& p) {
                           // Inset by half a unit with radius 3.5 and no outline, so the 6-unit
                           // caps hold the rounded ends and the 2-unit middle at x 6..8 is flat.
                           RoundedRect(cr, 0.5, 0.5, 13, 7, 3.5);
                           SetColor(cr, p.track);
                           cairo_fill(cr);
                       },
                       ThreeSlice("progress", "Outer", 6, 8) });
    blocks.push_back({ 14, 8,
                       [](cairo_t* cr, const Palette& p) {
                           RoundedRect(cr, 0.5, 0.5, 13, 7, 3.5);
                           SetColor(cr, p.accent);
                           cairo_fill(cr);
                       },
                       ThreeSlice("progress", "Fill", 6, 8) });
    // Segmented control: off and on segments and the divider.
    blocks.push_back({ 22, 30, [](cairo_t* cr, const Palette& p) { Body(cr, 22, 30, p.radius, p.fill, p.border); },
                       ThreeSlice("segment", "", 10, 30) });
    // Selected segments differ from plain ones only in the accent fill; both keep the border
    // outline.
    blocks.push_back({ 22, 30, [](cairo_t* cr, const Palette& p) { Body(cr, 22, 30, p.radius, p.accent, p.border); },
                       ThreeSlice("segment", "On", 10, 30) });
    blocks.push_back(Single("segment_divider", 1, 30, [](cairo_t* cr, const Palette& p) {
        // cairo_paint covers the whole clip, which Draw has set to this 1 by 30 block.
        SetColor(cr, p.border);
        cairo_paint(cr);
    }));
    // Spinner: a ring of twelve strokes fading round the circle.
    blocks.push_back(Single("spinner_ring", 40, 40, [](cairo_t* cr, const Palette& p) {
        // Round caps give each 3.5-unit spoke rounded ends.
        cairo_set_line_width(cr, 3.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 12; ++i)
        {
            // Spokes are 30 degrees apart, matching the theme's deltaAngle of 30, and run from
            // radius 9 to 17 about the centre (20, 20).
            const double a = i * M_PI / 6;
            // Opacity climbs linearly from 0.15 for the first spoke to 1.0 for the twelfth (0.15 +
            // 0.85 * 11 / 11).
            SetColor(cr, p.accent, 0.15 + 0.85 * i / 11.0);
            cairo_move_to(cr, 20 + 9 * std::cos(a), 20 + 9 * std::sin(a));
            cairo_line_to(cr, 20 + 17 * std::cos(a), 20 + 17 * std::sin(a));
            cairo_stroke(cr);
        }
    }));
    // Tab bar: its background (a line along the top) and the selected tab.
    blocks.push_back(Stretched("tabBar_background", 4, 52, [](cairo_t* cr, const Palette& p) {
        // Paint covers the whole 6-unit block, including the extra unit on each side of the frame.
        SetColor(cr, p.bar);
        cairo_paint(cr);
        SetColor(cr, p.border);
        // The rectangle is 8 wide but clipped to the block, so the top line spans all 6 units.
        cairo_rectangle(cr, 0, 0, 8, 1);
        cairo_fill(cr);
    }));
    blocks.push_back({ 22, 46,
                       [](cairo_t* cr, const Palette& p) {
                           // Unlike Body this is neither inset nor outlined.
                           RoundedRect(cr, 0, 0, 22, 46, p.radius);
                           SetColor(cr, p.barSelected);
                           cairo_fill(cr);
                       },
                       ThreeSlice("tabBar_selected", "", 10, 46) });
    // Picker wheel: background, the overlay with the selection band and a
    // column separator.
    blocks.push_back(Stretched("picker_background", 4, 222, [](cairo_t* cr, const Palette& p) {
        SetColor(cr, p.rowFill);
        cairo_paint(cr);
    }));
    blocks.push_back(Stretched("picker_overlay", 4, 222, [](cairo_t* cr, const Palette& p) {
        // The top 80 units fade from the row fill at 0.9 opacity to transparent, and y 142..222
        // fades back up, so rows dim toward the wheel's top and bottom.
        cairo_pattern_t* top = cairo_pattern_create_linear(0, 0, 0, 80);
        cairo_pattern_add_color_stop_rgba(top, 0, p.rowFill.r, p.rowFill.g, p.rowFill.b, 0.9);
        cairo_pattern_add_color_stop_rgba(top, 1, p.rowFill.r, p.rowFill.g, p.rowFill.b, 0.0);
        cairo_rectangle(cr, 0, 0, 8, 80);
        cairo_set_source(cr, top);
        cairo_fill(cr);
        cairo_pattern_destroy(top);
        cairo_pattern_t* bottom = cairo_pattern_create_linear(0, 142, 0, 222);
        cairo_pattern_add_color_stop_rgba(bottom, 0, p.rowFill.r, p.rowFill.g, p.rowFill.b, 0.0);
        cairo_pattern_add_color_stop_rgba(bottom, 1, p.rowFill.r, p.rowFill.g, p.rowFill.b, 0.9);
        cairo_rectangle(cr, 0, 142, 8, 80);
        cairo_set_source(cr, bottom);
        cairo_fill(cr);
        cairo_pattern_destroy(bottom);
        SetColor(cr, p.border);
        // The lines at y 94 and 127 enclose y 95..126, a 32-unit band matching rowHeight and
        // centred on 111, half of the 222-unit height.
        cairo_rectangle(cr, 0, 94, 8, 1);
        cairo_rectangle(cr, 0, 127, 8, 1);
        cairo_fill(cr);
    }));
    blocks.push_back(Stretched("picker_separator", 2, 222, [](cairo_t* cr, const Palette& p) {
        SetColor(cr, p.rowLine);
        cairo_paint(cr);
    }));
    // Scroll bar: rounded ends and a middle.
    blocks.push_back({ 6, 10,
                       [](cairo_t* cr, const Palette& p) {
                           // Drawn in the border colour at 0.6 opacity; the rounded ends fall in
                           // the 4-unit top and bottom frames with the flat 2-unit middle between
                           // them.
                           RoundedRect(cr, 0, 0, 6, 10, 3);
                           SetColor(cr, p.border, 0.6);
                           cairo_fill(cr);
                       },
                       { { "scrollBar_top", 0, 0, 6, 4 }, { "scrollBar_middle", 0, 4, 6, 2 }, { "scrollBar_bottom", 0, 6, 6, 4 } } });
    // Search field: a rounded field and the magnifier.
    blocks.push_back({ 22, 30, [](cairo_t* cr, const Palette& p) { Body(cr, 22, 30, 15, p.handle, p.border); },
                       ThreeSlice("searchField", "", 10, 30) });
    blocks.push_back(Single("searchField_magnifier", 14, 14, [](cairo_t* cr, const Palette& p) {
        // Lens and handle go into one path and are stroked together in the border colour.
        cairo_arc(cr, 6, 6, 4.5, 0, 2 * M_PI);
        cairo_move_to(cr, 9.5, 9.5);
        cairo_line_to(cr, 13, 13);
        SetColor(cr, p.border);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }));
    return blocks;
}

// Shelf packing into a sheet 256 units wide with 2 units between blocks.
void Pack(std::vector<Block>& blocks, int& width, int& height)
{
    // The same 2 units serve as the sheet's outer margin and as the gap that keeps neighbouring
    // blocks from touching.
    const int pad = 2;
    width = 256;
    int x = pad, y = pad, shelf = 0;
    for (Block& b : blocks)
    {
        // A block that would cross the right margin starts a new shelf just below the tallest
        // block of the current one; the first 24-wide block passes (2 + 24 + 2 = 28) and goes at
        // (2, 2), leaving x = 28.
        if (x + b.w + pad > width)
        {
            x = pad;
            y += shelf + pad;
            shelf = 0;
        }
        b.x = x;
        b.y = y;
        x += b.w + pad;
        shelf = std::max(shelf, b.h);
    }
    // Adds the last shelf and the bottom margin; a single 24-tall shelf at y = 2 would give 28.
    height = y + shelf + pad;
}

bool Draw(const std::vector<Block>& blocks, const Palette& p, int width, int height, int scale, const std::string& path)
{
    // The surface has scale times the content size in pixels, while cairo_scale lets every block
    // draw in 1x units, so the @2x sheet holds the same layout at twice the resolution.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    for (const Block& b : blocks)
    {
        cairo_save(cr);
        cairo_translate(cr, b.x, b.y);
        cairo_rectangle(cr, 0, 0, b.w, b.h);
        // The clip keeps overdrawn shapes, such as the 20-wide slider track or the wide stepper
        // body, inside their own block; restore drops both clip and translation before the next
        // block.
        cairo_clip(cr);
        b.draw(cr, p);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // A failed PNG write returns false, which main reports as a failure of that theme.
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

std::string Color(const Rgb& c, double a = 1.0)
{
    char text[96];
    // Produces a Lua table literal of four numbers with up to four significant digits each;
    // Hex(0xff0000) with a = 1 gives "{ 1, 0, 0, 1 }".
    std::snprintf(text, sizeof(text), "{ %.4g, %.4g, %.4g, %.4g }", c.r, c.g, c.b, a);
    return text;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        return false;
    }
    // A short write and a failed close both count as failure, since buffered data may be flushed
    // only when the file closes.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string SheetModule(const std::vector<Block>& blocks, const std::string& module, int width, int height)
{
    std::string frames, index;
    int n = 0;
    for (const Block& b : blocks)
    {
        for (const Frame& f : b.frames)
        {
            // n counts from 1 across all blocks in Layout order, so each index value is the
            // position of that frame in the Lua frames array.
            ++n;
            // Sheet position is block position plus the frame's offset in its block, in 1x units;
            // the 1x and @2x images share these numbers.
            frames += "\t\t{ x = " + std::to_string(b.x + f.x) + ", y = " + std::to_string(b.y + f.y) +
                      ", width = " + std::to_string(f.w) + ", height = " + std::to_string(f.h) + " }, -- " + f.name + "\n";
            index += "\t[\"" + f.name + "\"] = " + std::to_string(n) + ",\n";
        }
    }
    return "-- Generated at build time with the theme's sheet: frame data of " + module +
           ".\nlocal M = {}\n\nM.sheet = {\n\tframes = {\n" + frames + "\t},\n\tsheetContentWidth = " +
           std::to_string(width) + ",\n\tsheetContentHeight = " + std::to_string(height) +
           ",\n}\n\nM.frameIndex = {\n" + index +
           "}\n\nfunction M:getSheet()\n\treturn self.sheet\nend\n\n"
           "function M:getFrameIndex( name )\n\treturn self.frameIndex[name]\nend\n\nreturn M\n";
}

double Luma(const Rgb& c)
{
    // Brightness from weights 0.299, 0.587 and 0.114 on red, green and blue, so white gives 1 and
    // black 0.
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

std::string ThemeModule(const Palette& p)
{
    const std::string module = std::string("widget_theme_") + p.name;
    // Every control table names the same two files, the PNG and the sheet module that main writes
    // under this module name, so renaming one means renaming the other.
    const std::string common = "\t\tsheet = \"" + module + ".png\",\n\t\tdata = \"" + module + "_sheet\",\n";
    auto labels = [&](const Rgb& a, const Rgb& b) {
        return "\t\tlabelColor = { default = " + Color(a) + ", over = " + Color(b) + " },\n";
    };
    std::string t;
    t += "-- Generated at build time with the theme's sheet: the " + module + " theme.\n";
    // Storing the table in package.loaded before it is filled means a require of this module name
    // returns this same table.
    t += "local theme = {}\npackage.loaded[\"" + module + "\"] = theme\n\n";
    t += "local isGraphicsV1 = ( 1 == display.getDefault( \"graphicsCompatibility\" ) )\n";
    t += "local isByteColorRange = display.getDefault( \"isByteColorRange\" )\n";
    // The generated code falls back to a nil font when native is absent.
    t += "local font = native and native.systemFont or nil\n\n";
    t += "theme.button = {\n" + common +
         "\t\ttopLeftFrame = \"button_topLeft\", topLeftOverFrame = \"button_topLeftOver\",\n"
         "\t\tmiddleLeftFrame = \"button_middleLeft\", middleLeftOverFrame = \"button_middleLeftOver\",\n"
         "\t\tbottomLeftFrame = \"button_bottomLeft\", bottomLeftOverFrame = \"button_bottomLeftOver\",\n"
         "\t\ttopMiddleFrame = \"button_topMiddle\", topMiddleOverFrame = \"button_topMiddleOver\",\n"
         "\t\tmiddleFrame = \"button_middle\", middleOverFrame = \"button_middleOver\",\n"
         "\t\tbottomMiddleFrame = \"button_bottomMiddle\", bottomMiddleOverFrame = \"button_bottomMiddleOver\",\n"
         "\t\ttopRightFrame = \"button_topRight\", topRightOverFrame = \"button_topRightOver\",\n"
         "\t\tmiddleRightFrame = \"button_middleRight\", middleRightOverFrame = \"button_middleRightOver\",\n"
         "\t\tbottomRightFrame = \"button_bottomRight\", bottomRightOverFrame = \"button_bottomRightOver\",\n"
         "\t\tsliceSize = 8, width = 180, height = 40, font = font, fontSize = 14,\n" +
         labels(p.label, p.labelOver) + "}\n";
    t += "theme.slider = {\n" + common +
         "\t\tleftFrame = \"slider_left\", fillFrame = \"slider_fill\", middleFrame = \"slider_middle\",\n"
         "\t\trightFrame = \"slider_right\", handleFrame = \"slider_handle\",\n"
         "\t\tframeWidth = 6, frameHeight = 8, handleWidth = 26, handleHeight = 26, width = 220,\n}\n";
    t += "theme.switch = {\n" + common +
         "\t\tonOffTrackOnFrame = \"switch_onTrack\", onOffTrackOffFrame = \"switch_offTrack\",\n"
         "\t\tonOffHandleFrame = \"switch_handle\", onOffWidth = 52, onOffHeight = 32, handleSize = 28,\n"
         "\t\tcheckboxOffFrame = \"checkbox_off\", checkboxOnFrame = \"checkbox_on\",\n"
         "\t\tradioOffFrame = \"radio_off\", radioOnFrame = \"radio_on\", width = 26, height = 26,\n}\n";
    t += "theme.stepper = {\n" + common +
         "\t\tminusFrame = \"stepper_minus\", minusActiveFrame = \"stepper_minusActive\", minusDisabledFrame = \"stepper_minusDisabled\",\n"
         "\t\tplusFrame = \"stepper_plus\", plusActiveFrame = \"stepper_plusActive\", plusDisabledFrame = \"stepper_plusDisabled\",\n"
         "\t\twidth = 96, height = 30,\n}\n";
    t += "theme.progressView = {\n" + common +
         "\t\tleftOuterFrame = \"progress_leftOuter\", middleOuterFrame = \"progress_middleOuter\", rightOuterFrame = \"progress_rightOuter\",\n"
         "\t\tleftFillFrame = \"progress_leftFill\", middleFillFrame = \"progress_middleFill\", rightFillFrame = \"progress_rightFill\",\n"
         "\t\tframeWidth = 6, frameHeight = 8, width = 220,\n}\n";
    t += "theme.segmentedControl = {\n" + common +
         "\t\tleftSegmentFrame = \"segment_left\", middleSegmentFrame = \"segment_middle\", rightSegmentFrame = \"segment_right\",\n"
         "\t\tleftSegmentSelectedFrame = \"segment_leftOn\", middleSegmentSelectedFrame = \"segment_middleOn\", rightSegmentSelectedFrame = \"segment_rightOn\",\n"
         "\t\tdividerFrame = \"segment_divider\", frameWidth = 10, frameHeight = 30, segmentWidth = 70, fontSize = 13, font = font,\n" +
         labels(p.label, Luma(p.accent) > 0.6 ? Hex(0x000000) : Hex(0xffffff)) + "}\n";
    t += "theme.spinner = {\n" + common + "\t\tstartFrame = \"spinner_ring\", width = 40, height = 40, incrementEvery = 50, deltaAngle = 30,\n}\n";
    t += "theme.tabBar = {\n" + common +
         "\t\tbackgroundFrame = \"tabBar_background\", tabSelectedLeftFrame = \"tabBar_selected_left\",\n"
         "\t\ttabSelectedMiddleFrame = \"tabBar_selected_middle\", tabSelectedRightFrame = \"tabBar_selected_right\",\n"
         "\t\ttabSelectedFrameWidth = 10, tabSelectedFrameHeight = 46, height = 52, fontSize = 10, font = font,\n" +
         labels(p.barLabel, p.accent) + "}\n";
    t += "theme.pickerWheel = {\n" + common +
         "\t\tbackgroundFrame = \"picker_background\", overlayFrame = \"picker_overlay\", separatorFrame = \"picker_separator\",\n"
         "\t\twidth = 296, height = 222, rowHeight = 32, fontSize = 20, font = font,\n"
         "\t\tfontColor = " + Color(Luma(p.rowFill) > 0.5 ? Hex(0x222222) : Hex(0xeeeeee)) +
         ", fontColorSelected = " + Color(p.accent) + ",\n}\n";
    t += "theme.scrollBar = {\n" + common +
         "\t\ttopFrame = \"scrollBar_top\", middleFrame = \"scrollBar_middle\", bottomFrame = \"scrollBar_bottom\",\n"
         "\t\twidth = 6, height = 4,\n}\n";
    t += "theme.searchField = {\n" + common +
         "\t\tleftFrame = \"searchField_left\", middleFrame = \"searchField_middle\", rightFrame = \"searchField_right\",\n"
         "\t\tmagnifyingGlassFrame = \"searchField_magnifier\", width = 220, height = 30,\n}\n";
    t += "theme.tableView = {\n\t\tcolours = {\n\t\t\tlineColor = " + Color(p.rowLine) + ",\n\t\t\trowColor = { default = " +
         Color(p.rowFill) + ", over = " + Color(p.rowOver) + " },\n\t\t},\n\t\tfontSize = 16, font = font,\n}\n\n";
    // In the byte range every entry of each listed colour table, alpha included, is multiplied by
    // 255; the keys scaled here must match the labelColor, fontColor and colours tables written
    // above.
    t += "-- Colours of a game in the 0..255 range.\n"
         "if isByteColorRange then\n"
         "\tlocal function scale( c ) for i = 1, #c do c[i] = c[i] * 255 end end\n"
         "\tfor _, key in ipairs( { \"button\", \"segmentedControl\", \"tabBar\" } ) do\n"
         "\t\tscale( theme[key].labelColor.default ); scale( theme[key].labelColor.over )\n"
         "\tend\n"
         "\tscale( theme.pickerWheel.fontColor ); scale( theme.pickerWheel.fontColorSelected )\n"
         "\tscale( theme.tableView.colours.lineColor )\n"
         "\tscale( theme.tableView.colours.rowColor.default ); scale( theme.tableView.colours.rowColor.over )\n"
         "end\ntheme.isGraphicsV1 = isGraphicsV1\n\nreturn theme\n";
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong arguments exit with 2 and a failed write with 1, so the two can be told apart.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: kel-widget-themes LUA_DIR IMAGE_DIR\n");
        return 2;
    }
    const std::string luaDir = argv[1];
    const std::string imageDir = argv[2];
    // Built and packed once and shared by every palette, so each theme's sheet has the same frame
    // positions and sheet size.
    std::vector<Block> blocks = Layout();
    int width = 0, height = 0;
    Pack(blocks, width, height);
    for (const Palette& p : kPalettes)
    {
        const std::string module = std::string("widget_theme_") + p.name;
        // The four writes run in this order and || stops at the first failure, so files already
        // written for that theme stay on disk.
        if (!Draw(blocks, p, width, height, 1, imageDir + "/" + module + ".png") ||
            !Draw(blocks, p, width, height, 2, imageDir + "/" + module + "@2x.png") ||
            !WriteFile(luaDir + "/" + module + "_sheet.lua", SheetModule(blocks, module, width, height)) ||
            !WriteFile(luaDir + "/" + module + ".lua", ThemeModule(p)))
        {
            std::fprintf(stderr, "kel-widget-themes: cannot write the %s theme\n", p.name);
            return 1;
        }
    }
    return 0;
}
