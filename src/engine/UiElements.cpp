// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/UiElements.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Catalog.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/TextureLoader.h"
#include "engine/UiSystem.h"
#include "engine/World.h"

namespace engine {

namespace {
// Turns laid-out UI objects into draw items and pointer or keyboard input into state changes and
// handler calls. Configure reads settings from JSON; a root UiCanvas then walks the layout each
// time it draws and submits images, default slider and toggle shapes, texts and input fields on
// its sortOrder. UiLaidOut maps between layout units and the screen for both drawing and hit
// tests. Texts are fitted or paged to their box, rendered once and kept until something in the
// cache key changes. Controls share a pressed state set on pointer down, which subclasses must
// read before the base class clears it on release.
Object* ChildNamed(const Object& o, const char* name) { return o.FindChild(name); }

// Removes the last UTF-8 character.
void PopCharacter(std::string& s) {
  // With an empty string, size() - 1 below would wrap round to a huge index.
  if (s.empty()) return;
  // Continuation bytes have the form 10xxxxxx, so stepping back over them finds the lead byte: for
  // the bytes C3 A9 (one accented letter) the index moves from A9 to C3 and both are erased.
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

// Counts the bytes that are not continuation bytes, which is one per code point. A letter followed
// by a combining accent therefore counts as two.
size_t CountCharacters(const std::string& s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

// ---- laid-out rectangles ----

glm::vec2 UiLaidOut::ToScreen(glm::vec2 ref) const { return glm::vec2(toScreen * glm::vec3(ref, 1.0f)); }

// Inverse of ToScreen, so the matrix must be invertible. The 1 in the third component makes the
// translation apply.
glm::vec2 UiLaidOut::FromScreen(glm::vec2 screen) const {
  return glm::vec2(glm::inverse(toScreen) * glm::vec3(screen, 1.0f));
}

// Tests in layout units after undoing the transform, so a rotated rectangle is hit by its true
// shape and not by its bounding box. The edges count as inside.
bool UiLaidOut::Contains(glm::vec2 screen) const {
  // An empty rectangle holds no point; without this the inclusive test would still accept a point
  // exactly on its corner.
  if (size.x <= 0.0f || size.y <= 0.0f) return false;
  const glm::vec2 p = FromScreen(screen);
  return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
}

// The first column of the matrix is where the x axis ends up, so its angle is the rotation, in
// degrees.
float UiLaidOut::Rotation() const { return glm::degrees(std::atan2(toScreen[0][1], toScreen[0][0])); }

// The lengths of the two transformed axes; rotation does not change them.
glm::vec2 UiLaidOut::Scale() const {
  return {glm::length(glm::vec2(toScreen[0])), glm::length(glm::vec2(toScreen[1]))};
}

// The part is x, y, width and height as fractions of the rectangle. With min (100, 50), size (200,
// 40) and part {0, 0.35, 1, 0.3}, the piece starts at (100, 64), measures 200 by 12 and has its
// centre at (200, 70) before the transform.
DrawItem UiLaidOut::Item(const Texture* texture, glm::vec4 colour, glm::vec4 part) const {
  DrawItem item;
  item.texture = texture;
  const glm::vec2 pmin = min + glm::vec2(part.x, part.y) * size;
  const glm::vec2 psize = glm::vec2(part.z, part.w) * size;
  // The centre is what gets transformed, matching the 0.5 pivot, so that the rotation turns the
  // piece about its own middle.
  item.position = glm::vec3(ToScreen(pmin + psize * 0.5f), 0.0f);
  item.size = psize * Scale();
  item.pivot = glm::vec2(0.5f);
  item.rotation = Rotation();
  item.tint = colour;
  return item;
}

// ---- canvas and rectangle ----

void UiCanvas::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  // Each key falls back to the present value, so a key left out keeps the default or what an
  // earlier call set.
  sortOrder = s.value("sortOrder", sortOrder);
  portraitWidth = s.value("portraitWidth", portraitWidth);
  portraitHeight = s.value("portraitHeight", portraitHeight);
  shortHeight = s.value("shortHeight", shortHeight);
  shortWidth = s.value("shortWidth", shortWidth);
}

bool UiCanvas::InPortrait() const {
  // A canvas without a portraitWidth has no portrait form. A square screen counts as landscape,
  // since the comparison below is strict.
  if (portraitWidth <= 0.0f) return false;
  const glm::vec2 s = Engine::Get().ui().ScreenSize();
  return s.y > s.x;
}

bool UiCanvas::InShort() const {
  if (shortHeight <= 0.0f) return false;
  const glm::vec2 s = Engine::Get().ui().ScreenSize();
  // The height check keeps a screen of size 0 by 0 from passing, as 0 >= 0 would.
  return s.y > 0.0f && s.x >= kShortAspect * s.y;
}

void UiCanvas::Awake() { engine().ui().Add(this); }
void UiCanvas::OnDestroy() { engine().ui().Remove(this); }

// Looks through the whole chain of parents, so a canvas nested at any depth is not a root.
bool UiCanvas::IsRoot() const {
  for (Object* p = object().Parent(); p; p = p->Parent()) {
    if (p->GetComponent<UiCanvas>()) return false;
  }
  return true;
}

void UiCanvas::Draw(Renderer& renderer) {
  // A nested canvas submits nothing from its own Draw.
  if (!IsRoot()) return;
  for (const UiLaidOut& at : engine().ui().Layout(*this)) {
    Object& o = *at.object;
    if (auto* img = o.GetComponent<UiImage>(); img && img->Enabled()) {
      glm::vec4 part{0, 0, 1, 1};
      // A picture let go while hidden still goes in, unseen, so that its texels come back.
      const Texture* tex =
          img->texture && (img->texture->Valid() || img->texture->Released()) ? img->texture.get() : nullptr;
      // Fits the picture inside the rectangle, centred, by narrowing the part. A 200 by 100
      // picture in a square gives want 2 and have 1, so the part is {0, 0.25, 1, 0.5}: full width
      // and half the height. The size checks keep the divisions from meeting a zero.
      if (tex && img->preserveAspect && at.size.x > 0 && at.size.y > 0 && tex->Height() > 0) {
        const float want = static_cast<float>(tex->Width()) / static_cast<float>(tex->Height());
        const float have = at.size.x / at.size.y;
        if (want < have)
          part = {0.5f - 0.5f * want / have, 0, want / have, 1};
        else
          part = {0, 0.5f - 0.5f * have / want, 1, have / want};
      }
      // The colours multiply, so the material, the image's colour and the laid-out tint can each
      // darken or fade the result. Without a texture the item is still submitted, with a null one.
      const glm::vec4 shade = img->material ? img->material->Tint() : glm::vec4(1.0f);
      renderer.SubmitScreen(at.Item(tex, img->color * shade * at.tint, part), sortOrder);
    }
    // A slider with a child named "Handle" is drawn by its children, which Arrange moves; the
    // shapes here are for one without.
    if (auto* slider = o.GetComponent<UiSlider>(); slider && slider->Enabled() && !o.FindChild("Handle")) {
      const float v = slider->Value();
      // An image on the same object has already been submitted above and stands in for the track.
      if (!o.GetComponent<UiImage>()) {
        renderer.SubmitScreen(at.Item(nullptr, slider->trackColor * at.tint, {0, 0.35f, 1, 0.3f}), sortOrder);
      }
      renderer.SubmitScreen(at.Item(nullptr, slider->fillColor * at.tint, {0, 0.35f, v, 0.3f}), sortOrder);
      // The knob is as wide as the slider is high, as a fraction of the width: 0.1 for 200 by 20.
      // It is centred on the value, so at 0 and 1 half of it lies outside the rectangle.
      const float knob = at.size.x > 0 ? std::min(1.0f, at.size.y / at.size.x) : 0.0f;
      renderer.SubmitScreen(at.Item(nullptr, slider->knobColor * at.tint, {v - knob * 0.5f, 0, knob, 1}), sortOrder);
    }
    // As with the slider, a "Checkmark" child replaces the shapes drawn here.
    if (auto* toggle = o.GetComponent<UiToggle>(); toggle && toggle->Enabled() && !o.FindChild("Checkmark")) {
      // The box is a square at the left end: in a 200 by 50 rectangle the side is 0.25 of the
      // width. The mark is inset by a fifth of the box on each side, so it spans 10 to 40 of those
      // 50 units.
      const float side = at.size.x > 0 ? std::min(1.0f, at.size.y / at.size.x) : 0.0f;
      renderer.SubmitScreen(at.Item(nullptr, glm::vec4(1.0f) * at.tint, {0, 0, side, 1}), sortOrder);
      if (toggle->IsOn()) {
        renderer.SubmitScreen(at.Item(nullptr, toggle->markColor * at.tint, {side * 0.2f, 0.2f, side * 0.6f, 0.6f}),
                              sortOrder);
      }
    }
    if (auto* text = o.GetComponent<UiText>(); text && text->Enabled()) {
      text->Draw(renderer, at, at.tint, sortOrder);
    }
    if (auto* field = o.GetComponent<UiInputField>(); field && field->Enabled()) {
      field->Draw(renderer, at, at.tint, sortOrder);
    }
  }
}

void UiRect::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  anchorMin = ReadPair(s, "anchorMin", anchorMin);
  anchorMax = ReadPair(s, "anchorMax", anchorMax);
  offsetMin = ReadPair(s, "offsetMin", offsetMin);
  offsetMax = ReadPair(s, "offsetMax", offsetMax);
  pivot = ReadPair(s, "pivot", pivot);
  rotation = s.value("rotation", rotation);
  raycast = s.value("raycast", raycast);
  // The portrait placement starts from the normal one read just above, so the layout names only
  // what differs. This has to come after those reads.
  if (auto p = s.find("portrait"); p != s.end() && p->is_object()) {
    Placement at{anchorMin, anchorMax, offsetMin, offsetMax};
    at.anchorMin = ReadPair(*p, "anchorMin", at.anchorMin);
    at.anchorMax = ReadPair(*p, "anchorMax", at.anchorMax);
    at.offsetMin = ReadPair(*p, "offsetMin", at.offsetMin);
    at.offsetMax = ReadPair(*p, "offsetMax", at.offsetMax);
    portrait = at;
  }
  if (auto p = s.find("short"); p != s.end() && p->is_object()) {
    // Short screens start from the portrait placement if there is one, else from the normal one;
    // the portrait block must therefore be read first.
    Placement at = portrait.value_or(Placement{anchorMin, anchorMax, offsetMin, offsetMax});
    at.anchorMin = ReadPair(*p, "anchorMin", at.anchorMin);
    at.anchorMax = ReadPair(*p, "anchorMax", at.anchorMax);
    at.offsetMin = ReadPair(*p, "offsetMin", at.offsetMin);
    at.offsetMax = ReadPair(*p, "offsetMax", at.offsetMax);
    shortPlace = at;
  }
  if (auto f = s.find("fold"); f != s.end() && f->is_object()) {
    Fold folded;
    folded.column = ReadPair(*f, "column", folded.column);
    folded.at = f->value("at", folded.at);
    // A fold needs both column values above zero; otherwise it is ignored and any earlier fold
    // stays.
    if (folded.column.x > 0.0f && folded.column.y > 0.0f) fold = folded;
  }
}

// ---- grid ----

void UiGrid::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  cell = ReadPair(s, "cell", cell);
  gap = ReadPair(s, "gap", gap);
  maxScale = s.value("maxScale", maxScale);
  scaleCells = s.value("scaleCells", scaleCells);
}

// Tries each column count from 1 to n and keeps the one that allows the largest cells. Five cells
// of 100 by 100 without gaps in 300 by 200, with maxScale 1, give scales 0.4, 0.67, 1, 0.75 and
// 0.6, so three columns and two rows win.
UiGrid::Cells UiGrid::Choose(int n, glm::vec2 size) const {
  n = std::max(1, n);
  Cells best;
  // Starts below any ordinary scale, so that even a first candidate with scale 0 replaces it.
  best.scale = -1.0f;
  float bestMismatch = 0.0f;
  for (int c = 1; c <= n; ++c) {
    // Rounds up, so a partly filled last row counts: 5 cells in 3 columns need 2 rows.
    const int r = (n + c - 1) / c;
    // Gaps are taken off at full size before dividing; the scale applies to the cells alone.
    const float sx = (size.x - (c - 1) * gap.x) / (c * cell.x);
    const float sy = (size.y - (r - 1) * gap.y) / (r * cell.y);
    const float sc = std::min({sx, sy, maxScale});
    // Equal cells: the grid shaped most like the area, then the fuller last row.
    const float w = c * cell.x + (c - 1) * gap.x, h = r * cell.y + (r - 1) * gap.y;
    // The logarithm makes the measure even-handed: a grid twice too wide counts the same as one
    // twice too narrow. The lower limits avoid dividing by zero.
    const float mismatch = std::fabs(std::log((w / h) / std::max(size.x / std::max(size.y, 1.0f), 1e-3f)));
    const bool tie = std::fabs(sc - best.scale) <= 1e-4f;
    // Ties are common once maxScale caps several candidates, and the tolerance keeps rounding
    // noise from deciding them. With equal shape too, fewer slots win: 5 cells prefer 3 by 2 (one
    // empty) to 4 by 2 (three empty).
    if ((!tie && sc > best.scale) ||
        (tie && (mismatch < bestMismatch - 1e-4f ||
                 (std::fabs(mismatch - bestMismatch) <= 1e-4f && c * r < best.columns * best.rows)))) {
      best = {c, r, sc};
      bestMismatch = mismatch;
    }
  }
  // Gaps wider than the area make the scale negative; callers get 0 instead.
  best.scale = std::max(best.scale, 0.0f);
  return best;
}

// ---- image ----

void UiImage::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  // Only the path is kept here; the picture is loaded in Awake or by SetPicture.
  picture_ = s.value("picture", picture_);
  color = ReadColor(s, "color", color);
  preserveAspect = s.value("preserveAspect", preserveAspect);
  if (auto m = s.find("material"); m != s.end() && m->is_object()) {
    // A fresh material replaces the old one whole, so floats from an earlier one do not carry
    // over.
    material = std::make_shared<UiMaterial>();
    material->shader = m->value("shader", std::string());
    if (auto f = m->find("floats"); f != m->end() && f->is_object()) {
      for (auto it = f->begin(); it != f->end(); ++it) {
        if (it->is_number()) material->floats[it.key()] = it->get<float>();
      }
    }
  }
}

