// SPDX-License-Identifier: GPL-3.0-or-later
// The gallery on the headless app, over the real layout and the build's
// generated catalogue (every theme of the table, 24 puzzles each).
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "engine/AudioSource.h"
#include "screens/Gallery.h"

namespace {

class GalleryTest : public hometest::HomeTest {
 protected:
  // Opens the gallery on `bundle` ("*": every scene) with the current puzzle at `current`.
  void OpenGallery(const std::string& bundle, int current) {
    Global::EnsureStarted();
    Global::SetBundle(bundle);
    Global::m_nCurrentSceneIndex = current;
    OpenOnCurrentList();
  }
  void OpenOnCurrentList() {
    ASSERT_TRUE(app_->LoadScreen("Gallery"));
    app_->Step(2);
    ASSERT_NE(Controller(), nullptr);
  }
  Gallery* Controller() { return world().FindComponent<Gallery>(); }
  int Page() { return Controller()->currentGalleryNumber; }
  const std::string& SceneName(int i) { return *Global::m_arrIrScenesInTheBundle.at(i)->Name; }

  engine::Object* Thumbnail(int slot) {
    engine::Object* panel = Find("Panel" + std::to_string(slot));
    return panel ? panel->Child(0) : nullptr;
  }
  std::string Number(int slot) { return ui_switch::GetText(Thumbnail(slot)->FindChild("textPuzzleNumber")); }
  // The status images shown on a slot's thumbnail, by name.
  std::string Status(int slot) {
    std::string shown;
    for (const std::string& name : Gallery::StatusImageNames()) {
      if (ui_switch::ImageEnabled(Thumbnail(slot)->FindChild(name))) shown += (shown.empty() ? "" : "+") + name;
    }
    return shown;
  }
  bool Pressable(const std::string& name) {
    auto* b = Find(name)->GetComponent<engine::UiButton>();
    return b && b->Interactable();
  }
  std::vector<std::string> ShownAges() {
    std::vector<std::string> out;
    for (const auto& child : Find("Panel")->Children()) {
      if (child->Name().rfind("ImageAgeIndicator", 0) == 0 && ui_switch::ImageEnabled(child.get())) {
        out.push_back(child->Name());
      }
    }
    return out;
  }
  // A finger from `from` (design pixels) moved dx output pixels sideways and lifted.
  void Swipe(glm::vec2 from, float dx) {
    const glm::vec2 to = app_->ToDesign(app_->ToScreen(from) + glm::vec2(dx, 0.0f));
    app_->Touch(1, engine::TouchPhase::Began, from);
    app_->Step();
    app_->Touch(1, engine::TouchPhase::Moved, (from + to) * 0.5f);
    app_->Step();
    app_->Touch(1, engine::TouchPhase::Ended, to);
    app_->Step(2);
  }
};

TEST_F(GalleryTest, OpensOnThePageOfTheCurrentPuzzleWithNumbersAndStatusIcons) {
  Global::EnsureStarted();
  Global::SetBundle("2002");
  PlayerHash::SetString(SceneName(12), "Scene Completed");
  PlayerHash::SetString(SceneName(13), "Scene Started");
  PlayerHash::SetString(SceneName(14), "Scene 3stars");
  PlayerHash::SetString(SceneName(15), "scene completed");  // exact match only
  PlayerHash::SetString(SceneName(16), "Scene 5stars");
  PlayerHash::SetString(SceneName(18), "Scene 2stars");
  PlayerHash::SetString(SceneName(19), "Scene 4stars");
  PlayerHash::SetString(SceneName(20), "Scene 3 stars");
  PlayerHash::SetString(SceneName(0), "Scene 1stars");
  Global::m_nCurrentSceneIndex = 12;
  OpenOnCurrentList();

  EXPECT_EQ(Page(), 2);
  EXPECT_EQ(Number(1), "13");
  EXPECT_EQ(Number(12), "24");
  const std::vector<std::string> page2 = {"imagePuzzleStatusSolved",
                                          "imagePuzzleStatusInProgress",
                                          "imagePuzzleStatusSolved3Stars",
                                          "",
                                          "imagePuzzleStatusSolved5Stars",
                                          "",
                                          "imagePuzzleStatusSolved2Stars",
                                          "imagePuzzleStatusSolved4Stars",
                                          ""};
  for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(Status(slot), page2[slot - 1]) << slot;
  // Each thumbnail shows its own puzzle's picture.
  auto* picture = Thumbnail(1)->GetComponent<engine::UiImage>();
  ASSERT_TRUE(picture->texture);
  EXPECT_NE(picture->texture, Thumbnail(2)->GetComponent<engine::UiImage>()->texture);

  // Only the current page's button is down; page 2 is this theme's last.
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(Pressable("ButtonGallery" + std::to_string(k)), k != 2) << k;
  EXPECT_TRUE(Pressable("ButtonScrollLeft"));
  EXPECT_FALSE(Pressable("ButtonScrollRight"));

  // Page 1 shows its own statuses; nothing of page 2 stays behind.
  Tap("ButtonGallery1");
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(Number(1), "1");
  EXPECT_EQ(Status(1), "imagePuzzleStatusSolved1Stars");
  EXPECT_EQ(Status(2), "");
  EXPECT_EQ(Status(5), "");
  EXPECT_FALSE(Pressable("ButtonScrollLeft"));
  EXPECT_FALSE(Pressable("ButtonGallery1"));

  // Page 3 would lie past the end of a 24-puzzle theme: it cannot be reached.
  world().CallHandler("Gallery.OnButtonGallery3");
  EXPECT_EQ(Page(), 1);
}

// A theme whose last page is part full shows empty sockets that start nothing.
TEST_F(GalleryTest, SlotsPastTheEndOfAThemeStartNothing) {
  Global::EnsureStarted();
  Global::SetBundle("2002");
  Global::m_arrIrScenesInTheBundle.resize(15);
  Global::m_nCurrentSceneIndex = 14;
  OpenOnCurrentList();
  EXPECT_EQ(Page(), 2);
  EXPECT_TRUE(Thumbnail(3)->ActiveSelf());
  EXPECT_FALSE(Thumbnail(4)->ActiveSelf());
  world().CallHandler("Gallery.OnButton4");
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "Gallery");
}

