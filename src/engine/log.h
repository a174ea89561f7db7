// Logging: an informational line and an error line, through spdlog (in the browser, straight to
// the console in the same form). Tests capture the lines.
#pragma once
#include <string>
#include <vector>

namespace pf::Log {
void Info(const std::string& line);
void Warn(const std::string& line);
void Error(const std::string& line);
// Start keeping every logged line in memory (tests); Captured() returns "info: ..." / "error: ...".
void StartCapture();
void StopCapture();
const std::vector<std::string>& Captured();
void ClearCaptured();
// Quiet console output (benchmarks, autoplay).
void SetConsoleLevelErrorsOnly(bool on);
}  // namespace pf::Log
