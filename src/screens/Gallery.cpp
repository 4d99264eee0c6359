// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/Gallery.h"

#include <algorithm>
#include <cmath>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/TextureLoader.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/SelectionMarker.h"
#include "screens/UiSwitch.h"
#include "store/PlayerHash.h"

namespace {

// Runs the paged puzzle picker: it fills twelve thumbnail slots from the theme's shared puzzle
// list, keeps page buttons and arrows in step, and starts the puzzle tapped. Awake binds button
// names to handlers, then Start derives the opening page from the global scene index. Page
// buttons, arrows and swipes all change currentGalleryNumber and then go through TurnPage, which
// refreshes the controls and the thumbnails. A tap on a thumbnail writes the global scene index
// back before the puzzle screen loads, so a later visit opens on that puzzle's page.
const std::vector<std::string> kStatusImages = {"imagePuzzleStatusSolved",       "imagePuzzleStatusInProgress",
                                                "imagePuzzleStatusSolved1Stars", "imagePuzzleStatusSolved2Stars",
                                                "imagePuzzleStatusSolved3Stars", "imagePuzzleStatusSolved4Stars",
                                                "imagePuzzleStatusSolved5Stars"};

// ShowOnlyAgeImage can only switch images listed here, so every name AgeImageFor may return has to
// appear in this table too.
const char* const kAgeImages[] = {"ImageAgeIndicator2",   "ImageAgeIndicator3",   "ImageAgeIndicator3p5",
                                  "ImageAgeIndicator4",   "ImageAgeIndicator4p5", "ImageAgeIndicator5",
                                  "ImageAgeIndicator5p5", "ImageAgeIndicator6"};

}  // namespace

// Binds a reference, not a copy, so page counts and thumbnails are always worked out from the
// list's present content.
Gallery::Gallery() : arrIrScenesInTheBundle(Global::m_arrIrScenesInTheBundle) {}

const std::vector<std::string>& Gallery::StatusImageNames() { return kStatusImages; }

// Matches whole strings only: "3500" gives ImageAgeIndicator3p5, while a null pointer or any text
// not listed falls through to ImageAgeIndicator2.
std::string Gallery::AgeImageFor(const std::string* bundle) {
  if (bundle) {
    const std::string& b = *bundle;
    if (b == "3000") return "ImageAgeIndicator3";
    if (b == "3500") return "ImageAgeIndicator3p5";
    if (b == "4000") return "ImageAgeIndicator4";
    if (b == "4500") return "ImageAgeIndicator4p5";
    if (b == "5000") return "ImageAgeIndicator5";
    if (b == "5500") return "ImageAgeIndicator5p5";
    if (b == "6000") return "ImageAgeIndicator6";
  }
  return "ImageAgeIndicator2";
}

void Gallery::Awake() {
  Global::EnsureStarted();
  for (int k = 1; k <= kThumbnailsPerPage; ++k) {
    // k is captured by value because the handler runs long after the loop variable is gone.
    Register("OnButton" + std::to_string(k), [this, k] { OnButton(k); });
  }
  // All ten names are bound even when the theme fills fewer pages; OnButtonGallery turns away a
  // page that holds no puzzles.
  for (int g = 1; g <= kPages; ++g) {
    Register("OnButtonGallery" + std::to_string(g), [this, g] { OnButtonGallery(g); });
  }
  Register("OnButtonScrollLeft", [this] { OnButtonScrollLeft(); });
  Register("OnButtonScrollRight", [this] { OnButtonScrollRight(); });
  Register("ButtonClickedHome", [this] { ButtonClickedHome(); });
  Register("OnButtonSoundOff", [this] { OnButtonSoundOff(); });
  Register("OnButtonSoundOn", [this] { OnButtonSoundOn(); });
  Register("ShowCalculator", [this] { ShowCalculator(); });
}

void Gallery::Start() {
  // The handlers are named after the face pressed, so the call looks reversed: with sound on,
  // OnButtonSoundOff sets sound on again. This applies the stored setting to the fresh screen
  // without changing it.
  if (Global::bSoundOn) {
    OnButtonSoundOff();
  } else {
    OnButtonSoundOn();
  }
  UpdateAgeIndicator();
  // An index past the end (a theme just finished) opens on the last puzzle's page.
  const int last = static_cast<int>(Global::m_arrIrScenesInTheBundle.size()) - 1;
  // Integer division turns the 0-based index into a 1-based page: index 25 of 40 puzzles gives 25
  // / 12 + 1 = 3. In a finished theme of 36 puzzles, index 36 is first cut to 35, which also gives
  // page 3. An empty theme has last = -1, raised to 0, and opens on page 1.
  currentGalleryNumber = std::min(Global::m_nCurrentSceneIndex, std::max(last, 0)) / kThumbnailsPerPage + 1;
  // A sufficiently negative index would give page 0 or less, and a very long theme a page past the
  // tenth; both are pulled back into 1 … PageCount().
  if (currentGalleryNumber < 1) currentGalleryNumber = 1;
  if (currentGalleryNumber > PageCount()) currentGalleryNumber = PageCount();
  SetAllGalleryButtons();
  Populate(currentGalleryNumber);
}

