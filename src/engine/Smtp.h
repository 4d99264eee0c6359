// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <string>
#include <vector>

namespace engine {

struct SmtpServer {
  std::string host;
  int port = 587;
  std::string password;  // the sender's address is the user name
  std::string caFile;    // extra trusted CA bundle; empty: the system's
};

struct SmtpMessage {
  std::string from;
  std::string to;
  std::vector<std::string> headers;  // complete header lines, without line ends
  std::string body;                  // plain UTF-8 text
  std::string attachment;            // a file to attach, or empty
};

// Sends one message over SMTP with STARTTLS (required), waiting up to
// timeoutMs; throws std::runtime_error saying why it was not sent. The
// addresses and headers are the caller's to check. Turning *cancel on stops
// a send under way. In the browser there is no mail: it always throws.
// False where the platform has no mail (the browser).
bool SmtpAvailable();

void SendSmtp(const SmtpServer& server, const SmtpMessage& message, long timeoutMs,
              const std::atomic<bool>* cancel = nullptr);

}  // namespace engine
