/*
 * Decides how a response body becomes text, using plain string tests, std::regex and iconv.
 * MimeType reduces a Content-Type value to its lower-case type, which the XML, HTML and text
 * predicates then match by prefix. GetEncodingFromContent looks for a declared charset in the
 * first 1000 bytes. It tries the XML declaration for XML types, then, for HTML types, a meta
 * charset attribute or an http-equiv Content-Type meta tag. IsKnown and Convert ask iconv, while
 * IsValidUTF8 checks the bytes by itself.
 */
#include "Network/KitCharsets.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <regex>

#include <iconv.h>

namespace Kel {

namespace {

bool StartsWith(const std::string& s, const char* prefix)
{
    // compare limits the length to the string, so a shorter string simply fails, and an empty
    // prefix always matches.
    return 0 == s.compare(0, strlen(prefix), prefix);
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = strlen(suffix);
    return s.size() >= n && 0 == s.compare(s.size() - n, n, suffix);
}

} // namespace

std::string KitCharsets::MimeType(const std::string& contentType)
{
    // Everything from the first ';' is dropped, and npos keeps the whole string; example: "
    // Text/HTML ; charset=utf-8" gives "text/html".
    std::string mime = contentType.substr(0, contentType.find(';'));
    size_t b = 0, e = mime.size();
    while (b < e && isspace((unsigned char)mime[b]))
    {
        ++b;
    }
    while (e > b && isspace((unsigned char)mime[e - 1]))
    {
        --e;
    }
    mime = mime.substr(b, e - b);
    for (char& c : mime)
    {
        c = (char)tolower((unsigned char)c);
    }
    return mime;
}

bool KitCharsets::IsContentTypeXML(const std::string& mime)
{
    // application/xhtml counts as both XML and HTML, and a suffixed type such as
    // application/atom+xml counts as XML.
    return StartsWith(mime, "text/xml") || StartsWith(mime, "application/xml") || StartsWith(mime, "application/xhtml")
        || (StartsWith(mime, "application/") && EndsWith(mime, "+xml"));
}

bool KitCharsets::IsContentTypeHTML(const std::string& mime)
{
    return StartsWith(mime, "text/html") || StartsWith(mime, "application/xhtml");
}

bool KitCharsets::IsContentTypeText(const std::string& mime)
{
    static const char* const kText[] = { "text/html", "application/xhtml", "text/", "application/json",
                                         "application/javascript", "application/x-javascript",
                                         "application/ecmascript", "application/x-www-form-urlencoded" };
    if (IsContentTypeXML(mime))
    {
        return true;
    }
    for (const char* prefix : kText)
    {
        if (StartsWith(mime, prefix))
        {
            return true;
        }
    }
    return false;
}

std::string KitCharsets::GetEncodingFromContent(const std::string& mime, const std::string& body)
{
    // substr stops at the end of the body, so a shorter body is searched whole.
    const std::string head = body.substr(0, 1000);
    for (unsigned char c : head)
    {
        if (c > 127)
        {
            return ""; // not 7-bit text: nothing to search
        }
    }
    const auto icase = std::regex::ECMAScript | std::regex::icase;
    std::smatch m;
    if (IsContentTypeXML(mime))
    {
        // The value must be quoted; example: <?xml version="1.0" encoding='ISO-8859-1'?> yields
        // ISO-8859-1.
        static const std::regex xml("<\\?xml\\b[^>]*\\bencoding=[\"']([a-zA-Z0-9_\\-]+)[\"'][^>]*?>", icase);
        if (std::regex_search(head, m, xml))
        {
            return m[1].str();
        }
    }
    // An XML type without a declaration stops here unless it is also HTML (application/xhtml),
    // which goes on to the meta tests.
    if (!IsContentTypeHTML(mime))
    {
        return "";
    }
    static const std::regex meta("<meta\\b[^>]*\\bcharset=[\"']([a-zA-Z0-9_\\-]+)[\"'][^>]*>", icase);
    if (std::regex_search(head, m, meta))
    {
        return m[1].str();
    }
    // The content form, such as <meta http-equiv="Content-Type" content="text/html;
    // charset=utf-8">, fails the quoted test above, so it is found as a whole tag and then
    // searched for an unquoted charset=.
    static const std::regex equiv("<meta\\b[^>]*\\bhttp-equiv=[\"'](?:Content-Type)[\"'][^>]*>", icase);
    if (std::regex_search(head, m, equiv))
    {
        static const std::regex charset("\\bcharset=([a-zA-Z0-9_\\-]+)\\b", icase);
        const std::string tag = m[0].str();
        std::smatch inner;
        if (std::regex_search(tag, inner, charset))
        {
            return inner[1].str();
        }
    }
    return "";
}

bool KitCharsets::IsKnown(const std::string& charset)
{
    if (charset.empty())
    {
        return false;
    }
    // Opening a converter to UTF-8 is the test; (iconv_t)-1 means iconv does not know the name.
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if ((iconv_t)-1 == cd)
    {
        return false;
    }
    iconv_close(cd);
    return true;
}

bool KitCharsets::IsValidUTF8(const std::string& text)
{
    const unsigned char* s = (const unsigned char*)text.data();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            len = 2;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            len = 3;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            len = 4;
            cp = c & 0x07;
        }
        else
        {
            // A continuation byte (10xxxxxx), or any byte from 0xF8 up, cannot start a sequence.
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (i + len > n)
        {
            return false;
        }
        for (size_t k = 1; k < len; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
            {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms, values above U+10FFFF and surrogates; example: C0 80 decodes to
        // 0 with length 2 and fails as overlong.
        if ((2 == len && cp < 0x80) || (3 == len && cp < 0x800) || (4 == len && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            return false;
        }
        i += len;
    }
    return true;
}

bool KitCharsets::Convert(const std::string& from, const std::string& to, const std::string& in, std::string& out)
{
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if ((iconv_t)-1 == cd)
    {
        return false;
    }
    // out is cleared only after the converter opens, so a failed open leaves it untouched.
    out.clear();
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[4096];
    bool ok = true;
    // Empty input skips the loop and still succeeds after the flush below.
    while (left > 0)
    {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        // iconv advances src and dst and lowers left and room; whatever it wrote is appended, even
        // when it stopped early.
        out.append(buffer, sizeof buffer - room);
        // E2BIG only means the 4096-byte buffer filled, which the loop has just drained; any other
        // error, such as invalid or incomplete input, fails the conversion.
        if ((size_t)-1 == r && E2BIG != errno)
        {
            ok = false;
            break;
        }
    }
    if (ok)
    {
        char* dst = buffer;
        size_t room = sizeof buffer;
        // A call with null input lets a stateful encoding write its closing sequence.
        iconv(cd, nullptr, nullptr, &dst, &room);
        out.append(buffer, sizeof buffer - room);
    }
    iconv_close(cd);
    return ok;
}

} // namespace Kel
