#include "platform/ios/AppleUIFont.h"

#include "Core/Log.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitFontFace.h"
#include "platform/ios/kit/KitSystemFonts.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Kel {

namespace {

// The game's font files whose faces this run has taken up; main thread
// only, as the rest of the font state.
std::set<std::string>& RegisteredFiles()
{
    static std::set<std::string>* files = new std::set<std::string>;
    return *files;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return 0 == stat(path.c_str(), &info) && S_ISREG(info.st_mode);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
    {
        return name;
    }
    return '/' == folder.back() ? folder + name : folder + '/' + name;
}

// Where a file's font extension stands in the order a name is tried with
// them: 1 for ".ttf", 2 for ".otf", 3 for ".ttc", in any case; 0 for a
// file name without one.
int SuffixRank(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    if (std::string::npos == dot || 0 == dot || '/' == fileName[dot - 1] || fileName.size() - dot != 4)
    {
        return 0;
    }
    static const char* const kSuffixes[] = {"ttf", "otf", "ttc"};
    for (int rank = 1; rank <= 3; rank++)
    {
        if (0 == strcasecmp(fileName.c_str() + dot + 1, kSuffixes[rank - 1]))
        {
            return rank;
        }
    }
    return 0;
}

// The paths, relative to root, of the font files in the folder root/relative
// and in its folders, read whole. A link to a folder is not followed, so a
// link back up cannot make the walk endless.
void ListFontFiles(const std::string& root, const std::string& relative, std::vector<std::string>& files)
{
    DIR* dir = opendir(relative.empty() ? root.c_str() : JoinPath(root, relative).c_str());
    if (!dir)
    {
        return;
    }
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if ("." == name || ".." == name)
        {
            continue;
        }
        const std::string path = relative.empty() ? name : relative + '/' + name;
        struct stat info;
        if (0 != lstat(JoinPath(root, path).c_str(), &info))
        {
            continue;
        }
        if (S_ISDIR(info.st_mode))
        {
            ListFontFiles(root, path, files);
        }
        else if (SuffixRank(name) > 0 && IsRegularFile(JoinPath(root, path)))
        {
            files.push_back(path);
        }
    }
    closedir(dir);
}

// The font files a game ships anywhere in its folder, as the phone has them
// when the game starts: the folder is read once, on the first request for a
// name, before any face of it is taken up, and every name one of its files
// carries answers with exactly one face, whatever was asked for before:
//   - the file's path in the folder with its extension ("Title.ttf",
//     "fonts/Sub.ttf") and without it ("Title", "fonts/Sub"): the file's
//     first face;
//   - each face's PostScript name;
//   - each face's family name: the family's regular face, or its plainest
//     one when it has no regular face.
// Ties, decided once and never by where the game's folder lies:
//   - a file's path, then a PostScript name, then a family name: a name
//     that is one file's path and another's PostScript name is the file's;
//   - between paths, the name as given, then with ".ttf", ".otf" and
//     ".ttc" added, in any case ("Title" is Title.ttf's before Title.otf's);
//   - within a family, the plainest face;
//   - then the file nearest the folder's top, then the first by its path
//     in the folder without its extension, then by the same extension
//     order, then by the path itself (byte order); within a file, its first
//     face.
// The name of a phone font answers with a game's file only when the file
// carries that name itself: as its path or a face's PostScript name, or as
// the family of a regular face; a family the game ships only in bold leaves
// the phone's name to its stand-in.
struct GameFonts
{
    struct Face
    {
        std::string path;
        int index;
        bool carriesName; // a path, a PostScript name, or a regular face's family
    };

    const std::string folder;
    std::unordered_map<std::string, Face> named;
    bool indexed = false;
    // The answers of the whole lookup by name, misses included (null): a
    // name asked for again touches no file.
    std::unordered_map<std::string, std::shared_ptr<KitFont>> answers;

    explicit GameFonts(const std::string& folder) : folder(folder) {}

