// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mailtest {

// Provides the surroundings the mail tests talk to: certificates made by shell commands, a Python
// SMTP server in a child process, loopback sockets and file helpers. Run collects a command's
// output with stderr folded in and throws it on failure. A CA has to be made before the server
// certificates it signs, because signing reads its key and certificate from the same folder.
// SmtpServer learns the port from the child's standard output and later reads the accepted
// messages from JSON files in a folder it passed to the child.
void Run(const std::string& command) {
  const std::string full = command + " 2>&1";
  FILE* p = popen(full.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  // The output has been read to its end by now, so the command cannot hang on a full pipe. The
  // status is nonzero for a failing exit code as well as for death by a signal.
  const int status = pclose(p);
  if (status != 0) throw std::runtime_error(command + " failed:\n" + output);
}

namespace {

// Quotes a path for the shell, so spaces in it do no harm. The path must not contain a single
// quote itself.
std::string Q(const std::filesystem::path& p) {
  std::string quoted = "'";
  quoted += p.string();
  quoted += '\'';
  return quoted;
}

// Writes a self-signed <name>.pem and its <name>.key into dir. The key has no passphrase (-nodes),
// so openssl does not stop to ask for one, and the CA extensions let the certificate act as an
// issuer.
void MakeCa(const std::filesystem::path& dir, const std::string& name) {
  Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj '/CN=" +
      name + "' -keyout " + Q(dir / (name + ".key")) + " -out " + Q(dir / (name + ".pem")) +
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
}

// Works in two steps: a key with a signing request, then a certificate signed by the CA's files.
// The alternative names go in through the .ext file at signing; they are what a client compares
// with the host it connects to.
void MakeServer(const std::filesystem::path& dir, const std::string& ca, const std::string& name,
                const std::string& altNames) {
  const auto ext = dir / (name + ".ext");
  WriteFile(ext, "subjectAltName=" + altNames + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=" + name + "' -keyout " +
      Q(dir / (name + ".key")) + " -out " + Q(dir / (name + ".csr")));
  Run("openssl x509 -req -days 2 -in " + Q(dir / (name + ".csr")) + " -CA " + Q(dir / (ca + ".pem")) + " -CAkey " +
      Q(dir / (ca + ".key")) + " -CAcreateserial -extfile " + Q(ext) + " -out " + Q(dir / (name + ".pem")));
}

}  // namespace

Certificates Certificates::Make(const std::filesystem::path& dir) {
  MakeCa(dir, "test-ca");
  MakeCa(dir, "other-ca");
  MakeServer(dir, "test-ca", "server", "IP:127.0.0.1,DNS:localhost");
  MakeServer(dir, "test-ca", "wrong-name", "DNS:mail.wrong-name.invalid");
  Certificates c;
  c.caFile = dir / "test-ca.pem";
  c.otherCaFile = dir / "other-ca.pem";
  c.serverCert = dir / "server.pem";
  c.serverKey = dir / "server.key";
  c.wrongNameCert = dir / "wrong-name.pem";
  c.wrongNameKey = dir / "wrong-name.key";
  return c;
}

const Certificates& TestCertificates() {
  // Both statics last until the program ends, so the returned reference and the paths in it stay
  // valid. If making the set throws, the next call tries again.
  static TempDir dir{"bimsy-mail"};
  static const Certificates certs = Certificates::Make(dir.path());
  return certs;
}

nlohmann::json MailEngineTest::LoginSettings(int port, const std::string& user, const std::string& password) {
  return {{"host", "127.0.0.1"},
          {"port", port},
          {"user", user},
          {"password", password},
          {"caFile", TestCertificates().caFile.string()}};
}

SmtpServer::SmtpServer(const Options& o) {
  const std::string script = std::string(BIMSY_SOURCE_DIR) + "/tests/store/smtp_server.py";
  std::vector<std::string> args = {
      "/usr/bin/python3", script, "--cert",     o.cert.string(), "--key", o.key.string(),
      "--user",           o.user, "--password", o.password,      "--out", out_.path().string()};
  if (!o.starttls) args.push_back("--no-starttls");
  // argv points into the strings of args, so args must not change from here on; execv needs the
  // closing nullptr.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipefd[2];
  if (pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    execv(argv[0], argv.data());
    // _exit leaves without running the parent's exit handlers or flushing its copied stdio buffers
    // a second time in the child.
    _exit(127);
  }
  // With the write end still open here, a child that died early would not show as end of file, and
  // the loop below would wait out its 30 seconds.
  close(pipefd[1]);

  // Wait for "READY <port>".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The line may arrive in pieces. The 200 ms poll returns here regularly to check the deadline; a
  // closed pipe ends the loop at once.
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{pipefd[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[128];
    const ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(pipefd[0]);
  if (line.rfind("READY ", 0) != 0) {
    // The destructor does not run when the constructor throws, so the child is ended and reaped
    // here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("the SMTP server did not start: " + line);
  }
  // Skips the six characters of "READY "; for "READY 2525" and a line feed the port is 2525.
  port_ = std::atoi(line.c_str() + 6);
}

SmtpServer::~SmtpServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Gives the server 100 * 50 ms, about 5 seconds, to end by itself before SIGKILL. The final
  // waitpid blocks, so no zombie remains, and out_ is destroyed only after the process is gone.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) return;
    usleep(50000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

std::vector<nlohmann::json> SmtpServer::Messages() const {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(out_.path())) {
    if (e.path().extension() == ".json") files.push_back(e.path());
  }
  // Directory order is unspecified. Oldest first therefore rests on the server giving its files
  // names that sort in order of arrival.
  std::sort(files.begin(), files.end());
  std::vector<nlohmann::json> result;
  for (const auto& f : files) result.push_back(nlohmann::json::parse(ReadFile(f)));
  return result;
}

namespace {
// Binds to port 0, which makes the kernel choose a free port, and reads the choice back with
// getsockname. The caller owns the descriptor; SOCK_CLOEXEC keeps it out of a server started
// later.
int BoundLoopbackSocket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}
}  // namespace

SilentListener::SilentListener() {
  fd_ = BoundLoopbackSocket(port_);
  if (listen(fd_, 8) != 0) throw std::runtime_error("listen failed");
}

SilentListener::~SilentListener() { close(fd_); }

// Asks without waiting. A pending connection makes a listening socket readable, and it stays
// pending because nothing here accepts it.
bool SilentListener::WasContacted() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Gets a port the kernel just had free and releases it without listening. Nothing reserves it
// afterwards, so it is meant for immediate use.
int ClosedPort() {
  int port = 0;
  close(BoundLoopbackSocket(port));
  return port;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << data;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string HexOfFile(const std::filesystem::path& file) {
  static const char* hex = "0123456789abcdef";
  std::string result;
  // unsigned char matters: a negative value would index outside the digits. The byte 0xAB gives 10
  // and 11, so "ab".
  for (unsigned char c : ReadFile(file)) {
    result += hex[c >> 4];
    result += hex[c & 15];
  }
  return result;
}

void ClearMailEnvironment() {
  for (const char* name : {"BIMSY_MAIL_HOST", "BIMSY_MAIL_PORT", "BIMSY_MAIL_USER", "BIMSY_MAIL_PASSWORD",
                           "BIMSY_MAIL_RECIPIENT", "BIMSY_MAIL_CA_FILE"}) {
    unsetenv(name);
  }
}

}  // namespace mailtest
