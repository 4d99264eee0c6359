// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/LanguageChoice.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/ParentCorner.h"
#include "screens/UiJson.h"
#include "screens/UiSwitch.h"

namespace {

using nlohmann::json;

// Builds the language chooser in code and lets a tap switch the app's language. Awake collects the
// codes of the listed languages, registers a handler for each, and adds the globe button and the
// canvas where they are lacking; BuildList then fills the panel and Highlight colours it. The
// place in codes_ ties these together: index i belongs to the handler, button and text numbered i
// + 1. Pick stores the language, closes the window and tells the ParentCorner on the same object.
const std::string kOwner = "ParentCorner.";
const json kInk = {0.1, 0.27, 0.47, 1};

// Both anchors are the same point, so the offsets alone set the size: from 240 to 380 is 140 units
// wide, however large the parent is.
json Rect(double ax, double ay, double x0, double y0, double x1, double y1) {
  return {{"type", "Rect"},
          {"anchorMin", {ax, ay}},
          {"anchorMax", {ax, ay}},
          {"offsetMin", {x0, y0}},
          {"offsetMax", {x1, y1}}};
}

// The same rectangle with its place on a screen held sideways.
json ShortRect(json rect, double ax, double ay, double x0, double y0, double x1, double y1) {
  // The rectangle is taken by value and returned with one more key, so this and PortraitRect can
  // be nested to give one component three placements.
  rect["short"] = {{"anchorMin", {ax, ay}}, {"anchorMax", {ax, ay}}, {"offsetMin", {x0, y0}}, {"offsetMax", {x1, y1}}};
  return rect;
}

// The same rectangle with its place under a canvas in portrait.
json PortraitRect(json rect, double ax, double ay, double x0, double y0, double x1, double y1) {
  rect["portrait"] = {
      {"anchorMin", {ax, ay}}, {"anchorMax", {ax, ay}}, {"offsetMin", {x0, y0}}, {"offsetMax", {x1, y1}}};
  return rect;
}

// The name must match one given to Register: "OnButtonGlobe" is sent as
// "ParentCorner.OnButtonGlobe".
json Click(const std::string& handler) {
  return {{"type", "Button"}, {"onClick", kOwner + handler}, {"pressedScale", 0.92}};
}

const json kClickSound = {{"type", "PlaySoundOnClick"}, {"audioClip", "sounds/click"}, {"volume", 0.8}};

}  // namespace

void LanguageChoice::Awake() {
  Register("OnButtonGlobe", [this] { Open(); });
  Register("OnButtonLanguageClose", [this] { Close(); });
  for (const auto& l : engine().languages().All()) {
    // Unlisted languages take no number, so the numbering has no gaps: the first listed one is 1
    // even if others stand before it.
    if (!l.listed) continue;
    codes_.push_back(l.code);
    // The handler runs long after this loop, so it keeps its own copy of the code.
    const std::string code = l.code;
    Register("OnButtonLanguagePick" + std::to_string(codes_.size()), [this, code] { Pick(code); });
  }
  // A globe that the screen already has is kept, and without "CanvasMain" there is nothing to hang
  // one on.
  if (engine::Object* main = world().Find("CanvasMain"); main && !world().Find("ButtonGlobe")) {
    world().Build(
        {{"name", "ButtonGlobe"},
         {"components",
          {ShortRect(PortraitRect(Rect(0, 1, 240, -195, 380, -55), 0, 1, 140, -122, 250, -12), 0, 1, 108, -84, 192, -6),
           {{"type", "Image"}, {"picture", "ui/button_globe.png"}, {"preserveAspect", true}},
           Click("OnButtonGlobe"),
           kClickSound}}},
        main);
  }
  if (!world().FindAny(kCanvas)) {
    json canvas = uijson::CoverCanvas(kCanvas, 30, "PanelLanguagesCover", {0.12, 0.14, 0.3, 0.55});
    // The canvas is built hidden; Open switches it on.
    canvas["components"][0]["enabled"] = false;
    // Upright, as the corner is: a column the shape of a phone.
    canvas["components"][0]["portraitWidth"] = 780;
    canvas["components"][0]["portraitHeight"] = 1688;
    // Sideways on a phone, as the corner is: low and wide.
    canvas["components"][0]["shortHeight"] = 780;
    canvas["components"][0]["shortWidth"] = 1600;
    // The panel nearly fills its canvas in the two phone shapes: 770 by 1660 of 780 by 1688
    // upright, 1580 by 770 of 1600 by 780 sideways.
    canvas["children"].push_back(
        {{"name", "PanelLanguages"},
         {"components",
          {ShortRect(PortraitRect(Rect(0.5, 0.5, -960, -700, 960, 700), 0.5, 0.5, -385, -830, 385, 830), 0.5, 0.5, -790,
                     -385, 790, 385),
           {{"type", "Image"}, {"picture", "ui/panel.png"}}}}});
    world().Build(canvas);
  }
  // Needs codes_ complete and the panel in the world, so it comes after both steps above.
  BuildList();
  Highlight();
}

