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
    fFocused(false)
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

std::string KitTextEditor::Shown(size_t fromIndex, size_t toIndex) const
{
    toIndex = std::min(toIndex, fText.size());
    if (fromIndex >= toIndex)
    {
        return std::string();
    }
    if (!fSecure)
    {
        return Encode(fText.substr(fromIndex, toIndex - fromIndex));
    }
    std::string bullets;
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        bullets += kBullet;
    }
    return bullets;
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

bool KitTextEditor::Draw(uint8_t* rgba, int width, int height, int stride, float px) const
{
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    px = px > 0.f ? px : 1.f;
    std::shared_ptr<KitFont> base = fFont ? fFont : KitFont::SystemFontOfSize(17.f);
    std::shared_ptr<KitFont> font = base->FontWithSize(base->PointSize() * px);
    if (fBorder)
    {
        const float grey[4] = { 0.75f, 0.75f, 0.75f, 1.f };
        const float t = std::max(1.f, std::round(px));
        FillRect(rgba, width, height, stride, 0, 0, (float)width, t, grey);
        FillRect(rgba, width, height, stride, 0, height - t, (float)width, (float)height, grey);
        FillRect(rgba, width, height, stride, 0, 0, t, (float)height, grey);
        FillRect(rgba, width, height, stride, width - t, 0, (float)width, (float)height, grey);
    }
    const float margin = kMargin * px;
    const float areaW = std::max(0.f, width - 2.f * margin);
    const float areaH = std::max(0.f, height - 2.f * margin);
    const float lineHeight = font->LineHeight();
    const std::string before = Shown(0, fSelEnd);
    const std::string after = Shown(fSelEnd, fText.size());
    const bool placeholder = ShowsPlaceholder();
    const std::string shown = placeholder ? fPlaceholder : before + fMarked + after;

    // The line that holds the caret, for the caret's and the pre-edit
    // text's place; a text box starts at the top, a field is centred.
    const size_t lastBreak = before.rfind('\n');
    const std::string caretLine = lastBreak == std::string::npos ? before : before.substr(lastBreak + 1);
    const float lineIndex = (float)std::count(before.begin(), before.end(), '\n');
    const float top = fMultiline ? margin : std::max(0.f, (height - lineHeight) * 0.5f);
    const float caretLineTop = top + lineIndex * lineHeight;
    std::string fullLine = caretLine + fMarked;
    {
        const std::string rest = after.substr(0, after.find('\n'));
        fullLine += rest;
    }
    const float left = margin + TextLeft(KitTextLayout::SizeWithFont(fullLine.c_str(), *font).width, areaW);

    if (fFocused && fSelStart != fSelEnd && !placeholder)
    {
        // The selection's part on the caret's line.
        const std::string between = Shown(fSelStart, fSelEnd);
        const size_t breakAt = between.rfind('\n');
        const std::string onLine = breakAt == std::string::npos ? between : between.substr(breakAt + 1);
        const float x1 = left + KitTextLayout::SizeWithFont(caretLine.c_str(), *font).width;
        const float x0 = x1 - KitTextLayout::SizeWithFont(onLine.c_str(), *font).width;
        const float blue[4] = { 0.70f, 0.82f, 1.f, 1.f };
        FillRect(rgba, width, height, stride, x0, caretLineTop, x1, caretLineTop + lineHeight, blue);
    }

    std::vector<uint8_t> grey((size_t)width * height, 0);
    const KitTextLayout::Canvas canvas = { grey.data(), (uint32_t)width, (uint32_t)height, (uint32_t)width };
    if (fMultiline)
    {
        KitTextLayout::DrawInRect(shown.c_str(), *font, margin, top, areaW, areaH, fAlignment, canvas);
    }
    else
    {
        const float lineW = KitTextLayout::SizeWithFont(shown.c_str(), *font).width;
        KitTextLayout::DrawAtPoint(shown.c_str(), *font, margin + TextLeft(lineW, areaW), top, canvas);
    }
    if (placeholder)
    {
        const float light[4] = { 0.7f, 0.7f, 0.72f, 1.f };
        Composite(rgba, stride, grey, width, height, light);
    }
    else
    {
        Composite(rgba, stride, grey, width, height, fColor);
    }

    const float caretX = left + KitTextLayout::SizeWithFont((caretLine + fMarked).c_str(), *font).width;
    if (!fMarked.empty())
    {
        const float x0 = left + KitTextLayout::SizeWithFont(caretLine.c_str(), *font).width;
        const float baseline = caretLineTop + font->Ascender() + std::max(1.f, px);
        FillRect(rgba, width, height, stride, x0, baseline, caretX, baseline + std::max(1.f, std::round(px)), fColor);
    }
    if (fFocused && fSelStart == fSelEnd)
    {
        const float caretColor[4] = { 0.2f, 0.4f, 1.f, 1.f };
        FillRect(rgba, width, height, stride, caretX, caretLineTop, caretX + std::max(1.f, std::round(2.f * px)),
                 caretLineTop + lineHeight, caretColor);
    }
    return true;
}

void KitTextEditor::CaretRect(float viewWidth, float viewHeight, float& x, float& y, float& w, float& h) const
{
    std::shared_ptr<KitFont> font = fFont ? fFont : KitFont::SystemFontOfSize(17.f);
    const std::string before = Shown(0, fSelEnd);
    const size_t lastBreak = before.rfind('\n');
    const std::string caretLine = lastBreak == std::string::npos ? before : before.substr(lastBreak + 1);
    const float lineHeight = font->LineHeight();
    const float lines = (float)std::count(before.begin(), before.end(), '\n');
    x = kMargin + KitTextLayout::SizeWithFont((caretLine + fMarked).c_str(), *font).width;
    y = (fMultiline ? kMargin : std::max(0.f, (viewHeight - lineHeight) * 0.5f)) + lines * lineHeight;
    w = 1.f;
    h = lineHeight;
    (void)viewWidth;
}

} // namespace Kel
