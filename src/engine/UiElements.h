// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/DesignSpace.h"
#include "engine/Renderer.h"
#include "engine/TextLayout.h"
#include "engine/Texture.h"

namespace engine {

class Camera;

// A root of interface elements, drawn over the world in sort order. Its
// children lay out in the design space scaled by output height / 1536.
// Switched off (SetEnabled(false)) it draws nothing and takes no presses,
// while its object stays active and findable by name.
class UiCanvas : public Component, public Drawable {
 public:
  static constexpr float kReferenceWidth = DesignSpace::kWidth;
  static constexpr float kReferenceHeight = DesignSpace::kHeight;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void OnDestroy() override;
  void Draw(Renderer& renderer) override;

  bool Drawn() const { return Enabled(); }
  // On a screen taller than wide, a canvas with a portrait width lays its
  // children out that many reference units wide (scaled to the screen's
  // width, so its letters stay large on a phone) and uses its elements'
  // portrait placements and sizes; 0 keeps the landscape layout, smaller.
  bool InPortrait() const;
  // On a screen at least kShortAspect times as wide as tall (a phone held
  // sideways), a canvas with a short height lays its children out that many
  // units tall (and at most `shortWidth` wide, where set), so its letters stay
  // large, with its elements' short placements and sizes, else their
  // portrait ones, else the landscape ones.
  static constexpr float kShortAspect = 1.9f;
  bool InShort() const;
  void SetDrawn(bool drawn) { SetEnabled(drawn); }
  // A canvas under another canvas is drawn as part of it.
  bool IsRoot() const;

  int sortOrder = 0;
  float portraitWidth = 0.0f;
  // In portrait, at least this many units tall too (scaled down to fit a
  // screen wider than a phone), so one column fits tablets and phones alike.
  float portraitHeight = 0.0f;
  float shortHeight = 0.0f;
  float shortWidth = 0.0f;
};

// An element's rectangle: anchors as fractions of the parent rectangle (x from
// the left, y from the bottom) plus offsets in reference pixels, turned by
// `rotation` degrees about its pivot. The object's local position (x, y, in
// reference pixels), z rotation and scale apply on top, about the pivot.
class UiRect : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;

  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }

  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 offsetMin{-50.0f};
  glm::vec2 offsetMax{50.0f};
  glm::vec2 pivot{0.5f};
  float rotation = 0.0f;
  bool raycast = true;  // false: presses pass through
  // Anchors and offsets under a canvas in portrait ("portrait": {...}), where set.
  struct Placement {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, offsetMin{0.0f}, offsetMax{0.0f};
  };
  std::optional<Placement> portrait;
  // Under a canvas on a short screen ("short": {...}), where set.
  std::optional<Placement> shortPlace;
  // On a short screen, the children are laid out as in a column of `column`
  // units (their portrait placements) and the column is folded in two: what
  // lies above `at` goes to the left half of the rectangle, the rest to the
  // right half, each part's top at the rectangle's top ("fold": {...}).
  struct Fold {
    glm::vec2 column{0.0f};
    float at = 0.0f;
  };
  std::optional<Fold> fold;
};

// Lays its active children out in rows and columns inside its rectangle,
// in order, top row first: as many columns as give the largest cells (at
// most `cell` times `maxScale`, with `gap` between them), the rows centred; a
// child's rectangle lies in its cell (anchors 0–1 fill it). Chosen afresh at
// every layout, so a turned or resized screen gets its own grid.
class UiGrid : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  struct Cells {
    int columns = 1, rows = 1;
    float scale = 1.0f;  // of `cell`
  };
  // The grid for n children in an area of `size` reference units.
  Cells Choose(int n, glm::vec2 size) const;

  glm::vec2 cell{400.0f, 440.0f};
  glm::vec2 gap{60.0f, 50.0f};
  float maxScale = 1.0f;  // how far cells may grow past `cell` where there is room
  // true: a child lays out at `cell` and is scaled as a whole, texts included;
  // false: it lays out in the scaled cell, its texts keep their size.
  bool scaleCells = false;
};