float UiMaterial::GetFloat(const std::string& name, float fallback) const {
  auto it = floats.find(name);
  return it == floats.end() ? fallback : it->second;
}

glm::vec4 UiMaterial::Tint() const {
  // Any other shader leaves the image's colour as it is.
  if (shader != "Prism") return glm::vec4(1.0f);
  // A soft rainbow: the hue sweeps the wheel as "_Focus" runs from -100 to 100.
  const float focus = std::clamp(GetFloat("_Focus"), -100.0f, 100.0f);
  // Maps -100..100 onto six segments of the colour wheel. Focus -100 gives h 0, red, and a tint of
  // (1, 0.65, 0.65); focus 0 gives h 3, cyan, and (0.65, 1, 1); focus 100 is red again.
  const float h = (focus + 100.0f) / 200.0f * 6.0f;
  const glm::vec3 hue = glm::clamp(
      glm::vec3(std::abs(h - 3.0f) - 1.0f, 2.0f - std::abs(h - 2.0f), 2.0f - std::abs(h - 4.0f)), 0.0f, 1.0f);
  return glm::vec4(glm::mix(glm::vec3(1.0f), hue, 0.35f), 1.0f);
}

void UiImage::Awake() {
  // A texture set before Awake takes precedence over the configured picture.
  if (!picture_.empty() && !texture) SetPicture(picture_);
}

