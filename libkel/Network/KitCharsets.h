// Kel::KitCharsets: how a response body becomes text: the charset
// named by the protocol, declared in the content, or UTF-8; the MIME types
// that count as text; conversion through iconv.
#ifndef KEL_PLATFORM_NETWORK_KITCHARSETS_H
#define KEL_PLATFORM_NETWORK_KITCHARSETS_H

#include <string>

namespace Kel {

class KitCharsets
{
public:
    // The MIME type of a Content-Type value, lower case, without parameters.
    static std::string MimeType(const std::string& contentType);
    static bool IsContentTypeXML(const std::string& mime);
    static bool IsContentTypeHTML(const std::string& mime);
    static bool IsContentTypeText(const std::string& mime);
    // The charset declared in the first 1000 bytes of a textual body; "" for none.
    static std::string GetEncodingFromContent(const std::string& mime, const std::string& body);
    // Whether iconv knows the charset.
    static bool IsKnown(const std::string& charset);
    static bool IsValidUTF8(const std::string& text);
    // Converts; false when the bytes are not text in that charset.
    static bool Convert(const std::string& from, const std::string& to, const std::string& in, std::string& out);
};

} // namespace Kel

#endif
