// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "PlatformSupport.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/Resources.h"
#include "engine/TextureLoader.h"

using engine::TextureLoader;

namespace {

TEST(PictureUrls, FolderUrlRules) {
  const struct {
    const char* folder;
    const char* file;
    const char* url;
  } cases[] = {
      {"/data/content", "Space/rocket.png", "file:///data/content/Space/rocket.png"},
      {"/data/content/", "a.png", "file:///data/content/a.png"},
      {"/my data", "big red ball.png", "file:///my%20data/big%20red%20ball.png"},
      {"/d", "100%+#&?ü.png", "file:///d/100%+#&?ü.png"},  // nothing else escaped
      {"jar:file:///app.apk!/assets", "x y.png", "jar:file:///app.apk!/assets/x%20y.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextureLoader::FolderUrl(c.folder, c.file), c.url);

  std::string err;
  EXPECT_EQ(TextureLoader::UrlToPath("file:///my%20data/a%20b.png", &err), std::filesystem::path("/my data/a b.png"));
  // A percent sign without two hex digits after it stays as it is. FolderUrl leaves "%" unescaped,
  // so a name such as "100%+.png" has to come back unchanged.
  EXPECT_EQ(TextureLoader::UrlToPath("file:///d/100%+.png", &err), std::filesystem::path("/d/100%+.png"));
  // An address that is not a local file gives no path, and the message must quote the address.
  EXPECT_FALSE(TextureLoader::UrlToPath("http://example.org/a.png", &err));
  EXPECT_NE(err.find("http://example.org/a.png"), std::string::npos);
}

// The first screen's pictures are decoding once the app is made, the
// mascot's atlas (named through its template in the layout) too.
TEST(FirstScreen, ItsPicturesDecodeFromTheMomentTheAppIsMade) {
  engine::AppOptions o;
  o.headless = true;
  o.dataDir = platform_test::TempDir("first-screen");
  o.assetDir = BIMSY_ASSET_DIR;
  o.contentDir = BIMSY_CONTENT_DIR;
  o.screen = "KIPO_Home";
  o.logToStderr = false;
  engine::App app(o);
  ASSERT_TRUE(app.Ok()) << app.Error();
  const TextureLoader* loader = app.engine().textures();
  ASSERT_NE(loader, nullptr);
  // No frame is stepped before this check, so the prefetches must have been started while the App
  // was being constructed.
  for (const char* picture : {"ui/home_background.png", "ui/title.png", "mascot/smilik.png"}) {
    EXPECT_TRUE(loader->Prefetching(picture)) << picture;
  }
}

// Gives each test its own content folder, holding one real PNG, and a running app whose resources
// point there. The loader is borrowed from the engine inside t, so it must not be used after t is
// gone.
class PictureLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    content = platform_test::TempDir("content");
    t = platform_test::AppWith([](engine::TestApp&, engine::World&) {});
    t->engine().resources().SetContentDir(content);
    loader = t->engine().textures();
    // A small picture, written by the renderer so it is a real PNG.
    auto tex = platform_test::Solid(*t, 3, 2, {10, 20, 30, 255});
    engine::Object* o = platform_test::Picture(t->world(), "P", tex, {0, 0, 0});
    (void)o;
    std::filesystem::create_directories(content / "my pics");
    // This saves the whole rendered frame, not the 3x2 texture, so the file is 1024x768. Later
    // tests rely on that size.
    ASSERT_TRUE(t->Screenshot(content / "my pics" / "big red ball.png"));
  }
  std::filesystem::path content;
  std::unique_ptr<engine::TestApp> t;
  TextureLoader* loader = nullptr;
};

TEST_F(PictureLoading, BlanksInTheNameLoadInALaterFrame) {
  const std::string url = TextureLoader::FolderUrl(content.string(), "my pics/big red ball.png");
  ASSERT_NE(url.find("my%20pics/big%20red%20ball.png"), std::string::npos);
  int calls = 0;
  bool ok = false;
  auto f = loader->Fetch(url, [&](engine::PictureFetch& done) {
    ++calls;
    ok = done.Ok();
  });
  // Even a local file is not finished inside Fetch; the result and the callback arrive during a
  // Step.
  EXPECT_FALSE(f->Done());
  t->Step();  // the fetch was made before this frame: it can finish here, never sooner
  ASSERT_TRUE(f->Done());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ok);
  ASSERT_TRUE(f->Texture());
  EXPECT_EQ(f->Texture()->Width(), 1024);
  EXPECT_EQ(f->Texture()->Height(), 768);
  EXPECT_TRUE(f->Error().empty());
  // Further frames must not deliver the same fetch again.
  t->Step(3);
  EXPECT_EQ(calls, 1);

