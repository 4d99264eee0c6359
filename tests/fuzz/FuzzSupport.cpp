#include "FuzzSupport.h"

#include <unistd.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <memory>

#include "app/AppComponents.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "support/TestApp.h"

namespace fuzz {

std::filesystem::path DataDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    auto d = base / ("bimsy-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

engine::TestApp& App() {
  // Never destroyed: at exit the class-wide state it would reach is already gone.
  static engine::TestApp* app = [] {
    engine::TestAppOptions o;
    o.dataDir = DataDir() / "app";
    o.registerComponents = app::RegisterAppComponents;
    auto* a = new engine::TestApp(std::move(o));
    // Millions of inputs: their log lines stay in memory only (the log keeps the
    // last few), not in a file that grows with every warning.
    a->engine().log().SetStderr(false);
    a->engine().log().SetFile({});
    a->world().RegisterScreen("FuzzEmpty", [](engine::World&) {});
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(DataDir(), ec);
    });
    return a;
  }();
  return *app;
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  FUZZ_CHECK(out.good(), "cannot write " + file.string());
}

void RemoveAll(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
}

bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

}  // namespace fuzz
