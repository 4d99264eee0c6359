// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SettingsStore.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "engine/FileUtil.h"
#include "engine/FileWriter.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"

namespace engine {

namespace {
// The double whose shortest decimal form is the float's, so 0.1f is written
// "0.1" rather than "0.10000000149011612" and still reads back exactly.
double ShortestDouble(float f) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return f;
  // Starts from the plain widened value, which remains the result if the parse does not set
  // another.
  double d = f;
  std::from_chars(buf, end, d);  // locale-free, unlike strtod
  return d;
}

// An int from a float without undefined behaviour: nullopt when out of range.
std::optional<int> IntOf(float f) {
  // The lower limit is the next float below -2147483648, so that the smallest int itself passes.
  // The upper limit is one more than the largest int, which no float holds exactly; the nearest
  // float below it is 2147483520.
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return std::nullopt;  // also NaN
  return static_cast<int>(f);
}
}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) { LoadFile(); }

void SettingsStore::Take(const std::string& key, const nlohmann::json& v, std::map<std::string, Value>& read,
                         std::map<std::string, std::string>& kept) {
  if (v.is_number_integer()) {
    const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t{std::numeric_limits<int>::max()}
                                             : v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                   v.get<int64_t>() <= std::numeric_limits<int>::max();
    if (fits) {
      read[key] = static_cast<int>(v.get<int64_t>());
    } else {
      kept[key] = v.dump();
    }
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::fabs(d) <= std::numeric_limits<float>::max()) {
      read[key] = static_cast<float>(d);
    } else {
      kept[key] = v.dump();
    }
  } else if (v.is_string()) {
    read[key] = v.get<std::string>();
  } else {
    // One stray value (hand-edited file) is not worth losing the rest.
    log_.Warning("settings: value of \"" + key + "\" is neither number nor text; ignored");
  }
}

namespace {

// One "key": value pair after another, skipping what does not read: the
// values of a damaged file that are still whole. A key seen twice keeps its
// first value, as the strict reader's callers would not know which to trust.
std::vector<std::pair<std::string, nlohmann::json>> ScanPairs(std::string_view text, size_t& skipped) {
  std::vector<std::pair<std::string, nlohmann::json>> out;
  std::set<std::string> seen;
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  };
  // A JSON string starting at i, as its text with the quotes; "" when it does not end.
  auto stringToken = [&]() -> std::string_view {
    const size_t start = i;
    for (size_t k = i + 1; k < text.size(); ++k) {
      if (text[k] == '\\') {
        ++k;
      } else if (text[k] == '"') {
        i = k + 1;
        return text.substr(start, k + 1 - start);
      } else if (text[k] == '\n') {
        break;
      }
    }
    return {};
  };
  int depth = 0;  // only the outer object's own keys count
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' || c == '[') {
      ++depth;
      ++i;
      continue;
    }
    if (c == '}' || c == ']') {
      depth = std::max(0, depth - 1);
      ++i;
      continue;
    }
    if (c != '"') {
      ++i;
      continue;
    }
    const size_t quote = i;
    const std::string_view keyText = stringToken();
    if (keyText.empty()) {
      ++skipped;
      i = quote + 1;
      continue;
    }
    if (depth != 1) continue;
    blanks();
    if (i >= text.size() || text[i] != ':') continue;  // not a key: look on from after it
    ++i;
    blanks();
    std::string_view valueText;
    if (i < text.size() && text[i] == '"') {
      valueText = stringToken();
    } else if (i < text.size() && (text[i] == '{' || text[i] == '[')) {
      continue;  // no value of ours nests
    } else {
      const size_t start = i;
      while (i < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
      valueText = text.substr(start, i - start);
    }
    nlohmann::json key = nlohmann::json::parse(keyText, nullptr, false);
    nlohmann::json value = valueText.empty() ? nlohmann::json(nlohmann::json::value_t::discarded)
                                             : nlohmann::json::parse(valueText, nullptr, false);
    if (!key.is_string() || value.is_discarded()) {
      ++skipped;
      continue;
    }
    if (!seen.insert(key.get<std::string>()).second) {
      ++skipped;
      continue;
    }
    out.emplace_back(key.get<std::string>(), std::move(value));
  }
  return out;
}

}  // namespace

