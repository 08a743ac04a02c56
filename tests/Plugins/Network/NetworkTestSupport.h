// What the network library's tests share: the tests' own HTTP(S) server
// (server/server.py) started on 127.0.0.1 and stopped by its process id, a
// test CA with server certificates made by the openssl command, and games
// run by the zolvin player in real time (headless, no --frames: the
// stepped clock would not wait for the network) that end themselves.
//
// The player is KEL_ZOLVIN, or the one KEL_NETWORK_PLAYER names: the run
// under the address sanitizer sets it to a player whose network library
// and HTTP client are instrumented.
//
// A game's main.lua gets a prelude: BASE (the server's URL), out(...)
// prints one "OUT" line, expect(n) and done() count the answers still
// awaited and end the game after the last, and a deadline ends it anyway
// ("OUT deadline").
#ifndef KEL_TESTS_PLUGINS_NETWORK_NETWORK_TEST_SUPPORT_H
#define KEL_TESTS_PLUGINS_NETWORK_NETWORK_TEST_SUPPORT_H

#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/wait.h>

namespace KelTest {

// What a shell command printed (standard output).
inline std::string Shell(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        return text;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    {
        text.append(buffer, n);
    }
    pclose(pipe);
    return text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool FileExists(const std::string& path)
{
    std::ifstream in(path);
    return in.good();
}

// The names in a folder that begin with prefix.
inline std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            if (0 == std::string(e->d_name).compare(0, prefix.size(), prefix))
            {
                names.push_back(e->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

inline std::string Player()
{
    const char* player = getenv("KEL_NETWORK_PLAYER");
    return player && *player ? player : KEL_ZOLVIN;
}

class TestHttpServer
{
public:
    // Plain HTTP, or TLS with the certificate and key files.
    explicit TestHttpServer(const std::string& cert = "", const std::string& key = "")
    {
        const std::string portFile = fFolder.Path() + "/port";
        std::string command = "python3 " KEL_NETWORK_TEST_SERVER " " + portFile;
        if (!cert.empty())
        {
            command += " " + cert + " " + key;
        }
        command += " > " + fFolder.Path() + "/server.log 2>&1 & echo $!";
        fPid = atoi(Shell(command).c_str());
        // A loaded machine may take seconds to start Python: up to a minute.
        for (int i = 0; i < 1200 && port.empty(); ++i)
        {
            std::ifstream in(portFile);
            std::getline(in, port);
            if (port.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~TestHttpServer()
    {
        if (fPid > 0)
        {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, WNOHANG);
        }
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Every request path the server saw, one a line.
    std::string Requests() const { return ReadFile(fFolder.Path() + "/port.requests"); }
    // When /trickle sent its blocks: "tag seconds-since-the-epoch", one a line.
    std::string Writes() const { return ReadFile(fFolder.Path() + "/port.writes"); }

    std::string port;

private:
    Kel::Test::GameFolder fFolder;
    int fPid = -1;
};

// A test CA and certificates it signs for 127.0.0.1 and localhost: "good",
// "wrong" (names another host), "expired", and "unknown" (signed by a CA
// the client is not given).
class TestCertificates
{
public:
    TestCertificates()
    {
        const std::string d = fFolder.Path();
        const std::string made = Shell(
            "cd " + d + " &&"
            " openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj /CN=Test-CA 2>/dev/null"
            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.crt -days 2"
            " -subj /CN=Other-CA 2>/dev/null"
            " && for cert in 'good ca 2 DNS:localhost,IP:127.0.0.1' 'wrong ca 2 DNS:elsewhere.example'"
            " 'expired ca -1 DNS:localhost,IP:127.0.0.1' 'unknown other-ca 2 DNS:localhost,IP:127.0.0.1'; do"
            " set -- $cert;"
            " openssl req -newkey rsa:2048 -nodes -keyout $1.key -out $1.csr -subj /CN=localhost 2>/dev/null &&"
            " printf 'subjectAltName=%s\\n' $4 > $1.ext &&"
            " openssl x509 -req -in $1.csr -CA $2.crt -CAkey $2.key -CAcreateserial -days $3 -extfile $1.ext"
            " -out $1.crt 2>/dev/null || exit 1; done && echo made");
        ok = "made\n" == made;
    }

    std::string Path(const std::string& name) const { return fFolder.Path() + "/" + name; }
    std::string CA() const { return Path("ca.crt"); }

    bool ok = false;

private:
    Kel::Test::GameFolder fFolder;
};

struct NetworkRun
{
    int status = -1;
    std::string output;
    std::string documents; // the game's Documents folder

    bool Has(const std::string& text) const { return std::string::npos != output.find(text); }
    // The text after "OUT <key>\t" up to the end of its line; "(none)" when absent.
    std::string Out(const std::string& key) const
    {
        const std::string marker = "OUT\t" + key + "\t";
        const size_t at = output.find(marker);
        if (std::string::npos == at)
        {
            return "(none)";
        }
        const size_t begin = at + marker.size();
        return output.substr(begin, output.find('\n', begin) - begin);
    }
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        {
            ++count;
        }
        return count;
    }
};

// A game run by the player in real time.
class NetworkGame
{
public:
    Kel::Test::GameFolder folder;
    Kel::Test::GameFolder data; // XDG_DATA_HOME: the game's Documents live below it

    // Runs main (after the prelude) against the server's port; deadline in
    // seconds. extraEnvironment is put before the command ("A=b C=d").
    NetworkRun Run(const std::string& port, const std::string& main, int deadline = 60,
                   const std::string& extraEnvironment = "", const std::string& scheme = "http",
                   const std::string& options = "")
    {
        const std::string prelude =
            "BASE = '" + scheme + "://127.0.0.1:" + port + "'\n"
            "function out(...) print('OUT', ...) end\n"
            "local pending = 0\n"
            "function expect(n) pending = pending + n end\n"
            "function done() pending = pending - 1 if pending <= 0 then native.requestExit() end end\n"
            "timer.performWithDelay(" + std::to_string(deadline * 1000) +
            ", function() out('deadline') native.requestExit() end)\n"
            "out('documents', system.pathForFile('', system.DocumentsDirectory))\n";
        folder.Write("main.lua", prelude + main);
        NetworkRun run;
        const std::string command = "env XDG_DATA_HOME=" + data.Path() + " " + extraEnvironment + " timeout " +
            std::to_string(deadline + 60) + " " + Player() + " --headless " + options + " " + folder.Path() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe)
        {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            {
                run.output.append(buffer, n);
            }
            const int raw = pclose(pipe);
            run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        run.documents = run.Out("documents");
        while (!run.documents.empty() && '/' == run.documents.back())
        {
            run.documents.pop_back();
        }
        return run;
    }
};

} // namespace KelTest

#endif
