// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/FamilyCorner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/Catalog.h"
#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/TextLayout.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "screens/UiJson.h"
#include "screens/UiSwitch.h"
#include "store/Family.h"
#include "store/ProgressReport.h"

namespace {

using engine::N_;
using engine::Tr;
using nlohmann::json;

// The tab panels' place in portrait: under the two rows of tabs.
const json kPortraitPanel = {
    {"anchorMin", {0.5, 0}}, {"anchorMax", {0.5, 1}}, {"offsetMin", {-370, 16}}, {"offsetMax", {370, -300}}};

// On a phone held sideways: under the tabs, the width of the card. The
// family and progress pages fold their portrait column there in two.
const json kShortPanel = {
    {"anchorMin", {0.5, 0}}, {"anchorMax", {0.5, 1}}, {"offsetMin", {-780, 12}}, {"offsetMax", {780, -176}}};

// The component sits beside ParentCorner on the corner's object, which names the handlers.
const std::string kOwner = "ParentCorner.";

const json kInk = {0.18, 0.24, 0.45, 1};
const json kSoft = {0.42, 0.47, 0.66, 1};
const json kTabInk = {0.1, 0.27, 0.47, 1};

// A rectangle in the panel's own reference pixels, from its bottom-left corner.
json At(double x0, double y0, double x1, double y1, bool raycast = true) {
  // Both anchors sit in the same corner, so the offsets are plain coordinates: At(20, 760, 180,
  // 920) is a square of 160 x 160.
  json r = {
      {"type", "Rect"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"offsetMin", {x0, y0}}, {"offsetMax", {x1, y1}}};
  if (!raycast) r["raycast"] = false;
  return r;
}

// The same with its place in the one-column panel of a screen held upright.
json At(double x0, double y0, double x1, double y1, double px0, double py0, double px1, double py1) {
  constexpr double kLift = 50;  // the column is laid out for a panel 100 units shorter
  json r = At(x0, y0, x1, y1);
  r["portrait"] = {{"anchorMin", {0, 0}},
                   {"anchorMax", {0, 0}},
                   {"offsetMin", {px0, py0 + kLift}},
                   {"offsetMax", {px1, py1 + kLift}}};
  return r;
}

// In portrait the corner is a column this many units wide and tall: the
// shape of a phone held upright, scaled down to fit a tablet.
constexpr double kPortraitWidth = 780, kPortraitHeight = 1688;

// Sideways on a phone the corner is this many units tall (and at most this
// wide): its letters as large as the portrait column's.
constexpr double kShortHeight = 780, kShortWidth = 1600;

// On a short screen the same place as on a landscape one (a dialog that fits).
json Wide(json rect) {
  rect["short"] = {{"anchorMin", rect["anchorMin"]},
                   {"anchorMax", rect["anchorMax"]},
                   {"offsetMin", rect["offsetMin"]},
                   {"offsetMax", rect["offsetMax"]}};
  return rect;
}

// A place of its own on a short screen, in the folded column's units.
json Short(json rect, double x0, double y0, double x1, double y1) {
  rect["short"] = {{"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"offsetMin", {x0, y0}}, {"offsetMax", {x1, y1}}};
  return rect;
}

// Sets a text's size under a canvas in portrait.
json Sized(json item, double portraitSize) {
  item["components"][1]["portraitSize"] = portraitSize;
  return item;
}

// An English text of the catalogue (drawn in the current language).
json Text(const std::string& name, const std::string& text, json rect, double size, const json& color = kInk,
          const char* align = "center") {
  // Labels take no part in raycasts, so a text does not catch a press meant for what lies under
  // it.
  rect["raycast"] = false;
  return {
      {"name", name},
      {"components",
       {rect,
        {{"type", "Text"}, {"text", text}, {"size", size}, {"color", color}, {"align", align}, {"valign", "middle"}}}}};
}

// A text made up here from translated parts, or a child's name: shown as it stands.
json Shown(const std::string& name, const std::string& text, json rect, double size, const json& color = kInk,
           const char* align = "center") {
  json t = Text(name, text, std::move(rect), size, color, align);
  // Index 1 is the Text component, because Text() lists the rect first. Changing the order there
  // would put this setting on the wrong component.
  t["components"][1]["translate"] = false;
  return t;
}

// A translated text with its "%d"/"%s" (or "%1$d", "%2$d" …) filled in.
std::string Fill(const std::string& text, const std::vector<std::string>& values) {
  // Plain marks take the values in turn, while numbered ones pick by position: "%1$d solved, at
  // %2$d of %3$d" with 4, 5 and 20 gives "4 solved, at 5 of 20". A translation can therefore
  // change the order of its numbers.
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    size_t j = i + 1, index = next;
    if (std::isdigit(static_cast<unsigned char>(text[j])) && j + 1 < text.size() && text[j + 1] == '$') {
      // One digit is read, so positions run from 1 to 9. A position beyond the list gives an empty
      // string below, not a read past its end.
      index = static_cast<size_t>(text[j] - '1');
      j += 2;
    } else {
      ++next;
    }
    if (j < text.size() && (text[j] == 'd' || text[j] == 's')) {
      out += index < values.size() ? values[index] : "";
      i = j;
    } else {
      out += text[i];
    }
  }
  return out;
}

json Box(const std::string& name, json rect, const json& color) {
  rect["raycast"] = false;
  return {{"name", name}, {"components", {rect, {{"type", "Image"}, {"color", color}}}}};
}

json Button(const std::string& name, const std::string& handler, const std::string& label, json rect,
            bool chosen = false, double size = 44, bool literal = false) {
  json image = {{"type", "Image"}, {"picture", "ui/button_wide.png"}};
  if (chosen) image["color"] = {0.55, 0.9, 0.6, 1};
  return {{"name", name},
          {"components",
           {rect,
            image,
            {{"type", "Button"}, {"onClick", kOwner + handler}, {"pressedScale", 0.92}},
            {{"type", "PlaySoundOnClick"}, {"audioClip", "sounds/click"}, {"volume", 0.8}}}},
          {"children",
           {(literal ? Shown : Text)("Text" + name.substr(6), label, uijson::FillRect({24, 0}, {-24, 0}), size,
                                     chosen ? json{0.1, 0.35, 0.15, 1} : kTabInk, "center")}}};
}

std::string ChildLabel(int i) {
  const auto& c = Family::Children()[static_cast<size_t>(i)];
  // A name from before emoji were left out may still hold some.
  const std::string name = engine::Engine::Get().ui().fonts().Drawable(c.name);
  return name.empty() ? Fill(engine::Tr(engine::N_("child %d")), {std::to_string(i + 1)}) : name;
}

// As the language writes it: "0,6" in German.
std::string OneDecimal(double v) { return engine::Engine::Get().languages().Decimal(v, 1); }

}  // namespace

void FamilyCorner::Awake() {
  for (int i = 0; i < Family::kMaxChildren; ++i) {
    const std::string k = std::to_string(i + 1);
    Register("OnButtonAnimal" + k, [this, i] { OnButtonAnimal(i); });
    Register("OnButtonRemove" + k, [this, i] { OnButtonRemove(i); });
    RegisterHandler("OnNameEdited" + k, [this, i](const engine::HandlerArg& arg) {
      if (const auto* s = std::get_if<std::string>(&arg)) OnNameEdited(i, *s);
    });
  }
  Register("OnButtonAddChild", [this] { OnButtonAddChild(); });
  Register("OnButtonConfirmYes", [this] { OnButtonConfirmYes(); });
  Register("OnButtonConfirmNo", [this] { OnButtonConfirmNo(); });
  Register("OnButtonHelpOn", [this] { OnButtonHelp(true); });
  Register("OnButtonHelpOff", [this] { OnButtonHelp(false); });
  for (int m : Family::kDailyLimits) Register("OnButtonLimit" + std::to_string(m), [this, m] { OnButtonLimit(m); });

  // Six tabs in the row the layout made for four.
  engine::Object* tabs = world().Find("PanelTabs");
  const json labels[] = {engine::N_("Family"), engine::N_("Progress")};
  for (int k = kFamilyTab; k <= kProgressTab; ++k) {
    if (!tabs || world().Find("Button" + std::to_string(k))) continue;
    world().Build(
        {{"name", "Button" + std::to_string(k)},
         {"components",
          {{{"type", "Rect"},
            {"anchorMin", {0.5, 1}},
            {"anchorMax", {0.5, 1}},
            {"offsetMin", {0, -360}},
            {"offsetMax", {0, -240}}},
           {{"type", "Image"}, {"picture", "ui/button_wide.png"}},
           {{"type", "Button"}, {"onClick", "ParentCorner.OnButton" + std::to_string(k)}, {"pressedScale", 0.92}},
           {{"type", "PlaySoundOnClick"}, {"audioClip", "sounds/click"}, {"volume", 0.8}}}},
         // The label keeps off the round ends and to the part of the tab above the card.
         {"children",
          {Text("TextTab" + std::to_string(k), labels[k - kFamilyTab], uijson::FillRect({24, 44}, {-24, 0}), 46,
                kTabInk)}}},
        tabs);
  }
  // A tab's label; upright the tabs stand clear of the card, so it has the
  // whole tab but its round ends.
  auto TabLabel = [](engine::Object* label) {
    auto* t = label->GetComponent<engine::UiText>();
    if (!t) return;
    t->size = 40.0f;
    t->portraitSize = 36.0f;
    if (auto* r = label->GetComponent<engine::UiRect>()) {
      r->portrait = engine::UiRect::Placement{{0.0f, 0.0f}, {1.0f, 1.0f}, {14.0f, 4.0f}, {-14.0f, -4.0f}};
      // Sideways the tabs stand on the card, as on a tablet: the label above its edge.
      r->shortPlace = engine::UiRect::Placement{{0.0f, 0.0f}, {1.0f, 1.0f}, {14.0f, 44.0f}, {-14.0f, 0.0f}};
    }
  };
  constexpr double kWidth = 290, kGap = 20, kLeft = -(6 * kWidth + 5 * kGap) / 2;
  for (int k = 1; k <= kProgressTab; ++k) {
    engine::Object* b = world().Find("Button" + std::to_string(k));
    auto* rect = b ? b->GetComponent<engine::UiRect>() : nullptr;
    if (!rect) continue;
    const float x0 = static_cast<float>(kLeft + (k - 1) * (kWidth + kGap));
    rect->offsetMin = {x0, -360.0f};
    rect->offsetMax = {x0 + static_cast<float>(kWidth), -240.0f};
    // Upright: two rows of three under the title.
    const float px0 = -384.0f + static_cast<float>((k - 1) % 3) * 260.0f;
    const float py1 = -122.0f - static_cast<float>((k - 1) / 3) * 88.0f;
    rect->portrait = engine::UiRect::Placement{{0.5f, 1.0f}, {0.5f, 1.0f}, {px0, py1 - 80.0f}, {px0 + 248.0f, py1}};
    // Sideways on a phone: one row of six under the title.
    const float sx0 = -745.0f + static_cast<float>(k - 1) * 250.0f;
    rect->shortPlace = engine::UiRect::Placement{{0.5f, 1.0f}, {0.5f, 1.0f}, {sx0, -170.0f}, {sx0 + 240.0f, -86.0f}};
    if (b->ChildCount() > 0) TabLabel(b->Child(0));
  }
  // The marker over the current tab repeats its label: drawn after the new tabs, at the same size.
  if (engine::Object* marker = world().Find("ImageCurrentTab"); marker && marker->Parent() == tabs) {
    marker->SetParent(nullptr, false);
    marker->SetParent(tabs, false);
    for (size_t i = 0; i < marker->ChildCount(); ++i) TabLabel(marker->Child(i));
  }
  for (int k = kFamilyTab; k <= kProgressTab; ++k) {
    const std::string n = std::to_string(k);
    if (world().FindAny("Canvas" + n)) continue;
    world().Build({{"name", "Canvas" + n},
                   {"components",
                    {{{"type", "Canvas"},
                      {"sortOrder", 1},
                      {"portraitWidth", kPortraitWidth},
                      {"portraitHeight", kPortraitHeight},
                      {"shortHeight", kShortHeight},
                      {"shortWidth", kShortWidth},
                      {"enabled", false}}}},
                   {"children",
                    {{{"name", "PanelTab" + n},
                      {"components",
                       {{{"type", "Rect"},
                         {"anchorMin", {0.5, 0.5}},
                         {"anchorMax", {0.5, 0.5}},
                         {"offsetMin", {-900, -630}},
                         {"offsetMax", {900, 410}},
                         {"raycast", false},
                         {"portrait", kPortraitPanel},
                         {"short", kShortPanel},
                         {"fold", {{"column", {740, 1372}}, {"at", k == kFamilyTab ? 738 : 768}}}}}}}}}});
  }
}

void FamilyCorner::Start() {
  shownLanguage_ = engine().languages().Current().code;
  BuildFamilyTab();
  BuildProgressTab();
  ShowWhoseWeek();
}

// With two children or more the week's counters say whose they are.
void FamilyCorner::ShowWhoseWeek() {
  engine::Object* label = world().FindAny("TextWeekLabel");
  if (!label) return;
  if (Family::ChildCount() >= 2) {
    ui_switch::SetTranslatedText(
        label, Fill(Tr(N_("This week of %s, Sunday to Saturday")), {ChildLabel(Family::ActiveChild())}));
  } else {
    ui_switch::SetText(label, N_("This week, Sunday to Saturday"));
  }
}

// Texts made up here are in the language they were built in: a new choice rebuilds them.
void FamilyCorner::Update() {
  const std::string& now = engine().languages().Current().code;
  if (now == shownLanguage_) return;
  shownLanguage_ = now;
  BuildFamilyTab();
  BuildProgressTab();
  ShowWhoseWeek();
  if (removing >= 0) OnButtonConfirmNo();
}

// Swaps the panel's whole content for controls built from the given array. Pointers to controls
// inside a panel must not be kept across this call. A panel that is not found is passed over.
void FamilyCorner::Replace(const std::string& panel, const json& children) {
  engine::Object* p = world().FindAny(panel);
  if (!p) return;
  for (size_t i = 0; i < p->ChildCount(); ++i) world().Destroy(p->Child(i));
  for (const auto& c : children) world().Build(c, p);
}

void FamilyCorner::BuildFamilyTab() {
  json items = json::array();
  const auto& children = Family::Children();
  const int n = static_cast<int>(children.size());
  items.push_back(Text("TextChildrenTitle", N_("<b>Children</b>"), At(0, 940, 1040, 1030, 0, 1240, 740, 1300), 58));
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i + 1);
    const double top = 920 - i * 180, ptop = 1230 - i * 105;
    const auto& c = children[static_cast<size_t>(i)];
    items.push_back({{"name", "ButtonAnimal" + k},
                     {"components",
                      {At(20, top - 160, 180, top, 20, ptop - 100, 120, ptop),
                       {{"type", "Image"}, {"picture", "ui/child_" + c.animal + ".png"}, {"preserveAspect", true}},
                       {{"type", "Button"}, {"onClick", kOwner + "OnButtonAnimal" + k}, {"pressedScale", 0.92}}}}});
    items.push_back({{"name", "InputName" + k},
                     {"components",
                      {At(200, top - 130, 700, top - 30, 145, ptop - 100, 470, ptop - 4),
                       {{"type", "Image"}, {"color", {1, 1, 1, 0.9}}},
                       {{"type", "InputField"},
                        {"text", c.name},
                        {"size", 48},
                        {"color", kInk},
                        {"characterLimit", 20},
                        {"onEndEdit", kOwner + "OnNameEdited" + k}}}},
                     {"children",
                      {{{"name", "TextPlaceholder"},
                        {"components",
                         {{{"type", "Rect"},
                           {"anchorMin", {0, 0}},
                           {"anchorMax", {1, 1}},
                           {"offsetMin", {24, 0}},
                           {"offsetMax", {-24, 0}},
                           {"raycast", false}},
                          {{"type", "Text"},
                           {"text", N_("Name (optional)")},
                           {"size", 48},
                           {"portraitSize", 34},
                           {"color", {0.6, 0.63, 0.75, 1}},
                           {"align", "start"},
                           {"valign", "middle"}}}}}}}});
    if (n >= 2)
      items.push_back(Button("ButtonRemove" + k, "OnButtonRemove" + k, N_("Remove"),
                             At(720, top - 140, 1020, top - 20, 490, ptop - 95, 720, ptop - 5)));
  }
  if (n < Family::kMaxChildren) {
    const double top = 920 - n * 180, ptop = 1230 - n * 105;
    items.push_back(Button("ButtonAddChild", "OnButtonAddChild", N_("Add a child"),
                           At(20, top - 140, 500, top - 20, 20, ptop - 95, 400, ptop - 5)));
  }
  items.push_back(Text("TextChildrenNote",
                       n >= 2 ? N_("The home screen shows these pictures first; each child keeps their own progress.")
                              : N_("With two or more children, each keeps their own progress."),
                       Short(At(0, 0, 1040, 110, 20, 690, 720, 812), 20, 760, 720, 862), 34, kSoft));

  const bool help = Family::HelpOn();
  items.push_back(
      Text("TextHelpTitle", N_("<b>Help when stuck</b>"), At(1100, 940, 1800, 1030, 20, 625, 720, 685), 54));
  items.push_back(Text("TextHelpBody",
                       N_("After two wrong drops of a piece its place glows; after four a hand shows the way."),
                       Short(At(1100, 800, 1800, 930, 20, 490, 720, 620), 10, 585, 770, 672), 34, kSoft));
  items.push_back(Button("ButtonHelpOff", "OnButtonHelpOff", N_("Off"),
                         Short(At(1150, 670, 1430, 790, 20, 410, 320, 482), 20, 510, 320, 578), !help));
  items.push_back(Button("ButtonHelpOn", "OnButtonHelpOn", N_("On"),
                         Short(At(1470, 670, 1750, 790, 340, 410, 640, 482), 340, 510, 640, 578), help));

  const int limit = Family::DailyLimitMinutes();
  items.push_back(Text("TextLimitTitle", N_("<b>Daily play limit</b>"),
                       Short(At(1100, 540, 1800, 630, 20, 340, 720, 405), 20, 445, 720, 505), 54));
  items.push_back(
      Sized(Text("TextLimitBody",
                 N_("Counted while the app is in front. When the time is up, the puzzle in play is finished, "
                    "then Smilik goes to sleep until tomorrow."),
                 Short(At(1100, 380, 1800, 540, 20, 175, 720, 335), 10, 300, 770, 440), 32, kSoft),
            34));
  for (size_t j = 0; j < Family::kDailyLimits.size(); ++j) {
    const int m = Family::kDailyLimits[j];
    const double x0 = 1110 + static_cast<double>(j % 3) * 230, y1 = 360 - static_cast<double>(j / 3) * 140;
    const double px0 = 20 + static_cast<double>(j % 3) * 237, py1 = 167 - static_cast<double>(j / 3) * 80;
    const double sy1 = 290 - static_cast<double>(j / 3) * 76;  // folded sideways, in the column's units
    items.push_back(
        Button("ButtonLimit" + std::to_string(m), "OnButtonLimit" + std::to_string(m),
               m == 0 ? Tr(N_("Off")) : Fill(Tr(N_("%d min")), {std::to_string(m)}),
               Short(At(x0, y1 - 120, x0 + 210, y1, px0, py1 - 72, px0 + 225, py1), px0, sy1 - 68, px0 + 225, sy1),
               m == limit, 34, true));
  }
  Replace("PanelTab5", items);
}

