// SPDX-License-Identifier: GPL-3.0-or-later
// Anchored layout maths, without a renderer: the interface's own output size.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "support/TestEngine.h"

using engine::Object;
using engine::UiCanvas;
using engine::UiRect;

namespace {

// Answers every hit test with no, as an element that lets presses through.
class Refuser : public engine::Component, public engine::UiRaycastFilter {
 public:
  // The point and the camera are ignored, so a test turns the refusal on and off by enabling or
  // disabling the component.
  bool IsRaycastLocationValid(glm::vec2, const engine::Camera*) override { return false; }
};

class LayoutTest : public testutil::EngineTest {
 protected:
  // Each call makes another canvas, and all carry the same name, so tests hold on to the pointer
  // instead of looking it up.
  Object* Canvas() {
    Object* c = world().CreateObject("Canvas");
    c->AddComponent<UiCanvas>();
    return c;
  }
  // The image matters as much as the rectangle: it gives the element something drawn, and an
  // element whose image is off takes no hits.
  Object* Element(Object* parent, const std::string& name, const nlohmann::json& rect) {
    Object* o = world().CreateObject(name, parent);
    o->AddComponent<UiRect>()->Configure(rect);
    o->AddComponent<engine::UiImage>();
    return o;
  }
  // Bottom-left and top-right corners on screen.
  std::pair<glm::vec2, glm::vec2> Corners(const Object& o) {
    auto at = engine().ui().Locate(o);
    EXPECT_TRUE(at.has_value());
    // EXPECT does not leave the function, so a failed lookup returns zero corners here instead of
    // reading an empty optional.
    if (!at) return {};
    // Screen y grows upwards in these tests, so min is the bottom-left corner. With a rotated
    // element the two points are still its own corners, no longer the lowest and highest on
    // screen.
    return {at->ToScreen(at->min), at->ToScreen(at->min + at->size)};
  }
};

struct AnchorCase {
  glm::vec2 screen;
  nlohmann::json rect;
  glm::vec2 lo, hi;  // expected corners in output pixels
};

TEST_F(LayoutTest, AnchorsAndOffsetsAtSeveralWindowSizes) {
  // Anchors are fractions of the parent; offsets are then added to the anchored corners in
  // reference pixels.
  const nlohmann::json full = {
      {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}};
  // Both anchors sit on the top-right corner, so the offsets alone give the size: 200 by 100
  // reference pixels.
  const nlohmann::json corner = {
      {"anchorMin", {1, 1}}, {"anchorMax", {1, 1}}, {"offsetMin", {-200, -100}}, {"offsetMax", {0, 0}}};
  const nlohmann::json band = {
      {"anchorMin", {0.25, 0.1}}, {"anchorMax", {0.75, 0.2}}, {"offsetMin", {10, 0}}, {"offsetMax", {-10, 0}}};
  // The expected scale is the smaller of width / 2048 and height / 1536. For 1280 × 720 that is
  // min(0.625, 0.46875), so the corner box starts at 1280 - 93.75 = 1186.25 and 720 - 46.875 =
  // 673.125. For 800 × 800 it is 800 / 2048 = 0.390625.
  const AnchorCase cases[] = {
      {{1024, 768}, full, {0, 0}, {1024, 768}},
      {{1280, 720}, full, {0, 0}, {1280, 720}},
      // Offsets are reference pixels: half a pixel each at 768 high, 720/1536 at 720.
      {{1024, 768}, corner, {924, 718}, {1024, 768}},
      {{1280, 720}, corner, {1280 - 200 * 0.46875f, 720 - 100 * 0.46875f}, {1280, 720}},
      // Narrower than 4:3 the width decides, so a portrait window keeps the whole layout.
      {{800, 800}, corner, {800 - 200 * 800 / 2048.0f, 800 - 100 * 800 / 2048.0f}, {800, 800}},
      // The reference space is as wide as the window allows: 2048 at 4:3, wider at 16:9.
      {{1024, 768}, band, {256 + 5, 76.8f}, {768 - 5, 153.6f}},
      {{1280, 720}, band, {320 + 10 * 0.46875f, 72}, {960 - 10 * 0.46875f, 144}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rect.dump() + " at " + std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
    // A fresh engine for each case leaves no canvas from the one before. The screen size is set
    // after it, as it belongs to the new engine.
    Restart();
    engine().ui().SetScreenSize(c.screen);
    Object* e = Element(Canvas(), "E", c.rect);
    auto [lo, hi] = Corners(*e);
    EXPECT_NEAR(lo.x, c.lo.x, 0.01f);
    EXPECT_NEAR(lo.y, c.lo.y, 0.01f);
    EXPECT_NEAR(hi.x, c.hi.x, 0.01f);
    EXPECT_NEAR(hi.y, c.hi.y, 0.01f);
  }
}

TEST_F(LayoutTest, ChildrenFollowTheirParentWhenTheWindowChanges) {
  engine().ui().SetScreenSize({1024, 768});
  Object* bar =
      Element(Canvas(), "Bar",
              {{"anchorMin", {0.2, 0}}, {"anchorMax", {0.8, 0.06}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}});
  Object* star = Element(
      bar, "Star", {{"anchorMin", {0.5, 0}}, {"anchorMax", {0.75, 1}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}});
  // The bar runs from 0.2 to 0.8 of the width, so the star's anchors of 0.5 and 0.75 fall at 0.2 +
  // 0.3 = 0.5 and 0.2 + 0.45 = 0.65 of the window. At 1024 wide that is 512 and 665.6.
  auto [lo, hi] = Corners(*star);
  EXPECT_NEAR(lo.x, 1024 * (0.2f + 0.6f * 0.5f), 0.01f);
  EXPECT_NEAR(hi.x, 1024 * (0.2f + 0.6f * 0.75f), 0.01f);
  EXPECT_NEAR(hi.y, 768 * 0.06f, 0.01f);
  // Nothing is rebuilt or stepped after the change: Locate itself must answer for the new size.
  // The expected edges are 800 and 1040.
  engine().ui().SetScreenSize({1600, 900});
  std::tie(lo, hi) = Corners(*star);
  EXPECT_NEAR(lo.x, 1600 * 0.5f, 0.01f);
  EXPECT_NEAR(hi.x, 1600 * 0.65f, 0.01f);
  EXPECT_NEAR(hi.y, 900 * 0.06f, 0.01f);
}

TEST_F(LayoutTest, RotationTurnsAboutThePivotAndCarriesChildren) {
  // At this size a reference pixel is half an output pixel, so the element below is 100 by 50 on
  // screen about the centre, 512, 384.
  engine().ui().SetScreenSize({1024, 768});
  // 200 × 100 reference pixels centred on the screen, turned a quarter.
  Object* e = Element(Canvas(), "E",
                      {{"anchorMin", {0.5, 0.5}},
                       {"anchorMax", {0.5, 0.5}},
                       {"offsetMin", {-100, -50}},
                       {"offsetMax", {100, 50}},
                       {"rotation", 90}});
  // An element of no size on the middle of the parent's right edge, which makes its centre a
  // marker for where that point is carried.
  Object* child =
      Element(e, "C", {{"anchorMin", {1, 0.5}}, {"anchorMax", {1, 0.5}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}});
  auto at = engine().ui().Locate(*e);
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->Rotation(), 90.0f, 1e-3f);
  // Before the turn this point lies 50 pixels right of the centre. A positive rotation is
  // anticlockwise, so it ends 50 pixels above.
  const glm::vec2 right = at->ToScreen(at->min + glm::vec2(at->size.x, at->size.y * 0.5f));
  EXPECT_NEAR(right.x, 512.0f, 0.01f);  // the right edge's middle is now above the centre
  EXPECT_NEAR(right.y, 384.0f + 50.0f, 0.01f);
  // The long side now stands upright: it reaches 50 pixels up, so 45 is inside, but only 25
  // sideways, so 45 is outside.
  EXPECT_TRUE(at->Contains({512, 384 + 45}));
  EXPECT_FALSE(at->Contains({512 + 45, 384}));
  auto c = engine().ui().Locate(*child);
  ASSERT_TRUE(c);
  EXPECT_NEAR(c->Center().x, 512.0f, 0.01f);
  EXPECT_NEAR(c->Center().y, 434.0f, 0.01f);
}

TEST_F(LayoutTest, HitsTakeTheTopmostElementAndSkipRefusingOnes) {
  engine().ui().SetScreenSize({1024, 768});
  const nlohmann::json full = {
      {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}};
  // The higher canvas is made first: sort order, not creation, puts it on top.
  Object* high = Canvas();
  // The low canvas keeps its default order, which must be below 3 for the glass to win.
  high->GetComponent<UiCanvas>()->sortOrder = 3;
  Object* glass = Element(high, "Glass", full);
  Object* low = Canvas();
  Object* back = Element(low, "Back", full);
  EXPECT_EQ(engine().ui().Hit({100, 100}), glass);
  auto* refuse = glass->AddComponent<Refuser>();
  EXPECT_EQ(engine().ui().Hit({100, 100}), back);
  // A disabled filter is no longer asked, so the glass takes the hit again.
  refuse->SetEnabled(false);
  EXPECT_EQ(engine().ui().Hit({100, 100}), glass);
  // This stays off to the end of the test, so from here on only the back element can answer.
  glass->GetComponent<UiRect>()->raycast = false;
  EXPECT_EQ(engine().ui().Hit({100, 100}), back);
  back->GetComponent<engine::UiImage>()->SetEnabled(false);  // hidden images take nothing
  EXPECT_EQ(engine().ui().Hit({100, 100}), nullptr);
  // The image is switched on again first, so that the disabled canvas is the only reason for the
  // last miss.
  back->GetComponent<engine::UiImage>()->SetEnabled(true);
  low->GetComponent<UiCanvas>()->SetEnabled(false);
  EXPECT_EQ(engine().ui().Hit({100, 100}), nullptr);
}

TEST_F(LayoutTest, SwitchedOffCanvasOrImageStaysFindableByName) {
  Object* c = Canvas();
  c->SetName("CanvasMenuPanel");
  Object* img = Element(c, "PanelTransparentCover", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}});
  // SetDrawn and SetShown hide without deactivating the objects, which is why the lookups by name
  // below still find them while Locate gives nothing.
  c->GetComponent<UiCanvas>()->SetDrawn(false);
  img->GetComponent<engine::UiImage>()->SetShown(false);
  EXPECT_EQ(world().Find("CanvasMenuPanel"), c);
  EXPECT_EQ(world().Find("PanelTransparentCover"), img);
  EXPECT_EQ(c->FindChild("PanelTransparentCover"), img);
  EXPECT_FALSE(engine().ui().Locate(*img).has_value());  // nothing drawn, nothing to press
}

}  // namespace