// Lets components refuse the pointer for their element.
class UiRaycastFilter {
 public:
  virtual ~UiRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(glm::vec2 screen, const Camera* camera) = 0;
};

// Named float parameters of an element's shader. The "Prism" shader lays a
// rainbow hue over the element that follows "_Focus": -100 … 100 runs once
// round the colour wheel.
struct UiMaterial {
  std::string shader;
  std::map<std::string, float> floats;

  bool HasFloat(const std::string& name) const { return floats.count(name) > 0; }
  float GetFloat(const std::string& name, float fallback = 0.0f) const;
  void SetFloat(const std::string& name, float value) { floats[name] = value; }
  // The colour factor the shader lays on the element.
  glm::vec4 Tint() const;
};

// A picture or a plain colour; `color` tints the picture, alpha included.
// Hidden (SetEnabled(false)) it draws nothing and takes no presses.
class UiImage : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void SetPicture(const std::string& path);
  void SetTexture(TexturePtr t) { texture = std::move(t); }
  bool Shown() const { return Enabled(); }
  void SetShown(bool shown) { SetEnabled(shown); }

  TexturePtr texture;
  glm::vec4 color{1.0f};
  bool preserveAspect = false;
  std::shared_ptr<UiMaterial> material;  // null: drawn plainly

 private:
  std::string picture_;
};

// A control's look follows its state: pressed, disabled (greyed, half
// transparent) or normal.
class UiSelectable : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on);
  bool Pressed() const { return pressed_; }
  // The tint and scale this control lays on its element and everything under it.
  virtual glm::vec4 StateTint() const;
  virtual float StateScale() const { return 1.0f; }

  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnDisable() override { pressed_ = false; }

 protected:
  bool interactable_ = true;
  bool pressed_ = false;
};

class UiButton : public UiSelectable {
 public:
  void Configure(const nlohmann::json& settings) override;
  void OnPointerUp(const PointerEvent& e) override;
  float StateScale() const override { return pressed_ ? pressedScale : 1.0f; }
  // Raises the click as a press and release on the button would.
  void Click();

  std::string onClick;
  float pressedScale = 0.92f;
  int clicks = 0;  // how many clicks it has raised
};

// Text in the child-friendly face: size in reference pixels, alignment, word
// wrap, "\r\n" line breaks and <b>…</b> bold runs.
//
// The text is English and shows in the current language through the catalogue
// ("translate": false in a layout, or SetTranslatedText, shows it as it stands).
class UiText : public Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void OnDestroy() override { cache_.reset(); }

  const std::string& GetText() const { return text_; }
  void SetText(const std::string& english) {
    text_ = english;
    literal_ = false;
  }
  // Text made up in code from texts already translated (or a child's input).
  void SetTranslatedText(const std::string& shown) {
    text_ = shown;
    literal_ = true;
  }
  // What is drawn: the translation of the text, or the text as it stands.
  std::string ShownText() const;
  void Draw(Renderer& renderer, const struct UiLaidOut& at, glm::vec4 tint, int layer);
  // Lays the shown text out for the element's rectangle and says whether it fits.
  struct Fit {
    std::string shown;
    glm::ivec2 need{0}, box{0};
    bool fits = true;
    int pixelSize = 0;  // the letters' size it is set in, after shrinking to fit
  };
  Fit Measure(const struct UiLaidOut& at) const;

  bool translate = true;
  // Longer than its box: shown a page at a time at its own size, a tap turning the page.
  bool paged = false;
  int page = 0;
  int Pages() const { return pages_; }
  void OnPointerUp(const PointerEvent& e) override;

  float size = 48.0f;
  float portraitSize = 0.0f;  // the size under a canvas in portrait, where set
  float shortSize = 0.0f;     // on a short screen, where set (else the portrait size)
  // The size it is set in under its canvas now.
  float ShownSize() const;
  // The element whose canvas scales it, where it is drawn for another one
  // (a control's own label) rather than sitting on an object.
  const Object* owner = nullptr;
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool wrap = true;

 private:
  std::string text_;
  bool literal_ = false;
  int pages_ = 1;
  struct Cache {
    std::string text;
    int fonts = -1;  // the faces' generation it was drawn with
    int pixelSize = 0;
    glm::ivec2 box{0};
    TextAlign align{};
    TextVAlign valign{};
    bool wrap = true;
    int page = 0;
    TexturePtr texture;
    TextLayoutResult layout;
    void reset() { texture.reset(); }
  } cache_;
  friend class UiInputField;
};