void FamilyCorner::BuildProgressTab() {
  const ProgressReport report = ProgressReport::Build();
  json items = json::array();
  const std::string title = Family::ChildCount() >= 2
                                ? Fill(Tr(N_("Progress of %s")), {ChildLabel(Family::ActiveChild())})
                                : Tr(N_("Progress"));
  items.push_back(Shown("TextProgressTitle", "<b>" + title + "</b>", At(0, 960, 1800, 1035, 0, 1250, 740, 1312), 54));

  // Per theme: puzzles completed and how far along.
  items.push_back(Text("TextThemesTitle", N_("<b>Themes</b>"), At(0, 890, 860, 950, 0, 1200, 740, 1250), 42));
  // However many themes there are, their rows share the room above the days.
  const double pitch = std::min(78.0, 470.0 / std::max<double>(1.0, static_cast<double>(report.themes.size())));
  const double nameSize = std::min(36.0, pitch * 0.8), lineSize = std::min(34.0, pitch * 0.8);
  const double box = std::min(64.0, pitch), bar = std::min(32.0, pitch * 0.45);
  // Upright the same for a column.
  const double ppitch = std::min(52.0, 480.0 / std::max<double>(1.0, static_cast<double>(report.themes.size())));
  for (size_t i = 0; i < report.themes.size(); ++i) {
    const auto& t = report.themes[i];
    const double y = 884 - static_cast<double>(i + 1) * pitch, mid = y + box / 2;
    const double py = 1200 - static_cast<double>(i + 1) * ppitch, pmid = py + ppitch / 2;
    // The home screen's bold theme names, translated as they are there.
    // Upright the bar runs under the whole row, the name and the count on it.
    items.push_back(Box("BarTheme" + t.bundle, At(250, mid - bar / 2, 400, mid + bar / 2, 0, pmid - 17, 740, pmid + 17),
                        {0.86, 0.89, 0.96, 1}));
    const double share = t.puzzles > 0 ? static_cast<double>(t.done ? t.puzzles : t.reached - 1) / t.puzzles : 0.0;
    if (share > 0)
      items.push_back(
          Box("FillTheme" + t.bundle,
              At(250, mid - bar / 2, 250 + 150 * share, mid + bar / 2, 0, pmid - 17, 740 * share, pmid + 17),
              {0.62, 0.86, 0.65, 1}));
    items.push_back(Sized(Text("TextThemeName" + t.bundle, "<b>" + t.name + "</b>",
                               At(0, y, 230, y + box, 8, py, 292, py + ppitch), nameSize, kInk, "right"),
                          36));
    const auto n = static_cast<unsigned long>(t.completed);
    const std::string line =
        t.done ? Fill(engine::TrN("%d solved, all done", "%d solved, all done", n), {std::to_string(t.completed)})
               : Fill(engine::TrN("%1$d solved, at %2$d of %3$d", "%1$d solved, at %2$d of %3$d", n),
                      {std::to_string(t.completed), std::to_string(t.reached), std::to_string(t.puzzles)});
    // 34 reference pixels (17 px on a 1024 x 768 tablet) where the rows have room.
    items.push_back(Sized(Shown("TextThemeCompleted" + t.bundle, line,
                                At(415, y, 890, y + box, 308, py, 736, py + ppitch), lineSize, kInk, "left"),
                          34));
    // One line a theme: a long language sets it smaller rather than wrapping it.
    items.back()["components"][1]["wrap"] = pitch >= 78.0;
  }

  // Per difficulty step: the median time and wrong drops.
  // Folded sideways (in the column's units) the table and the days share the right half.
  items.push_back(Text("TextStepsTitle", N_("<b>Each step</b>"),
                       Short(At(920, 890, 1800, 950, 0, 670, 740, 715), 0, 732, 740, 775), 42));
  items.push_back(Text("TextStepsHeadStep", N_("step"),
                       Short(At(900, 800, 1040, 890, 0, 572, 110, 668), 0, 648, 110, 730), 34, kSoft));
  items.push_back(Text("TextStepsHeadSolved", N_("puzzles"),
                       Short(At(1040, 800, 1190, 890, 110, 572, 250, 668), 110, 648, 270, 730), 34, kSoft));
  items.push_back(Text("TextStepsHeadTime", N_("median time"),
                       Short(At(1200, 800, 1440, 890, 255, 572, 470, 668), 275, 648, 470, 730), 34, kSoft));
  items.push_back(Text("TextStepsHeadWrong", N_("median wrong drops"),
                       Short(At(1450, 800, 1800, 890, 475, 572, 740, 668), 475, 648, 740, 730), 34, kSoft));
  // Sideways the rows share what the days leave.
  const double kSRow = std::min(38.0, 266.0 / static_cast<double>(std::clamp<size_t>(report.steps.size(), 1, 8)));
  for (size_t i = 0; i < report.steps.size() && i < 8; ++i) {
    const auto& s = report.steps[i];
    // The rows start under the headers, which may take two lines.
    const double y = 745 - static_cast<double>(i) * 50, py = 530 - static_cast<double>(i) * 38;
    const double sy = 608 - static_cast<double>(i) * kSRow;
    const std::string d = std::to_string(s.difficulty);
    items.push_back(
        Text("TextStep" + d, d, Short(At(920, y, 1020, y + 50, 0, py, 110, py + 40), 0, sy, 110, sy + kSRow), 34));
    items.push_back(Text("TextStepSolved" + d, std::to_string(s.solved),
                         Short(At(1040, y, 1180, y + 50, 110, py, 250, py + 40), 110, sy, 270, sy + kSRow), 34));
    items.push_back(Shown("TextStepTime" + d, Fill(Tr(N_("%s s")), {OneDecimal(s.medianSeconds)}),
                          Short(At(1200, y, 1430, y + 50, 255, py, 470, py + 40), 275, sy, 470, sy + kSRow), 34));
    items.push_back(Text("TextStepWrong" + d, OneDecimal(s.medianWrongDrops),
                         Short(At(1480, y, 1760, y + 50, 475, py, 740, py + 40), 475, sy, 740, sy + kSRow), 34));
  }
  if (report.steps.empty()) {
    items.push_back(
        Text("TextStepsNone", N_("No puzzles solved yet."), At(920, 720, 1800, 790, 0, 480, 740, 550), 34, kSoft));
  }

  // The last 14 days, puzzles a day, as bars.
  items.push_back(Text("TextDaysTitle", N_("<b>The last 14 days</b>"),
                       Short(At(0, 330, 1800, 390, 0, 215, 740, 260), 0, 336, 740, 378), 42));
  int most = 1;
  for (const auto& d : report.days) most = std::max(most, d.puzzles);
  // Today's slot is two wide: the word for today is longer than a date.
  constexpr double kSlot = 1800.0 / (ProgressReport::kDays + 1), kBarW = 70, kBase = 70, kTall = 190;
  // Upright: narrower slots and shorter bars; the dates on two rows, every
  // other day on each, so a date has two slots' width; the word for today on
  // a line of its own.
  constexpr double kPSlot = 740.0 / ProgressReport::kDays, kPBarW = 36, kPBase = 122, kPTall = 43;
  // Folded sideways (in the column's units): thirteen narrow slots, then today's, one row of dates.
  constexpr double kSSlot = 620.0 / (ProgressReport::kDays - 1), kSToday = 680, kSBase = 232;
  for (size_t i = 0; i < report.days.size(); ++i) {
    const auto& d = report.days[i];
    const std::string k = std::to_string(i + 1);
    const bool today = i + 1 == report.days.size();
    const double cx = kSlot * (static_cast<double>(i) + (today ? 1.0 : 0.5));
    const double pcx = kPSlot * (static_cast<double>(i) + 0.5);
    const double h = d.puzzles > 0 ? std::max(6.0, kTall * d.puzzles / most) : 0.0;
    const double ph = d.puzzles > 0 ? std::max(4.0, kPTall * d.puzzles / most) : 0.0;
    const double scx = today ? kSToday : kSSlot * (static_cast<double>(i) + 0.5), sy = kSBase;
    items.push_back(
        Box("BarDay" + k,
            Short(At(cx - kBarW / 2, kBase, cx + kBarW / 2, kBase + std::max(h, 3.0), pcx - kPBarW / 2, kPBase,
                     pcx + kPBarW / 2, kPBase + std::max(ph, 3.0)),
                  scx - kPBarW / 2, sy, scx + kPBarW / 2, sy + std::max(ph, 3.0)),
            d.puzzles > 0 ? (today ? json{0.98, 0.6, 0.3, 1} : json{0.42, 0.62, 0.95, 1}) : json{0.86, 0.89, 0.96, 1}));
    items.push_back(Text("TextDayCount" + k, d.puzzles > 0 ? std::to_string(d.puzzles) : "",
                         Short(At(cx - 56, kBase + h + 2, cx + 56, kBase + h + 50, pcx - 26, kPBase + ph + 2, pcx + 26,
                                  kPBase + ph + 46),
                               scx - 23, sy + ph + 2, scx + 23, sy + ph + 46),
                         34));
    const double prow = (report.days.size() - 1 - i) % 2 == 0 ? 80 : 40;
    const json date = today ? Short(At(cx - kSlot + 4, 8, cx + kSlot - 4, 68, 740 - 300, -2, 740, 38), kSSlot * 13,
                                    sy - 46, 740, sy - 4)
                            : Short(At(cx - kSlot / 2 + 2, 8, cx + kSlot / 2 - 2, 68, std::max(0.0, pcx - kPSlot), prow,
                                       pcx + kPSlot, prow + 40),
                                    scx - 23, sy - 46, scx + 23, sy - 4);
    items.push_back(
        Shown("TextDayDate" + k,
              today ? Tr(N_("today")) : engine().languages().DayOfMonth(std::atoi(d.date.substr(8, 2).c_str())), date,
              34, kSoft, today ? "right" : "center"));
  }
  Replace("PanelTab6", items);
}

