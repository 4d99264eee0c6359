// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Where the statistics mail goes and how to log in. Nothing is built in: the
// values come from "mail.json" in the user data folder, and any of the
// environment variables below, when set, overrides its key.
//
//   mail.json key   variable               meaning
//   "host"          BIMSY_MAIL_HOST        SMTP server host name
//   "port"          BIMSY_MAIL_PORT        submission port (default 587)
//   "user"          BIMSY_MAIL_USER        sender address, also the login name
//   "password"      BIMSY_MAIL_PASSWORD    the account's password
//   "recipient"     BIMSY_MAIL_RECIPIENT   where the mail goes (default: the sender)
//   "caFile"        BIMSY_MAIL_CA_FILE     extra trusted CA bundle (default: the system's)
struct MailSettings {
  static constexpr int kDefaultPort = 587;
  static constexpr const char* kFileName = "mail.json";

  std::string host;
  int port = kDefaultPort;
  std::string user;
  std::string password;
  std::string recipient;
  std::string caFile;
  // A problem found while reading (bad file, bad port); such settings are not used.
  std::string problem;

  // Reads the file and the environment; problems go to the log (never the password).
  static MailSettings Load();

  // Host, user and password present, and nothing wrong while reading.
  bool Complete() const { return problem.empty() && !host.empty() && !user.empty() && !password.empty(); }
  // Why the settings cannot be used, for the log ("" when they can).
  std::string WhyIncomplete() const;
};
