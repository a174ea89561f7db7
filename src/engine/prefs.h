// Key-value preferences store of integers, kept as JSON in the data folder and written at once.
#pragma once
#include <string>

namespace pf::Prefs {
bool HasKey(const std::string& key);
int GetInt(const std::string& key, int fallback = 0);
void SetInt(const std::string& key, int value);
void DeleteAll();
// Forget the in-memory copy (the next call reads the file again).
void Reload();
}  // namespace pf::Prefs