// A value from 0 to 1 set by dragging along its rectangle. A child "Fill"
// stretches to the value and a child "Handle" sits at it; without them the
// slider draws a track, a fill and a knob of its own.
class UiSlider : public UiSelectable {
 public:
  void Configure(const nlohmann::json& settings) override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerDrag(const PointerEvent& e) override;

  float Value() const { return value_; }
  // Raises onValueChanged when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void Arrange();  // places the Fill and Handle children

  std::string onValueChanged;
  glm::vec4 trackColor{0.85f, 0.85f, 0.9f, 1.0f};
  glm::vec4 fillColor{0.35f, 0.7f, 1.0f, 1.0f};
  glm::vec4 knobColor{1.0f, 0.8f, 0.2f, 1.0f};

 private:
  void DragTo(glm::vec2 screen);
  float value_ = 0.5f;
};

// On or off; a click flips it and raises onValueChanged with the new value. A
// child "Checkmark" shows its image while on; without one the toggle draws a mark.
class UiToggle : public UiSelectable {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override { Arrange(); }
  void OnPointerUp(const PointerEvent& e) override;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void Arrange();

  std::string onValueChanged;
  glm::vec4 markColor{0.2f, 0.7f, 0.3f, 1.0f};

 private:
  bool isOn_ = false;
};

// A line of typed text (SDL text input) with a caret. A press focuses it;
// Return, or a press elsewhere, ends the edit and raises onEndEdit with the text.
class UiInputField : public UiSelectable {
 public:
  void Configure(const nlohmann::json& settings) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDisable() override;
  void OnDestroy() override;

  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }
  bool Focused() const { return focused_; }
  void Focus();
  void EndEdit();
  // Typed text and editing keys while focused.
  void Type(const std::string& utf8);
  void Backspace();
  void Draw(Renderer& renderer, const struct UiLaidOut& at, glm::vec4 tint, int layer);

  std::string placeholder;
  std::string onEndEdit;
  std::string onValueChanged;
  float size = 48.0f;
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec4 placeholderColor{0.5f, 0.5f, 0.5f, 1.0f};
  int characterLimit = 0;  // 0: none

 private:
  std::string text_;
  bool focused_ = false;
  UiText label_;  // lays out and caches the shown text
};

// Where an element ended up: a map from its reference rectangle to output
// pixels (origin bottom-left) and the rectangle itself.
struct UiLaidOut {
  Object* object = nullptr;
  glm::mat3 toScreen{1.0f};  // reference space → output pixels
  glm::vec2 min{0.0f};       // rectangle in reference units
  glm::vec2 size{0.0f};
  glm::vec2 pivot{0.5f};
  glm::vec4 tint{1.0f};  // inherited from the controls above it
  int depth = 0;
  float zoom = 1.0f;  // how much a grid above scales it (texts are set at that size)

  glm::vec2 ToScreen(glm::vec2 ref) const;
  glm::vec2 FromScreen(glm::vec2 screen) const;  // back into reference units
  glm::vec2 Center() const { return ToScreen(min + size * 0.5f); }
  bool Contains(glm::vec2 screen) const;
  float Rotation() const;   // degrees
  glm::vec2 Scale() const;  // output pixels per reference unit, per axis
  // A screen item of this rectangle (the whole of it, or `part` of it in 0–1 fractions).
  DrawItem Item(const Texture* texture, glm::vec4 colour, glm::vec4 part = {0, 0, 1, 1}) const;
};

}  // namespace engine
