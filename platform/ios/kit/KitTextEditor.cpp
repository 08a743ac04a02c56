#include "platform/ios/kit/KitTextEditor.h"

#include "platform/ios/kit/KitFont.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kel {

namespace {

const char32_t kReplacement = 0xFFFD;
const char kBullet[] = "\xE2\x80\xA2";

size_t Units(char32_t c)
{
    return c >= 0x10000 ? 2 : 1;
}

// Paints colour c (alpha a scaled by coverage) over the pixel, all values
// unpremultiplied.
void Over(uint8_t* p, const float c[4], float coverage)
{
    const float a = c[3] * coverage;
    if (a <= 0.f)
    {
        return;
    }
    const float da = p[3] / 255.f;
    const float oa = a + da * (1.f - a);
    for (int i = 0; i < 3; ++i)
    {
        const float dc = p[i] / 255.f;
        const float oc = oa > 0.f ? (c[i] * a + dc * da * (1.f - a)) / oa : 0.f;
        p[i] = (uint8_t)std::lround(std::min(1.f, std::max(0.f, oc)) * 255.f);
    }
    p[3] = (uint8_t)std::lround(std::min(1.f, oa) * 255.f);
}

void FillRect(uint8_t* rgba, int width, int height, int stride, float x0, float y0, float x1, float y1,
              const float c[4])
{
    const int ix0 = std::max(0, (int)std::floor(x0)), iy0 = std::max(0, (int)std::floor(y0));
    const int ix1 = std::min(width, (int)std::ceil(x1)), iy1 = std::min(height, (int)std::ceil(y1));
    for (int y = iy0; y < iy1; ++y)
    {
        for (int x = ix0; x < ix1; ++x)
        {
            Over(rgba + (size_t)y * stride + (size_t)x * 4, c, 1.f);
        }
    }
}

void Composite(uint8_t* rgba, int stride, const std::vector<uint8_t>& grey, int width, int height, const float c[4])
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint8_t g = grey[(size_t)y * width + x];
            if (g)
            {
                Over(rgba + (size_t)y * stride + (size_t)x * 4, c, g / 255.f);
            }
        }
    }
}

// Coverage of a pixel whose centre lies d pixels from an edge that is
// inside at d < reach: the edge smoothed over one pixel.
float EdgeCoverage(float reach, float d)
{
    return std::min(1.f, std::max(0.f, reach + 0.5f - d));
}

void FillDisc(uint8_t* rgba, int width, int height, int stride, float cx, float cy, float r, const float c[4])
{
    const int x0 = std::max(0, (int)std::floor(cx - r - 1.f)), x1 = std::min(width, (int)std::ceil(cx + r + 1.f));
    const int y0 = std::max(0, (int)std::floor(cy - r - 1.f)), y1 = std::min(height, (int)std::ceil(cy + r + 1.f));
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            Over(rgba + (size_t)y * stride + (size_t)x * 4, c, EdgeCoverage(r, std::sqrt(dx * dx + dy * dy)));
        }
    }
}

void StrokeSegment(uint8_t* rgba, int width, int height, int stride, float ax, float ay, float bx, float by,
                   float halfWidth, const float c[4])
{
    const float pad = halfWidth + 1.f;
    const int x0 = std::max(0, (int)std::floor(std::min(ax, bx) - pad));
    const int x1 = std::min(width, (int)std::ceil(std::max(ax, bx) + pad));
    const int y0 = std::max(0, (int)std::floor(std::min(ay, by) - pad));
    const int y1 = std::min(height, (int)std::ceil(std::max(ay, by) + pad));
    const float vx = bx - ax, vy = by - ay;
    const float length2 = std::max(1e-6f, vx * vx + vy * vy);
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const float px = x + 0.5f - ax, py = y + 0.5f - ay;
            const float t = std::min(1.f, std::max(0.f, (px * vx + py * vy) / length2));
            const float dx = px - t * vx, dy = py - t * vy;
            Over(rgba + (size_t)y * stride + (size_t)x * 4, c,
                 EdgeCoverage(halfWidth, std::sqrt(dx * dx + dy * dy)));
        }
    }
}

} // namespace

KitTextEditor::KitTextEditor(bool multiline)
:   fMultiline(multiline),
    fText(),
    fSelStart(0),
    fSelEnd(0),
    fMarked(),
    fPlaceholder(),
    fHasPlaceholder(false),
    fSecure(false),
    fAlignment(KitTextLayout::kLeft),
    fFont(),
    fColor{ 0.f, 0.f, 0.f, 1.f },
    fBorder(false),
    fFocused(false),
    fClearButtonMode(kClearNever)
{
}

