// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <glm/gtc/quaternion.hpp>

#include "PlatformSupport.h"
#include "engine/Camera.h"

using engine::Camera;
using platform_test::AppWith;
using platform_test::Picture;
using platform_test::Solid;

namespace {

const glm::u8vec4 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Output is 1024 × 768 under a size-5 camera: 76.8 pixels per unit, the
// world origin at pixel (512, 384).
TEST(Drawing, NearerDepthCoversFartherWhateverTheOrder) {
  auto t = AppWith([](engine::TestApp& app, engine::World& w) {
    Picture(w, "Near", Solid(app, 100, 100, kRed), {0, 0, -1});
    Picture(w, "Far", Solid(app, 200, 200, kGreen), {0, 0, 3});
    Picture(w, "Middle", Solid(app, 150, 150, kBlue), {0, 0, 1});
  });
  EXPECT_EQ(t->Pixel(512, 384), kRed);
  EXPECT_EQ(t->Pixel(512 + 70, 384), kGreen);  // outside blue (57.6 px), inside green (76.8 px)
  EXPECT_EQ(t->Pixel(512 + 50, 384), kBlue);   // outside red (38.4 px)
  // Clear colour far away from every picture.
  const glm::vec4 clear = Camera::Main()->clearColor;
  const glm::u8vec4 corner = t->Pixel(2, 2);
  EXPECT_NEAR(corner.r, clear.r * 255, 1);
  EXPECT_NEAR(corner.b, clear.b * 255, 1);
}

TEST(Drawing, PivotPlacesThePictureAroundItsPosition) {
  // Bottom-left pivot at the origin: the picture lies up and to the right.
  auto t = AppWith([](engine::TestApp& app, engine::World& w) {
    Picture(w, "BL", Solid(app, 100, 100, kRed), {0, 0, 0}, {0, 0});
  });
  EXPECT_EQ(t->Pixel(512 + 10, 384 - 10), kRed);
  EXPECT_EQ(t->Pixel(512 + 70, 384 - 70), kRed);
  EXPECT_NE(t->Pixel(512 - 10, 384 - 10), kRed);
  EXPECT_NE(t->Pixel(512 + 10, 384 + 10), kRed);
  EXPECT_NE(t->Pixel(512 + 80, 384 - 10), kRed);
}

TEST(Drawing, ScaleRotationAndTint) {
  engine::Object* wide = nullptr;
  auto t = AppWith([&](engine::TestApp& app, engine::World& w) {
    // 2 × 0.5 units, turned a quarter counter-clockwise: 0.5 wide, 2 high.
    wide = Picture(w, "Wide", Solid(app, 200, 50, kRed), {-3, 0, 0});
    wide->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    // Scaled by 2: 2 × 2 units; half-transparent blue tint over green.
    Picture(w, "Under", Solid(app, 200, 200, kGreen), {3, 0, 1});
    auto* o = Picture(w, "Over", Solid(app, 100, 100, {255, 255, 255, 255}), {3, 0, 0});
    o->SetLocalScale({2, 2, 1});
    o->GetComponent<engine::SpriteRenderer>()->tint = {0, 0, 1, 0.5f};
  });
  const int cx = 512 - static_cast<int>(3 * 76.8f);
  EXPECT_EQ(t->Pixel(cx, 384 - 70), kRed);  // 0.9 units up: inside the turned picture
  EXPECT_NE(t->Pixel(cx + 40, 384), kRed);  // 0.52 units right: outside it
  const glm::u8vec4 mix = t->Pixel(512 + static_cast<int>(3 * 76.8f) + 60, 384);
  EXPECT_NEAR(mix.b, 128, 2);
  EXPECT_NEAR(mix.g, 127, 2);
  EXPECT_EQ(mix.r, 0);
}

TEST(Drawing, ScreenItemsDrawOverTheWorldByLayer) {
  struct Overlay : engine::Component, engine::Drawable {
    engine::TexturePtr tex;
    void Draw(engine::Renderer& r) override {
      engine::DrawItem a;
      a.size = {100, 100};
      a.position = {512, 384, 0};
      a.tint = {0, 0, 1, 1};
      r.SubmitScreen(a, 2);
      engine::DrawItem b = a;
      b.size = {200, 200};
      b.tint = {1, 0, 0, 1};
      r.SubmitScreen(b, 1);  // lower layer, under a
    }
  };
  auto t = AppWith([](engine::TestApp& app, engine::World& w) {
    Picture(w, "World", Solid(app, 500, 500, kGreen), {0, 0, -5});
    w.CreateObject("Overlay")->AddComponent<Overlay>();
  });
  EXPECT_EQ(t->Pixel(512, 384), kBlue);
  EXPECT_EQ(t->Pixel(512 + 80, 384), kRed);
  EXPECT_EQ(t->Pixel(512 + 150, 384), kGreen);
}

// Small turned pictures are drawn by our own sampler in software, large ones by
// SDL; both must agree on which way a picture turns, mirrors and blends.
TEST(Drawing, TurnedPicturesKeepOrientationMirrorAndTintWhateverTheirSize) {
  struct Case {
    int w, h;     // picture pixels (small: our sampler; large: SDL's)
    float scale;  // so that both cover 3 × 0.6 units
    bool flipX;
  };
  const Case cases[] = {{150, 30, 2.0f, false}, {150, 30, 2.0f, true}, {600, 120, 0.5f, false}, {600, 120, 0.5f, true}};
  for (const Case& c : cases) {
    auto t = AppWith([&](engine::TestApp& app, engine::World& w) {
      // Left half red, right half blue, turned a quarter counter-clockwise.
      std::vector<uint8_t> px(static_cast<size_t>(c.w) * static_cast<size_t>(c.h) * 4);
      for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
          uint8_t* q = &px[(static_cast<size_t>(y) * static_cast<size_t>(c.w) + static_cast<size_t>(x)) * 4];
          q[0] = x < c.w / 2 ? 255 : 0;
          q[2] = x < c.w / 2 ? 0 : 255;
          q[3] = 255;
        }
      }
      engine::Object* o =
          Picture(w, "Turned", app.app().renderer().CreateTextureRGBA(px.data(), c.w, c.h, "two"), {0, 0, 0});
      o->SetLocalScale({c.scale, c.scale, 1});
      o->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
      auto* sr = o->GetComponent<engine::SpriteRenderer>();
      sr->flipX = c.flipX;
      sr->tint = {1, 1, 1, 0.5f};
      Picture(w, "Under", Solid(app, 400, 400, kGreen), {0, 0, 1});
    });
    // 0.75 units above and below the centre; half the picture over green.
    const glm::u8vec4 up = t->Pixel(512, 384 - 58), down = t->Pixel(512, 384 + 58);
    const glm::u8vec4& blueOver = c.flipX ? down : up;
    const glm::u8vec4& redOver = c.flipX ? up : down;
    EXPECT_NEAR(blueOver.b, 128, 2) << c.w << " flip " << c.flipX;
    EXPECT_NEAR(blueOver.g, 127, 2) << c.w << " flip " << c.flipX;
    EXPECT_EQ(blueOver.r, 0) << c.w << " flip " << c.flipX;
    EXPECT_NEAR(redOver.r, 128, 2) << c.w << " flip " << c.flipX;
    EXPECT_EQ(redOver.b, 0) << c.w << " flip " << c.flipX;
    EXPECT_EQ(t->Pixel(512 + 40, 384), kGreen) << c.w;  // 0.52 units beside: outside the turned picture
  }
}

