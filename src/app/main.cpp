// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/DumpData.h"
#include "app/Options.h"
#include "app/WebProbe.h"
#include "content/Global.h"
#include "content/ThemeTable.h"
#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/DataFolders.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "play/PuzzleAutoplay.h"
#include "screens/CloseGuard.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/PermissionScreens.h"
#include "store/Statistics.h"

namespace {
// Resident memory of this process (0 where /proc is not there).
double ResidentMb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(f >> pages >> resident)) return 0.0;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // One heap for every thread: the picture decoders' freed buffers would
  // otherwise stay resident in arenas of their own (about 14 MB after 20
  // puzzles), and they allocate too rarely to contend.
  mallopt(M_ARENA_MAX, 1);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto parsed = app::ParseOptions(args, &error);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (parsed->help || parsed->version) {
    std::fputs(parsed->help ? app::UsageText() : app::VersionText(), stdout);
    return 0;
  }
  if (parsed->dumpData) {
    engine::EngineOptions eo;
    eo.dataDir = parsed->options.dataDir;
    eo.logToStderr = parsed->options.logToStderr;
    engine::Engine engine(eo);
    return app::DumpData(engine, std::cout);
  }
  auto data = engine::FindDataFolders({parsed->options.assetDir, parsed->options.contentDir}, &error);
  if (!data) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  parsed->options.assetDir = data->assetDir;
  parsed->options.contentDir = data->contentDir;
  parsed->options.registerComponents = app::RegisterAppComponents;
  parsed->options.startScreen = [](engine::Engine& e, const std::string& screen) {
    return TipForParents::StartScreen(e.platform(), screen);
  };
  if (parsed->theme > 0) KIPO_HomeScreen::PressThemeOnceStarted(parsed->theme);
  CloseGuard::SetKiosk(parsed->kiosk);
  engine::App application(std::move(parsed->options));
  if (!application.Ok()) {
    std::fprintf(stderr, "%s\n", application.Error().c_str());
    return application.ExitCode() ? application.ExitCode() : 1;
  }
  app::InstallWebProbe(application.engine());
  if (parsed->theme > ThemeTable::Count()) {
    std::fprintf(stderr, "--theme needs a theme number from 1 to %d\n", ThemeTable::Count());
    return 2;
  }
  Global::EnsureStarted();  // reads the remembered sound choice, which --mute overrides for this run
  if (parsed->mute) Global::bSoundOn = false;
  // Sound off: no device and no mixing thread until it is turned on.
  if (!Global::bSoundOn) application.engine().audio().SetDeviceWanted(false);
  std::unique_ptr<PuzzleAutoplay> autoplay;
  if (parsed->autoplay > 0) {
    autoplay = std::make_unique<PuzzleAutoplay>(application.engine(), parsed->autoplay, parsed->screenshotDir);
    // For soak runs and benchmarks: freezes and memory, puzzle by puzzle.
    autoplay->SetReport([&application] {
      char figures[120];
      std::snprintf(figures, sizeof figures, "longest frame interval %.1f ms, resident %.1f MB",
                    application.TakeLongestInterval() * 1000.0, ResidentMb());
      return std::string(figures);
    });
  }
  // In the background: a slow or absent mail server never holds up the child.
  Statistics::StartDailySend();
  int status = application.Run();
  Statistics::StopSend();
  if (status == 0 && autoplay && autoplay->Failed()) {
    std::fprintf(stderr, "bimsy-toddlers: --autoplay cannot play: %s\n", autoplay->Why().c_str());
    status = 2;
  }
  autoplay.reset();
  if (status != 0 && !application.Error().empty()) std::fprintf(stderr, "%s\n", application.Error().c_str());
  return status;
}