void LanguageChoice::BuildList() {
  engine::Object* panel = world().FindAny("PanelLanguages");
  // A panel that already has children is left alone, so a second call does not double the buttons.
  if (!panel || panel->ChildCount() > 0) return;
  json children = json::array();
  children.push_back({{"name", "TextLanguagesTitle"},
                      {"components",
                       {ShortRect(PortraitRect(Rect(0.5, 1, -700, -170, 700, -50), 0.5, 1, -250, -120, 250, -20), 0.5,
                                  1, -500, -100, 500, -16),
                        {{"type", "Text"},
                         {"text", engine::N_("Language")},
                         {"size", 70},
                         {"portraitSize", 60},
                         {"color", {0.78, 0.22, 0.42, 1}},
                         {"align", "center"},
                         {"valign", "middle"}}}}});
  children.push_back({{"name", "ButtonLanguageClose"},
                      {"components",
                       {ShortRect(PortraitRect(Rect(1, 1, -170, -170, -50, -50), 1, 1, -120, -120, -20, -20), 1, 1,
                                  -100, -100, -16, -16),
                        {{"type", "Image"}, {"picture", "ui/button_close.png"}, {"preserveAspect", true}},
                        Click("OnButtonLanguageClose"),
                        kClickSound}}});
  const int rows = static_cast<int>((codes_.size() + kColumns - 1) / kColumns);
  constexpr double kLeft = 60, kTop = 200, kWidth = 1800, kBottom = 60;
  // 1400 here, and 1660 and 770 below, repeat the panel heights set in Awake; change them
  // together. With no rows the height is 0, which avoids dividing by zero.
  const double cellW = kWidth / kColumns, cellH = rows > 0 ? (1400 - kTop - kBottom) / rows : 0;
  // Upright: two columns down the whole panel.
  constexpr int kPortraitColumns = 2;
  constexpr double kPLeft = 20, kPTop = 130, kPWidth = 730, kPBottom = 20;
  // Rounds up so that a last, partly filled row counts: 7 codes give (7 + 1) / 2 = 4 rows.
  const int prows = static_cast<int>((codes_.size() + kPortraitColumns - 1) / kPortraitColumns);
  // Cells are 730 / 2 = 365 wide; 20 codes make 10 rows of (1660 - 130 - 20) / 10 = 151.
  const double pcellW = kPWidth / kPortraitColumns, pcellH = prows > 0 ? (1660 - kPTop - kPBottom) / prows : 0;
  // Sideways on a phone: four columns under the title.
  constexpr int kShortColumns = 4;
  constexpr double kSLeft = 20, kSTop = 100, kSWidth = 1540, kSBottom = 12;
  const int srows = static_cast<int>((codes_.size() + kShortColumns - 1) / kShortColumns);
  const double scellW = kSWidth / kShortColumns, scellH = srows > 0 ? (770 - kSTop - kSBottom) / srows : 0;
  for (size_t i = 0; i < codes_.size(); ++i) {
    const auto* l = engine().languages().Find(codes_[i]);
    // The cell is worked out from i, so a skipped language leaves its place empty and the others
    // keep their numbers and positions.
    if (!l) continue;
    const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    // Offsets count down from the panel's top edge, hence the negative y.
    const double x0 = kLeft + col * cellW + 10, y1 = -kTop - row * cellH - 6;
    const int pcol = static_cast<int>(i) % kPortraitColumns, prow = static_cast<int>(i) / kPortraitColumns;
    // With 20 codes, i = 3 is column 1, row 1: px0 = 20 + 365 + 6 = 391 and py1 = -130 - 151 - 3 =
    // -284.
    const double px0 = kPLeft + pcol * pcellW + 6, py1 = -kPTop - prow * pcellH - 3;
    const int scol = static_cast<int>(i) % kShortColumns, srow = static_cast<int>(i) / kShortColumns;
    const double sx0 = kSLeft + scol * scellW + 6, sy1 = -kSTop - srow * scellH - 2;
    const json image = {{"type", "Image"}, {"picture", "ui/button_wide.png"}};
    const std::string n = std::to_string(i + 1);
    children.push_back({{"name", "ButtonLanguagePick" + n},
                        {"components",
                         {ShortRect(PortraitRect(Rect(0, 1, x0, y1 - cellH + 12, x0 + cellW - 20, y1), 0, 1, px0,
                                                 py1 - pcellH + 6, px0 + pcellW - 12, py1),
                                    0, 1, sx0, sy1 - scellH + 4, sx0 + scellW - 12, sy1),
                          image, Click("OnButtonLanguagePick" + n), kClickSound}},
                        {"children",
                         // Each language in its own name and writing, whatever the current language.
                         {{{"name", "TextLanguagePick" + n},
                           {"components",
                            {uijson::FillRect({12, 0}, {-12, 0}),
                             {{"type", "Text"},
                              {"text", l->name},
                              {"translate", false},
                              {"size", 44},
                              {"portraitSize", 36},
                              {"color", kInk},
                              {"align", "center"},
                              {"valign", "middle"}}}}}}}});
  }
  for (const auto& c : children) world().Build(c, panel);
}

