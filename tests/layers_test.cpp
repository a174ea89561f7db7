// The folders under src/ form a one-way stack: a folder includes its own headers and those of the
// folders below it, never one above it. Only the engine sees SDL, GL, OpenAL and Bullet. The
// README's layout section shows the same stack; change both together.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first.
const std::vector<std::string> kStack = {"engine", "data", "services", "panels", "creator",
                                         "arena",    "enemies", "game",   "ui",     "app"};

// System headers of the libraries behind the engine's front ends.
const std::vector<std::string> kBackendHeaders = {"SDL", "GL/", "GLES", "EGL/", "KHR/", "AL/",
                                                  "bt",  "Bullet", "LinearMath/", "emscripten"};

// A folder's place in kStack serves as its height: "engine" is 0, "ui" is 8, and a larger number
// means higher up. A name outside the stack gives -1, which the first test uses to report folders
// missing from the list.
int Rank(const std::string& folder) {
    auto it = std::find(kStack.begin(), kStack.end(), folder);
    return it == kStack.end() ? -1 : static_cast<int>(it - kStack.begin());
}

struct Include {
    std::string file;  // relative to src/
    int line;
    std::string target;
    bool system;  // <...>
};

// Reads the sources as plain text, line by line, without running the preprocessor. An include
// inside an inactive #if branch therefore counts like any other.
std::vector<Include> AllIncludes(const fs::path& src) {
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            size_t p = text.find_first_not_of(" \t");
            if (p == std::string::npos || text.compare(p, 1, "#") != 0) continue;
            // The second search skips blanks after the hash, so "#  include" is found as well as
            // "#include".
            p = text.find_first_not_of(" \t", p + 1);
            if (p == std::string::npos || text.compare(p, 7, "include") != 0) continue;
            size_t open = text.find_first_of("\"<", p + 7);
            if (open == std::string::npos) continue;
            // The closing mark must match the opening one, and the search starts one past it so
            // that a quote does not find itself.
            size_t close = text.find(text[open] == '"' ? '"' : '>', open + 1);
            if (close == std::string::npos) continue;
            // For #include "engine/ui.h" open is 9 and close is 21, so the 11 characters between
            // them become the target. generic_string gives forward slashes on every platform,
            // which FolderOf relies on.
            out.push_back({fs::relative(entry.path(), src).generic_string(), n,
                           text.substr(open + 1, close - open - 1), text[open] == '<'});
        }
    }
    return out;
}

// Without a slash, find returns npos and the whole string comes back, so a file lying directly in
// src/ yields its own name.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

std::string Where(const Include& inc) { return "src/" + inc.file + ":" + std::to_string(inc.line) + ": "; }

}  // namespace

TEST(Layers, EveryFolderIncludesOnlyItselfAndTheFoldersBelowIt) {
    const fs::path src = PARTFORGE_SOURCE_DIR;
    for (const auto& entry : fs::directory_iterator(src))
        if (entry.is_directory())
            EXPECT_NE(Rank(entry.path().filename().string()), -1)
                << "src/" << entry.path().filename().string()
                << " is not in the stack of tests/layers_test.cpp and the README's layout";
    std::vector<Include> includes = AllIncludes(src);
    // With an empty list the loop below would pass without checking anything, so the scan must
    // first show that it found the sources.
    ASSERT_GT(includes.size(), 100u) << "no includes found under " << src;
    for (const Include& inc : includes) {
        if (inc.system) continue;
        // A header of the same folder has an equal rank and passes. From "engine" (0) a header of
        // "ui" (8) is reported; the other way round is fine.
        const std::string from = FolderOf(inc.file), to = FolderOf(inc.target);
        if (inc.target.find('/') == std::string::npos) {
            ADD_FAILURE() << Where(inc) << "\"" << inc.target << "\": include with the folder, as \"" << from
                          << "/" << inc.target << "\"";
        } else if (Rank(to) > Rank(from)) {
            ADD_FAILURE() << Where(inc) << from << "/ includes \"" << inc.target << "\" from " << to
                          << "/, which is above it";
        }
    }
}

TEST(Layers, OnlyThePlatformIncludesSdlGlOpenAlOrBullet) {
    for (const Include& inc : AllIncludes(PARTFORGE_SOURCE_DIR)) {
        // Angle brackets are what marks a library header here; quoted includes are the other
        // test's concern.
        if (!inc.system || FolderOf(inc.file) == "engine") continue;
        // rfind with position 0 can match only at the start, so this is a prefix test: "SDL"
        // covers both <SDL.h> and <SDL2/SDL.h>.
        bool backend = std::any_of(kBackendHeaders.begin(), kBackendHeaders.end(),
                                   [&](const std::string& h) { return inc.target.rfind(h, 0) == 0; });
        if (backend)
            ADD_FAILURE() << Where(inc) << "<" << inc.target << "> belongs behind an engine front end";
    }
}