void Gallery::Update() {
  engine::Input* input = engine().input();
  // swipe_ is fed here once per update, and ReleaseEndsASwipe questions the same tracker with the
  // same threshold, so both agree on what counts as a swipe.
  if (!input) return;
  // The mouse swipes the same way on a desktop.
  const int way = swipe_.Follow(*input, kSwipeMinPixels);
  // A positive result goes back a page and a negative one goes forward; at the first or last page
  // the scroll handlers simply do nothing.
  if (way > 0) {
    OnButtonScrollLeft();
  } else if (way < 0) {
    OnButtonScrollRight();
  }
}

// Presses are handed out before the frame's update, so a finger lifted on a
// thumbnail at the end of a swipe would start that puzzle as well as turn the page.
bool Gallery::ReleaseEndsASwipe() const {
  engine::Input* input = engine().input();
  return input && swipe_.ReleaseEndsASwipe(*input, kSwipeMinPixels);
}

void Gallery::OnButton(int k) {
  if (ReleaseEndsASwipe()) return;
  // Converts page and slot to a 0-based list position: slot 5 on page 3 is 2 * 12 + 5 - 1 = 28,
  // shown to the child as puzzle 29.
  ButtonClickedThumbnail((currentGalleryNumber - 1) * kThumbnailsPerPage + k - 1);
}

void Gallery::OnButtonGallery(int page) {
  if (page < 1 || page > PageCount()) return;
  currentGalleryNumber = page;
  TurnPage();
}

void Gallery::OnButtonScrollLeft() {
  // Together with the matching check in OnButtonScrollRight this keeps currentGalleryNumber within
  // 1 … PageCount(), also for swipes, which don't pass through the arrow buttons' pressable state.
  if (currentGalleryNumber < 2) return;
  --currentGalleryNumber;
  TurnPage();
}

void Gallery::OnButtonScrollRight() {
  if (currentGalleryNumber >= PageCount()) return;
  ++currentGalleryNumber;
  TurnPage();
}

// Expects currentGalleryNumber to be already set and in range, since neither call below corrects
// it.
void Gallery::TurnPage() {
  SetAllGalleryButtons();
  Populate(currentGalleryNumber);
}

void Gallery::ButtonClickedHome() { world().LoadScreen(screen_names::kHome); }

// The face pressed is the one shown: "off" shows while sound is off and turns it on.
void Gallery::OnButtonSoundOff() { ui_switch::SetSoundOn(world(), true); }

void Gallery::OnButtonSoundOn() { ui_switch::SetSoundOn(world(), false); }

// The lock leads to the grown-ups' window whatever the gate was last opened for.
void Gallery::ShowCalculator() { Calculator::Open(world(), Calculator::kActionInformation); }

int Gallery::PageCount() const {
  const int n = static_cast<int>(arrIrScenesInTheBundle.size());
  // Rounds up: 24 puzzles give 35 / 12 = 2 pages, 25 give 36 / 12 = 3. The result is then held to
  // 1 … kPages, so puzzles beyond the 120th get no page.
  const int pages = (n + kThumbnailsPerPage - 1) / kThumbnailsPerPage;
  return pages < 1 ? 1 : (pages > kPages ? kPages : pages);
}

