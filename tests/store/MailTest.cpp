// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "MailTestSupport.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "store/MailSettings.h"
#include "store/Utils.h"

using namespace mailtest;
using nlohmann::json;

namespace {

// Runs Utils::SendMail and MailSettings::Load against a real SMTP server process on loopback and
// against a listener that stays silent. A sending test starts its server or listener first, since
// the port goes into mail.json, then sends and compares three things: the returned bool, the
// messages the server stored and the engine's log. Server and client share one certificate set and
// one login, so a failure case needs a single altered setting. The log belongs to the engine, so
// it has to be read before TearDown destroys it.
const std::string kUser = "stats@bimsy.test";
const std::string kPassword = "Kx9-secret-pw";

class MailTest : public MailEngineTest {
 protected:
  // The engine goes first, then the variables: SettingsComeFromTheFileAndTheEnvironmentOverrides
  // sets some with setenv, and they would otherwise last for the rest of the process.
  void TearDown() override {
    MailEngineTest::TearDown();
    ClearMailEnvironment();
  }

  std::filesystem::path DataDir() const { return data_.path(); }

  // Uses the same user and password as ServerOptions(), so a send with these settings is accepted
  // unless a test changes one side.
  json GoodSettings(int port) const { return LoginSettings(port, kUser, kPassword); }
  SmtpServer::Options ServerOptions() const {
    return {.cert = certs_.serverCert, .key = certs_.serverKey, .user = kUser, .password = kPassword};
  }

  // Searches the text of the lines the log holds now; after log().Clear() it speaks just for what
  // came later.
  bool LogMentionsPassword() const {
    for (const auto& line : engine_->log().Lines()) {
      if (line.text.find(kPassword) != std::string::npos) return true;
    }
    return false;
  }

