/*
 * Reads GameCenter.plist from the game folder with libplist into lists of leaderboards and
 * achievements, and answers lookups by category or identifier. Load clears both lists first, so a
 * missing, empty or unparsable file leaves them empty. A malformed entry is logged with its
 * 1-based index and skipped on its own. Lookups scan linearly and return the first match.
 */
#include "platform/gamecenter/GameCenterGameInfo.h"

#include "Core/Log.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Kel {

const char GameCenterGameInfo::kFileName[] = "GameCenter.plist";

namespace {

// Returns false when the key is absent or not a string, leaving out untouched; a null text becomes
// empty, and libplist's copy is released with free.
bool StringOf(plist_t dictionary, const char* key, std::string& out)
{
    plist_t node = plist_dict_get_item(dictionary, key);
    if (!node || PLIST_STRING != plist_get_node_type(node))
    {
        return false;
    }
    char* text = nullptr;
    plist_get_string_val(node, &text);
    out = text ? text : "";
    free(text);
    return true;
}

// The array under the key, or null.
plist_t ArrayOf(plist_t root, const char* key)
{
    plist_t node = plist_dict_get_item(root, key);
    return node && PLIST_ARRAY == plist_get_node_type(node) ? node : nullptr;
}

} // anonymous namespace

void GameCenterGameInfo::Load(const std::string& gameFolder)
{
    fLeaderboards.clear();
    fAchievements.clear();
    const std::string path = gameFolder + "/" + kFileName;
    std::ifstream in(path, std::ios::binary);
    // A missing file returns quietly, while an empty or unparsable one is warned about below.
    if (!in)
    {
        return;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    // An empty file is not parsed, so root stays null and the warning follows.
    if (!bytes.empty())
    {
        plist_from_memory(bytes.data(), (uint32_t)bytes.size(), &root);
    }
    if (!root || PLIST_DICT != plist_get_node_type(root))
    {
        Kel_Log("WARNING: %s is not a property list with a dictionary at the top; it describes no leaderboards "
                "or achievements\n", path.c_str());
        if (root)
        {
            plist_free(root);
        }
        return;
    }
    if (plist_t leaderboards = ArrayOf(root, "leaderboards"))
    {
        for (uint32_t i = 0; i < plist_array_get_size(leaderboards); ++i)
        {
            plist_t item = plist_array_get_item(leaderboards, i);
            Leaderboard board;
            // Every entry needs a dictionary with a string category; title falls back to that
            // category.
            if (!item || PLIST_DICT != plist_get_node_type(item) || !StringOf(item, "category", board.category))
            {
                Kel_Log("WARNING: %s: leaderboard %u has no string for the key 'category'; it is skipped\n",
                        path.c_str(), i + 1);
                continue;
            }
            if (!StringOf(item, "title", board.title))
            {
                board.title = board.category;
            }
            fLeaderboards.push_back(board);
        }
    }
    if (plist_t achievements = ArrayOf(root, "achievements"))
    {
        for (uint32_t i = 0; i < plist_array_get_size(achievements); ++i)
        {
            plist_t item = plist_array_get_item(achievements, i);
            Achievement a;
            GameServiceAchievementDescription& d = a.description;
            if (!item || PLIST_DICT != plist_get_node_type(item) || !StringOf(item, "identifier", d.identifier))
            {
                Kel_Log("WARNING: %s: achievement %u has no string for the key 'identifier'; it is skipped\n",
                        path.c_str(), i + 1);
                continue;
            }
            if (!StringOf(item, "title", d.title))
            {
                d.title = d.identifier;
            }
            // Optional fields keep their defaults unless a string is present.
            StringOf(item, "achievedDescription", d.achievedDescription);
            StringOf(item, "unachievedDescription", d.unachievedDescription);
            plist_t points = plist_dict_get_item(item, "maximumPoints");
            // Only an unsigned-integer node is read; any other type leaves maximumPoints at its
            // default.
            if (points && PLIST_UINT == plist_get_node_type(points))
            {
                uint64_t value = 0;
                plist_get_uint_val(points, &value);
                d.maximumPoints = (int64_t)value;
            }
            plist_t hidden = plist_dict_get_item(item, "hidden");
            // Only a boolean node sets isHidden.
            if (hidden && PLIST_BOOLEAN == plist_get_node_type(hidden))
            {
                uint8_t value = 0;
                plist_get_bool_val(hidden, &value);
                d.isHidden = 0 != value;
            }
            std::string image;
            if (StringOf(item, "image", image) && !image.empty())
            {
                // An absolute path is kept as it is; a relative one such as "img/a.png" becomes
                // gameFolder + "/img/a.png".
                a.imagePath = '/' == image[0] ? image : gameFolder + "/" + image;
            }
            fAchievements.push_back(a);
        }
    }
    // All values were already copied into std::strings, so the tree can be freed.
    plist_free(root);
}

std::string GameCenterGameInfo::TitleOf(const std::string& category) const
{
    for (const Leaderboard& board : fLeaderboards)
    {
        if (board.category == category)
        {
            return board.title;
        }
    }
    // An unknown category is used as its own title.
    return category;
}

const GameCenterGameInfo::Achievement* GameCenterGameInfo::FindAchievement(const std::string& identifier) const
{
    for (const Achievement& a : fAchievements)
    {
        if (a.description.identifier == identifier)
        {
            // The pointer is into fAchievements and stays valid only until the next Load clears
            // the list.
            return &a;
        }
    }
    return nullptr;
}

} // namespace Kel