    void Index()
    {
        indexed = true;
        std::vector<std::string> files;
        ListFontFiles(folder, "", files);
        struct Order
        {
            size_t depth;
            std::string stem;
            int rank;
            const std::string* path;
            bool operator<(const Order& o) const
            {
                return std::tie(depth, stem, rank, *path) < std::tie(o.depth, o.stem, o.rank, *o.path);
            }
        };
        std::vector<Order> order;
        for (const std::string& file : files)
        {
            order.push_back({(size_t)std::count(file.begin(), file.end(), '/'), file.substr(0, file.size() - 4),
                             SuffixRank(file), &file});
        }
        std::sort(order.begin(), order.end());

        // Each name's best claim so far; a later file takes a name only
        // with a better one.
        struct Claim
        {
            int kind; // 0 a path, 1 a PostScript name, 2 a family
            int rank; // a path's extension order, a family face's distance from the plain one
            Face face;
        };
        const int kNotRegular = 100000; // after every regular face of a family
        std::unordered_map<std::string, Claim> claims;
        auto claim = [&claims](const std::string& name, const Claim& c) {
            if (name.empty())
            {
                return;
            }
            auto held = claims.emplace(name, c);
            if (!held.second && std::tie(c.kind, c.rank) < std::tie(held.first->second.kind, held.first->second.rank))
            {
                held.first->second = c;
            }
        };
        for (const Order& file : order)
        {
            const std::string path = JoinPath(folder, *file.path);
            for (const KitFontFace::Description& face : KitFontFace::DescribeFile(path.c_str()))
            {
                if (0 == face.index)
                {
                    claim(*file.path, {0, 0, {path, 0, true}});
                    claim(file.stem, {0, file.rank, {path, 0, true}});
                }
                claim(face.postScriptName, {1, 0, {path, face.index, true}});
                claim(face.familyName, {2, face.distanceFromPlain + (face.regular ? 0 : kNotRegular),
                                    {path, face.index, face.regular}});
            }
        }
        for (auto& c : claims)
        {
            named.emplace(c.first, std::move(c.second.face));
        }
    }

    // The game's face that answers to the name, when one does; null when
    // the name is left to the installed fonts and the phone's stand-ins.
    std::shared_ptr<KitFontFace> Own(const char* name)
    {
        if (!indexed)
        {
            Index();
        }
        auto found = named.find(name);
        if (found == named.end() || (!found->second.carriesName && KitSystemFonts::IsPhoneFontName(name)))
        {
            return nullptr;
        }
        const Face& file = found->second;
        std::shared_ptr<KitFontFace> face = KitFontFace::Get(file.path, file.index);
        if (face)
        {
            RegisteredFiles().insert(file.path);
        }
        else
        {
            Kel_Log("Failed to register font: %s (%s)", name, "the file can no longer be read as a font");
        }
        return face;
    }
};

GameFonts& FontsOfFolder(const std::string& folder)
{
    static auto* folders = new std::map<std::string, std::unique_ptr<GameFonts>>;
    std::unique_ptr<GameFonts>& fonts = (*folders)[folder];
    if (!fonts)
    {
        fonts.reset(new GameFonts(folder));
    }
    return *fonts;
}

// A file that the folder's index does not hold, found by its path as the
// phone looks for one: the name as given, then with ".ttf", ".otf" and
// ".ttc" added. One without a font's extension ("Title" holding a font),
// or one written into the folder since it was read.
std::shared_ptr<KitFontFace> FileAtPath(const std::string& folder, const char* name)
{
    static const char* const kSuffixes[] = {"", ".ttf", ".otf", ".ttc"};
    const std::string basePath = JoinPath(folder, name);
    for (const char* suffix : kSuffixes)
    {
        const std::string candidate = basePath + suffix;
        if (!IsRegularFile(candidate))
        {
            continue;
        }
        if (std::shared_ptr<KitFontFace> face = KitFontFace::Get(candidate, 0))
        {
            RegisteredFiles().insert(candidate);
            return face;
        }
    }
    return nullptr;
}

// What a name answers among a game's fonts, the installed ones and the
// phone's, at size; null when none knows it.
std::shared_ptr<KitFont> Answer(GameFonts& fonts, const char* name, float size)
{
    // The game's own files before the fonts installed here: a phone has
    // none of those, and games ship the phone's fonts, under the phone's
    // names, for the systems that lack them.
    if (std::shared_ptr<KitFontFace> face = fonts.Own(name))
    {
        return std::make_shared<KitFont>(face, size);
    }
    if (std::shared_ptr<KitFont> font = KitFont::FontWithName(name, size))
    {
        return font;
    }
    if (std::shared_ptr<KitFont> font = KitFont::PhoneFontWithName(name, size))
    {
        return font;
    }
    std::shared_ptr<KitFontFace> face = FileAtPath(fonts.folder, name);
    return face ? std::make_shared<KitFont>(face, size) : nullptr;
}

} // anonymous namespace

std::shared_ptr<KitFont> AppleUIFont::LookupFont(const char* name, const char* resourceFolder, float size)
{
    if (name)
    {
        const char* folder = resourceFolder ? resourceFolder : HostStandIn::GetResourcePath();
        GameFonts& fonts = FontsOfFolder(folder ? folder : "");
        auto answer = fonts.answers.find(name);
        if (answer == fonts.answers.end())
        {
            answer = fonts.answers.emplace(name, Answer(fonts, name, size)).first;
        }
        if (answer->second)
        {
            return answer->second->FontWithSize(size);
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
