#include "engine/SettingsStore.h"

#include <nlohmann/json.hpp>

#include "engine/FileUtil.h"
#include "engine/Log.h"

namespace engine {

SettingsStore::SettingsStore(std::filesystem::path file, Log& log)
    : file_(std::move(file)), log_(log) {
  LoadFile();
}

void SettingsStore::LoadFile() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  auto text = ReadWholeFile(file_);
  std::string reason;
  if (!text) {
    reason = "cannot read the file";
  } else {
    try {
      auto doc = nlohmann::json::parse(*text);
      if (!doc.is_object()) throw std::runtime_error("not a JSON object");
      std::map<std::string, Value> read;
      for (auto& [key, v] : doc.items()) {
        if (v.is_number_integer()) {
          read[key] = v.get<int>();
        } else if (v.is_number_float()) {
          read[key] = v.get<float>();
        } else if (v.is_string()) {
          read[key] = v.get<std::string>();
        } else {
          throw std::runtime_error("value of \"" + key + "\" is neither number nor text");
        }
      }
      values_ = std::move(read);
      return;
    } catch (const std::exception& e) {
      reason = e.what();
    }
  }
  // Keep the unreadable file for inspection and start empty.
  auto aside = file_;
  aside += ".corrupt";
  std::filesystem::rename(file_, aside, ec);
  log_.Error("settings: " + file_.string() + " is unreadable (" + reason + "); kept as " +
             aside.string() + ", starting empty");
}

int SettingsStore::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto p = std::get_if<int>(&it->second)) return *p;
  if (auto f = std::get_if<float>(&it->second)) return static_cast<int>(*f);
  return fallback;
}

float SettingsStore::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto p = std::get_if<float>(&it->second)) return *p;
  if (auto i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
  return fallback;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto p = std::get_if<std::string>(&it->second)) return *p;
  return fallback;
}

void SettingsStore::SetInt(const std::string& key, int value) {
  values_[key] = value;
  dirty_ = true;
}
void SettingsStore::SetFloat(const std::string& key, float value) {
  values_[key] = value;
  dirty_ = true;
}
void SettingsStore::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  dirty_ = true;
}
bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) > 0; }
void SettingsStore::DeleteKey(const std::string& key) {
  dirty_ |= values_.erase(key) > 0;
}
void SettingsStore::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

bool SettingsStore::Save() {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, v] : values_) {
    std::visit([&](const auto& x) { doc[key] = x; }, v);
  }
  std::string error;
  if (!WriteFileAtomically(file_, doc.dump(2) + "\n", &error)) {
    log_.Error("settings: save failed: " + error);
    return false;
  }
  dirty_ = false;
  return true;
}

bool SettingsStore::SaveIfDirty() { return dirty_ ? Save() : true; }

}  // namespace engine