// Flat fills are blended straight into the headless target; they must match
// ordinary alpha blending, keep to the clip and let later items draw over them.
TEST(Drawing, FlatFillsBlendClipAndStayInOrder) {
  struct Fills : engine::Component, engine::Drawable {
    void Draw(engine::Renderer& r) override {
      engine::DrawItem veil;
      veil.size = {1024, 768};
      veil.pivot = {0, 0};
      veil.position = {0, 0, 0};
      veil.tint = {1, 1, 1, 0.2f};
      r.SubmitScreen(veil, 1);
      engine::DrawItem clipped = veil;
      clipped.tint = {0, 0, 0, 1};
      clipped.clip = {0, 0, 100, 768};  // the left 100 pixels only
      r.SubmitScreen(clipped, 2);
      engine::DrawItem over;
      over.size = {10, 10};
      over.position = {600, 384, 0};
      over.tint = {0, 0, 1, 1};
      r.SubmitScreen(over, 3);
    }
  };
  auto t = AppWith([](engine::TestApp& app, engine::World& w) {
    Picture(w, "Under", Solid(app, 2000, 2000, kRed), {0, 0, 1});
    w.CreateObject("Fills")->AddComponent<Fills>();
  });
  const glm::u8vec4 veiled = t->Pixel(512, 200);  // red under 20 % white
  EXPECT_NEAR(veiled.r, 255, 1);
  EXPECT_NEAR(veiled.g, 51, 1);
  EXPECT_NEAR(veiled.b, 51, 1);
  EXPECT_EQ(t->Pixel(50, 200), glm::u8vec4(0, 0, 0, 255));
  EXPECT_NEAR(t->Pixel(150, 200).g, 51, 1);
  EXPECT_EQ(t->Pixel(600, 384), kBlue);
}

