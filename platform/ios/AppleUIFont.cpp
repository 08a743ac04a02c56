#include "platform/ios/AppleUIFont.h"

#include "Core/Log.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"

#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

namespace Kel {

namespace {

// Process-wide, made on first use and kept for the run; main thread only.
std::map<std::string, std::string>& NameCache()
{
    static std::map<std::string, std::string>* cache = new std::map<std::string, std::string>;
    return *cache;
}

// Base paths whose font is a file used as it is (no PostScript name to
// find it by): the file's path.
std::map<std::string, std::string>& FileCache()
{
    static std::map<std::string, std::string>* cache = new std::map<std::string, std::string>;
    return *cache;
}

std::set<std::string>& RegisteredFiles()
{
    static std::set<std::string>* files = new std::set<std::string>;
    return *files;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return 0 == stat(path.c_str(), &info) && !S_ISDIR(info.st_mode);
}

std::string JoinPath(const char* folder, const char* name)
{
    std::string path = folder ? folder : "";
    if (!path.empty() && '/' != path.back())
    {
        path += '/';
    }
    return path + name;
}

} // anonymous namespace

std::shared_ptr<KitFont> AppleUIFont::LookupFont(const char* name, const char* resourceFolder, float size)
{
    if (name)
    {
        if (std::shared_ptr<KitFont> font = KitFont::FontWithName(name, size))
        {
            return font;
        }

        const std::string basePath =
            JoinPath(resourceFolder ? resourceFolder : HostStandIn::GetResourcePath(), name);
        auto cached = NameCache().find(basePath);
        if (cached != NameCache().end())
        {
            if (std::shared_ptr<KitFont> font = KitFont::FontWithName(cached->second.c_str(), size))
            {
                return font;
            }
        }
        auto file = FileCache().find(basePath);
        if (file != FileCache().end())
        {
            if (std::shared_ptr<KitFontFace> face = KitFontFace::Get(file->second, 0))
            {
                return std::make_shared<KitFont>(face, size);
            }
        }

        static const char* const kSuffixes[] = {"", ".ttf", ".otf", ".ttc"};
        for (const char* suffix : kSuffixes)
        {
            const std::string candidate = basePath + suffix;
            if (!IsRegularFile(candidate))
            {
                continue;
            }
            const std::string postScriptName = KitFontFace::PostScriptNameOfFile(candidate.c_str());
            if (!postScriptName.empty())
            {
                if (std::shared_ptr<KitFont> font = KitFont::FontWithName(postScriptName.c_str(), size))
                {
                    NameCache()[basePath] = postScriptName;
                    return font;
                }
            }

            // The face of the file, when it is a font at all.
            std::shared_ptr<KitFontFace> face = KitFontFace::Get(candidate, 0);
            if (!face)
            {
                continue;
            }
            std::string error;
            if (RegisteredFiles().count(candidate) || KitFont::RegisterFontFile(candidate.c_str(), error))
            {
                RegisteredFiles().insert(candidate);
            }
            else
            {
                Kel_Log("Failed to register font: %s (%s)", name, error.c_str());
            }
            if (!postScriptName.empty())
            {
                if (std::shared_ptr<KitFont> font = KitFont::FontWithName(postScriptName.c_str(), size))
                {
                    NameCache()[basePath] = postScriptName;
                    return font;
                }
            }
            // A font the game names by its file is that file's, whatever
            // names it carries: one without a PostScript name (or whose
            // names the font set answers with another face) is used as is.
            FileCache()[basePath] = candidate;
            return std::make_shared<KitFont>(face, size);
        }
    }

    Kel_Log("WARNING: The font (%s) could not be found. Using system font instead.\n", name ? name : "null");
    return KitFont::SystemFontOfSize(size);
}

size_t AppleUIFont::RegisteredFontFileCount()
{
    return RegisteredFiles().size();
}

AppleUIFont::AppleUIFont(const char* name, const char* resourceFolder, float size)
    : Super(), fFont(LookupFont(name, resourceFolder, size))
{
}

AppleUIFont::AppleUIFont(int systemFont, float size)
    : Super(), fFont(1 == systemFont ? KitFont::BoldSystemFontOfSize(size) : KitFont::SystemFontOfSize(size))
{
}

AppleUIFont::AppleUIFont(std::shared_ptr<KitFont> font) : Super(), fFont(std::move(font)) {}

AppleUIFont::AppleUIFont(const AppleUIFont& other) : Super(), fFont(other.fFont) {}

AppleUIFont::~AppleUIFont() {}

PlatformFont* AppleUIFont::CloneUsing(Kel_Allocator* allocator) const
{
    return allocator ? new AppleUIFont(*this) : nullptr;
}

const char* AppleUIFont::Name() const
{
    return fFont ? fFont->FontName() : "";
}

void AppleUIFont::SetSize(float newValue)
{
    if (fFont && newValue != fFont->PointSize())
    {
        fFont = fFont->FontWithSize(newValue);
    }
}

float AppleUIFont::Size() const
{
    return fFont ? fFont->PointSize() : 0.f;
}

void* AppleUIFont::NativeObject() const
{
    return fFont.get();
}

} // namespace Kel
