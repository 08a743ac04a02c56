// A 256 MB download to a file through the kit's HTTP client, the way the
// network library drives it (the main run loop's source, turn by turn),
// from the network tests' own server on 127.0.0.1. Reports throughput
// and the growth of the process's peak memory, which must stay flat: the
// body streams to disk.
#include "Network/KitHttpClient.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ru_maxrss is the peak resident size so far and never falls, so only its growth across the
// downloads is reported.
long PeakKilobytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string StartServer(int& pid, const std::string& folder)
{
    const std::string portFile = folder + "/port";
    // KEL_NETWORK_TEST_SERVER is a string literal joined to its neighbours at compile time; the
    // shell runs the server in the background and echo $! prints its process id as the pipe's
    // first line.
    const std::string command = "python3 " KEL_NETWORK_TEST_SERVER " " + portFile + " > /dev/null 2>&1 & echo $!";
    FILE* pipe = popen(command.c_str(), "r");
    char line[64] = {};
    if (pipe)
    {
        if (!fgets(line, sizeof line, pipe))
        {
            line[0] = '\0';
        }
        pclose(pipe);
    }
    pid = atoi(line);
    std::string port;
    // The server writes its port to the port file; this polls up to 1200 times, 50 ms apart (about
    // 60 s), and returns an empty string if the port never appears.
    for (int i = 0; i < 1200 && port.empty(); ++i)
    {
        std::ifstream in(portFile);
        std::getline(in, port);
        if (port.empty())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return port;
}

void BM_NetworkDownloadToFile(benchmark::State& state)
{
    const int64_t size = state.range(0);
    char folder[] = "/tmp/kel-bench-net-XXXXXX";
    if (!mkdtemp(folder))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    int pid = -1;
    const std::string port = StartServer(pid, folder);
    if (port.empty())
    {
        state.SkipWithError("the server did not start");
        return;
    }
    Kel::KitClock::SetStepped(false);
    Kel::KitRunLoop& loop = Kel::KitRunLoop::Main();
    const std::string file = std::string(folder) + "/download.bin";
    // Taken before the loop so peakGrowthKB covers every iteration's download.
    const long peakBefore = PeakKilobytes();
    bool failed = false;
    for (auto _ : state)
    {
        Kel::KitHttpRequest request;
        request.url = "http://127.0.0.1:" + port + "/bytes?n=" + std::to_string(size);
        request.responseFile = file;
        // Set by the finished handler; the loop below turns the main run loop until it fires, and
        // failed accumulates over all iterations.
        bool done = false;
        Kel::KitHttpClient::Handlers handlers;
        handlers.finished = [&done, &failed](const Kel::KitHttpResult& r) {
            done = true;
            failed = failed || r.failed || !r.savedToFile;
        };
        Kel::KitHttpClient::Main().Start(request, std::move(handlers));
        while (!done)
        {
            loop.RunOnce(true);
        }
    }
    struct stat st;
    // The file must exist and hold exactly the requested number of bytes.
    if (failed || 0 != stat(file.c_str(), &st) || st.st_size != size)
    {
        state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peakGrowthKB"] = (double)(PeakKilobytes() - peakBefore);
    unlink(file.c_str());
    // The server is stopped by the process id from StartServer and reaped before its files and the
    // folder are removed.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    unlink((std::string(folder) + "/port").c_str());
    unlink((std::string(folder) + "/port.requests").c_str());
    rmdir(folder);
}

} // namespace

// 256 << 20 is 268,435,456 bytes; one iteration, timed by wall clock rather than CPU time.
BENCHMARK(BM_NetworkDownloadToFile)->Arg(256 << 20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
