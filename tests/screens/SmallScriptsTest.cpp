// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Audio.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/UiElements.h"
#include "screens/LoadNextLevel.h"
#include "screens/PlaySoundOnClick.h"
#include "screens/SupportLinks.h"
#include "support/AppState.h"
#include "support/TestEngine.h"
#include "support/Wav.h"

namespace {

// The tests here run small screen scripts on an engine without the full app, using empty screens
// registered in code and one generated sound. Components are added to objects by hand, set up,
// then driven by frames or by direct calls to their click handlers. PlaySoundOnClick keeps its
// listener and volume at class level, shared by its instances and able to outlast them, so the
// statics are reset before and after a test. The sound file and content path must be ready before
// Restart, because the clip is loaded from the new engine.
class ScriptsTest : public testutil::EngineTest {
 protected:
  // SDL picks its audio driver from the environment when audio is opened, so the variable is set
  // before Restart. The dummy driver needs no sound card.
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testutil::ResetAppStatics();
    testutil::WriteWav(content_.path() / "sounds" / "click.wav");
    contentDir_ = content_.path();
    Restart(1);
    clip_ = engine().audio().Load("sounds/click");
    ASSERT_NE(clip_, nullptr);
  }
  void TearDown() override {
    testutil::ResetAppStatics();
    // Comes last, so the class state is cleared while the engine it may refer to still exists.
    EngineTest::TearDown();
  }
  // Screens made in code, so the build order can be walked.
  void MakeScreens(int n) {
    // Names run from S0 up to n - 1, so MakeScreens(3) gives S0, S1 and S2 in that build order.
    std::vector<std::string> order;
    for (int i = 0; i < n; ++i) {
      std::string name = std::to_string(i);
      name.insert(0, 1, 'S');
      world().RegisterScreen(name, [](engine::World&) {});
      order.push_back(name);
    }
    world().SetBuildOrder(order);
  }
  testutil::TempDir content_;
  engine::AudioClipPtr clip_;
};

}  // namespace

TEST_F(ScriptsTest, LoadNextLevelLoadsTheScreenItNames) {
  MakeScreens(5);
  world().LoadScreenNow("S0");
  world().CreateObject("Idle")->AddComponent<LoadNextLevel>();
  Step();
  EXPECT_EQ(world().CurrentScreen(), "S0");  // nothing named, nothing loaded

  auto* loader = world().CreateObject("Loader")->AddComponent<LoadNextLevel>();
  // Set before the first frame, which is when the component acts on it.
  loader->levelToLoad = "S3";
  Step();
  EXPECT_EQ(world().CurrentScreen(), "S3");

  auto* clicker = world().CreateObject("Clicker")->AddComponent<LoadNextLevel>();
  clicker->loadOnClick = "S1";
  Step();
  EXPECT_TRUE(clicker->Call("OnClickEvent"));
  // The click asks for the screen; the step carries the load through before the name is checked.
  Step();
  EXPECT_EQ(world().CurrentScreen(), "S1");
}

TEST_F(ScriptsTest, LoadNextLevelRefusesAScreenNumber) {
  MakeScreens(3);
  world().LoadScreenNow("S0");
  auto* o = world().CreateObject("Numbered");
  auto* c = o->AddComponent<LoadNextLevel>();
  engine().log().Clear();
  // Both values are numbers where a screen name is expected. 2 would be a valid place in the build
  // order, that of S2, so staying on S0 shows that the number is refused and not looked up.
  c->Configure({{"levelToLoad", 2}, {"incrementOnClick", 1}});
  EXPECT_TRUE(c->levelToLoad.empty());
  // One line for each of the two refused settings; the log was cleared just before, so nothing
  // else is counted.
  EXPECT_EQ(engine().log().Count("LoadNextLevel:"), 2u);
  Step();
  EXPECT_EQ(world().CurrentScreen(), "S0");
}