void UiImage::SetPicture(const std::string& path) {
  picture_ = path;
  // Without a loader the path is still remembered and the texture stays as it was. A picture still
  // on its way comes back not Valid; the canvas checks that at each draw, so it appears once it
  // has arrived.
  if (TextureLoader* loader = engine().textures()) {
    texture = loader->Load(path);
  }
}

// ---- controls ----

void UiSelectable::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  interactable_ = s.value("interactable", interactable_);
}

void UiSelectable::SetInteractable(bool on) {
  interactable_ = on;
  // Forgets a press under way, so that the release does not act even if the control is switched on
  // again before it.
  if (!on) pressed_ = false;
}

glm::vec4 UiSelectable::StateTint() const {
  if (!interactable_) return {0.6f, 0.6f, 0.6f, 0.55f};
  if (pressed_) return {0.82f, 0.82f, 0.82f, 1.0f};
  return glm::vec4(1.0f);
}

void UiSelectable::OnPointerDown(const PointerEvent&) { pressed_ = interactable_; }
void UiSelectable::OnPointerUp(const PointerEvent&) { pressed_ = false; }

void UiButton::Configure(const nlohmann::json& s) {
  UiSelectable::Configure(s);
  onClick = s.value("onClick", onClick);
  pressedScale = s.value("pressedScale", pressedScale);
}

