// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/PlaytimeComponents.h"

#include "engine/Physics.h"
#include "engine/World.h"
#include "playtime/BurstableScale.h"
#include "playtime/CSBurst.h"
#include "playtime/CSPlayTimeGlobals.h"
#include "playtime/CSRandomMovement.h"
#include "playtime/CSTouch.h"
#include "playtime/CameraBehaviours.h"
#include "playtime/PlaytimeScenery.h"
#include "playtime/PlaytimeTransitions.h"
#include "playtime/VSpawner.h"

// Fills the registry with pairs of a name and a component type, so that a component can be made
// from its name in data. It also adds settings keys whose values name templates, which lets the
// pictures of objects made later be found ahead of time. The names are plain strings that the
// compiler cannot check against the data, so a renamed class must keep its string here or the data
// must change with it.
void RegisterPlaytimeComponents(engine::ComponentRegistry& registry) {
  registry.Register<engine::Rigidbody>("Rigidbody");
  registry.Register<engine::SphereCollider>("SphereCollider");
  registry.Register<engine::BoxCollider>("BoxCollider");
  registry.Register<MaskingTransition>("MaskingTransition");
  registry.Register<EndPlaytime>("EndPlaytime");
  registry.Register<StartEndPlaytime_Events>("StartEndPlaytime_Events");
  registry.Register<CSPlayTimeGlobals>("CSPlayTimeGlobals");
  // VSpawner::Configure reads its template name from the "BurstableObjects" setting, the same key
  // that is added below; the two spellings must agree.
  registry.Register<VSpawner>("VSpawner");
  // Bubbles and what they reveal are made while Playtime runs; their
  // pictures decode with the screen's.
  registry.AddTemplateKey("BurstableObjects");
  registry.AddTemplateKey("specialEffectPrefab");
  registry.Register<CSBurst>("CSBurst");
  registry.Register<CSBlows>("CSBlows");
  registry.Register<PlaytimeTimedDestroy>("PlaytimeTimedDestroy");
  registry.Register<CSTouch>("CSTouch");
  registry.Register<BurstableObject_StartScale>("BurstableObject_StartScale");
  registry.Register<BubbleScale>("BubbleScale");
  registry.Register<CSRandomMovement>("CSRandomMovement");
  registry.Register<PlaytimeBackdrop>("PlaytimeBackdrop");
  registry.Register<PlaytimeFaceCamera>("PlaytimeFaceCamera");
  registry.Register<CameraRay>("CameraRay");
  registry.Register<CameraRotate>("CameraRotate");
  registry.Register<ViewDrag>("ViewDrag");
}
