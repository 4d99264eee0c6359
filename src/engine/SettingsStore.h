// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>

namespace engine {

class Log;

// The platform's small persisted store of integers, floats and texts. One
// human-readable JSON file; each value keeps its type across a save and load.
class SettingsStore {
 public:
  using Value = std::variant<int, float, std::string>;

  SettingsStore(std::filesystem::path file, Log& log);

  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Writes the file now; false (and an error in the log) when it cannot.
  bool Save();
  // Saves on the background writer (FileWriter.h), for the frames of play:
  // the flush to disk would hold one up. A failed write is logged there and
  // leaves the store unsaved for SaveIfDirty.
  void SaveInBackground();
  // Saves only when something changed since the last save (or a background
  // save failed).
  bool SaveIfDirty();

  const std::filesystem::path& File() const { return file_; }
  const std::map<std::string, Value>& Values() const { return values_; }
  // Numbers in the file that fit none of the types (a float beyond the float
  // range, an integer beyond int), as their JSON text: they read as absent
  // but are written back unchanged until the key is set or deleted.
  const std::map<std::string, std::string>& KeptNumbers() const { return kept_; }

 private:
  void LoadFile();
  std::string Text() const;
  void Put(const std::string& key, Value value);
  void Take(const std::string& key, const nlohmann::json& v, std::map<std::string, Value>& read,
            std::map<std::string, std::string>& kept);

  std::filesystem::path file_;
  Log& log_;
  std::map<std::string, Value> values_;
  std::map<std::string, std::string> kept_;
  bool dirty_ = false;
  // Set by the writer's thread when a background save failed.
  std::shared_ptr<std::atomic<bool>> unsaved_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace engine