void UiButton::OnPointerUp(const PointerEvent& e) {
  // Must be read before the base class call, which clears it.
  const bool wasPressed = pressed_;
  UiSelectable::OnPointerUp(e);
  // The release has to land on the object: sliding off before letting go cancels the click.
  if (wasPressed && interactable_ && engine().ui().Over(object(), e.screen)) Click();
}

void UiButton::Click() {
  // Checked again because Click can be called without any pointer event.
  if (!interactable_ || !ActiveAndEnabled()) return;
  ++clicks;
  if (!onClick.empty()) world().CallHandler(onClick, {}, &object());
}

// ---- text ----

void UiText::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  text_ = s.value("text", text_);
  translate = s.value("translate", translate);
  size = s.value("size", size);
  portraitSize = s.value("portraitSize", portraitSize);
  shortSize = s.value("shortSize", shortSize);
  color = ReadColor(s, "color", color);
  // An unknown or missing name matches none of the cases and leaves the alignment as it was.
  const std::string a = s.value("align", std::string());
  if (a == "left") align = TextAlign::Left;
  if (a == "center") align = TextAlign::Center;
  if (a == "right") align = TextAlign::Right;
  if (a == "start") align = TextAlign::Start;
  if (a == "end") align = TextAlign::End;
  const std::string v = s.value("valign", std::string());
  if (v == "top") valign = TextVAlign::Top;
  if (v == "middle") valign = TextVAlign::Middle;
  if (v == "bottom") valign = TextVAlign::Bottom;
  wrap = s.value("wrap", wrap);
  paged = s.value("paged", paged);
}

// A literal text, such as what was typed into an input field, is shown as it stands.
std::string UiText::ShownText() const { return translate && !literal_ ? Tr(text_) : text_; }