void SettingsStore::LoadFile() {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) return;
  auto text = ReadWholeFile(file_);
  std::string reason;
  std::map<std::string, Value> read;
  std::map<std::string, std::string> kept;
  if (!text) {
    reason = "cannot read the file";
  } else {
    try {
      auto doc = engine::ParseJson(*text);
      if (!doc.is_object()) throw std::runtime_error("not a JSON object");
      for (auto& [key, v] : doc.items()) Take(key, v, read, kept);
    } catch (const std::exception& e) {
      reason = e.what();
      read.clear();
      kept.clear();
    }
  }
  size_t skipped = 0;
  if (!reason.empty() && text) {
    for (const auto& [key, v] : ScanPairs(*text, skipped)) Take(key, v, read, kept);
  }
  for (const auto& [key, raw] : kept) {
    log_.Warning("settings: \"" + key + "\" holds " + raw.substr(0, 40) +
                 ", out of range; read as absent and kept in the file");
  }
  values_ = std::move(read);
  kept_ = std::move(kept);
  if (reason.empty()) return;
  // Keep the damaged file for inspection; what could be read of it goes on.
  std::string error;
  const std::string aside = SetAside(file_, &error);
  log_.Error("settings: " + file_.string() + " is unreadable (" + reason + "); " +
             (aside.empty() ? "cannot set it aside: " + error : "kept as " + aside) + "; " +
             std::to_string(values_.size() + kept_.size()) + " values read back, " + std::to_string(skipped) +
             " pieces not");
  dirty_ = true;
  if (!values_.empty() || !kept_.empty()) Save();
}

// A float is cut towards zero, so 2.9 gives 2. A text, or a float that no int can hold, gives the
// fallback.
int SettingsStore::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto p = std::get_if<int>(&it->second)) return *p;
  if (auto f = std::get_if<float>(&it->second)) return IntOf(*f).value_or(fallback);
  return fallback;
}

float SettingsStore::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto p = std::get_if<float>(&it->second)) return *p;
  // An int above 16777216 may be rounded here: 16777217 becomes 16777216.
  if (auto i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
  return fallback;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto p = std::get_if<std::string>(&it->second)) return *p;
  return fallback;
}

void SettingsStore::Put(const std::string& key, Value value) {
  // The same value again changes nothing, so a start that repeats a choice writes nothing.
  dirty_ |= kept_.erase(key) > 0;
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;
  values_[key] = std::move(value);
  dirty_ = true;
}

void SettingsStore::SetInt(const std::string& key, int value) { Put(key, value); }
void SettingsStore::SetFloat(const std::string& key, float value) {
  // JSON has no NaN or infinity: written, it would turn the file unreadable.
  if (!std::isfinite(value)) {
    log_.Warning("settings: \"" + key + "\" not set to a value that is not a finite number");
    return;
  }
  Put(key, value);
}
void SettingsStore::SetString(const std::string& key, const std::string& value) { Put(key, value); }
bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) > 0; }
void SettingsStore::DeleteKey(const std::string& key) {
  dirty_ |= values_.erase(key) > 0;
  dirty_ |= kept_.erase(key) > 0;
}
void SettingsStore::DeleteAll() {
  values_.clear();
  kept_.clear();
  dirty_ = true;
}

std::string SettingsStore::Text() const {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, text] : kept_) doc[key] = engine::ParseJson(text);
  for (const auto& entry : values_) {
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    const std::string& key = entry.first;
    if (auto f = std::get_if<float>(&entry.second)) {
      doc[key] = ShortestDouble(*f);
    } else {
      std::visit([&](const auto& x) { doc[key] = x; }, entry.second);
    }
  }
  // Texts that are not valid UTF-8 (typed input) are written with U+FFFD
  // rather than making the save throw.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool SettingsStore::Save() {
  const std::string text = Text();
  // An older background save must not land over this one.
  WaitForBackgroundWrites();
  std::string error;
  if (!WriteFileAtomically(file_, text, &error)) {
    log_.Error("settings: save failed: " + error);
    return false;
  }
  dirty_ = false;
  unsaved_->store(false);
  return true;
}

void SettingsStore::SaveInBackground() {
  dirty_ = false;
  unsaved_->store(false);
  Log* log = &log_;
  WriteFileInBackground(file_, Text(), 0600, [log, unsaved = unsaved_](bool ok, const std::string& error) {
    if (ok) return;
    unsaved->store(true);
    log->Error("settings: save failed: " + error);
  });
}

bool SettingsStore::SaveIfDirty() { return dirty_ || unsaved_->load() ? Save() : true; }

}  // namespace engine