  // A cancelled fetch finishes without calling back.
  auto cancelled = loader->Fetch(url, [&](engine::PictureFetch&) { ++calls; });
  cancelled->Cancel();
  t->Step();
  // Cancel only silences the callback: the fetch still completes successfully, while calls stays
  // at 1 from the first fetch.
  EXPECT_TRUE(cancelled->Ok());
  EXPECT_EQ(calls, 1);
}

TEST_F(PictureLoading, MissingBrokenAndOutsidePicturesFailWithTheReason) {
  std::filesystem::path broken = content / "broken.png";
  std::ofstream(broken) << "not a picture";
  const struct {
    std::string url;
    std::string reason;
  } cases[] = {
      {TextureLoader::FolderUrl(content.string(), "no such.png"), "no such file"},
      {TextureLoader::FolderUrl(content.string(), "broken.png"), "Cannot decode"},
      {TextureLoader::FolderUrl(content.string(), "../../etc/passwd"), "outside the data folder"},
      {"ftp://host/x.png", "Unsupported address"},
  };
  std::vector<engine::FetchHandle> fetches;
  // No callback is given here; the outcome is read from the handles, which are kept in the order
  // of the cases so that index i matches both.
  for (const auto& c : cases) fetches.push_back(loader->Fetch(c.url));
  t->Step();
  for (size_t i = 0; i < fetches.size(); ++i) {
    ASSERT_TRUE(fetches[i]->Done()) << cases[i].url;
    EXPECT_FALSE(fetches[i]->Ok()) << cases[i].url;
    EXPECT_EQ(fetches[i]->Texture(), nullptr);
    EXPECT_NE(fetches[i]->Error().find(cases[i].reason), std::string::npos) << fetches[i]->Error();
  }
}

// Prefetches go largest first, by pixels: a plain picture packs into a small
// file but decodes as long as its size says.
TEST_F(PictureLoading, DecodeCostIsThePicturesPixelsElseTheFileSize) {
  const auto plain = content / "my pics" / "big red ball.png";
  // The file must have fewer bytes than the 1024 * 768 = 786432 pixels, otherwise the next check
  // could not tell a cost in pixels from one in bytes.
  ASSERT_LT(std::filesystem::file_size(plain), 1024u * 768u);
  EXPECT_EQ(TextureLoader::DecodeCost(plain), 1024u * 768u);
  std::ofstream(content / "broken.png") << "not a picture";
  // There is no picture size to read, so the cost falls back to the 13 bytes of "not a picture". A
  // missing file costs 0.
  EXPECT_EQ(TextureLoader::DecodeCost(content / "broken.png"), 13u);
  EXPECT_EQ(TextureLoader::DecodeCost(content / "no such.png"), 0u);
}

TEST_F(PictureLoading, UnloadUnusedFreesOnlyPicturesNobodyHolds) {
  auto held = loader->Load("my pics/big red ball.png");
  ASSERT_TRUE(held);
  EXPECT_EQ(loader->Load("my pics/big red ball.png"), held);  // shared from the cache
  ASSERT_TRUE(t->Screenshot(content / "dropped.png"));
  {
    auto dropped = loader->Load("dropped.png");
    ASSERT_TRUE(dropped);
  }
  // Letting go of a handle does not evict the picture: both stay cached until UnloadUnused, which
  // returns how many it freed.
  EXPECT_EQ(loader->CachedCount(), 2u);
  EXPECT_EQ(loader->UnloadUnused(), 1u);
  EXPECT_EQ(loader->CachedCount(), 1u);
  EXPECT_TRUE(held->Valid());
  // A missing picture gives null and a log line naming it, so callers have to check the result.
  EXPECT_EQ(loader->Load("no/such/picture.png"), nullptr);
  EXPECT_TRUE(t->LogContains("no picture \"no/such/picture.png\""));
}

}  // namespace