// Asks the canvas itself, so there is no separate flag to keep in step.
bool LanguageChoice::IsOpen() const { return ui_switch::CanvasEnabled(world(), kCanvas); }

// The current language's button is green, the others plain.
void LanguageChoice::Highlight() {
  const std::string current = engine().languages().Current().code;
  for (size_t i = 0; i < codes_.size(); ++i) {
    const bool chosen = codes_[i] == current;
    const std::string n = std::to_string(i + 1);
    if (engine::Object* b = world().FindAny("ButtonLanguagePick" + n)) {
      // Both cases set a colour, so the button chosen before loses its green.
      if (auto* image = b->GetComponent<engine::UiImage>())
        image->color = chosen ? glm::vec4(0.55f, 0.9f, 0.6f, 1.0f) : glm::vec4(1.0f);
    }
    if (engine::Object* t = world().FindAny("TextLanguagePick" + n)) {
      // The plain text colour repeats kInk, which the texts are built with; keep the two alike.
      if (auto* text = t->GetComponent<engine::UiText>())
        text->color = chosen ? glm::vec4(0.1f, 0.35f, 0.15f, 1.0f) : glm::vec4(0.1f, 0.27f, 0.47f, 1.0f);
    }
  }
}

// Pick closes without recolouring, so the colours are brought up to date here before the window
// shows.
void LanguageChoice::Open() {
  Highlight();
  ui_switch::EnableCanvas(world(), kCanvas, true);
}

void LanguageChoice::Close() { ui_switch::EnableCanvas(world(), kCanvas, false); }

void LanguageChoice::Pick(const std::string& code) {
  // If the code is not accepted, the window stays open and the corner is not told.
  if (!engine().languages().SetAndStore(code)) return;
  engine().log().Info("ParentCorner: language " + code);
  Close();
  // Told last, when the new language is already in force; an object without a ParentCorner is
  // simply passed over.
  if (auto* corner = object().GetComponent<ParentCorner>()) corner->LanguageChanged();
}