namespace {
// The rectangle's size in whole pixels, at least 1 by 1 so that layout and rendering have a usable
// box.
glm::ivec2 PixelBox(const UiLaidOut& at, float scale) {
  return {std::max(1L, std::lround(at.size.x * scale)), std::max(1L, std::lround(at.size.y * scale))};
}

UiText::Fit FitOf(const TextLayoutResult& layout, glm::ivec2 box) {
  UiText::Fit fit;
  // A box shorter than the face's full lines needs only the glyphs' own height (RenderText draws them so).
  const int height = layout.inkHeight <= box.y + 1 ? layout.inkHeight : layout.tightHeight;
  fit.need = {layout.width, height};
  fit.box = box;
  // A pixel of rounding either way is not an overflow.
  fit.fits = layout.width <= box.x + 1 && height <= box.y + 1;
  return fit;
}

// The smallest size a text is easily read at: a step that would pass it tries it first.
constexpr int kReadable = 16;

// A text too big for its box (a longer language, a taller face) is set a
// little smaller, down to 60 % of its size; past that it overflows.
TextLayoutResult FitLayout(Fonts& fonts, const std::string& shown, int pixelSize, glm::ivec2 box, bool wrap,
                           int* used) {
  // A wrap width of 0 lays the text out without wrapping.
  TextLayoutResult layout = LayoutText(fonts, shown, pixelSize, wrap ? box.x : 0);
  *used = pixelSize;
  // Each step takes off 5 % of the original size, so the eighth reaches 60 %. If that is still too
  // big, the last layout is returned and the caller finds the overflow with FitOf.
  for (int step = 1; step <= 8 && !FitOf(layout, box).fits; ++step) {
    int px = std::max(1, static_cast<int>(std::lround(pixelSize * (1.0 - 0.05 * step))));
    // From size 22 the fifth step gives 17 and the sixth would give 15, so 16 is tried first.
    // Stepping back lets the sixth step run again for 15; it cannot repeat endlessly, because the
    // size in use is then no longer above 16.
    if (*used > kReadable && px < kReadable) {
      px = kReadable;
      --step;
    }
    // Small sizes can round to the same pixel size, 8 and 7.6 for instance; laying out again would
    // change nothing.
    if (px == *used) continue;
    *used = px;
    layout = LayoutText(fonts, shown, px, wrap ? box.x : 0);
  }
  return layout;
}

// A page of a text too long for its box, at its own size: as many lines as
// leave room for a last line saying which page of how many this is.
TextLayoutResult PageOf(Fonts& fonts, const TextLayoutResult& whole, int pixelSize, glm::ivec2 box, int page,
                        int* pages) {
  const int lh = std::max(1, whole.lineHeight);
  // A box 100 high with lines of 20 holds five: four of text and one for the counter. At least one
  // line of text is kept, so the loop below advances.
  const size_t perPage = static_cast<size_t>(std::max(1, box.y / lh - 1));
  // Pages start at a line with something on it.
  std::vector<size_t> starts;
  for (size_t i = 0; i < whole.lines.size();) {
    while (i < whole.lines.size() && whole.lines[i].text.empty()) ++i;
    if (i >= whole.lines.size()) break;
    starts.push_back(i);
    i += perPage;
  }
  *pages = std::max<int>(1, static_cast<int>(starts.size()));
  // The page may lie past the end when the text or the box has changed since it was chosen.
  const size_t k = static_cast<size_t>(std::clamp(page, 0, *pages - 1));
  TextLayoutResult out = whole;
  out.lines.clear();
  for (size_t i = starts.empty() ? 0 : starts[k]; i < whole.lines.size() && out.lines.size() < perPage; ++i) {
    out.lines.push_back(whole.lines[i]);
  }
  while (!out.lines.empty() && out.lines.back().text.empty()) out.lines.pop_back();
  const std::string mark = "— " + std::to_string(k + 1) + " / " + std::to_string(*pages) + " —";
  const TextLayoutResult counter = LayoutText(fonts, mark, pixelSize, 0);
  for (const auto& l : counter.lines) out.lines.push_back(l);
  // The copied measures describe the whole text, so they are worked out again for this page and
  // its counter; FitOf would otherwise report an overflow.
  out.width = 0;
  for (const auto& l : out.lines) out.width = std::max(out.width, l.width);
  out.height = static_cast<int>(out.lines.size()) * lh;
  out.inkHeight = out.height;
  out.tightHeight = out.height;
  out.tightTop = 0;
  return out;
}

TextLayoutResult LayoutFor(const UiText& text, Fonts& fonts, const std::string& shown, int pixelSize, glm::ivec2 box,
                           int* used, int* pages) {
  *pages = 1;
  if (text.paged && text.wrap) {
    // Set smaller only as far as a line too wide asks and no smaller than
    // reads easily; too tall then, a page at a time.
    for (int step = 0; step <= 8; ++step) {
      // The floor holds for small texts too: one set at 14 is tried, and if need be paged, at 16.
      const int px = std::max(kReadable, static_cast<int>(std::lround(pixelSize * (1.0 - 0.05 * step))));
      // Wrapped a little inside the box: a line as shaped can come out a pixel or two wider.
      TextLayoutResult whole = LayoutText(fonts, shown, px, std::max(1, box.x - 4));
      // A word too wide for the box is helped by a smaller size, not by pages. At the smallest
      // readable size the search ends and FitLayout takes over.
      if (whole.width > box.x + 1) {
        if (px == kReadable) break;
        continue;
      }
      *used = px;
      // A text that fits whole needs no pages, and a box under two lines high has no room for text
      // and counter. Both go to FitLayout, which starts again from the full size.
      if (FitOf(whole, box).fits || whole.lineHeight * 2 > box.y) break;
      return PageOf(fonts, whole, px, box, text.page, pages);
    }
  }
  return FitLayout(fonts, shown, pixelSize, box, text.wrap, used);
}
}  // namespace