TEST_F(GalleryTest, FirstPageOfTheCurrentPuzzle) {
  struct Case {
    int current;
    int page;
  };
  for (Case c : {Case{0, 1}, Case{11, 1}, Case{12, 2}, Case{119, 10}}) {
    OpenGallery("*", c.current);
    EXPECT_EQ(Page(), c.page) << c.current;
  }
  // Just after a theme's last puzzle the index is past its end: the page of that last puzzle.
  OpenGallery("2001", 24);
  EXPECT_EQ(Page(), 2);
  EXPECT_EQ(Number(12), "24");
}

TEST_F(GalleryTest, ArrowsAndSwipesTurnPagesWithinOneToTen) {
  OpenGallery("*", 0);
  const glm::vec2 between = *app_->Locate("ButtonGallery5") - glm::vec2(0.0f, 110.0f);
  struct Step {
    const char* what;
    float dx;  // swipe in output pixels; 0: tap the named control
    int page;
  };
  const Step steps[] = {
      {"a rightward swipe on page 1", 101, 1},
      {"ButtonScrollLeft", 0, 1},
      {"ButtonScrollRight", 0, 2},
      {"a leftward swipe", -101, 3},
      {"exactly 100 pixels", -100, 3},
      {"exactly 100 pixels back", 100, 3},
      {"a rightward swipe", 101, 2},
      {"ButtonScrollLeft", 0, 1},
      {"ButtonGallery10", 0, 10},
      {"a leftward swipe on page 10", -150, 10},
      {"ButtonScrollRight", 0, 10},
      {"ButtonScrollLeft", 0, 9},
  };
  for (const Step& s : steps) {
    if (s.dx == 0) {
      Tap(s.what);
    } else {
      Swipe(between, s.dx);
    }
    EXPECT_EQ(Page(), s.page) << s.what;
  }
  Tap("ButtonGallery10");
  EXPECT_FALSE(Pressable("ButtonScrollRight"));
  EXPECT_FALSE(Pressable("ButtonGallery10"));
  EXPECT_TRUE(Pressable("ButtonScrollLeft"));
}

// A 24-puzzle theme has two pages: no buttons lead to empty pages, and
// neither the arrow nor a swipe goes past the last page that holds puzzles.
TEST_F(GalleryTest, OnlyPagesThatHoldPuzzlesAreOffered) {
  OpenGallery("2001", 23);
  ASSERT_EQ(Global::m_arrIrScenesInTheBundle.size(), 24u);
  EXPECT_EQ(Page(), 2);
  for (int k = 1; k <= Gallery::kPages; ++k) {
    EXPECT_EQ(Find("ButtonGallery" + std::to_string(k)) != nullptr, k <= 2) << k;
  }
  EXPECT_FALSE(Pressable("ButtonScrollRight"));
  Tap("ButtonScrollRight");
  Swipe(*app_->Locate("ButtonGallery1") - glm::vec2(0.0f, 110.0f), -150);
  EXPECT_EQ(Page(), 2);
  EXPECT_TRUE(Thumbnail(12)->ActiveSelf());
  // The two buttons sit as a row about the middle.
  const glm::vec2 b1 = *app_->Locate("ButtonGallery1"), b2 = *app_->Locate("ButtonGallery2");
  EXPECT_NEAR((b1.x + b2.x) * 0.5f, 1024.0f, 2.0f);
  Tap("ButtonGallery1");
  EXPECT_EQ(Page(), 1);
  EXPECT_TRUE(Pressable("ButtonScrollRight"));
}