  // Refers to the shared static set, which outlives the fixture. The first use runs openssl, so
  // the first test to get here takes longer.
  const Certificates& certs_ = TestCertificates();
};

TEST_F(MailTest, DeliversOverStartTlsWithLoginBodyAndAttachment) {
  SmtpServer server(ServerOptions());
  WriteMailJson(GoodSettings(server.port()));

  // Every byte value, CRLF, a lone dot line (SMTP's end marker) and a long line.
  std::string bytes = "\nfirst\nsecond\r\n.\r\n..\n";
  // Includes NUL and the bytes above 127, so the attachment arrives whole only if it is encoded
  // for transport and its length is not taken from a terminator.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // 3000 characters without a break exceed the 1000 octets SMTP allows for a line, so the raw
  // bytes could not be sent as they are.
  bytes += std::string(3000, 'x');
  const auto file = DataDir() / "week-12.csv";
  WriteFile(file, bytes);

  ASSERT_TRUE(Utils::SendMail(kUser, "parents@bimsy.test", "statistics", "guid-1234\nsecond line", file.string()));
  // Without an attachment, and a subject outside ASCII.
  ASSERT_TRUE(Utils::SendMail(kUser, kUser, "Woche für Woche", "x", ""));

  const auto messages = server.Messages();
  // ASSERT, not EXPECT: the indexing below would run past the end if a message were absent.
  ASSERT_EQ(messages.size(), 2u);
  const json& m = messages[0];
  // Sender and recipient are checked twice: here as the SMTP envelope, which has the bare address,
  // and below as headers, where "from" also has a display name.
  EXPECT_EQ(m["mail_from"], kUser);
  EXPECT_EQ(m["rcpt_tos"], json::array({"parents@bimsy.test"}));
  EXPECT_EQ(m["login"], kUser);
  EXPECT_EQ(m["tls"], true);
  EXPECT_EQ(m["from"], "velmora_noreply <" + kUser + ">");
  EXPECT_EQ(m["to"], "parents@bimsy.test");
  EXPECT_EQ(m["subject"], "statistics");
  EXPECT_EQ(m["body"], "guid-1234\nsecond line");
  ASSERT_EQ(m["attachments"].size(), 1u);
  EXPECT_EQ(m["attachments"][0]["filename"], "week-12.csv");
  // Compared as hex because arbitrary bytes are not valid text in the server's JSON.
  EXPECT_EQ(m["attachments"][0]["hex"], HexOfFile(file));

  EXPECT_EQ(messages[1]["subject"], "Woche für Woche");
  EXPECT_EQ(messages[1]["attachments"].size(), 0u);
  EXPECT_TRUE(std::filesystem::exists(file)) << "SendMail itself deletes nothing";
  EXPECT_FALSE(LogMentionsPassword());
}

// Each row spoils one thing in a send that otherwise matches the successful one. The expected
// reason in the log shows that the send failed for that cause and not for another.
TEST_F(MailTest, RefusedSendsGiveFalseAndLeaveTheFile) {
  struct Case {
    const char* name;
    bool serverUp;
    bool starttls;
    bool wrongNameCert;
    bool untrustedCa;
    const char* password;
    const char* why;  // the part of curl's reason that shows it failed for this cause
  };
  const Case cases[] = {
      {"server down", false, true, false, false, nullptr, "Couldn't connect"},
      {"certificate from an untrusted CA", true, true, false, true, nullptr, "unable to get local issuer"},
      {"certificate for another host name", true, true, true, false, nullptr, "matches target host name"},
      {"wrong password", true, true, false, false, "not-the-password", "Login denied"},
      {"server offers no STARTTLS", true, false, false, false, nullptr, "STARTTLS not supported"},
  };
  const auto file = DataDir() / "statistics.csv";
  const std::string content = "\nrecord one\nrecord two";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps the message of an earlier row from satisfying the Contains checks of this one.
    log().Clear();
    WriteFile(file, content);
    std::unique_ptr<SmtpServer> server;
    // Stands for the row without a server; the others replace it with the port of the server they
    // start.
    int port = ClosedPort();
    if (c.serverUp) {
      auto options = ServerOptions();
      options.starttls = c.starttls;
      // This certificate is signed by the CA the client trusts, so the name is the one thing
      // wrong: it is made out to mail.wrong-name.invalid while the client connects to 127.0.0.1.
      if (c.wrongNameCert) {
        options.cert = certs_.wrongNameCert;
        options.key = certs_.wrongNameKey;
      }
      server = std::make_unique<SmtpServer>(options);
      port = server->port();
    }
    json settings = GoodSettings(port);
    // The server still shows a certificate signed by the test CA, and the client now trusts a CA
    // that did not sign it.
    if (c.untrustedCa) settings["caFile"] = certs_.otherCaFile.string();
    if (c.password) settings["password"] = c.password;
    WriteMailJson(settings);

    EXPECT_FALSE(Utils::SendMail(kUser, kUser, "statistics", "guid", file.string()));
    EXPECT_EQ(ReadFile(file), content);
    if (server) {
      EXPECT_TRUE(server->Messages().empty());
    }
    EXPECT_TRUE(log().Contains("Exception caught in SendMail() "));
    EXPECT_TRUE(log().Contains(c.why)) << (log().Lines().empty() ? "" : log().Lines().back().text);
    EXPECT_FALSE(LogMentionsPassword());
  }
}

// The kernel completes the handshake, so connecting succeeds and the client is left waiting for a
// greeting. This exercises the time limit on a started conversation, not a refused connection.
TEST_F(MailTest, GivesUpOnServerThatNeverAnswers) {
  SilentListener listener;
  WriteMailJson(GoodSettings(listener.port()));
  const auto file = DataDir() / "statistics.csv";
  WriteFile(file, "\nr");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Utils::SendMail(kUser, kUser, "statistics", "guid", file.string()));
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("silent server: gave up after %.1f s\n", seconds);
  // Without this, a send that failed before connecting would also pass the time check below.
  EXPECT_TRUE(listener.WasContacted());
  EXPECT_LT(seconds, 25.0);
  EXPECT_TRUE(log().Contains("Exception caught in SendMail() Timeout"));
  EXPECT_EQ(ReadFile(file), "\nr");
}