void Gallery::SetAllGalleryButtons() {
  // Only pages that hold puzzles get a button; those shown stay centred as a row.
  const int pages = PageCount();
  engine::Object* first = world().FindAny("ButtonGallery1");
  engine::Object* second = world().FindAny("ButtonGallery2");
  auto* r1 = first ? first->GetComponent<engine::UiRect>() : nullptr;
  auto* r2 = second ? second->GetComponent<engine::UiRect>() : nullptr;
  // Pitch and width are measured once, from the first two buttons, before the loop below moves
  // them. If either button or its rectangle is missing, pageRow_ stays empty and the buttons keep
  // their layout positions.
  if (r1 && r2 && !pageRow_) {
    const float pitch = r2->offsetMin.x - r1->offsetMin.x;
    const float width = r1->offsetMax.x - r1->offsetMin.x;
    pageRow_ = glm::vec2(pitch, width);
  }
  for (int k = 1; k <= kPages; ++k) {
    engine::Object* button = world().FindAny("ButtonGallery" + std::to_string(k));
    if (!button) continue;
    button->SetActive(k <= pages);
    if (auto* r = button->GetComponent<engine::UiRect>(); r && pageRow_) {
      // Spreads the visible buttons evenly around offset 0: with 3 pages the centres lie at -1, 0
      // and 1 times the pitch, with 4 at -1.5, -0.5, 0.5 and 1.5.
      const float centre = (static_cast<float>(k) - (static_cast<float>(pages) + 1.0f) * 0.5f) * pageRow_->x;
      r->offsetMin.x = centre - pageRow_->y * 0.5f;
      r->offsetMax.x = centre + pageRow_->y * 0.5f;
    }
    // The button of the page being shown can't be pressed, which spares a pointless reload of the
    // same thumbnails.
    ui_switch::SetPressable(world(), "ButtonGallery" + std::to_string(k), k != currentGalleryNumber);
  }
  ui_switch::SetPressable(world(), "ButtonScrollRight", currentGalleryNumber < pages);
  ui_switch::SetPressable(world(), "ButtonScrollLeft", currentGalleryNumber != 1);
  // Comes last because the marker is placed over a page button, and the loop above may just have
  // moved it.
  MarkCurrentPage();
}

void Gallery::MarkCurrentPage() {
  const std::string n = std::to_string(currentGalleryNumber);
  selection_marker::PlaceOver(world(), "ImageCurrentPage", "ButtonGallery" + n, n);
}

void Gallery::Populate(int galleryNumber) {
  engine::TextureLoader* pictures = engine().textures();
  for (int p = 0; p < kThumbnailsPerPage; ++p) {
    // p is the 0-based slot and n the position in the theme. With 30 puzzles, page 3 covers
    // positions 24 to 35, so six slots are filled and six emptied.
    const int n = (galleryNumber - 1) * kThumbnailsPerPage + p;
    const IRScene* s =
        n >= 0 && n < static_cast<int>(arrIrScenesInTheBundle.size()) ? arrIrScenesInTheBundle[n] : nullptr;
    if (!s) {
      // Past the end of the theme: the slot stays an empty socket.
      engine::Object* panel = world().Find("Panel" + std::to_string(p + 1));
      if (engine::Object* thumbnail = panel ? panel->Child(0) : nullptr) thumbnail->SetActive(false);
      continue;
    }
    engine::TexturePtr sprite;
    // Without a texture loader or a name the sprite stays empty, yet the slot is still filled in
    // and can be tapped.
    if (pictures && s->Name) sprite = pictures->Load("thumbnails/" + *s->Name);
    AddSceneThumbnail(p, n, sprite, PlayerHash::GetSceneStatusInfo(*s));
  }
}

// Both numbers are 0-based while panel names and the printed number start at 1: panelNum 4 with
// puzzleNum 28 fills "Panel5" and prints 29.
void Gallery::AddSceneThumbnail(int panelNum, int puzzleNum, engine::TexturePtr sprite,
                                const std::string& puzzleStatus) {
  engine::Object* panel = world().Find("Panel" + std::to_string(panelNum + 1));
  engine::Object* thumbnail = panel ? panel->Child(0) : nullptr;
  if (!thumbnail) {
    engine().log().Warning("Gallery: no thumbnail in Panel" + std::to_string(panelNum + 1));
    return;
  }
  // Undoes the hiding Populate does for empty slots, which matters when paging back from a partly
  // filled last page.
  thumbnail->SetActive(true);
  if (auto* image = thumbnail->GetComponent<engine::UiImage>()) image->SetTexture(std::move(sprite));
  ui_switch::SetText(thumbnail->FindChild("textPuzzleNumber"), std::to_string(puzzleNum + 1));

  if (puzzleStatus == Global::SCENESTATUS_SOLVED) {
    PuzzleStatusSolved(thumbnail);
  } else if (puzzleStatus == Global::SCENESTATUS_1STARS) {
    PuzzleStatusSolved1Stars(thumbnail);
  } else if (puzzleStatus == Global::SCENESTATUS_2STARS) {
    PuzzleStatusSolved2Stars(thumbnail);
  } else if (puzzleStatus == Global::SCENESTATUS_3STARS) {
    PuzzleStatusSolved3Stars(thumbnail);
  } else if (puzzleStatus == Global::SCENESTATUS_4STARS) {
    PuzzleStatusSolved4Stars(thumbnail);
  } else if (puzzleStatus == Global::SCENESTATUS_5STARS) {
    PuzzleStatusSolved5Stars(thumbnail);
  } else if (puzzleStatus == Global::SCENESTATUS_INPROGRESS) {
    PuzzleStatusInProgress(thumbnail);
  } else {
    // Any status not matched above, including an unknown one, is treated as unlocked.
    PuzzleStatusUnlocked(thumbnail);
  }
}

