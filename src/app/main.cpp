#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/Options.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "play/PuzzleAutoplay.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/PermissionScreens.h"
#include "store/Statistics.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto parsed = app::ParseOptions(args, &error);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (parsed->help) {
    std::fputs(app::UsageText(), stdout);
    return 0;
  }
  parsed->options.registerComponents = app::RegisterAppComponents;
  parsed->options.startScreen = [](engine::Engine& e, const std::string& screen) {
    return TipForParents::StartScreen(e.platform(), screen);
  };
  if (parsed->theme > 0) KIPO_HomeScreen::PressThemeOnceStarted(parsed->theme);
  engine::App application(std::move(parsed->options));
  if (!application.Ok()) {
    std::fprintf(stderr, "%s\n", application.Error().c_str());
    return application.ExitCode() ? application.ExitCode() : 1;
  }
  std::unique_ptr<PuzzleAutoplay> autoplay;
  if (parsed->autoplay > 0) {
    autoplay = std::make_unique<PuzzleAutoplay>(application.engine(), parsed->autoplay, parsed->screenshotDir);
  }
  // In the background: a slow or absent mail server never holds up the child.
  Statistics::StartDailySend();
  int status = application.Run();
  Statistics::StopSend();
  if (status == 0 && autoplay && autoplay->Failed()) status = 2;
  autoplay.reset();
  if (status != 0 && !application.Error().empty()) std::fprintf(stderr, "%s\n", application.Error().c_str());
  return status;
}