TEST_F(ScriptsTest, MakePersistentKeepsItsObjectAcrossLoads) {
  MakeScreens(2);
  world().LoadScreenNow("S0");
  auto* root = world().CreateObject("Root");
  // Made a child on purpose: Root goes with its screen, so Keeper survives only if it is taken out
  // from under it.
  auto* keeper = world().CreateObject("Keeper", root);
  keeper->AddComponent<MakePersistent>();
  world().CreateObject("Gone");
  // The component needs a frame to act before the load clears the screen.
  Step();
  world().LoadScreenNow("S1");
  EXPECT_NE(world().Find("Keeper"), nullptr);
  EXPECT_EQ(world().Find("Gone"), nullptr);
  EXPECT_EQ(world().Find("Root"), nullptr);
}

TEST_F(ScriptsTest, ClickVolumeFollowsTheStoredSettingAndTheComponentVolume) {
  struct Case {
    bool stored;
    float sound;   // the "Sound" setting
    float volume;  // the component's factor
    bool plays;
    float played;  // volume handed to the mixer
  };
  // The played volume is the setting, or 1 when none is stored, times the component's factor: 0.5
  // x 1 gives 0.5. A very low result is not played at all: 0.01 stays silent while 0.02 is heard.
  const Case cases[] = {
      {false, 0.0f, 1.0f, true, 1.0f},   {true, 0.5f, 1.0f, true, 0.5f},    {true, 0.0f, 1.0f, false, 0.0f},
      {false, 0.0f, 0.01f, false, 0.0f}, {false, 0.0f, 0.02f, true, 0.02f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sound << " x " << c.volume);
    // The volume is kept for the class, so without this a case could go on using the one before
    // it.
    PlaySoundOnClick::ResetClassState();
    if (c.stored)
      engine().familySettings().SetFloat("Sound", c.sound);
    else
      engine().familySettings().DeleteKey("Sound");
    engine().audio().ClearPlayed();
    auto* cam = world().CreateObject("Main Camera")->AddComponent<engine::Camera>();
    auto* click = world().CreateObject("Button")->AddComponent<PlaySoundOnClick>();
    click->audioClip = clip_;
    click->volume = c.volume;
    click->pitch = 1.5f;
    EXPECT_TRUE(click->Call("OnClickEvent"));
    const auto& played = engine().audio().Played();
    ASSERT_EQ(played.size(), c.plays ? 1u : 0u);
    if (c.plays) {
      EXPECT_NEAR(played[0].volume, c.played, 1e-5);
      // A screen without a listener gets one on its main camera.
      EXPECT_NE(cam->object().GetComponent<engine::AudioListener>(), nullptr);
      // The source sits on the camera rather than on the button, and takes its pitch from the
      // component.
      EXPECT_EQ(cam->object().GetComponent<engine::AudioSource>()->Pitch(), 1.5f);
    }
    cam->object().Destroy();
    click->object().Destroy();
    // Lets the destroyed objects go, so the next case finds its own "Main Camera" and not this
    // one.
    Step();
  }
}

