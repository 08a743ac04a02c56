#include "platform/ios/AppleUIFont.h"

#include "Core/Log.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"

#include <dirent.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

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

// The file name's font extension (".ttf", ".otf" or ".ttc", in any case)
// with its dot; 0 for a name without one.
size_t FontExtensionLength(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    if (std::string::npos == dot || 0 == dot)
    {
        return 0;
    }
    const std::string extension = fileName.substr(dot + 1);
    for (const char* font : {"ttf", "otf", "ttc"})
    {
        if (3 == extension.size() && 0 == strncasecmp(extension.c_str(), font, 3))
        {
            return 4;
        }
    }
    return 0;
}

// The font files a game ships in its folder, as the phone registers them
// when the game starts: each face answers to its file's name with and
// without the extension, its PostScript name and its family name (a
// family's plainest face). The folder is read once, on the first request
// that gets here; later requests are answered from memory.
struct FolderFonts
{
    struct Face
    {
        std::string path;
        int index;
    };
    std::unordered_map<std::string, Face> faces;

    explicit FolderFonts(const std::string& given)
    {
        // The font set keeps a registered file by its canonical path: the
        // faces found by its names are then the ones opened here.
        char* canonical = realpath(given.c_str(), nullptr);
        const std::string folder = canonical ? canonical : given;
        free(canonical);

        std::vector<std::string> files;
        if (DIR* dir = opendir(folder.c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                if (FontExtensionLength(entry->d_name) > 0)
                {
                    files.push_back(entry->d_name);
                }
            }
            closedir(dir);
        }
        // Where two files share a name, the first by file name has it.
        std::sort(files.begin(), files.end());

        struct Named
        {
            std::string family;
            int distance;
            Face face;
        };
        std::vector<Named> families;
        std::vector<std::pair<std::string, Face>> postScriptNames;
        for (const std::string& file : files)
        {
            const std::string path = JoinPath(folder.c_str(), file.c_str());
            const std::vector<KitFontFace::Description> described =
                IsRegularFile(path) ? KitFontFace::DescribeFile(path.c_str()) : std::vector<KitFontFace::Description>();
            if (described.empty())
            {
                continue;
            }
            faces.emplace(file, Face{path, 0});
            faces.emplace(file.substr(0, file.size() - FontExtensionLength(file)), Face{path, 0});
            for (const KitFontFace::Description& face : described)
            {
                if (!face.postScriptName.empty())
                {
                    postScriptNames.push_back({face.postScriptName, Face{path, face.index}});
                }
                if (!face.familyName.empty())
                {
                    families.push_back({face.familyName, face.distanceFromPlain, Face{path, face.index}});
                }
            }
        }
        // File names first, then PostScript names, then families, each
        // family by its plainest face.
        for (const auto& name : postScriptNames)
        {
            faces.emplace(name.first, name.second);
        }
        std::stable_sort(families.begin(), families.end(),
                         [](const Named& a, const Named& b) { return a.distance < b.distance; });
        for (const Named& family : families)
        {
            faces.emplace(family.family, family.face);
        }
    }

    const Face* Find(const char* name) const
    {
        auto found = faces.find(name);
        return found == faces.end() ? nullptr : &found->second;
    }
};

const FolderFonts& FontsOfFolder(const std::string& folder)
{
    static auto* folders = new std::map<std::string, std::unique_ptr<FolderFonts>>;
    std::unique_ptr<FolderFonts>& fonts = (*folders)[folder];
    if (!fonts)
    {
        fonts.reset(new FolderFonts(folder));
    }
    return *fonts;
}

// Adds a game's font file to the font set once, so that its faces answer
// to their names wherever they are asked for and their families' fallback
// lists hold them.
void Register(const std::string& path, const char* name)
{
    if (RegisteredFiles().count(path))
    {
        return;
    }
    std::string error;
    if (KitFont::RegisterFontFile(path.c_str(), error))
    {
        RegisteredFiles().insert(path);
    }
    else
    {
        Kel_Log("Failed to register font: %s (%s)", name, error.c_str());
    }
}

} // anonymous namespace

std::shared_ptr<KitFont> AppleUIFont::LookupFont(const char* name, const char* resourceFolder, float size)
{
    if (name)
    {
        // The fonts the font set has by that name, installed or registered.
        if (std::shared_ptr<KitFont> font = KitFont::FontWithName(name, size))
        {
            return font;
        }

        // The game's own font files, before the phone's fonts: games ship
        // the phone's fonts, under the phone's names, for the systems that
        // lack them, and a stand-in is only the nearest face at hand.
        const char* folder = resourceFolder ? resourceFolder : HostStandIn::GetResourcePath();
        if (const FolderFonts::Face* file = FontsOfFolder(folder ? folder : "").Find(name))
        {
            if (std::shared_ptr<KitFontFace> face = KitFontFace::Get(file->path, file->index))
            {
                Register(file->path, name);
                return std::make_shared<KitFont>(face, size);
            }
        }

        if (std::shared_ptr<KitFont> font = KitFont::PhoneFontWithName(name, size))
        {
            return font;
        }

        // A file the folder did not list: one in a folder of its own
        // ("fonts/Title.ttf"), one without a font's extension, one written
        // since.
        const std::string basePath = JoinPath(folder, name);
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
            Register(candidate, name);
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