// An atlas frame trimmed of its empty border lands on the very pixels of the
// whole frame, straight (as SDL scales) or turned and mirrored (our sampler),
// tinted or see-through; a part that reaches past its frame is drawn whole.
TEST(Drawing, ATrimmedFrameDrawsAsItsWholeFrame) {
  struct Case {
    float scale, degrees;
    bool flipX;
    float alpha;
  };
  const Case cases[] = {{1.37f, 0, false, 1},
                        {0.71f, 0, false, 0.6f},
                        {2.2f, 12, true, 1},
                        {1.3f, 33, false, 1},
                        {0.9f, -70, true, 0.5f}};
  constexpr int kW = 20, kH = 16;  // the whole frame; the drawing covers (5, 4) to (14, 10)
  auto paint = [](int x, int y) -> glm::u8vec4 {
    if (x < 5 || y < 4 || x >= 14 || y >= 11) return {0, 0, 0, 0};
    return {static_cast<uint8_t>(40 + x * 13), static_cast<uint8_t>(200 - y * 9), 90,
            static_cast<uint8_t>(120 + x * 9)};
  };
  for (const Case& c : cases) {
    std::vector<glm::u8vec4> shots[2];
    for (int trimmed = 0; trimmed < 2; ++trimmed) {
      auto t = AppWith(
          [&](engine::TestApp& app, engine::World& w) {
            Picture(w, "Under", Solid(app, 400, 400, kGreen), {0, 0, 1});
            // The trimmed atlas has opaque neighbours round the part: none may show.
            const int aw = trimmed ? 13 : kW, ah = trimmed ? 11 : kH;
            std::vector<uint8_t> px(static_cast<size_t>(aw) * static_cast<size_t>(ah) * 4, 255);
            for (int y = 0; y < ah; ++y) {
              for (int x = 0; x < aw; ++x) {
                const bool inPart = !trimmed || (x >= 2 && y >= 3 && x < 11 && y < 10);
                if (!inPart) continue;
                const glm::u8vec4 q = trimmed ? paint(x - 2 + 5, y - 3 + 4) : paint(x, y);
                std::memcpy(&px[(static_cast<size_t>(y) * static_cast<size_t>(aw) + static_cast<size_t>(x)) * 4], &q,
                            4);
              }
            }
            engine::Object* o = w.CreateObject("Framed");
            o->SetLocalPosition({0.131f, -0.277f, 0});
            o->SetLocalScale({c.scale, c.scale, 1});
            o->SetLocalRotation(glm::angleAxis(glm::radians(c.degrees), glm::vec3(0, 0, 1)));
            auto* sr = o->AddComponent<engine::SpriteRenderer>();
            auto tex = app.app().renderer().CreateTextureRGBA(px.data(), aw, ah, "atlas");
            if (trimmed) {
              sr->SetSprite(tex, {0.5f, 0.5f}, 10.0f, {2, 3, 9, 7}, {5, 4, kW, kH});
            } else {
              sr->SetSprite(tex, {0.5f, 0.5f}, 10.0f);
            }
            EXPECT_EQ(sr->LocalSize(), glm::vec2(2.0f, 1.6f)) << "the whole frame's size";
            sr->flipX = c.flipX;
            sr->tint = {1, 0.8f, 1, c.alpha};
          },
          240, 180);
      for (int y = 40; y < 140; ++y) {
        for (int x = 60; x < 180; ++x) shots[trimmed].push_back(t->Pixel(x, y));
      }
    }
    int differ = 0;
    for (size_t i = 0; i < shots[0].size(); ++i) differ += shots[0][i] != shots[1][i];
    EXPECT_EQ(differ, 0) << "scale " << c.scale << " turned " << c.degrees << " flip " << c.flipX;
  }

  // A raised arm past the frame's left edge: drawn, not cut at the frame.
  auto t = AppWith(
      [&](engine::TestApp& app, engine::World& w) {
        Picture(w, "Under", Solid(app, 400, 400, kGreen), {0, 0, 1});
        engine::Object* o = w.CreateObject("Reaching");
        auto* sr = o->AddComponent<engine::SpriteRenderer>();
        // 30 red texels of which the first 10 lie left of a 20-wide frame centred on the origin.
        sr->SetSprite(Solid(app, 30, 10, kRed), {0.5f, 0.5f}, 10.0f, {0, 0, 30, 10}, {-10, 0, 20, 10});
      },
      240, 180);
  // 18 pixels a unit: the frame spans x 102..138; the arm reaches to 84.
  EXPECT_EQ(t->Pixel(90, 90), kRed);
  EXPECT_EQ(t->Pixel(130, 90), kRed);
  EXPECT_EQ(t->Pixel(145, 90), kGreen);
}