// A tap on a text shown a page at a time turns to the next page.
void UiText::OnPointerUp(const PointerEvent&) {
  // The page count comes from the last layout made by Draw. The new page number differs from the
  // cached one, so the next Draw lays the text out again; after the last page comes the first.
  if (paged && pages_ > 1) page = (page + 1) % pages_;
}

float UiText::ShownSize() const {
  const UiCanvas* canvas = UiSystem::CanvasOf(owner ? *owner : object());
  // On a short screen an unset shortSize falls back to portraitSize, then to size. The owner
  // stands in for the text's own object where one is set, as for an input field's label.
  if (canvas && canvas->InShort()) return shortSize > 0.0f ? shortSize : portraitSize > 0.0f ? portraitSize : size;
  return portraitSize > 0.0f && canvas && canvas->InPortrait() ? portraitSize : size;
}

// Follows the same steps as Draw without rendering, and leaves the cache and the stored page count
// alone. The two must stay in step, or the measured fit would differ from what is shown.
UiText::Fit UiText::Measure(const UiLaidOut& at) const {
  UiSystem& ui = Engine::Get().ui();
  const float scale = ui.ScaleFor(owner ? *owner : object()) * at.zoom;
  const int pixelSize = std::max(1, static_cast<int>(std::lround(ShownSize() * scale)));
  const glm::ivec2 box = PixelBox(at, scale);
  const std::string shown = ShownText();
  int used = pixelSize, pages = 1;
  Fit fit = FitOf(LayoutFor(*this, ui.fonts(), shown, pixelSize, box, &used, &pages), box);
  fit.shown = shown;
  fit.pixelSize = used;
  return fit;
}

void UiText::Draw(Renderer& renderer, const UiLaidOut& at, glm::vec4 tint, int layer) {
  if (text_.empty()) return;
  UiSystem& ui = Engine::Get().ui();
  const float scale = ui.ScaleFor(owner ? *owner : object()) * at.zoom;
  const int pixelSize = std::max(1, static_cast<int>(std::lround(ShownSize() * scale)));
  const glm::ivec2 box = PixelBox(at, scale);
  const std::string shown = ShownText();
  const int fonts = ui.fonts().Generation();
  // Everything listed here is baked into the texture. Colour and tint are left out because they
  // are applied when the item is submitted, so a fade does not render the text again.
  if (!cache_.texture || cache_.text != shown || cache_.fonts != fonts || cache_.pixelSize != pixelSize ||
      cache_.box != box || cache_.align != align || cache_.valign != valign || cache_.wrap != wrap ||
      cache_.page != page) {
    cache_.text = shown;
    cache_.fonts = fonts;
    cache_.pixelSize = pixelSize;
    cache_.box = box;
    cache_.align = align;
    cache_.valign = valign;
    cache_.wrap = wrap;
    int used = pixelSize;
    cache_.layout = LayoutFor(*this, ui.fonts(), shown, pixelSize, box, &used, &pages_);
    cache_.page = page;
    // Fonts().Generation() may move on the first layout (the faces are found then).
    cache_.fonts = ui.fonts().Generation();
    // Reported inside this block, so a text with a valid cached texture does not report its
    // overflow again at each draw.
    if (const Fit fit = FitOf(cache_.layout, box); !fit.fits) ui.ReportOverflow(object().Name(), shown, fit.need, box);
    SDL_Surface* surface = RenderText(ui.fonts(), cache_.layout, used, box, align, valign);
    cache_.texture = surface ? renderer.CreateTexture(surface, "text") : nullptr;
    // The surface belongs to this method and is freed once the texture has been made from it.
    if (surface) SDL_FreeSurface(surface);
  }
  if (cache_.texture) renderer.SubmitScreen(at.Item(cache_.texture.get(), color * tint), layer);
}

// ---- slider ----