void FamilyCorner::OnButtonAnimal(int i) {
  if (i < 0 || i >= Family::ChildCount()) return;
  const std::string& now = Family::Children()[static_cast<size_t>(i)].animal;
  auto it = std::find(Family::kAnimals.begin(), Family::kAnimals.end(), now);
  // Moves one place on in the list. The last animal gives an index equal to the list's size, which
  // the remainder below turns into 0; an animal not in the list starts again from the first.
  size_t next = it == Family::kAnimals.end() ? 0 : static_cast<size_t>(it - Family::kAnimals.begin() + 1);
  Family::SetAnimal(i, Family::kAnimals[next % Family::kAnimals.size()]);
  BuildFamilyTab();
}

// A name keeps only what the app's fonts can draw; the parent is told what was left out.
void FamilyCorner::OnNameEdited(int i, const std::string& name) {
  const std::string drawable = engine().ui().fonts().Drawable(name);
  Family::RenameChild(i, drawable);
  if (drawable == name) return;
  engine().log().Info("FamilyCorner: characters no font has were left out of a name");
  if (engine::Object* field = world().FindAny("InputName" + std::to_string(i + 1))) {
    if (auto* input = field->GetComponent<engine::UiInputField>()) input->SetText(drawable);
  }
  if (engine::Object* note = world().FindAny("TextChildrenNote")) {
    ui_switch::SetText(note, N_("Emoji cannot be shown in a name; they were left out."));
  }
}