// The home screen's theme buttons: as many columns as give the largest cells.
TEST(GridChoice, ColumnsFollowTheCountAndTheShapeOfTheArea) {
  engine::UiGrid grid;
  grid.cell = {400, 444};
  grid.gap = {71, 24.48f};
  grid.maxScale = 1.6f;
  struct Case {
    int n;
    glm::vec2 area;
    int columns, rows;
  };
  // A tablet held upright, and a phone's tall screen (twelve in two columns
  // give bigger buttons than three narrow ones).
  const glm::vec2 landscape{1342, 912}, upright{1342, 2000}, phone{1342, 3800};
  for (const Case& c :
       {Case{6, landscape, 3, 2}, Case{12, landscape, 4, 3}, Case{6, upright, 2, 3}, Case{12, upright, 3, 4},
        Case{12, phone, 2, 6}, Case{1, landscape, 1, 1}, Case{7, landscape, 4, 2}}) {
    const auto g = grid.Choose(c.n, c.area);
    EXPECT_EQ(g.columns, c.columns) << c.n << " in " << c.area.x << "x" << c.area.y;
    EXPECT_EQ(g.rows, c.rows) << c.n << " in " << c.area.x << "x" << c.area.y;
    EXPECT_LE(g.scale, grid.maxScale);
  }
}