void UiSlider::Configure(const nlohmann::json& s) {
  UiSelectable::Configure(s);
  value_ = std::clamp(s.value("value", value_), 0.0f, 1.0f);
  onValueChanged = s.value("onValueChanged", onValueChanged);
  trackColor = ReadColor(s, "trackColor", trackColor);
  fillColor = ReadColor(s, "fillColor", fillColor);
  knobColor = ReadColor(s, "knobColor", knobColor);
}

void UiSlider::Arrange() {
  // At value 0.25 the fill covers the left quarter. The handle below has just its x anchors moved,
  // so its vertical placement and offsets stay as the layout gave them.
  if (Object* fill = ChildNamed(object(), "Fill")) {
    if (auto* r = fill->GetComponent<UiRect>()) r->SetAnchors({0.0f, 0.0f}, {value_, 1.0f});
  }
  if (Object* handle = ChildNamed(object(), "Handle")) {
    if (auto* r = handle->GetComponent<UiRect>()) {
      r->anchorMin.x = value_;
      r->anchorMax.x = value_;
    }
  }
}

void UiSlider::SetValueWithoutNotify(float v) {
  value_ = std::clamp(v, 0.0f, 1.0f);
  Arrange();
}

void UiSlider::SetValue(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  // Compared after clamping, so dragging on past an end does not call the handler again.
  if (v == value_) return;
  SetValueWithoutNotify(v);
  if (!onValueChanged.empty()) world().CallHandler(onValueChanged, value_, &object());
}

void UiSlider::DragTo(glm::vec2 screen) {
  if (!interactable_) return;
  auto at = engine().ui().Locate(object());
  if (!at || at->size.x <= 0.0f) return;
  // Undoes the transform first, so a rotated slider follows the pointer along its own axis. With
  // min.x 100 and width 200, a point at 150 gives 0.25; points beyond the ends are clamped by
  // SetValue.
  const glm::vec2 p = at->FromScreen(screen);
  SetValue((p.x - at->min.x) / at->size.x);
}

void UiSlider::OnPointerDown(const PointerEvent& e) {
  UiSelectable::OnPointerDown(e);
  DragTo(e.screen);
}

void UiSlider::OnPointerDrag(const PointerEvent& e) {
  // A drag that began while the slider was not interactable has no press and is ignored.
  if (pressed_) DragTo(e.screen);
}

// ---- toggle ----

void UiToggle::Configure(const nlohmann::json& s) {
  UiSelectable::Configure(s);
  isOn_ = s.value("isOn", isOn_);
  onValueChanged = s.value("onValueChanged", onValueChanged);
  markColor = ReadColor(s, "markColor", markColor);
}

void UiToggle::Arrange() {
  if (Object* mark = ChildNamed(object(), "Checkmark")) {
    // Hides just the image of the mark; the object itself stays active.
    if (auto* img = mark->GetComponent<UiImage>()) img->SetEnabled(isOn_);
  }
}

void UiToggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  Arrange();
}

void UiToggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  // The state and the mark are updated before the handler runs, so it sees the new value.
  SetIsOnWithoutNotify(on);
  if (!onValueChanged.empty()) world().CallHandler(onValueChanged, isOn_, &object());
}

void UiToggle::OnPointerUp(const PointerEvent& e) {
  const bool wasPressed = pressed_;
  UiSelectable::OnPointerUp(e);
  if (wasPressed && interactable_ && engine().ui().Over(object(), e.screen)) SetIsOn(!isOn_);
}

// ---- input field ----

void UiInputField::Configure(const nlohmann::json& s) {
  UiSelectable::Configure(s);
  text_ = s.value("text", text_);
  placeholder = s.value("placeholder", placeholder);
  onEndEdit = s.value("onEndEdit", onEndEdit);
  onValueChanged = s.value("onValueChanged", onValueChanged);
  size = s.value("size", size);
  color = ReadColor(s, "color", color);
  placeholderColor = ReadColor(s, "placeholderColor", placeholderColor);
  // The limit is applied in Type; a text from the layout or set otherwise is not shortened.
  characterLimit = s.value("characterLimit", characterLimit);
}

void UiInputField::OnPointerUp(const PointerEvent& e) {
  const bool wasPressed = pressed_;
  UiSelectable::OnPointerUp(e);
  if (wasPressed && interactable_ && engine().ui().Over(object(), e.screen)) Focus();
}

void UiInputField::Focus() {
  if (focused_ || !interactable_) return;
  focused_ = true;
  engine().ui().SetFocus(this);
  engine().log().Info("ui: typing into " + object().Name());
  // Text input is started just where SDL's video is running, so a run without a window can still
  // focus a field.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void UiInputField::EndEdit() {
  if (!focused_) return;
  // Cleared before the calls below, so an EndEdit that comes back through them returns at once and
  // the handler runs once per edit.
  focused_ = false;
  // If another field has taken the focus meanwhile, it keeps it.
  if (engine().ui().Focused() == this) engine().ui().SetFocus(nullptr);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  if (!onEndEdit.empty()) world().CallHandler(onEndEdit, text_, &object());
}

