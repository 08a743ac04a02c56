// Kel::Test::GameCenterPlayers: one game and one user data folder, played by
// the zolvin player as local players of the game's local game service. The
// game's lines that begin with "> " are what it reports; Store() runs SQL on
// the service's store with the sqlite3 command, as a fixture would.
#ifndef KEL_TESTS_HOST_GAMECENTER_GAMECENTERPLAYERS_H
#define KEL_TESTS_HOST_GAMECENTER_GAMECENTERPLAYERS_H

#include "tests/Host/ProcessHelpers.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Kel {
namespace Test {

class GameCenterPlayers
{
public:
    // The player with the game as alias; the arguments come before the game
    // folder, more variables ("NAME=value") join the environment.
    std::unique_ptr<KelTest::Background> Start(const std::string& alias, const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& variables = {}) const
    {
        std::vector<std::string> all = arguments;
        all.insert(all.begin(), "--headless");
        all.push_back(game.Path());
        std::vector<std::string> environment = variables;
        environment.push_back("XDG_DATA_HOME=" + data.Path());
        environment.push_back("ZOLVIN_GAMECENTER_PLAYER=" + alias);
        return std::unique_ptr<KelTest::Background>(new KelTest::Background(all, environment));
    }

    // A run of the given frames on the stepped clock, to its end; its
    // output. A run that fails or does not end is a test failure.
    std::string Play(const std::string& alias, int frames, const std::vector<std::string>& arguments = {},
                     const std::vector<std::string>& variables = {}) const
    {
        std::vector<std::string> all = arguments;
        all.insert(all.begin(), { "--frames", std::to_string(frames) });
        std::unique_ptr<KelTest::Background> run = Start(alias, all, variables);
        const int status = run->Wait(120);
        const std::string output = run->Output();
        EXPECT_EQ(0, status) << output;
        return output;
    }

    // The game's report lines ("> " left out), one a line.
    static std::string Reported(const std::string& output, const std::string& prefix = "> ")
    {
        std::istringstream lines(output);
        std::string line, reported;
        while (std::getline(lines, line))
        {
            if (0 == line.compare(0, prefix.size(), prefix))
            {
                reported += line.substr(prefix.size()) + "\n";
            }
        }
        return reported;
    }

    // The store of the game's data folder, once a run has made it.
    std::string StorePath() const
    {
        const std::string homes = data.Path() + "/zolvin";
        std::string home;
        if (DIR* dir = opendir(homes.c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                if ('.' != entry->d_name[0])
                {
                    home = entry->d_name;
                }
            }
            closedir(dir);
        }
        return homes + "/" + home + "/Library/Application Support/gamecenter.sqlite3";
    }

    // Runs the SQL on the store with the sqlite3 command; its output.
    std::string Store(const std::string& sql) const
    {
        const std::string script = data.Path() + "/fixture.sql";
        data.Write("fixture.sql", sql);
        const std::string command = "sqlite3 -batch '" + StorePath() + "' < '" + script + "' 2>&1";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            {
                output.append(buffer, n);
            }
            EXPECT_EQ(0, pclose(pipe)) << output;
        }
        return output;
    }

    GameFolder game;
    GameFolder data; // the user's data folder of every run
};

} // namespace Test
} // namespace Kel

#endif // KEL_TESTS_HOST_GAMECENTER_GAMECENTERPLAYERS_H