TEST_F(LayoutTest, AGridPlacesItsShownChildrenInRowsTopFirst) {
  engine().ui().SetScreenSize({2048, 1536});
  Object* canvas = Canvas();
  // A band across the screen: one row is the shape that fits it.
  Object* panel =
      Element(canvas, "Panel",
              {{"anchorMin", {0, 0.45}}, {"anchorMax", {1, 0.55}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}});
  panel->AddComponent<engine::UiGrid>()->Configure({{"cell", {100, 100}}, {"gap", {10, 10}}});
  const nlohmann::json fill = {
      {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}};
  std::vector<Object*> cells;
  for (int k = 0; k < 4; ++k) cells.push_back(Element(panel, "Cell" + std::to_string(k), fill));
  cells[1]->SetActive(false);  // a hidden child takes no cell
  world().Step(0.0f);
  // Three shown in one row, centred, 100 px each.
  const auto [lo0, hi0] = Corners(*cells[0]);
  const auto [lo2, hi2] = Corners(*cells[2]);
  const auto [lo3, hi3] = Corners(*cells[3]);
  EXPECT_FLOAT_EQ(hi0.x - lo0.x, 100.0f);
  EXPECT_FLOAT_EQ(lo2.x, hi0.x + 10.0f);
  EXPECT_FLOAT_EQ(lo3.x, hi2.x + 10.0f);
  EXPECT_FLOAT_EQ((lo0.x + hi3.x) / 2.0f, 1024.0f);
  EXPECT_FLOAT_EQ(lo0.y, lo3.y);
}
