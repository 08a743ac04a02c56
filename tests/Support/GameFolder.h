// Kel::Test::GameFolder: a game's folder for a test, made under the system's
// temporary directory and deleted with everything in it (or a folder the
// test owns, which stays), with helpers to write the game's files: Lua
// chunks, resource archives and images.
#ifndef KEL_TESTS_SUPPORT_GAME_FOLDER_H
#define KEL_TESTS_SUPPORT_GAME_FOLDER_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kel
{
namespace Test
{

class GameFolder
{
public:
    GameFolder();
    explicit GameFolder(const std::string& existing);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& Path() const { return fPath; }

    void Write(const std::string& name, const std::string& contents) const;
    // A resource archive holding the given files (name -> bytes).
    void WriteArchive(const std::map<std::string, std::string>& files) const;
    // A straight-alpha RGBA PNG of one colour (0xRRGGBBAA), or whose pixel
    // (x, y) gives 0xRRGGBBAA.
    void WritePNG(const std::string& name, int width, int height, uint32_t rgba) const;
    void WritePNG(const std::string& name, int width, int height,
                  const std::function<uint32_t(int, int)>& pixel) const;
    // The same from RGBA bytes, rows from the top.
    void WritePNG(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba) const;
    // An image file made by ImageMagick's convert with the arguments; false
    // (and a test failure) when it could not be made.
    bool Convert(const std::string& arguments, const std::string& name) const;

private:
    std::string fPath;
    bool fOwned;
};

} // namespace Test
} // namespace Kel

#endif