TEST_F(ScriptsTest, DisabledComponentOrListenerPlaysNothingAndVolumeWritesOnlyChanges) {
  world().CreateObject("Main Camera")->AddComponent<engine::Camera>();
  auto* click = world().CreateObject("Button")->AddComponent<PlaySoundOnClick>();
  click->audioClip = clip_;
  click->SetEnabled(false);
  // Called directly, so the handler itself has to check that the component is enabled.
  click->OnClickEvent();
  EXPECT_TRUE(engine().audio().Played().empty());

  click->SetEnabled(true);
  click->OnClickEvent();
  ASSERT_EQ(engine().audio().Played().size(), 1u);
  // A button's click while its sound is off is not played once the sound is back on.
  auto* button = click->object().AddComponent<engine::UiButton>();
  Step();
  click->SetEnabled(false);
  // Clicked while the sound is off, with no frame until it is on again. A click kept for the next
  // frame would therefore find the component enabled and be heard.
  button->Click();
  click->SetEnabled(true);
  Step();
  EXPECT_EQ(engine().audio().Played().size(), 1u);
  // The listener exists because the click above was played; before a first sound this pointer
  // should not be used.
  PlaySoundOnClick::mListener->SetEnabled(false);
  EXPECT_EQ(PlaySoundOnClick::PlaySound(clip_), nullptr);
  PlaySoundOnClick::mListener->SetEnabled(true);
  EXPECT_NE(PlaySoundOnClick::PlaySound(clip_, 1.0f), nullptr);

  PlaySoundOnClick::soundVolume(1.0f);  // equal: nothing stored
  EXPECT_FALSE(engine().familySettings().HasKey("Sound"));
  // Differs from the current volume, so it is stored, and the getter returns it at once.
  PlaySoundOnClick::soundVolume(0.25f);
  EXPECT_EQ(engine().familySettings().GetFloat("Sound"), 0.25f);
  EXPECT_EQ(PlaySoundOnClick::soundVolume(), 0.25f);

  // The listener's screen goes: the next click makes a new one on the new camera.
  world().RegisterScreen("Empty", [](engine::World&) {});
  // The old camera goes with its screen and takes the listener along, so the class must not go on
  // using the one it remembered.
  ASSERT_TRUE(world().LoadScreenNow("Empty"));
  // A listener on a hidden object is passed over: it would keep every click silent.
  auto* hidden = world().CreateObject("Hidden");
  hidden->AddComponent<engine::AudioListener>();
  hidden->SetActive(false);
  auto* cam = world().CreateObject("Main Camera")->AddComponent<engine::Camera>();
  EXPECT_NE(PlaySoundOnClick::PlaySound(clip_), nullptr);
  // Compares the objects themselves, as the old and the new camera have the same name.
  EXPECT_EQ(&PlaySoundOnClick::mListener->object(), &cam->object());
}

TEST_F(ScriptsTest, SupportLinksEncodeTheIdentifierAndRefuseOddAddresses) {
  EXPECT_EQ(SupportLinks::PercentEncode("a-b_c.d~e"), "a-b_c.d~e");
  // Line breaks become %0D%0A and & becomes %26, so the text stays inside one field of a link.
  EXPECT_EQ(SupportLinks::PercentEncode("a b&c=d?e#f\r\n%"), "a%20b%26c%3Dd%3Fe%23f%0D%0A%25");
  // Tag and identifier are joined by three underscores and used for both subject and body. The &
  // and = in the identifier are encoded, so it cannot add a field of its own.
  EXPECT_EQ(SupportLinks::SupportMailUrl("help@bimsy.app", "Tag", "x&bcc=y"),
            "mailto:help@bimsy.app?subject=Tag___x%26bcc%3Dy&body=Tag___x%26bcc%3Dy");

  auto& s = engine().settings();
  EXPECT_EQ(SupportLinks::SupportAddress(), SupportLinks::kDefaultSupportAddress);
  s.SetString(SupportLinks::kSupportAddressKey, "team@example.org");
  EXPECT_EQ(SupportLinks::SupportAddress(), "team@example.org");
  // Refused in turn for a query after the address, no @, a line break, a second @, and nothing
  // before the @. The default is used instead.
  for (const char* bad : {"a@b?cc=c@d", "no-at-sign", "a@b\r\nBcc: c", "a@b@c", "@b"}) {
    s.SetString(SupportLinks::kSupportAddressKey, bad);
    EXPECT_EQ(SupportLinks::SupportAddress(), SupportLinks::kDefaultSupportAddress) << bad;
  }
  s.SetString(SupportLinks::kWebAddressKey, "https://example.org/help");
  EXPECT_EQ(SupportLinks::WebAddress(), "https://example.org/help");
  // The first two have another scheme than https, and the last has a space in it.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a b"}) {
    s.SetString(SupportLinks::kWebAddressKey, bad);
    EXPECT_EQ(SupportLinks::WebAddress(), SupportLinks::kDefaultWebAddress) << bad;
  }
}