std::u32string KitTextEditor::Decode(const std::string& utf8)
{
    std::u32string out;
    const unsigned char* s = (const unsigned char*)utf8.data();
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char b = s[i];
        size_t len = 0;
        char32_t c = 0, min = 0;
        if (b < 0x80) { len = 1; c = b; }
        else if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; min = 0x10000; }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
        {
            ok = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (ok && len > 1 && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
        {
            ok = false;
        }
        if (!ok)
        {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

std::string KitTextEditor::Encode(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text)
    {
        if (c < 0x80)
        {
            out.push_back((char)c);
        }
        else if (c < 0x800)
        {
            out.push_back((char)(0xC0 | (c >> 6)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            out.push_back((char)(0xE0 | (c >> 12)));
            out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back((char)(0xF0 | (c >> 18)));
            out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
            out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

size_t KitTextEditor::Utf16Length(const std::string& utf8)
{
    size_t n = 0;
    for (char32_t c : Decode(utf8))
    {
        n += Units(c);
    }
    return n;
}

std::string KitTextEditor::Text() const
{
    return Encode(fText);
}

void KitTextEditor::SetText(const std::string& utf8)
{
    fText = Decode(utf8);
    if (!fMultiline)
    {
        // One line: line breaks become spaces, as a field shows them.
        std::replace(fText.begin(), fText.end(), U'\n', U' ');
    }
    fSelStart = fSelEnd = fText.size();
}

size_t KitTextEditor::Length() const
{
    return OffsetOfIndex(fText.size());
}

size_t KitTextEditor::IndexOfOffset(size_t offset) const
{
    size_t units = 0;
    for (size_t i = 0; i < fText.size(); ++i)
    {
        const size_t next = units + Units(fText[i]);
        if (offset < next)
        {
            return i; // at this character, or inside its pair: its start
        }
        units = next;
    }
    return fText.size();
}

size_t KitTextEditor::OffsetOfIndex(size_t index) const
{
    size_t units = 0;
    for (size_t i = 0; i < index && i < fText.size(); ++i)
    {
        units += Units(fText[i]);
    }
    return units;
}

void KitTextEditor::GetSelection(size_t& start, size_t& end) const
{
    start = OffsetOfIndex(fSelStart);
    end = OffsetOfIndex(fSelEnd);
}

void KitTextEditor::SetSelection(size_t start, size_t end)
{
    fSelStart = IndexOfOffset(start);
    fSelEnd = IndexOfOffset(end);
    if (fSelStart > fSelEnd)
    {
        fSelStart = fSelEnd;
    }
}

std::string KitTextEditor::SelectedText() const
{
    return Encode(fText.substr(fSelStart, fSelEnd - fSelStart));
}

void KitTextEditor::Replace(size_t start, size_t end, const std::string& utf8)
{
    size_t a = IndexOfOffset(start), b = IndexOfOffset(end);
    if (a > b)
    {
        std::swap(a, b);
    }
    std::u32string inserted = Decode(utf8);
    if (!fMultiline)
    {
        std::replace(inserted.begin(), inserted.end(), U'\n', U' ');
    }
    fText.replace(a, b - a, inserted);
    fSelStart = fSelEnd = a + inserted.size();
}

void KitTextEditor::RangeBeforeCaret(size_t& start, size_t& end) const
{
    if (fSelStart != fSelEnd)
    {
        GetSelection(start, end);
        return;
    }
    end = OffsetOfIndex(fSelEnd);
    start = fSelEnd > 0 ? OffsetOfIndex(fSelEnd - 1) : end;
}

void KitTextEditor::MoveCaret(int direction)
{
    size_t caret = direction < 0 ? fSelStart : fSelEnd;
    if (fSelStart == fSelEnd)
    {
        if (direction < 0 && caret > 0)
        {
            --caret;
        }
        else if (direction > 0 && caret < fText.size())
        {
            ++caret;
        }
    }
    fSelStart = fSelEnd = caret;
}

void KitTextEditor::SetPlaceholder(const std::string& text, bool set)
{
    fHasPlaceholder = set;
    fPlaceholder = set ? Encode(Decode(text)) : std::string();
}

bool KitTextEditor::ShowsPlaceholder() const
{
    return fHasPlaceholder && fText.empty() && fMarked.empty() && !(fMultiline && fFocused);
}

void KitTextEditor::SetTextColor(float r, float g, float b, float a)
{
    fColor[0] = r;
    fColor[1] = g;
    fColor[2] = b;
    fColor[3] = a;
}

float KitTextEditor::TextLeft(float lineWidth, float areaWidth) const
{
    switch (fAlignment)
    {
        case KitTextLayout::kCenter: return std::max(0.f, (areaWidth - lineWidth) * 0.5f);
        case KitTextLayout::kRight: return std::max(0.f, areaWidth - lineWidth);
        default: return 0.f;
    }
}

std::shared_ptr<KitFont> KitTextEditor::ScaledFont(float px) const
{
    std::shared_ptr<KitFont> base = fFont ? fFont : KitFont::SystemFontOfSize(17.f);
    return base->FontWithSize(base->PointSize() * px);
}

bool KitTextEditor::ShowsClearButton(bool focused) const
{
    if (fMultiline || fText.empty())
    {
        return false;
    }
    switch (fClearButtonMode)
    {
        case kClearWhileEditing: return focused;
        case kClearUnlessEditing: return !focused;
        case kClearAlways: return true;
        default: return false;
    }
}

void KitTextEditor::ClearButtonCircle(int width, int height, float px, float& cx, float& cy, float& diameter) const
{
    const float margin = kMargin * px;
    diameter = std::max(0.f, std::min(kClearButtonSize * px, height - 2.f * margin));
    cx = width - margin - diameter * 0.5f;
    cy = height * 0.5f;
}

float KitTextEditor::TextAreaWidth(int width, int height, float px, bool focused) const
{
    const float margin = kMargin * px;
    float area = width - 2.f * margin;
    if (ShowsClearButton(focused))
    {
        float cx, cy, diameter;
        ClearButtonCircle(width, height, px, cx, cy, diameter);
        area -= diameter + margin;
    }
    return std::max(0.f, area);
}

bool KitTextEditor::IsOnClearButton(float x, float y, int width, int height, float px) const
{
    if (!ShowsClearButton() || width <= 0 || height <= 0)
    {
        return false;
    }
    px = px > 0.f ? px : 1.f;
    float cx, cy, diameter;
    ClearButtonCircle(width, height, px, cx, cy, diameter);
    // The circle with a margin around it, to the view's right edge: a
    // target a finger can hit.
    const float reach = diameter * 0.5f + kMargin * px;
    return x >= cx - reach && x <= (float)width && std::fabs(y - cy) <= reach;
}

// The text as a picture of some size shows it: the string drawn (the text
// or its bullets, the pre-edit text at the caret), where each character
// starts in it, and the lines it takes there.
struct KitTextEditor::Shape
{
    std::shared_ptr<KitFont> font;
    float margin = 0.f;
    float areaW = 0.f;
    float areaH = 0.f;
    float top = 0.f;
    float lineHeight = 0.f;
    std::string shown;
    std::vector<size_t> bytes; // where each code point starts, to the text's length
    size_t caretByte = 0;      // the caret: after the pre-edit text
    std::vector<KitTextLayout::LineRange> lines;
    size_t visibleLines = 0; // those that fit (always the first)
};

void KitTextEditor::MakeShape(int width, int height, float px, bool focused, Shape& shape) const
{
    shape.font = ScaledFont(px);
    shape.margin = kMargin * px;
    shape.areaW = TextAreaWidth(width, height, px, focused);
    shape.areaH = std::max(0.f, height - 2.f * shape.margin);
    shape.lineHeight = shape.font->LineHeight();
    // A text box starts at the top, a field is centred.
    shape.top = fMultiline ? shape.margin : std::max(0.f, (height - shape.lineHeight) * 0.5f);
    shape.shown.clear();
    shape.bytes.assign(fText.size() + 1, 0);
    for (size_t i = 0; i <= fText.size(); ++i)
    {
        shape.bytes[i] = shape.shown.size();
        if (i == fSelEnd)
        {
            shape.shown += fMarked;
            shape.caretByte = shape.shown.size();
        }
        if (i < fText.size())
        {
            shape.shown += fSecure ? std::string(kBullet) : Encode(fText.substr(i, 1));
        }
    }
    if (fMultiline)
    {
        KitTextLayout::LineRanges(shape.shown.c_str(), *shape.font, shape.areaW, shape.lines);
    }
    else
    {
        shape.lines.assign(1, KitTextLayout::LineRange{ 0, shape.shown.size() });
    }
    shape.visibleLines = shape.lines.size();
    if (fMultiline && shape.lineHeight > 0.f)
    {
        const float fitting = std::max(1.f, std::floor(shape.areaH / shape.lineHeight + 1e-3f));
        shape.visibleLines = std::min(shape.visibleLines, (size_t)fitting);
    }
}

size_t KitTextEditor::LineOfByte(const Shape& shape, size_t byte)
{
    size_t line = 0;
    while (line + 1 < shape.lines.size() && shape.lines[line + 1].start <= byte)
    {
        ++line;
    }
    return line;
}

std::string KitTextEditor::LineText(const Shape& shape, size_t line)
{
    const KitTextLayout::LineRange& r = shape.lines[line];
    return shape.shown.substr(r.start, r.end - r.start);
}

float KitTextEditor::LineLeft(const Shape& shape, size_t line) const
{
    const float width = KitTextLayout::SizeWithFont(LineText(shape, line).c_str(), *shape.font).width;
    return shape.margin + TextLeft(width, shape.areaW);
}

float KitTextEditor::XOfByte(const Shape& shape, size_t line, float left, size_t byte)
{
    const KitTextLayout::LineRange& r = shape.lines[line];
    byte = std::min(std::max(byte, r.start), r.end);
    return left + KitTextLayout::Advance(shape.shown.substr(r.start, byte - r.start).c_str(), *shape.font);
}

size_t KitTextEditor::OffsetAtPoint(float x, float y, int width, int height, float px) const
{
    if (fText.empty() || width <= 0 || height <= 0 || !std::isfinite(x) || !std::isfinite(y))
    {
        return 0;
    }
    px = px > 0.f ? px : 1.f;
    Shape shape;
    MakeShape(width, height, px, true, shape);
    size_t line = 0;
    if (fMultiline && shape.lineHeight > 0.f)
    {
        const float row = std::floor((y - shape.top) / shape.lineHeight);
        line = row <= 0.f ? 0 : std::min(shape.visibleLines - 1, (size_t)std::min(row, 1e9f));
    }
    const KitTextLayout::LineRange& r = shape.lines[line];
    // The boundaries on the line: those of the characters that start on it
    // and its end, unless the line wraps there (that boundary starts the
    // next line).
    const bool wraps = line + 1 < shape.lines.size() && shape.lines[line + 1].start == r.end;
    const auto from = std::lower_bound(shape.bytes.begin(), shape.bytes.end(), r.start);
    auto to = wraps ? std::lower_bound(from, shape.bytes.end(), r.end)
                    : std::upper_bound(from, shape.bytes.end(), r.end);
    size_t lo = (size_t)(from - shape.bytes.begin());
    const size_t last = std::max(lo, (size_t)(to - shape.bytes.begin()) - 1);
    const float left = LineLeft(shape, line);
    // The first boundary at or right of the point (they grow along the
    // line), then the nearer of it and the one before.
    size_t hi = last;
    const size_t first = lo;
    while (lo < hi)
    {
        const size_t mid = lo + (hi - lo) / 2;
        if (XOfByte(shape, line, left, shape.bytes[mid]) < x)
        {
            lo = mid + 1;
        }
        else
        {
            hi = mid;
        }
    }
    size_t best = lo;
    if (lo > first && std::fabs(XOfByte(shape, line, left, shape.bytes[lo - 1]) - x) <=
                          std::fabs(XOfByte(shape, line, left, shape.bytes[lo]) - x))
    {
        best = lo - 1;
    }
    return OffsetOfIndex(best);
}

bool KitTextEditor::Draw(uint8_t* rgba, int width, int height, int stride, float px) const
{
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    px = px > 0.f ? px : 1.f;
    if (fBorder)
    {
        const float grey[4] = { 0.75f, 0.75f, 0.75f, 1.f };
        const float t = std::max(1.f, std::round(px));
        FillRect(rgba, width, height, stride, 0, 0, (float)width, t, grey);
        FillRect(rgba, width, height, stride, 0, height - t, (float)width, (float)height, grey);
        FillRect(rgba, width, height, stride, 0, 0, t, (float)height, grey);
        FillRect(rgba, width, height, stride, width - t, 0, (float)width, (float)height, grey);
    }
    Shape shape;
    MakeShape(width, height, px, fFocused, shape);
    const KitFont& font = *shape.font;
    const float lineHeight = shape.lineHeight;
    const bool placeholder = ShowsPlaceholder();
    std::vector<float> lefts(shape.visibleLines);
    for (size_t l = 0; l < shape.visibleLines; ++l)
    {
        lefts[l] = LineLeft(shape, l);
    }
    // The part of each line between two bytes of the shown string, as
    // pixels; a line break or wrap inside the range shows as a little more
    // at the end of its line.
    auto fillRange = [&](size_t a, size_t b, float y0, float y1, const float color[4]) {
        for (size_t l = 0; l < shape.visibleLines; ++l)
        {
            const KitTextLayout::LineRange& r = shape.lines[l];
            const bool wrapsAtA = r.end == a && l + 1 < shape.lines.size() && shape.lines[l + 1].start == a;
            if (r.end < a || r.start > b || wrapsAtA)
            {
                continue;
            }
            const float x0 = XOfByte(shape, l, lefts[l], a);
            float x1 = XOfByte(shape, l, lefts[l], b);
            if (b > r.end)
            {
                x1 += lineHeight * 0.25f;
            }
            const float lineTop = shape.top + l * lineHeight;
            FillRect(rgba, width, height, stride, x0, lineTop + y0, x1, lineTop + y1, color);
        }
    };

    if (fFocused && fSelStart != fSelEnd && !placeholder)
    {
        const float blue[4] = { 0.70f, 0.82f, 1.f, 1.f };
        fillRange(shape.bytes[fSelStart], shape.bytes[fSelEnd], 0.f, lineHeight, blue);
    }

    std::vector<uint8_t> grey((size_t)width * height, 0);
    const KitTextLayout::Canvas canvas = { grey.data(), (uint32_t)width, (uint32_t)height, (uint32_t)width };
    if (placeholder)
    {
        if (fMultiline)
        {
            KitTextLayout::DrawInRect(fPlaceholder.c_str(), font, shape.margin, shape.top, shape.areaW, shape.areaH,
                                      fAlignment, canvas);
        }
        else
        {
            const float lineW = KitTextLayout::SizeWithFont(fPlaceholder.c_str(), font).width;
            KitTextLayout::DrawAtPoint(fPlaceholder.c_str(), font, shape.margin + TextLeft(lineW, shape.areaW),
                                       shape.top, canvas);
        }
        const float light[4] = { 0.7f, 0.7f, 0.72f, 1.f };
        Composite(rgba, stride, grey, width, height, light);
    }
    else
    {
        // Line by line, where the caret and the selection take them.
        for (size_t l = 0; l < shape.visibleLines; ++l)
        {
            KitTextLayout::DrawAtPoint(LineText(shape, l).c_str(), font, lefts[l], shape.top + l * lineHeight, canvas);
        }
        Composite(rgba, stride, grey, width, height, fColor);
    }

    if (ShowsClearButton())
    {
        // A grey disc with a white cross.
        float cx, cy, diameter;
        ClearButtonCircle(width, height, px, cx, cy, diameter);
        const float disc[4] = { 0.56f, 0.56f, 0.58f, 1.f };
        const float white[4] = { 1.f, 1.f, 1.f, 1.f };
        const float arm = diameter * 0.2f;
        FillDisc(rgba, width, height, stride, cx, cy, diameter * 0.5f, disc);
        StrokeSegment(rgba, width, height, stride, cx - arm, cy - arm, cx + arm, cy + arm, diameter * 0.06f, white);
        StrokeSegment(rgba, width, height, stride, cx - arm, cy + arm, cx + arm, cy - arm, diameter * 0.06f, white);
    }

    if (!fMarked.empty())
    {
        const float under = font.Ascender() + std::max(1.f, px);
        fillRange(shape.bytes[fSelEnd], shape.caretByte, under, under + std::max(1.f, std::round(px)), fColor);
    }
    if (fFocused && fSelStart == fSelEnd)
    {
        const size_t l = LineOfByte(shape, shape.caretByte);
        if (l < shape.visibleLines)
        {
            const float caretColor[4] = { 0.2f, 0.4f, 1.f, 1.f };
            const float x = XOfByte(shape, l, lefts[l], shape.caretByte);
            const float lineTop = shape.top + l * lineHeight;
            FillRect(rgba, width, height, stride, x, lineTop, x + std::max(1.f, std::round(2.f * px)),
                     lineTop + lineHeight, caretColor);
        }
    }
    return true;
}

void KitTextEditor::CaretRect(float viewWidth, float viewHeight, float& x, float& y, float& w, float& h) const
{
    Shape shape;
    MakeShape((int)std::lround(viewWidth), (int)std::lround(viewHeight), 1.f, fFocused, shape);
    const size_t l = LineOfByte(shape, shape.caretByte);
    x = XOfByte(shape, l, LineLeft(shape, l), shape.caretByte);
    y = shape.top + l * shape.lineHeight;
    w = 1.f;
    h = shape.lineHeight;
}

} // namespace Kel
