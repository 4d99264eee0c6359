// SPDX-License-Identifier: GPL-3.0-or-later
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PlatformSupport.h"
#include "engine/Clock.h"
#include "engine/Resources.h"
#include "engine/TextureLoader.h"

using engine::TextureLoader;

namespace {

// An ARGB picture from rows of texels.
SDL_Surface* Texels(int w, int h, const std::vector<uint32_t>& px) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y) {
    std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                &px[static_cast<size_t>(y) * static_cast<size_t>(w)], static_cast<size_t>(w) * 4);
  }
  return s;
}

uint32_t At(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                           static_cast<ptrdiff_t>(y) * s->pitch)[x];
}

TEST(PictureShrink, KeepsTheTexelsTheRendererPicksAtThatSize) {
  constexpr uint32_t kR = 0xFFFF0000u, kG = 0xFF00FF00u, kB = 0xFF0000FFu, kY = 0x80FFFF00u;
  const struct {
    const char* what;
    int w, h;
    std::vector<uint32_t> in;
    int ow, oh;
    std::vector<uint32_t> out;
  } cases[] = {
      {"every second texel, from the middle of the first pair", 4, 1, {kR, kG, kB, kY}, 2, 1, {kG, kY}},
      {"rows as columns", 1, 4, {kR, kG, kB, kY}, 1, 2, {kG, kY}},
      {"a third off: texels 0, 1 and 3", 4, 1, {kR, kG, kB, kY}, 3, 1, {kR, kG, kY}},
      {"alpha kept as it is", 2, 2, {kR, kR, kR, kY}, 1, 1, {kY}},
      {"never larger than the picture", 2, 1, {kR, kB}, 5, 3, {kR, kB}},
  };
  for (const auto& c : cases) {
    SDL_Surface* in = Texels(c.w, c.h, c.in);
    SDL_Surface* out = TextureLoader::Shrink(in, c.ow, c.oh);
    ASSERT_NE(out, nullptr) << c.what;
    const int ow = std::min(c.ow, c.w), oh = std::min(c.oh, c.h);
    ASSERT_EQ(out->w, ow) << c.what;
    ASSERT_EQ(out->h, oh) << c.what;
    for (int i = 0; i < ow * oh; ++i) EXPECT_EQ(At(out, i % ow, i / ow), c.out[static_cast<size_t>(i)]) << c.what;
    SDL_FreeSurface(out);
    SDL_FreeSurface(in);
  }
}

// A picture of four coloured quarters shown as a sprite of its top-right
// quarter (a frame of an atlas), in an app whose pictures arrive as in a
// window (no waiting for decodes).
class PictureSize : public ::testing::Test {
 protected:
  static constexpr uint32_t kQuarters[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  void SetUp() override {
    content = platform_test::TempDir("picture-size");
    std::vector<uint32_t> px(400 * 200);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 400; ++x) px[static_cast<size_t>(y * 400 + x)] = kQuarters[(y / 100) * 2 + x / 200];
    }
    SDL_Surface* s = Texels(400, 200, px);
    ASSERT_EQ(IMG_SavePNG(s, (content / "quarters.png").string().c_str()), 0);
    SDL_FreeSurface(s);
    t = platform_test::AppWith([](engine::TestApp&, engine::World&) {});
    t->engine().resources().SetContentDir(content);
    loader = t->engine().textures();
    loader->SetWaitForDecodes(false);
    tex = loader->Load("quarters.png");
    ASSERT_TRUE(tex && tex->Valid());
    sprite = t->world().CreateObject("Frame");
    // 200 × 100 texels at 100 a unit: 153.6 × 76.8 pixels (76.8 pixels a unit).
    sprite->AddComponent<engine::SpriteRenderer>()->SetSprite(tex, {0.5f, 0.5f}, 100.0f, {200, 0, 200, 100},
                                                              {0, 0, 200, 100});
  }
  // Frames drawn as in a window (a test app draws only when asked) until the
  // condition holds, giving the decoders time between frames.
  ::testing::AssertionResult DrawUntil(const std::function<bool()>& condition, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      t->Pixel(0, 0);
      if (condition()) return ::testing::AssertionSuccess();
      t->Step();
      if (loader->Refitting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionFailure() << "not within 20 s: " << what << " (kept " << tex->PixelWidth() << " of "
                                         << tex->Width() << ", drawn at " << tex->DrawnScale() << ")";
  }
  double Now() const { return t->engine().clock().TimeExact(); }
  std::filesystem::path content;
  std::unique_ptr<engine::TestApp> t;
  TextureLoader* loader = nullptr;
  engine::TexturePtr tex;
  engine::Object* sprite = nullptr;
};

TEST_F(PictureSize, KeptAtTheDrawnSizeSharpAgainWhenLargerAndLetGoWhileUnseen) {
  const glm::u8vec4 green{0, 255, 0, 255};
  auto kept = [&](int width) { return [&, width] { return tex->Valid() && tex->PixelWidth() == width; }; };
  // Drawn at 0.768 of its size: decoded again at that size once it settles.
  ASSERT_TRUE(DrawUntil(kept(307), "decoded again at 307 texels wide"));
  EXPECT_GE(Now(), TextureLoader::kSettleSeconds);
  EXPECT_EQ(tex->PixelHeight(), 153);
  EXPECT_EQ(tex->Width(), 400);  // sources and layouts keep the picture's own texels
  EXPECT_EQ(loader->Load("quarters.png"), tex);
  t->Step();
  for (int dx : {-70, 0, 70}) EXPECT_EQ(t->Pixel(512 + dx, 384), green) << dx;

  // Drawn twice as large (past its own size): its own texels again, at once.
  sprite->SetLocalScale({2.0f, 2.0f, 1.0f});
  const double grown = Now();
  ASSERT_TRUE(DrawUntil(kept(400), "its own texels again"));
  EXPECT_LT(Now() - grown, TextureLoader::kSettleSeconds);
  t->Step();
  for (int dx : {-140, 0, 140}) EXPECT_EQ(t->Pixel(512 + dx, 384), green) << dx;

  // Hidden: its texels go; shown again, they come back.
  sprite->SetActive(false);
  const size_t released = loader->Released();
  ASSERT_TRUE(DrawUntil([&] { return loader->Released() > released; }, "let go while hidden"));
  EXPECT_FALSE(tex->Valid());
  EXPECT_EQ(tex->Width(), 400);
  sprite->SetActive(true);
  ASSERT_TRUE(DrawUntil([&] { return tex->Valid(); }, "back when shown"));
  t->Step();
  EXPECT_EQ(t->Pixel(512, 384), green);
}

}  // namespace
