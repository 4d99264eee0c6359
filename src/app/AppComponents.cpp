#include "app/AppComponents.h"

#include "app/DemoDrag.h"
#include "engine/World.h"
#include "mascot/MascotComponents.h"
#include "play/PlayComponents.h"
#include "playtime/PlaytimeComponents.h"
#include "screens/ScreenComponents.h"

namespace app {

void RegisterAppComponents(engine::ComponentRegistry& registry) {
  RegisterScreenComponents(registry);
  RegisterMascotComponents(registry);
  RegisterPlayComponents(registry);
  RegisterPlaytimeComponents(registry);
  registry.Register<DemoDrag>("DemoDrag");
}

}  // namespace app
