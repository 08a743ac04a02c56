#include "platform/ios/kit/KitTextEditor.h"

#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitTextBreaks.h"

#include <unicode/uchar.h>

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

void AppendUtf8(std::string& out, char32_t c)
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

std::u32string KitTextEditor::Held(const std::string& utf8) const
{
    // Up to the first NUL, as a C string holds it: the text is drawn, and
    // read by the game, as that.
    std::u32string text = Decode(std::string(utf8.c_str()));
    if (!fMultiline)
    {
        // One line: each line break becomes a space, as a field shows it
        // (a carriage return and line feed one space).
        size_t kept = 0;
        char32_t last = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const char32_t c = text[i];
            if (U'\n' != c || U'\r' != last)
            {
                text[kept++] = KitTextLayout::IsLineBreak(c) ? U' ' : c;
            }
            last = c;
        }
        text.resize(kept);
    }
    return text;
}

KitTextEditor::KitTextEditor(bool multiline)
:   fMultiline(multiline),
    fText(),
    fAnchor(0),
    fActive(0),
    fMarked(),
    fPlaceholder(),
    fHasPlaceholder(false),
    fSecure(false),
    fAlignment(KitTextLayout::kLeft),
    fFont(),
    fColor{ 0.f, 0.f, 0.f, 1.f },
    fBorder(false),
    fFocused(false),
    fClearButtonMode(kClearNever),
    fScroll(0.f),
    fShowsStart(true),
    fRevealPending(false),
    fGoalX(-1.f),
    fUndo(),
    fRedo(),
    fJoinsLastStep(false),
    fClusters(),
    fClustersFound(false)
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
    out.reserve(text.size());
    for (char32_t c : text)
    {
        AppendUtf8(out, c);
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
    fText = Held(utf8);
    TextChanged();
    fAnchor = fActive = fText.size();
    ForgetUndo();
    fGoalX = -1.f;
    // A new text shows from its start, unless it is being edited: then the
    // caret, at its end, comes into sight.
    fScroll = 0.f;
    fShowsStart = true;
    fRevealPending = fFocused;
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

const std::vector<size_t>& KitTextEditor::Clusters() const
{
    if (fClustersFound)
    {
        return fClusters;
    }
    fClustersFound = true;
    KitTextBreaks::CharacterStarts(fText.data(), fText.size(), fClusters);
    // The text's end is a boundary too.
    fClusters.push_back(fText.size());
    return fClusters;
}

bool KitTextEditor::IsClusterBoundary(size_t index) const
{
    const std::vector<size_t>& clusters = Clusters();
    return std::binary_search(clusters.begin(), clusters.end(), index);
}

size_t KitTextEditor::ClusterStart(size_t index) const
{
    const std::vector<size_t>& clusters = Clusters();
    const auto after = std::upper_bound(clusters.begin(), clusters.end(), index);
    return after == clusters.begin() ? 0 : *(after - 1);
}

size_t KitTextEditor::ClusterEnd(size_t index) const
{
    const std::vector<size_t>& clusters = Clusters();
    const auto at = std::lower_bound(clusters.begin(), clusters.end(), index);
    return at == clusters.end() ? fText.size() : *at;
}

size_t KitTextEditor::PreviousCluster(size_t index) const
{
    const std::vector<size_t>& clusters = Clusters();
    const auto at = std::lower_bound(clusters.begin(), clusters.end(), index);
    return at == clusters.begin() ? 0 : *(at - 1);
}

size_t KitTextEditor::NextCluster(size_t index) const
{
    const std::vector<size_t>& clusters = Clusters();
    const auto after = std::upper_bound(clusters.begin(), clusters.end(), index);
    return after == clusters.end() ? fText.size() : *after;
}

void KitTextEditor::Segments(std::vector<Segment>& segments) const
{
    if (KitTextBreaks::Segments(fText.data(), fText.size(), segments))
    {
        return;
    }
    // Without the iterator: each character alone, letters and digits words.
    const std::vector<size_t>& clusters = Clusters();
    for (size_t k = 0; k + 1 < clusters.size(); ++k)
    {
        segments.push_back({ clusters[k], clusters[k + 1], 0 != u_isalnum((UChar32)fText[clusters[k]]) });
    }
}

void KitTextEditor::SelectionMoved()
{
    fRevealPending = true;
    fJoinsLastStep = false;
    fGoalX = -1.f;
}

void KitTextEditor::GetSelection(size_t& start, size_t& end) const
{
    start = OffsetOfIndex(SelStart());
    end = OffsetOfIndex(SelEnd());
}

void KitTextEditor::SetSelection(size_t start, size_t end)
{
    fAnchor = ClusterStart(IndexOfOffset(start));
    fActive = ClusterStart(IndexOfOffset(end));
    if (fAnchor > fActive)
    {
        fAnchor = fActive;
    }
    SelectionMoved();
}

void KitTextEditor::Select(size_t anchor, size_t active)
{
    fAnchor = ClusterStart(IndexOfOffset(anchor));
    fActive = ClusterStart(IndexOfOffset(active));
    SelectionMoved();
}

void KitTextEditor::GetSelectionEnds(size_t& anchor, size_t& active) const
{
    anchor = OffsetOfIndex(fAnchor);
    active = OffsetOfIndex(fActive);
}

std::string KitTextEditor::SelectedText() const
{
    return Encode(fText.substr(SelStart(), SelEnd() - SelStart()));
}

void KitTextEditor::ClampRange(size_t& start, size_t& end) const
{
    size_t a = IndexOfOffset(start);
    const size_t b = IndexOfOffset(end);
    if (a > b)
    {
        a = b;
    }
    start = OffsetOfIndex(a);
    end = OffsetOfIndex(b);
}

void KitTextEditor::Replace(size_t start, size_t end, const std::string& utf8, EditKind kind)
{
    size_t a = IndexOfOffset(start), b = IndexOfOffset(end);
    if (a > b)
    {
        std::swap(a, b);
    }
    std::u32string inserted = Held(utf8);
    std::u32string removed = fText.substr(a, b - a);
    const size_t anchorBefore = fAnchor, activeBefore = fActive;
    fText.replace(a, b - a, inserted);
    TextChanged();
    fAnchor = fActive = ClusterEnd(a + inserted.size());
    fRevealPending = true;
    fGoalX = -1.f;

    if (kEditUndo == kind || kEditRedo == kind)
    {
        std::vector<UndoStep>& from = kEditUndo == kind ? fUndo : fRedo;
        std::vector<UndoStep>& to = kEditUndo == kind ? fRedo : fUndo;
        const bool undo = kEditUndo == kind;
        // Only the change the step gives moves it to the other list; any
        // other is an edit of its own.
        if (!from.empty() && from.back().at == a && (undo ? from.back().inserted : from.back().removed) == removed &&
            (undo ? from.back().removed : from.back().inserted) == inserted)
        {
            UndoStep step = std::move(from.back());
            from.pop_back();
            fAnchor = ClusterStart(std::min(undo ? step.anchorBefore : step.anchorAfter, fText.size()));
            fActive = ClusterStart(std::min(undo ? step.activeBefore : step.activeAfter, fText.size()));
            to.push_back(std::move(step));
            fJoinsLastStep = false;
            return;
        }
        kind = kEditOther;
    }
    Record(a, removed, inserted, anchorBefore, activeBefore, kind);
}

void KitTextEditor::Record(size_t at, const std::u32string& removed, const std::u32string& inserted,
                           size_t anchorBefore, size_t activeBefore, EditKind kind)
{
    if (removed.empty() && inserted.empty())
    {
        return;
    }
    fRedo.clear();
    if (fJoinsLastStep && !fUndo.empty() && fUndo.back().kind == kind)
    {
        UndoStep& last = fUndo.back();
        bool joined = false;
        switch (kind)
        {
            case kEditTyping:
                // Typing on where the last typing stopped.
                if (removed.empty() && at == last.at + last.inserted.size())
                {
                    last.inserted += inserted;
                    joined = true;
                }
                break;
            case kEditDeleteBackward:
                if (inserted.empty() && at + removed.size() == last.at)
                {
                    last.removed = removed + last.removed;
                    last.at = at;
                    joined = true;
                }
                break;
            case kEditDeleteForward:
                if (inserted.empty() && at == last.at)
                {
                    last.removed += removed;
                    joined = true;
                }
                break;
            default:
                break;
        }
        if (joined)
        {
            last.anchorAfter = fAnchor;
            last.activeAfter = fActive;
            return;
        }
    }
    fUndo.push_back(UndoStep{ at, removed, inserted, anchorBefore, activeBefore, fAnchor, fActive, kind });
    if (fUndo.size() > kUndoLimit)
    {
        fUndo.erase(fUndo.begin());
    }
    fJoinsLastStep = kEditTyping == kind || kEditDeleteBackward == kind || kEditDeleteForward == kind;
}

bool KitTextEditor::UndoChange(size_t& start, size_t& end, std::string& utf8) const
{
    if (fUndo.empty() || fUndo.back().at + fUndo.back().inserted.size() > fText.size())
    {
        return false;
    }
    const UndoStep& step = fUndo.back();
    start = OffsetOfIndex(step.at);
    end = OffsetOfIndex(step.at + step.inserted.size());
    utf8 = Encode(step.removed);
    return true;
}

bool KitTextEditor::RedoChange(size_t& start, size_t& end, std::string& utf8) const
{
    if (fRedo.empty() || fRedo.back().at + fRedo.back().removed.size() > fText.size())
    {
        return false;
    }
    const UndoStep& step = fRedo.back();
    start = OffsetOfIndex(step.at);
    end = OffsetOfIndex(step.at + step.removed.size());
    utf8 = Encode(step.inserted);
    return true;
}

void KitTextEditor::ForgetUndo()
{
    fUndo.clear();
    fRedo.clear();
    fJoinsLastStep = false;
}

void KitTextEditor::RangeBeforeCaret(size_t& start, size_t& end, bool byWord) const
{
    if (fAnchor != fActive)
    {
        GetSelection(start, end);
        return;
    }
    end = OffsetOfIndex(fActive);
    start = fActive > 0 ? OffsetOfIndex(byWord ? WordBoundary(fActive, false) : PreviousCluster(fActive)) : end;
}

void KitTextEditor::RangeAfterCaret(size_t& start, size_t& end, bool byWord) const
{
    if (fAnchor != fActive)
    {
        GetSelection(start, end);
        return;
    }
    start = OffsetOfIndex(fActive);
    end = fActive < fText.size() ? OffsetOfIndex(byWord ? WordBoundary(fActive, true) : NextCluster(fActive)) : start;
}

void KitTextEditor::SetMarkedText(const std::string& utf8)
{
    fMarked = utf8;
    fRevealPending = true;
}

void KitTextEditor::SetFocused(bool focused)
{
    if (focused && !fFocused)
    {
        fRevealPending = true;
    }
    fFocused = focused;
    if (!focused && !fMultiline)
    {
        fScroll = 0.f;
        fShowsStart = true;
    }
}

void KitTextEditor::SetPlaceholder(const std::string& text, bool set)
{
    fHasPlaceholder = set;
    fPlaceholder = set ? Encode(Held(text)) : std::string();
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

float KitTextEditor::CaretWidth(float px)
{
    return std::max(1.f, std::round(2.f * px));
}

// The string shown laid out in a font and a width (a box's; a field's on
// one line): its lines, their widths, where each byte's caret stands and
// what is drawn, all as KitTextLayout lays it out. The editor keeps the
// last one and uses it again while they stay the same (the key, the click
// and the redraw after them), so that the text is shaped once, not each
// time.
struct KitTextEditor::Layout
{
    std::shared_ptr<KitFont> baseFont; // the font it was scaled from
    float px = 0.f;
    std::shared_ptr<KitFont> font; // at the picture's scale
    std::string shown;
    float wrapW = 0.f; // a box's area width; 0 for a field
    float tabInterval = 0.f; // pixels
    std::shared_ptr<KitTextLayout> laid;
    std::vector<KitTextLayout::LineRange> lines;
};

// The text as a picture of some size shows it: the string drawn (the text
// or its bullets, the pre-edit text at the caret), where each character
// starts in it, the lines it takes there, and how far it is scrolled.
struct KitTextEditor::Shape
{
    std::shared_ptr<Layout> layout;
    std::shared_ptr<KitFont> font;
    float margin = 0.f;
    float areaW = 0.f;
    float areaH = 0.f;
    float top = 0.f; // of the first line, unscrolled
    float lineHeight = 0.f;
    std::string shown;
    std::vector<size_t> bytes; // where each code point starts, to the text's length
    size_t caretByte = 0;      // the caret: after the pre-edit text
    size_t revealByte = 0;     // the selection's moving end (the caret when there is one)
    std::vector<KitTextLayout::LineRange> lines;
    size_t caretLine = SIZE_MAX; // the line of revealByte while focused
    // Pixels: how far a field's text is scrolled to the left and a box's
    // up, and how far it can be.
    float scrollX = 0.f;
    float scrollY = 0.f;
    float maxScroll = 0.f;
    // The lines that show, wholly or in part: [firstLine, endLine).
    size_t firstLine = 0;
    size_t endLine = 0;
};

void KitTextEditor::MakeShape(int width, int height, float px, bool focused, Shape& shape) const
{
    // The same font at the same scale is the last layout's.
    shape.font = fLayout && fFont && fLayout->baseFont == fFont && fLayout->px == px ? fLayout->font : ScaledFont(px);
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
        if (fSecure && i > 0 && i < fText.size() && i != SelEnd() && !IsClusterBoundary(i))
        {
            // One bullet a character: the rest of it is that bullet's.
            shape.bytes[i] = shape.bytes[i - 1];
            continue;
        }
        shape.bytes[i] = shape.shown.size();
        if (i == SelEnd())
        {
            shape.shown += fMarked;
            shape.caretByte = shape.shown.size();
        }
        if (i < fText.size())
        {
            if (fSecure)
            {
                shape.shown += kBullet;
            }
            else
            {
                AppendUtf8(shape.shown, fText[i]);
            }
        }
    }
    // A field's text is one line: its line breaks are spaces, and the
    // width of its area (less with the clear button) does not change it.
    const float wrapW = fMultiline ? shape.areaW : 0.f;
    const float tabInterval = KitTextLayout::kTabInterval * px;
    const bool same = fLayout && fLayout->font->GetFace() == shape.font->GetFace() &&
                      fLayout->font->PointSize() == shape.font->PointSize() && fLayout->wrapW == wrapW &&
                      fLayout->tabInterval == tabInterval && fLayout->shown == shape.shown;
    if (!same)
    {
        std::shared_ptr<Layout> layout = std::make_shared<Layout>();
        layout->baseFont = fFont;
        layout->px = px;
        layout->font = shape.font;
        layout->shown = shape.shown;
        layout->wrapW = wrapW;
        layout->tabInterval = tabInterval;
        layout->laid = std::make_shared<KitTextLayout>(layout->shown.c_str(), *layout->font, wrapW, tabInterval);
        for (size_t l = 0; l < layout->laid->LineCount(); ++l)
        {
            layout->lines.push_back(layout->laid->Range(l));
        }
        fLayout = std::move(layout);
    }
    else
    {
        // A new font object of the same face and size lays out the same.
        fLayout->baseFont = fFont;
        fLayout->px = px;
    }
    shape.layout = fLayout;
    shape.font = fLayout->font;
    shape.lines = fLayout->lines;
    // The selection's moving end, which is kept in sight: the caret, after
    // any pre-edit text.
    shape.revealByte = fAnchor == fActive || !fMarked.empty() ? shape.caretByte : shape.bytes[fActive];
    shape.caretLine = fFocused ? LineOfByte(shape, shape.revealByte) : SIZE_MAX;
    const float scroll = std::isfinite(fScroll) ? std::max(0.f, fScroll * px) : 0.f;
    if (fMultiline)
    {
        // The margins scroll with the text.
        const float content = 2.f * shape.margin + shape.lines.size() * shape.lineHeight;
        shape.maxScroll = std::max(0.f, content - height);
        shape.scrollY = std::min(scroll, shape.maxScroll);
        shape.firstLine = 0;
        shape.endLine = shape.lines.size();
        if (shape.lineHeight > 0.f)
        {
            const float first = std::floor((shape.scrollY - shape.top) / shape.lineHeight);
            const float end = std::ceil((shape.scrollY + height - shape.top) / shape.lineHeight);
            shape.firstLine = first <= 0.f ? 0 : std::min(shape.lines.size(), (size_t)std::min(first, 1e9f));
            shape.endLine = end <= 0.f ? 0 : std::min(shape.lines.size(), (size_t)std::min(end, 1e9f));
        }
    }
    else
    {
        // The text reaches right to its ink's end, or in a left-to-right
        // line to the end of the spaces that hang after it.
        const KitTextLayout& laid = *shape.layout->laid;
        const bool rtl = laid.IsRightToLeft(0);
        const float inset = LineInset(shape, 0);
        const float right = rtl ? LineWidth(shape, 0) : laid.LineAdvance(0);
        shape.maxScroll = std::max(0.f, inset + right + CaretWidth(px) - shape.areaW);
        // The start of a right-to-left line is its right end: shown at the
        // area's right edge.
        const float start = rtl ? std::max(0.f, inset + LineWidth(shape, 0) - shape.areaW) : 0.f;
        shape.scrollX = std::min(fShowsStart ? start : scroll, shape.maxScroll);
        shape.firstLine = 0;
        shape.endLine = 1;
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

float KitTextEditor::LineWidth(const Shape& shape, size_t line)
{
    return shape.layout->laid->LineWidth(line);
}

float KitTextEditor::LineInset(const Shape& shape, size_t line) const
{
    // The spaces that hang at a right-to-left line's end stand left of its
    // ink, out of the text's area as a text object hangs them. Only the
    // line that holds the caret moves right, as far as needed to keep the
    // caret, typed after them, in the area.
    const float aligned = TextLeft(LineWidth(shape, line), shape.areaW);
    if (line != shape.caretLine)
    {
        return aligned;
    }
    return std::max(aligned, -shape.layout->laid->CaretX(line, shape.revealByte));
}

float KitTextEditor::LineLeft(const Shape& shape, size_t line) const
{
    return shape.margin + LineInset(shape, line) - shape.scrollX;
}

float KitTextEditor::LineTop(const Shape& shape, size_t line)
{
    return shape.top + line * shape.lineHeight - shape.scrollY;
}

float KitTextEditor::XOfByte(const Shape& shape, size_t line, float left, size_t byte)
{
    return left + shape.layout->laid->CaretX(line, byte);
}

void KitTextEditor::LineBoundaries(const Shape& shape, size_t line, size_t& first, size_t& last) const
{
    const KitTextLayout::LineRange& r = shape.lines[line];
    const bool wraps = line + 1 < shape.lines.size() && shape.lines[line + 1].start == r.end;
    const auto from = std::lower_bound(shape.bytes.begin(), shape.bytes.end(), r.start);
    const auto to = wraps ? std::lower_bound(from, shape.bytes.end(), r.end)
                          : std::upper_bound(from, shape.bytes.end(), r.end);
    // Between characters: a line feed after a carriage return is not.
    first = ClusterEnd((size_t)(from - shape.bytes.begin()));
    last = std::max(first, ClusterStart((size_t)(to - shape.bytes.begin()) - 1));
}

size_t KitTextEditor::LineAtY(const Shape& shape, float y)
{
    if (shape.lines.size() <= 1 || !(shape.lineHeight > 0.f))
    {
        return 0;
    }
    const float row = std::floor((y + shape.scrollY - shape.top) / shape.lineHeight);
    return row <= 0.f ? 0 : std::min(shape.lines.size() - 1, (size_t)std::min(row, 1e9f));
}

size_t KitTextEditor::IndexOfByte(const Shape& shape, size_t byte)
{
    // A byte of the pre-edit text counts as the caret's place before it.
    const size_t index = (size_t)(std::lower_bound(shape.bytes.begin(), shape.bytes.end(), byte) -
                                  shape.bytes.begin());
    if (index >= shape.bytes.size())
    {
        return shape.bytes.size() - 1;
    }
    return shape.bytes[index] == byte || 0 == index ? index : index - 1;
}

size_t KitTextEditor::NearestOnLine(const Shape& shape, size_t line, float x) const
{
    // The boundary whose caret the layout puts nearest; in mixed-direction
    // text the boundaries do not grow along the line.
    size_t first, last;
    LineBoundaries(shape, line, first, last);
    const float left = LineLeft(shape, line);
    size_t best = first;
    float distance = INFINITY;
    const std::vector<size_t>& clusters = Clusters();
    for (auto at = std::lower_bound(clusters.begin(), clusters.end(), first); at != clusters.end() && *at <= last;
         ++at)
    {
        const size_t i = *at;
        const float d = std::fabs(XOfByte(shape, line, left, shape.bytes[i]) - x);
        if (d < distance)
        {
            distance = d;
            best = i;
        }
    }
    return best;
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
    return OffsetOfIndex(NearestOnLine(shape, LineAtY(shape, y), x));
}

size_t KitTextEditor::VisualNeighbour(const Shape& shape, size_t from, bool rightward) const
{
    const KitTextLayout& laid = *shape.layout->laid;
    const size_t line = LineOfByte(shape, shape.bytes[from]);
    // The next caret on the screen between characters, past those of the
    // pre-edit text.
    size_t byte = shape.bytes[from];
    for (size_t steps = 0; steps <= shape.shown.size(); ++steps)
    {
        byte = laid.NextCaret(line, byte, rightward);
        if (SIZE_MAX == byte)
        {
            break;
        }
        const size_t index = IndexOfByte(shape, byte);
        if (index != from && shape.bytes[index] == byte && IsClusterBoundary(index))
        {
            return index;
        }
    }
    // At the line's end on that side: on to the next line in reading
    // order, or back to the end of the one before.
    if (rightward != laid.IsRightToLeft(line))
    {
        return line + 1 < shape.lines.size() ? ClusterEnd(IndexOfByte(shape, shape.lines[line + 1].start)) : from;
    }
    if (0 == line)
    {
        return from;
    }
    size_t first, last;
    LineBoundaries(shape, line - 1, first, last);
    return last;
}

void KitTextEditor::Move(Movement movement, bool extend, int width, int height, float px)
{
    const size_t start = SelStart(), end = SelEnd();
    const bool collapsed = start == end;
    const bool backward = kMoveLeft == movement || kMoveUp == movement || kMoveLineStart == movement ||
                          kMoveWordLeft == movement || kMovePageUp == movement;
    // Without extend a selection gives way at the side the key goes to.
    const size_t from = extend || collapsed ? fActive : (backward ? start : end);
    size_t target = from;
    float goal = -1.f;
    switch (movement)
    {
        case kMoveLeft:
        case kMoveRight:
        {
            const bool rightward = kMoveRight == movement;
            if (width <= 0 || height <= 0)
            {
                // No picture to see sides in: in the text's order.
                target = !extend && !collapsed ? (rightward ? end : start)
                                               : (rightward ? NextCluster(from) : PreviousCluster(from));
                break;
            }
            px = px > 0.f ? px : 1.f;
            Shape shape;
            MakeShape(width, height, px, fFocused, shape);
            if (!extend && !collapsed)
            {
                // The selection gives way at its end on that side of the
                // screen.
                const size_t startLine = LineOfByte(shape, shape.bytes[start]);
                const size_t endLine = LineOfByte(shape, shape.bytes[end]);
                bool takeStart;
                if (startLine == endLine)
                {
                    const float xs = XOfByte(shape, startLine, 0.f, shape.bytes[start]);
                    const float xe = XOfByte(shape, endLine, 0.f, shape.bytes[end]);
                    takeStart = rightward ? xs > xe : xs <= xe;
                }
                else
                {
                    takeStart = rightward == shape.layout->laid->IsRightToLeft(startLine);
                }
                target = takeStart ? start : end;
                break;
            }
            target = VisualNeighbour(shape, from, rightward);
            break;
        }
        case kMoveTextStart:
            target = 0;
            break;
        case kMoveTextEnd:
            target = fText.size();
            break;
        case kMoveWordLeft:
        case kMoveWordRight:
            target = WordBoundary(from, kMoveWordRight == movement);
            break;
        default:
        {
            if (width <= 0 || height <= 0)
            {
                // No picture to find lines in: one line.
                target = backward ? 0 : fText.size();
                break;
            }
            px = px > 0.f ? px : 1.f;
            Shape shape;
            MakeShape(width, height, px, fFocused, shape);
            const size_t line = LineOfByte(shape, shape.bytes[from]);
            if (kMoveLineStart == movement || kMoveLineEnd == movement)
            {
                size_t first, last;
                LineBoundaries(shape, line, first, last);
                target = kMoveLineStart == movement ? first : last;
                break;
            }
            // The column (unscrolled) a run of Up and Down keeps.
            const float x = fGoalX >= 0.f ? fGoalX * px - shape.scrollX
                                          : XOfByte(shape, line, LineLeft(shape, line), shape.bytes[from]);
            goal = (x + shape.scrollX) / px;
            if (kMoveUp == movement)
            {
                target = line > 0 ? NearestOnLine(shape, line - 1, x) : 0;
            }
            else if (kMoveDown == movement)
            {
                target = line + 1 < shape.lines.size() ? NearestOnLine(shape, line + 1, x) : fText.size();
            }
            else if (!fMultiline || !(shape.lineHeight > 0.f))
            {
                target = backward ? 0 : fText.size();
            }
            else
            {
                // A page: the line the picture's height above or below the
                // caret's middle, the text scrolled as far, so that the
                // caret stays where it was on screen.
                const float page = backward ? -(float)height : (float)height;
                const float row = std::floor(line + 0.5f + page / shape.lineHeight);
                if (row < 0.f)
                {
                    target = 0;
                }
                else if (row >= (float)shape.lines.size())
                {
                    target = fText.size();
                }
                else
                {
                    target = NearestOnLine(shape, (size_t)row, x);
                }
                fScroll = std::min(std::max(0.f, shape.scrollY + page), shape.maxScroll) / px;
            }
            break;
        }
    }
    if (!extend)
    {
        fAnchor = target;
    }
    fActive = target;
    SelectionMoved();
    if (goal >= 0.f)
    {
        fGoalX = goal;
    }
}

size_t KitTextEditor::WordBoundary(size_t from, bool forward) const
{
    const size_t n = fText.size();
    if (fSecure)
    {
        return forward ? n : 0;
    }
    from = std::min(from, n);
    // Over what lies between words (spaces, line breaks, punctuation) to
    // the end of the word after, or back to the start of the word before.
    std::vector<Segment> segments;
    Segments(segments);
    if (forward)
    {
        for (const Segment& segment : segments)
        {
            if (segment.word && segment.end > from)
            {
                return segment.end;
            }
        }
        return n;
    }
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment)
    {
        if (segment->word && segment->start < from)
        {
            return segment->start;
        }
    }
    return 0;
}

void KitTextEditor::UnitAtPoint(float x, float y, int width, int height, float px, Unit unit, size_t& start,
                                size_t& end) const
{
    GetSelection(start, end);
    if (fText.empty())
    {
        start = end = 0;
        return;
    }
    if (!fMultiline && (kUnitLine == unit || fSecure))
    {
        start = 0;
        end = Length();
        return;
    }
    if (width <= 0 || height <= 0 || !std::isfinite(x) || !std::isfinite(y))
    {
        return;
    }
    px = px > 0.f ? px : 1.f;
    Shape shape;
    MakeShape(width, height, px, true, shape);
    const size_t line = LineAtY(shape, y);
    const KitTextLayout::LineRange& r = shape.lines[line];
    // The characters that start on the line (its line feed is not on it).
    const size_t first = (size_t)(std::lower_bound(shape.bytes.begin(), shape.bytes.end(), r.start) -
                                  shape.bytes.begin());
    const size_t stop = std::min(fText.size(), (size_t)(std::lower_bound(shape.bytes.begin() + first,
                                                                         shape.bytes.end(), r.end) -
                                                        shape.bytes.begin()));
    size_t a = first, b = first;
    if (kUnitLine == unit)
    {
        while (a > 0 && !KitTextLayout::IsLineBreak(fText[a - 1]))
        {
            --a;
        }
        while (b < fText.size() && !KitTextLayout::IsLineBreak(fText[b]))
        {
            ++b;
        }
    }
    else if (first < stop)
    {
        // The character drawn under the point.
        const size_t at = std::min(stop - 1, std::max(first, IndexOfByte(shape, shape.layout->laid->CharacterAtX(
                                                                                   line, x - LineLeft(shape, line)))));
        // The word, the run of spaces or the other character that holds it.
        std::vector<Segment> segments;
        Segments(segments);
        const auto holding = std::upper_bound(segments.begin(), segments.end(), at,
                                              [](size_t i, const Segment& segment) { return i < segment.end; });
        if (holding != segments.end())
        {
            a = holding->start;
            b = holding->end;
        }
        else
        {
            a = ClusterStart(at);
            b = NextCluster(a);
        }
    }
    start = OffsetOfIndex(a);
    end = OffsetOfIndex(b);
}

void KitTextEditor::RevealSelection(int width, int height, float px)
{
    if (!fMultiline && !fFocused)
    {
        fScroll = 0.f;
        fShowsStart = true;
        fRevealPending = false;
        return;
    }
    if (width <= 0 || height <= 0)
    {
        return; // until there is a picture
    }
    fRevealPending = false;
    px = px > 0.f ? px : 1.f;
    Shape shape;
    MakeShape(width, height, px, fFocused, shape);
    const size_t byte = shape.revealByte;
    const size_t line = LineOfByte(shape, byte);
    float scroll;
    if (fMultiline)
    {
        // The line with the margins above and below it, as far as they fit.
        const float top = shape.top + line * shape.lineHeight;
        scroll = std::max(shape.scrollY, top + shape.lineHeight + shape.margin - height);
        scroll = std::min(scroll, top - shape.margin);
    }
    else
    {
        // The caret within the text's area.
        const float x = XOfByte(shape, line, LineLeft(shape, line), byte) + shape.scrollX - shape.margin;
        scroll = std::max(shape.scrollX, x + CaretWidth(px) - shape.areaW);
        scroll = std::min(scroll, x);
        fShowsStart = false;
    }
    fScroll = std::min(std::max(0.f, scroll), shape.maxScroll) / px;
}

bool KitTextEditor::ScrollBy(float points, int width, int height, float px)
{
    if (!fMultiline || width <= 0 || height <= 0 || !std::isfinite(points))
    {
        return false;
    }
    px = px > 0.f ? px : 1.f;
    Shape shape;
    MakeShape(width, height, px, fFocused, shape);
    const float before = shape.scrollY / px;
    fScroll = std::min(std::max(0.f, before + points), shape.maxScroll / px);
    return fScroll != before;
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
    // A field's text, scrolled, is cut at its margins; a box's at its
    // edges.
    const float clipLeft = fMultiline ? 0.f : shape.margin;
    const float clipRight = fMultiline ? (float)width : shape.margin + shape.areaW;
    std::vector<float> lefts(shape.lines.size(), 0.f);
    for (size_t l = shape.firstLine; l < shape.endLine; ++l)
    {
        lefts[l] = LineLeft(shape, l);
    }
    auto fillClipped = [&](float x0, float y0, float x1, float y1, const float color[4]) {
        x0 = std::max(x0, clipLeft);
        x1 = std::min(x1, clipRight);
        if (x1 > x0)
        {
            FillRect(rgba, width, height, stride, x0, y0, x1, y1, color);
        }
    };
    // The part of each line between two bytes of the shown string, as
    // pixels; a line break or wrap inside the range shows as a little more
    // at the end of its line.
    std::vector<KitTextLayout::Span> spans;
    auto fillRange = [&](size_t a, size_t b, float y0, float y1, const float color[4]) {
        for (size_t l = shape.firstLine; l < shape.endLine; ++l)
        {
            const KitTextLayout::LineRange& r = shape.lines[l];
            const bool wrapsAtA = r.end == a && l + 1 < shape.lines.size() && shape.lines[l + 1].start == a;
            if (r.end < a || r.start > b || wrapsAtA)
            {
                continue;
            }
            const float lineTop = LineTop(shape, l);
            // In mixed-direction text the range may show in pieces.
            shape.layout->laid->Spans(l, a, b, spans);
            for (const KitTextLayout::Span& span : spans)
            {
                fillClipped(lefts[l] + span.left, lineTop + y0, lefts[l] + span.right, lineTop + y1, color);
            }
            if (b > r.end)
            {
                const float x = XOfByte(shape, l, lefts[l], r.end);
                const float more = lineHeight * 0.25f;
                if (shape.layout->laid->IsRightToLeft(l))
                {
                    fillClipped(x - more, lineTop + y0, x, lineTop + y1, color);
                }
                else
                {
                    fillClipped(x, lineTop + y0, x + more, lineTop + y1, color);
                }
            }
        }
    };

    if (fFocused && fAnchor != fActive && !placeholder)
    {
        const float blue[4] = { 0.70f, 0.82f, 1.f, 1.f };
        fillRange(shape.bytes[SelStart()], shape.bytes[SelEnd()], 0.f, lineHeight, blue);
    }

    std::vector<uint8_t> grey((size_t)width * height, 0);
    const KitTextLayout::Canvas canvas = { grey.data(), (uint32_t)width, (uint32_t)height, (uint32_t)width };
    if (placeholder)
    {
        const float tabInterval = KitTextLayout::kTabInterval * px;
        if (fMultiline)
        {
            const KitTextLayout laid(fPlaceholder.c_str(), font, shape.areaW, tabInterval);
            laid.Draw(shape.margin, shape.top, shape.areaW, laid.FittingLineCount(shape.areaH), fAlignment, canvas);
        }
        else
        {
            // Measured and drawn from one layout.
            const KitTextLayout laid(fPlaceholder.c_str(), font, 0.f, tabInterval);
            const float lineW = laid.SizeOfLines(laid.LineCount()).width;
            laid.Draw(shape.margin + TextLeft(lineW, shape.areaW), shape.top, 0.f, laid.LineCount(),
                      KitTextLayout::kLeft, canvas);
        }
        const float light[4] = { 0.7f, 0.7f, 0.72f, 1.f };
        Composite(rgba, stride, grey, width, height, light);
    }
    else
    {
        // Line by line, where the caret, the selection and the scroll take
        // them.
        for (size_t l = shape.firstLine; l < shape.endLine; ++l)
        {
            shape.layout->laid->DrawLine(l, lefts[l], LineTop(shape, l), canvas);
        }
        if (!fMultiline)
        {
            const int keepFrom = std::max(0, (int)std::floor(clipLeft));
            const int keepTo = std::min(width, (int)std::ceil(clipRight));
            for (int y = 0; y < height; ++y)
            {
                uint8_t* row = grey.data() + (size_t)y * width;
                std::fill(row, row + std::min(keepFrom, width), 0);
                if (keepTo < width)
                {
                    std::fill(row + std::max(0, keepTo), row + width, 0);
                }
            }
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
        fillRange(shape.bytes[SelEnd()], shape.caretByte, under, under + std::max(1.f, std::round(px)), fColor);
    }
    if (fFocused && fAnchor == fActive)
    {
        const size_t l = LineOfByte(shape, shape.caretByte);
        if (l >= shape.firstLine && l < shape.endLine)
        {
            const float caretColor[4] = { 0.2f, 0.4f, 1.f, 1.f };
            const float x = XOfByte(shape, l, lefts[l], shape.caretByte);
            const float lineTop = LineTop(shape, l);
            fillClipped(x, lineTop, x + CaretWidth(px), lineTop + lineHeight, caretColor);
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
    y = LineTop(shape, l);
    w = 1.f;
    h = shape.lineHeight;
}

} // namespace Kel