TEST_F(GalleryTest, ASwipeOverAThumbnailTurnsThePageAndStartsNothing) {
  OpenGallery("*", 0);
  // From near its right edge to its middle: the finger is lifted on the thumbnail.
  Swipe(*app_->Locate("Thumbnail6") + glm::vec2(140.0f, 0.0f), -101);
  ASSERT_EQ(world().CurrentScreen(), "Gallery");
  EXPECT_EQ(Page(), 2);
  // The mouse swipes the same way on a desktop.
  const glm::vec2 from = *app_->Locate("Thumbnail6") + glm::vec2(140.0f, 0.0f);
  app_->Drag(from, app_->ToDesign(app_->ToScreen(from) - glm::vec2(101.0f, 0.0f)));
  app_->Step();
  ASSERT_EQ(world().CurrentScreen(), "Gallery");
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 0);
}

TEST_F(GalleryTest, AQuickFingerTapAfterASwipeStartsItsPuzzle) {
  OpenGallery("*", 0);
  Swipe(*app_->Locate("ButtonGallery5") - glm::vec2(0.0f, 110.0f), -150);
  ASSERT_EQ(Page(), 2);
  // Down and up within one frame: the finger is never seen beginning.
  const glm::vec2 at = *app_->Locate("Thumbnail1");
  app_->Touch(1, engine::TouchPhase::Began, at);
  app_->Touch(1, engine::TouchPhase::Ended, at);
  app_->Step(2);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 12);
}

TEST_F(GalleryTest, AThumbnailStartsItsPuzzle) {
  OpenGallery("*", 0);
  Tap("ButtonGallery3");
  EXPECT_EQ(Number(5), "29");
  Tap("Thumbnail5");
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 28);
  EXPECT_EQ(Global::m_nNextSceneIndex, 29);
  EXPECT_TRUE(Global::bNextSceneIsDefined);

  // The last puzzle of a theme has no next one to prepare.
  OpenGallery("2004", 0);
  Tap("ButtonScrollRight");
  Tap("Thumbnail12");
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 23);
  EXPECT_FALSE(Global::bNextSceneIsDefined);
}

TEST_F(GalleryTest, AgeIndicatorFollowsTheCurrentPuzzlesBundleText) {
  struct Case {
    std::optional<std::string> bundle;
    const char* shown;
  };
  const Case cases[] = {{"4500", "ImageAgeIndicator4p5"}, {"3000", "ImageAgeIndicator3"},
                        {"6000", "ImageAgeIndicator6"},   {"2003", "ImageAgeIndicator2"},
                        {"2000", "ImageAgeIndicator2"},   {std::nullopt, "ImageAgeIndicator2"}};
  Global::EnsureStarted();
  for (const Case& c : cases) {
    IRScene scene;
    scene.Bundle = c.bundle;
    Global::m_arrIrScenesInTheBundle = {&scene};
    Global::m_nCurrentSceneIndex = 0;
    OpenOnCurrentList();
    EXPECT_EQ(ShownAges(), std::vector<std::string>{c.shown}) << c.shown;
    Global::m_arrIrScenesInTheBundle.clear();
  }
}

TEST_F(GalleryTest, HomeButtonAndTheSoundSwitchAsOnTheHomeScreen) {
  Global::bSoundOn = false;
  OpenGallery("2001", 3);
  auto* music = Find("Canvas")->GetComponent<engine::AudioSource>();
  EXPECT_TRUE(ImageShown("ButtonSoundOff"));
  EXPECT_FALSE(ImageShown("ButtonSoundOn"));
  EXPECT_FALSE(music->IsPlaying());
  Tap("ButtonSoundOff");
  EXPECT_TRUE(Global::bSoundOn);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(ImageShown("ButtonSoundOn"));

  Tap("ButtonHome");
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
}

}  // namespace

namespace {

// The real way in: the puzzle screen's menu, while a theme is being played.
TEST_F(GalleryTest, ThePuzzleMenuOpensItOnThePageOfThePuzzleBeingPlayed) {
  settings().SetInt("NumberOfUses", 10);  // no rate panel over the cards
  settings().SetInt("LastPuzzleSolvedInTheme2", 14);
  StartHome();
  Tap("ButtonTheme3");
  ASSERT_EQ(world().CurrentScreen(), "Puzzles");
  app_->StepSeconds(0.5f);  // the next puzzle is built ahead
  Tap("ButtonHomeInvisible");
  Tap("ButtonMenuPanel_Back");
  ASSERT_EQ(world().CurrentScreen(), "Gallery");
  app_->Step();
  EXPECT_EQ(Page(), 2);
  // The puzzle on screen reads as started; the one built ahead was never seen.
  EXPECT_EQ(Status(3), "imagePuzzleStatusInProgress");
  EXPECT_EQ(Status(4), "");
  EXPECT_EQ(Status(5), "");
  EXPECT_EQ(Number(3), "15");
}

}  // namespace
