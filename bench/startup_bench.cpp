// Start-up, measured on the whole process: partforge from exec to exit after its first frame,
// headless and in a window (SDL's offscreen driver, so no display is needed), wall time.
//
// With PF_BASE_BINARY=/path/to/another/partforge each iteration also starts that program, the two
// runs interleaved, and the counters give both times and their ratio (this build / the other).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program to its exit; returns wall seconds, or a negative number when it failed.
double RunOnce(const std::string& binary, bool window, const std::string& dataDir) {
    std::vector<std::string> args = {binary, "--frames", "1", "--data-dir", dataDir, "--seed", "1"};
    if (!window) args.insert(args.begin() + 1, "--headless");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, binary.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

std::string TempDataDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "partforge-start-XXXXXX").string();
    return mkdtemp(dir.data()) ? dir : std::string("/tmp");
}

void Start(benchmark::State& st, bool window) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const char* base = std::getenv("PF_BASE_BINARY");
    std::string ours = PARTFORGE_BINARY;
    std::string dirA = TempDataDir(), dirB = TempDataDir();
    // One start each first, so that both data folders exist and the files are in the page cache.
    RunOnce(ours, window, dirA);
    if (base) RunOnce(base, window, dirB);
    double sumOurs = 0, sumBase = 0;
    long n = 0;
    for (auto _ : st) {
        double a = RunOnce(ours, window, dirA);
        double b = base ? RunOnce(base, window, dirB) : 0;
        if (a < 0 || b < 0) {
            st.SkipWithError("a start failed (exit status not 0)");
            break;
        }
        st.SetIterationTime(a);
        sumOurs += a;
        sumBase += b;
        ++n;
    }
    if (n > 0) {
        st.counters["ms"] = 1e3 * sumOurs / double(n);
        if (base) {
            st.counters["base_ms"] = 1e3 * sumBase / double(n);
            st.counters["ratio"] = sumOurs / sumBase;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dirA, ec);
    std::filesystem::remove_all(dirB, ec);
}

}  // namespace

static void BM_StartHeadlessToExitAfterOneFrame(benchmark::State& st) { Start(st, false); }
static void BM_StartWindowToExitAfterOneFrame(benchmark::State& st) { Start(st, true); }
BENCHMARK(BM_StartHeadlessToExitAfterOneFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWindowToExitAfterOneFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
