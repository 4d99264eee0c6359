// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real things for the mail tests: a throw-away CA and server certificates made
// with the openssl command, the local aiosmtpd server, and a loopback listener
// that accepts connections and never says a word.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "support/TempDir.h"

namespace mailtest {

using testutil::TempDir;

// Runs a command; throws with its output when it fails.
void Run(const std::string& command);

struct Certificates {
  std::filesystem::path caFile;                       // trusted by the client
  std::filesystem::path otherCaFile;                  // a CA that signed nothing the server shows
  std::filesystem::path serverCert, serverKey;        // 127.0.0.1, signed by caFile
  std::filesystem::path wrongNameCert, wrongNameKey;  // another host name, signed by caFile
  // Makes them all in dir.
  static Certificates Make(const std::filesystem::path& dir);
};
// One set per test program, made on first use.
const Certificates& TestCertificates();

// The python server, running while the object lives.
class SmtpServer {
 public:
  struct Options {
    std::filesystem::path cert, key;
    std::string user, password;
    bool starttls = true;
  };
  explicit SmtpServer(const Options& options);
  ~SmtpServer();
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  int port() const { return port_; }
  // The messages it accepted, oldest first.
  std::vector<nlohmann::json> Messages() const;

 private:
  TempDir out_{"bimsy-mail"};
  pid_t pid_ = -1;
  int port_ = 0;
};

// Listens on a free loopback port; the kernel completes the handshakes, nobody reads.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }
  // Someone connected since it started.
  bool WasContacted() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port nothing listens on.
int ClosedPort();

// The file's bytes as lower-case hex, as the server reports attachments.
std::string HexOfFile(const std::filesystem::path& file);
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& data);

// Clears the BIMSY_MAIL_* variables so only the test's mail.json counts.
void ClearMailEnvironment();

// A quiet engine over a fresh data folder, with no mail settings from the
// environment.
class MailEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMailEnvironment();
    engine::EngineOptions options;
    options.dataDir = data_.path();
    options.logToStderr = false;
    engine_ = std::make_unique<engine::Engine>(options);
  }
  void TearDown() override { engine_.reset(); }

  engine::Log& log() { return engine_->log(); }
  void WriteMailJson(const nlohmann::json& j) { WriteFile(data_.path() / "mail.json", j.dump()); }
  // A login to the local test server, trusting the test CA.
  static nlohmann::json LoginSettings(int port, const std::string& user, const std::string& password);

  TempDir data_{"bimsy-mail"};
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace mailtest