void FamilyCorner::OnButtonAddChild() {
  if (Family::AddChild("") >= 0) engine().log().Info("FamilyCorner: a child was added");
  BuildFamilyTab();
}

void FamilyCorner::OnButtonRemove(int i) {
  if (i < 0 || i >= Family::ChildCount() || Family::ChildCount() < 2) return;
  removing = i;
  removeStep = 1;
  engine().log().Info("FamilyCorner: removing child " + std::to_string(i + 1) + " is asked to be confirmed");
  ShowConfirm(Fill(Tr(N_("Remove %s and everything this child did in the app?")), {ChildLabel(i)}), Tr(N_("Remove")));
}

void FamilyCorner::OnButtonConfirmYes() {
  if (removing < 0) return;
  if (removeStep == 1) {
    removeStep = 2;
    engine().log().Info("FamilyCorner: removing child " + std::to_string(removing + 1) + " is asked again");
    ShowConfirm(Fill(Tr(N_("Are you sure? The puzzles solved, the counters and the statistics of %s are deleted from "
                           "this device for good.")),
                     {ChildLabel(removing)}),
                Tr(N_("Remove for good")));
    return;
  }
  Family::RemoveChild(removing);
  removing = -1;
  removeStep = 0;
  HideConfirm();
  BuildFamilyTab();
  BuildProgressTab();
  ShowWhoseWeek();
}

