// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/MailSettings.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace {

// The whole text must be a decimal number from 1 to 65535. "587" passes, while "587x", " 587", "0"
// and "65536" fail, and port keeps its former value on failure.
bool ParsePort(const std::string& text, int& port) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// An empty variable counts as unset, so it cannot blank a value read from the file.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

// Reads the file first and the environment second, so a set variable wins. A problem found in the
// file remains even when a variable supplies that value, and a later problem replaces an earlier
// one.
MailSettings MailSettings::Load() {
  auto& log = engine::Engine::Get().log();
  MailSettings s;
  const auto file = engine::Engine::Get().platform().UserDataDir() / kFileName;

  if (auto text = engine::ReadWholeFile(file)) {
    // The file holds a password: say so when others can read it.
    struct stat st {};
    // Any permission bit for group or others triggers the warning: mode 0644 does, 0600 does not.
    // Loading goes on either way.
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO))) {
      log.Warning("mail: " + file.string() + " can be read by other users; chmod 600 it");
    }
    const auto json = engine::ParseJsonOrDiscarded(*text);
    if (!json.is_object()) {
      s.problem = file.string() + " is not a JSON object";
    } else {
      auto text_of = [&](const char* key, std::string& out) {
        auto it = json.find(key);
        // A null is treated like a missing key and leaves the field as it was.
        if (it == json.end() || it->is_null()) return;
        if (it->is_string()) {
          out = it->get<std::string>();
        } else {
          s.problem = std::string("\"") + key + "\" in " + file.string() + " is not a text";
        }
      };
      text_of("host", s.host);
      text_of("user", s.user);
      text_of("password", s.password);
      text_of("recipient", s.recipient);
      text_of("caFile", s.caFile);
      if (auto it = json.find("port"); it != json.end() && !it->is_null()) {
        bool ok = false;
        // Whole numbers are turned into text so they pass the same range check as strings; 587.0
        // is a floating-point number and is refused.
        if (it->is_number_integer()) {
          ok = ParsePort(std::to_string(it->get<long long>()), s.port);
        } else if (it->is_string()) {
          ok = ParsePort(it->get<std::string>(), s.port);
        }
        if (!ok) s.problem = "\"port\" in " + file.string() + " is not a port number";
      }
    }
  }

  if (auto v = Env("BIMSY_MAIL_HOST")) s.host = v;
  if (auto v = Env("BIMSY_MAIL_USER")) s.user = v;
  if (auto v = Env("BIMSY_MAIL_PASSWORD")) s.password = v;
  if (auto v = Env("BIMSY_MAIL_RECIPIENT")) s.recipient = v;
  if (auto v = Env("BIMSY_MAIL_CA_FILE")) s.caFile = v;
  if (auto v = Env("BIMSY_MAIL_PORT"); v && !ParsePort(v, s.port)) {
    s.problem = "BIMSY_MAIL_PORT is not a port number";
  }

  // The statistics go to the sender's own mailbox unless told otherwise.
  if (s.recipient.empty()) s.recipient = s.user;
  if (!s.problem.empty()) log.Error("mail: " + s.problem);
  return s;
}

// An empty result means the settings are complete. A recorded problem comes before missing fields,
// which are listed together, such as "host, password". The recipient is not checked because Load
// fills it from the user.
std::string MailSettings::WhyIncomplete() const {
  if (!problem.empty()) return problem;
  std::string missing;
  auto need = [&](const std::string& value, const char* name) {
    if (!value.empty()) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  need(host, "host");
  need(user, "user");
  need(password, "password");
  return missing.empty() ? "" : "no mail settings (missing " + missing + ")";
}
