// The cost of one progress save: a save whose bytes equal the file's (most saves of a level) and
// one that changes a byte (written to a new file, flushed and renamed into place).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/files.h"

using namespace pf;

namespace {

std::string ProgressLine(int money) {
    return "{\"PlayerMoney\":" + std::to_string(money) +
           ",\"LevelNumber\":7,\"NumberArms\":2,\"NumberLegs\":3,\"Characters\":[{\"CharacterName\":\"CaptainAmerika\","
           "\"IsAvailability\":true},{\"CharacterName\":\"IronMan\",\"IsAvailability\":true},{\"CharacterName\":"
           "\"Superman\",\"IsAvailability\":true},{\"CharacterName\":\"Spider\",\"IsAvailability\":true},"
           "{\"CharacterName\":\"Batman\",\"IsAvailability\":false}],\"Buffs\":[{\"BuffName\":\"IceProtection\","
           "\"IsAvailability\":true}]}\n";
}

struct Folder {
    std::string path;
    Folder() {
        std::string t = (std::filesystem::temp_directory_path() / "partforge-save-bench-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

void BM_SaveUnchanged(benchmark::State& state) {
    Folder dir;
    std::string file = dir.path + "/PlayerProgress.txt";
    Files::WriteTextAtomic(file, ProgressLine(100));
    for (auto _ : state) benchmark::DoNotOptimize(Files::WriteTextAtomic(file, ProgressLine(100)));
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMicrosecond);

void BM_SaveChanged(benchmark::State& state) {
    Folder dir;
    std::string file = dir.path + "/PlayerProgress.txt";
    int money = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Files::WriteTextAtomic(file, ProgressLine(++money)));
}
BENCHMARK(BM_SaveChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