// The settings point at a listener that would keep a trace of a connection, so the single
// WasContacted() check at the end covers the rows and both sends after them.
TEST_F(MailTest, WithoutUsableSettingsOrAddressesNothingTouchesTheNetwork) {
  SilentListener listener;
  const json good = GoodSettings(listener.port());
  // Works on a copy of the good settings, so one row's missing key does not carry over to the
  // next.
  auto without = [&](const char* key) {
    json j = good;
    j.erase(key);
    return j.dump();
  };
  auto with = [&](const char* key, json value) {
    json j = good;
    j[key] = value;
    return j.dump();
  };
  struct Case {
    const char* name;
    std::optional<std::string> mailJson;  // none: no file
    std::string from;
    std::string to;
  };
  const Case cases[] = {
      {"no mail.json", std::nullopt, kUser, kUser},
      {"no password", without("password"), kUser, kUser},
      {"no host", without("host"), kUser, kUser},
      {"port out of range", with("port", 70000), kUser, kUser},
      {"port not a number", with("port", "submission"), kUser, kUser},
      {"file not JSON", std::string("{\"host\": "), kUser, kUser},
      {"sender with a line break", good.dump(), kUser + "\r\nRCPT TO:<x@evil.test>", kUser},
      {"recipient with brackets", good.dump(), kUser, "a@b.test> <c@d.test"},
      {"empty recipient", good.dump(), kUser, ""},
  };
  const auto file = DataDir() / "statistics.csv";
  WriteFile(file, "\nr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log().Clear();
    // Clears the previous row's file; a row without mailJson must find none.
    std::filesystem::remove(DataDir() / "mail.json");
    if (c.mailJson) WriteFile(DataDir() / "mail.json", *c.mailJson);
    EXPECT_FALSE(Utils::SendMail(c.from, c.to, "statistics", "guid", file.string()));
    EXPECT_TRUE(log().Contains("Exception caught in SendMail() "));
    EXPECT_FALSE(LogMentionsPassword());
  }
  // A subject cannot add header lines either.
  WriteMailJson(good);
  // The line break would end the Subject header and turn the rest into a Bcc header.
  EXPECT_FALSE(Utils::SendMail(kUser, kUser, "statistics\r\nBcc: x@evil.test", "guid", file.string()));
  // Nor is a huge file mailed whole.
  std::filesystem::resize_file(file, Utils::kMaxAttachmentBytes + 1);
  EXPECT_FALSE(Utils::SendMail(kUser, kUser, "statistics", "guid", file.string()));
  // The file was grown to one byte over the limit: 4 * 1024 * 1024 = 4194304, plus 1.
  EXPECT_TRUE(log().Contains("not attaching " + file.string() + ": 4194305 bytes, more than 4194304"));
  EXPECT_FALSE(listener.WasContacted());
}

TEST_F(MailTest, SettingsComeFromTheFileAndTheEnvironmentOverrides) {
  // Leaves out port, recipient and caFile to show what Load() fills in: 587, the user's own
  // address and an empty path.
  WriteMailJson({{"host", "mail.bimsy.test"}, {"user", kUser}, {"password", kPassword}});
  MailSettings s = MailSettings::Load();
  EXPECT_TRUE(s.Complete());
  EXPECT_EQ(s.host, "mail.bimsy.test");
  EXPECT_EQ(s.port, 587);
  EXPECT_EQ(s.recipient, kUser) << "the statistics go to the sender's own mailbox";
  EXPECT_EQ(s.caFile, "");

  setenv("BIMSY_MAIL_HOST", "smtp.other.test", 1);
  setenv("BIMSY_MAIL_PORT", "2525", 1);
  setenv("BIMSY_MAIL_RECIPIENT", "box@other.test", 1);
  s = MailSettings::Load();
  EXPECT_EQ(s.host, "smtp.other.test");
  EXPECT_EQ(s.port, 2525);
  EXPECT_EQ(s.recipient, "box@other.test");
  // Overrides work field by field: the password has no variable set yet and still comes from the
  // file.
  EXPECT_EQ(s.password, kPassword);

  // The environment alone is enough.
  std::filesystem::remove(DataDir() / "mail.json");
  setenv("BIMSY_MAIL_USER", "env@other.test", 1);
  setenv("BIMSY_MAIL_PASSWORD", "env-pw", 1);
  // BIMSY_MAIL_HOST is still set from above, so host, user and password all come from the
  // environment now.
  s = MailSettings::Load();
  EXPECT_TRUE(s.Complete());
  EXPECT_EQ(s.user, "env@other.test");
}

}  // namespace