// A picture with a pattern (a texel off shows), `alpha` at its edges.
engine::TexturePtr Pattern(engine::TestApp& t, int w, int h, uint8_t alpha) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      const bool edge = x < w / 5 || y < h / 5 || x >= w - w / 5 || y >= h - h / 5;
      p[0] = static_cast<uint8_t>(x * 255 / w);
      p[1] = static_cast<uint8_t>(y * 255 / h);
      p[2] = static_cast<uint8_t>((x ^ y) & 1 ? 200 : 40);
      p[3] = edge ? alpha : 255;
    }
  }
  return t.app().renderer().CreateTextureRGBA(px.data(), w, h, "pattern");
}

// Frames where a few things moved are drawn only where they were and are:
// each must show exactly what drawing the whole frame shows, however the
// pictures are scaled, turned, mirrored, tinted or filled.
TEST(Drawing, APartialRedrawShowsWhatAWholeFrameShows) {
  std::vector<engine::Object*> movers;
  auto t = AppWith(
      [&](engine::TestApp& app, engine::World& w) {
        // A large opaque backdrop (read through a lock) and a small one.
        Picture(w, "Back", Pattern(app, 300, 300, 255), {0, 0, 3})->SetLocalScale({3.7f, 2.9f, 1});
        Picture(w, "Patch", Pattern(app, 40, 30, 255), {-3, 2, 2})->SetLocalScale({4.3f, 3.1f, 1});
        movers.push_back(Picture(w, "Scaled", Pattern(app, 50, 40, 90), {-2, 0, 1}));
        movers.push_back(Picture(w, "Turned", Pattern(app, 30, 30, 0), {1, 1, 0.5f}));
        movers.push_back(Picture(w, "Mirrored", Pattern(app, 24, 36, 160), {2, -1, 0.25f}));
        movers.push_back(Picture(w, "Fill", Solid(app, 8, 8, {0, 0, 255, 128}), {0, -2, 0}));
        movers[2]->GetComponent<engine::SpriteRenderer>()->flipX = true;
        movers[3]->GetComponent<engine::SpriteRenderer>()->tint = {1, 0.5f, 0.8f, 0.7f};
      },
      320, 240);
  auto pose = [&](int frame) {
    const float k = static_cast<float>(frame);
    movers[0]->SetLocalPosition({-2 + 0.173f * k, 0.091f * k, 1});
    movers[0]->SetLocalScale({1 + 0.07f * k, 1 + 0.05f * k, 1});
    movers[1]->SetLocalRotation(glm::angleAxis(glm::radians(7.0f * k), glm::vec3(0, 0, 1)));
    movers[2]->SetLocalPosition({2 - 0.13f * k, -1 + 0.06f * k, 0.25f});
    movers[3]->SetLocalPosition({0.21f * k, -2, 0});
  };
  engine::Renderer& r = t->app().renderer();
  constexpr int kFrames = 12;
  std::vector<std::vector<glm::u8vec4>> partial;
  int partials = 0;
  const uint64_t before = r.PixelsDrawn();
  t->RedrawAndRead();
  for (int i = 0; i < kFrames; ++i) {
    pose(i);
    partial.push_back(t->RedrawAndRead());
    partials += r.LastWasPartial();
  }
  EXPECT_GE(partials, kFrames - 1) << "few things move: part frames";
  EXPECT_LT(r.PixelsDrawn() - before, static_cast<uint64_t>(kFrames) * 320 * 240 * 3 / 4);
  for (int i = 0; i < kFrames; ++i) {
    pose(i);
    r.Invalidate();
    const auto whole = t->RedrawAndRead();
    ASSERT_FALSE(r.LastWasPartial());
    int differ = 0;
    for (size_t p = 0; p < whole.size(); ++p) differ += whole[p] != partial[static_cast<size_t>(i)][p];
    EXPECT_EQ(differ, 0) << "frame " << i;
  }
}