void FamilyCorner::OnButtonConfirmNo() {
  removing = -1;
  removeStep = 0;
  HideConfirm();
}

void FamilyCorner::ShowConfirm(const std::string& text, const std::string& yes) {
  HideConfirm();
  json panel = {
      {"name", "PanelConfirm"},
      {"components",
       {{{"type", "Rect"},
         {"anchorMin", {0.5, 0.5}},
         {"anchorMax", {0.5, 0.5}},
         {"offsetMin", {-620, -330}},
         {"offsetMax", {620, 330}},
         {"short",
          {{"anchorMin", {0.5, 0.5}},
           {"anchorMax", {0.5, 0.5}},
           {"offsetMin", {-620, -330}},
           {"offsetMax", {620, 330}}}},
         {"portrait",
          {{"anchorMin", {0.5, 0.5}},
           {"anchorMax", {0.5, 0.5}},
           {"offsetMin", {-370, -420}},
           {"offsetMax", {370, 420}}}}},
        {{"type", "Image"}, {"picture", "ui/panel.png"}}}},
      {"children",
       {Shown("TextConfirm", text, Wide(At(60, 260, 1180, 620, 40, 260, 700, 800)), 50),
        Button("ButtonConfirmYes", "OnButtonConfirmYes", yes, Wide(At(90, 60, 590, 200, 30, 60, 350, 200)), false, 44,
               true),
        Button("ButtonConfirmNo", "OnButtonConfirmNo", N_("Keep"), Wide(At(650, 60, 1150, 200, 390, 60, 710, 200)))}}};
  json canvas = uijson::CoverCanvas("CanvasConfirm", 20, "PanelConfirmCover", {0.1, 0.12, 0.3, 0.45});
  canvas["components"][0]["portraitWidth"] = kPortraitWidth;
  canvas["components"][0]["portraitHeight"] = kPortraitHeight;
  canvas["components"][0]["shortHeight"] = kShortHeight;
  canvas["components"][0]["shortWidth"] = kShortWidth;
  canvas["children"].push_back(std::move(panel));
  world().Build(canvas);
}

void FamilyCorner::HideConfirm() {
  // With no question open this does nothing, so ShowConfirm can call it every time.
  if (engine::Object* c = world().Find("CanvasConfirm")) world().Destroy(c);
}

void FamilyCorner::OnButtonHelp(bool on) {
  Family::SetHelpOn(on);
  BuildFamilyTab();
}

void FamilyCorner::OnButtonLimit(int minutes) {
  // Stored before the rebuild, which reads the limit back to mark the chosen button. The value 0
  // is the one labelled "Off".
  Family::SetDailyLimitMinutes(minutes);
  BuildFamilyTab();
}