void UiInputField::OnDisable() {
  UiSelectable::OnDisable();
  // Hiding or disabling a field finishes the edit, handler included.
  EndEdit();
}

void UiInputField::OnDestroy() {
  // Unlike EndEdit this calls no handler. The focus is given up so that the UI system keeps no
  // pointer to a destroyed field.
  focused_ = false;
  if (engine().ui().Focused() == this) engine().ui().SetFocus(nullptr);
  label_.OnDestroy();
}

void UiInputField::Type(const std::string& utf8) {
  if (!focused_ || utf8.empty()) return;
  std::string add;
  for (char c : utf8) {
    if (c == '\r' || c == '\n') continue;  // one line
    add += c;
  }
  if (characterLimit > 0) {
    // Drops characters from the end of the new text until it fits: with a limit of 5 and "abcd"
    // present, "xyz" becomes "x". Counting characters and not bytes keeps accented letters from
    // costing double.
    while (!add.empty() && CountCharacters(text_) + CountCharacters(add) > static_cast<size_t>(characterLimit)) {
      PopCharacter(add);
    }
  }
  // Nothing left to add means no change, so the handler is not called.
  if (add.empty()) return;
  text_ += add;
  if (!onValueChanged.empty()) world().CallHandler(onValueChanged, text_, &object());
}

void UiInputField::Backspace() {
  if (!focused_ || text_.empty()) return;
  PopCharacter(text_);
  if (!onValueChanged.empty()) world().CallHandler(onValueChanged, text_, &object());
}

void UiInputField::Draw(Renderer& renderer, const UiLaidOut& at, glm::vec4 tint, int layer) {
  // A tenth of the width, at most 24: a field 100 wide gets 10, one 300 wide gets 24.
  const float pad = std::min(24.0f, at.size.x * 0.1f);
  UiLaidOut inner = at;
  inner.min.x += pad;
  inner.size.x = std::max(1.0f, inner.size.x - 2.0f * pad);
  const bool showPlaceholder = text_.empty() && !focused_;
  // A placeholder of the layout's own ("TextPlaceholder", a text child) is
  // laid out and measured like any text; the field only shows or hides it.
  Object* own = ChildNamed(object(), "TextPlaceholder");
  if (UiText* t = own ? own->GetComponent<UiText>() : nullptr) {
    if (t->Enabled() != showPlaceholder) t->SetEnabled(showPlaceholder);
  }
  // The label looks up its scale and canvas through the field's object.
  label_.owner = &object();
  label_.size = size;
  label_.wrap = false;
  label_.align = TextAlign::Start;
  label_.valign = TextVAlign::Middle;
  label_.color = showPlaceholder ? placeholderColor : color;
  // The placeholder is the layout's text; what the child typed is not translated.
  label_.text_ = showPlaceholder && !own ? placeholder : text_;
  label_.literal_ = !showPlaceholder;
  // Has to come before the caret, which reads the width from the layout this call caches.
  label_.Draw(renderer, inner, tint, layer);
  // The caret blinks twice a second at the end of the text.
  if (focused_ && std::fmod(Engine::Get().clock().Time(), 1.0f) < 0.5f) {
    const float scale = Engine::Get().ui().ScaleFor(object());
    float textWidth = 0.0f;
    // The empty check matters because drawing an empty text returns early and leaves the previous
    // layout in the cache.
    if (!text_.empty() && !label_.cache_.layout.lines.empty()) {
      // The layout is in pixels; dividing by the scale brings it back to the units of the
      // rectangle.
      textWidth = static_cast<float>(label_.cache_.layout.lines.front().width) / scale;
    }
    // The end of the text: its left edge in a right-to-left language.
    const bool rtl = Engine::Get().ui().fonts().RightToLeft();
    // In a field 300 wide with pad 24 and a text 100 wide, the caret starts at 126, or at 170 when
    // the language runs right to left.
    const float caret = rtl ? at.size.x - pad - textWidth - 6.0f : pad + textWidth + 2.0f;
    // A text longer than the field leaves the caret at its edge instead of outside it.
    const float x = std::clamp(caret / at.size.x, 0.0f, 1.0f);
    // The caret is a little taller than the text size but no taller than the field: size 40 in a
    // height of 80 gives 0.55.
    const float h = std::min(1.0f, size * 1.1f / std::max(1.0f, at.size.y));
    renderer.SubmitScreen(at.Item(nullptr, color * tint, {x, 0.5f - h * 0.5f, 4.0f / at.size.x, h}), layer);
  }
}

}  // namespace engine