TEST(Drawing, ScreenshotIsAPngOfTheOutput) {
  auto t = AppWith(
      [](engine::TestApp& app, engine::World& w) {
        Picture(w, "P", Solid(app, 100, 100, kRed), {0, 0, 0});
      },
      320, 200);
  const auto file = platform_test::TempDir("shot") / "sub" / "shot.png";
  ASSERT_TRUE(t->Screenshot(file));
  std::ifstream in(file, std::ios::binary);
  std::string head(24, '\0');
  in.read(head.data(), 24);
  ASSERT_EQ(head.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
           (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
  };
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 200);
}

struct CameraCase {
  bool ortho;
  glm::vec3 camPos;
  glm::vec3 world;
};

TEST(Cameras, ScreenAndWorldRoundTripAndViewVolume) {
  auto t = AppWith([](engine::TestApp&, engine::World&) {});
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  const CameraCase cases[] = {
      {true, {0, 0, -10}, {1.5f, -2.0f, 0.0f}},
      {true, {3, 1, -5}, {-4.0f, 2.5f, 7.0f}},
      {false, {0, 0, -10}, {1.5f, -2.0f, 0.0f}},
      {false, {2, 0, -20}, {-3.0f, 4.0f, 15.0f}},
  };
  for (const auto& c : cases) {
    cam->orthographic = c.ortho;
    cam->object().SetLocalPosition(c.camPos);
    const glm::vec3 s = cam->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.z, c.world.z - c.camPos.z, 1e-4);
    const glm::vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, c.world.x, 1e-3) << c.ortho;
    EXPECT_NEAR(back.y, c.world.y, 1e-3) << c.ortho;
    EXPECT_NEAR(back.z, c.world.z, 1e-3) << c.ortho;
  }
  cam->orthographic = true;
  cam->object().SetLocalPosition({0, 0, -10});
  EXPECT_EQ(cam->WorldToScreenPoint({0, 5, 0}), glm::vec3(512, 768, 10));  // top edge, centre
  EXPECT_TRUE(cam->InView({6.6f, 4.9f, 0}));
  EXPECT_FALSE(cam->InView({6.8f, 0, 0}));    // beyond 6.667 sideways
  EXPECT_FALSE(cam->InView({0, 0, -10.1f}));  // behind the camera
  EXPECT_TRUE(cam->InView({6.8f, 0, 0}, 0.2f));
}

}  // namespace