void Gallery::ShowOnlyStatusImage(engine::Object* thumbnail, const std::string& name) {
  // Visits every status image, so the icon left by the previous page's puzzle goes off as the new
  // one comes on. A name outside the list hides them all.
  for (const std::string& image : kStatusImages) EnableImage(thumbnail, image, image == name);
}

void Gallery::PuzzleStatusSolved(engine::Object* t) { ShowOnlyStatusImage(t, "imagePuzzleStatusSolved"); }
void Gallery::PuzzleStatusSolved1Stars(engine::Object* t) { ShowOnlyStatusImage(t, "imagePuzzleStatusSolved1Stars"); }
void Gallery::PuzzleStatusSolved2Stars(engine::Object* t) { ShowOnlyStatusImage(t, "imagePuzzleStatusSolved2Stars"); }
void Gallery::PuzzleStatusSolved3Stars(engine::Object* t) { ShowOnlyStatusImage(t, "imagePuzzleStatusSolved3Stars"); }
void Gallery::PuzzleStatusSolved4Stars(engine::Object* t) { ShowOnlyStatusImage(t, "imagePuzzleStatusSolved4Stars"); }
void Gallery::PuzzleStatusSolved5Stars(engine::Object* t) { ShowOnlyStatusImage(t, "imagePuzzleStatusSolved5Stars"); }
void Gallery::PuzzleStatusInProgress(engine::Object* t) { ShowOnlyStatusImage(t, "imagePuzzleStatusInProgress"); }
void Gallery::PuzzleStatusUnlocked(engine::Object* t) { ShowOnlyStatusImage(t, ""); }

void Gallery::UpdateAgeIndicator() {
  const IRScene* current = Global::GetIRSceneByIndex(Global::m_nCurrentSceneIndex);
  // Points into the scene's own string, so it is valid only while that scene keeps it; it is used
  // up on the next line. No scene or no bundle gives null.
  const std::string* bundle = current && current->Bundle ? &*current->Bundle : nullptr;
  const std::string image = AgeImageFor(bundle);
  engine::Object* panel = world().Find("Panel");
  if (image == "ImageAgeIndicator3") {
    AgeIndicatorAge3(panel);
  } else if (image == "ImageAgeIndicator3p5") {
    AgeIndicatorAge3p5(panel);
  } else if (image == "ImageAgeIndicator4") {
    AgeIndicatorAge4(panel);
  } else if (image == "ImageAgeIndicator4p5") {
    AgeIndicatorAge4p5(panel);
  } else if (image == "ImageAgeIndicator5") {
    AgeIndicatorAge5(panel);
  } else if (image == "ImageAgeIndicator5p5") {
    AgeIndicatorAge5p5(panel);
  } else if (image == "ImageAgeIndicator6") {
    AgeIndicatorAge6(panel);
  } else {
    AgeIndicatorAge2(panel);
  }
}

void Gallery::ShowOnlyAgeImage(engine::Object* panel, const std::string& name) {
  for (const char* image : kAgeImages) EnableImage(panel, image, name == image);
}

void Gallery::AgeIndicatorAge2(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator2"); }
void Gallery::AgeIndicatorAge3(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator3"); }
void Gallery::AgeIndicatorAge3p5(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator3p5"); }
void Gallery::AgeIndicatorAge4(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator4"); }
void Gallery::AgeIndicatorAge4p5(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator4p5"); }
void Gallery::AgeIndicatorAge5(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator5"); }
void Gallery::AgeIndicatorAge5p5(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator5p5"); }
void Gallery::AgeIndicatorAge6(engine::Object* p) { ShowOnlyAgeImage(p, "ImageAgeIndicator6"); }

void Gallery::ButtonClickedThumbnail(int puzzleNum) {
  // An empty slot past the end of the theme has no puzzle to start.
  if (puzzleNum < 0 || puzzleNum >= static_cast<int>(arrIrScenesInTheBundle.size())) {
    engine().log().Info("Gallery: no puzzle at position " + std::to_string(puzzleNum));
    return;
  }
  // The index has to be stored before the next screen loads; Start and UpdateAgeIndicator read it
  // again when the gallery reopens.
  Global::m_nCurrentSceneIndex = puzzleNum;
  Global::assignNextSceneToPrepare();
  world().LoadScreen(screen_names::kPuzzles);
}

void Gallery::EnableCanvas(const std::string& s, bool b) { ui_switch::EnableCanvas(world(), s, b); }

void Gallery::EnableImage(engine::Object* o, const std::string& s, bool b) { ui_switch::EnableImage(o, s, b); }
