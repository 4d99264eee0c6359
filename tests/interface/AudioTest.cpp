// SPDX-License-Identifier: GPL-3.0-or-later
// Sound without a real device: clips, overlapping one-shots, sources, panning,
// music per screen, and the record tests read.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "engine/Audio.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "support/TestEngine.h"

using namespace engine;

namespace {

// Relative to the asset folder and without the extension. WithMusic.json, written in SetUp, spells
// out the same path, so the two must change together.
const char* kBeep = "sounds/beep";  // 0.2 s

class AudioTest : public testutil::EngineTest {
 protected:
  // Builds a small asset folder with one clip and two screens. The driver, the files and
  // `assetDir_` are all set before Restart, so the engine that the test uses starts with them in
  // place.
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::create_directories(assets_.path() / "sounds");
    std::filesystem::create_directories(assets_.path() / "screens");
    std::filesystem::copy_file(std::filesystem::path(BIMSY_SOURCE_DIR) / "tests/fixtures/demo/demo/interface/beep.wav",
                               assets_.path() / "sounds/beep.wav");
    std::ofstream(assets_.path() / "screens/WithMusic.json") << R"({"music": "sounds/beep", "objects": []})";
    std::ofstream(assets_.path() / "screens/Quiet.json") << R"({"objects": []})";
    assetDir_ = assets_.path();
    Restart();
  }
  Audio& audio() { return engine().audio(); }
  testutil::TempDir assets_;
};

// The second load of the missing clip must not log again, and neither the loads nor the play may
// repeat the silent warning.
TEST_F(AudioTest, RunsSilentWithOneWarningAndStillKnowsClipLengths) {
  auto clip = audio().Load(kBeep);
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->Length(), 0.2f, 0.01f);
  EXPECT_TRUE(audio().Silent());
  audio().PlayOneShot(clip);
  audio().Load("sounds/none");
  audio().Load("sounds/none");
  EXPECT_EQ(engine().log().Count("running silent"), 1u);
  EXPECT_EQ(engine().log().Count("no clip \"sounds/none\""), 1u);
}

// The device is opened by the first Load, not by Restart, so the bad driver name needs to be in
// place only around that call. The clip must still have its length, and a one-shot must still get
// a channel that counts as playing.
TEST_F(AudioTest, WithoutAnyDeviceItFallsBackToSilenceAndKeepsTime) {
  Restart();
  setenv("SDL_AUDIODRIVER", "no-such-device", 1);
  auto clip = audio().Load(kBeep);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(clip);
  EXPECT_TRUE(audio().Silent());
  EXPECT_EQ(engine().log().Count("running silent"), 1u);
  EXPECT_NEAR(clip->Length(), 0.2f, 0.01f);
  const int ch = audio().PlayOneShot(clip);
  EXPECT_TRUE(audio().ChannelPlaying(ch, clip.get()));
}

TEST_F(AudioTest, OneShotsOverlapAndAreRecorded) {
  auto clip = audio().Load(kBeep);
  const int a = audio().PlayOneShot(clip, 0.5f);
  const int b = audio().PlayOneShot(clip, 1.0f, 0.0f, 1.2f);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(audio().ChannelPlaying(a, clip.get()));
  EXPECT_TRUE(audio().ChannelPlaying(b, clip.get()));
  ASSERT_EQ(audio().Played().size(), 2u);
  EXPECT_EQ(audio().Played()[0].clip, kBeep);
  EXPECT_FLOAT_EQ(audio().Played()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(audio().Played()[1].pitch, 1.2f);
  // Longer than the 0.2 s clip, so the one-shot at normal pitch has run out.
  Step(0.25f);
  EXPECT_FALSE(audio().ChannelPlaying(a, clip.get()));
  audio().PlayOneShot(nullptr);
  EXPECT_EQ(audio().Played().size(), 2u);  // nothing to play, nothing recorded
}

// A long session plays many thousands of sounds: only the latest are kept.
TEST_F(AudioTest, TheRecordOfPlayedSoundsKeepsTheLatest) {
  auto clip = audio().Load(kBeep);
  const size_t n = Audio::kPlayedKept + 10;
  // Each play gets its own pitch, which then tells which play a record belongs to. With ten more
  // plays than are kept, plays 0 to 9 are dropped and the oldest one left is number 10, at pitch
  // 1.001.
  for (size_t i = 0; i < n; ++i) audio().PlayOneShot(clip, 0.5f, 0.0f, 1.0f + static_cast<float>(i) * 1e-4f);
  ASSERT_EQ(audio().Played().size(), Audio::kPlayedKept);
  EXPECT_EQ(audio().PlayedDropped(), 10);
  EXPECT_FLOAT_EQ(audio().Played().front().pitch, 1.0f + 10 * 1e-4f);
  EXPECT_FLOAT_EQ(audio().Played().back().pitch, 1.0f + static_cast<float>(n - 1) * 1e-4f);
}

// With the sound off from the start the device stays closed (its thread would
// wake 44 times a second for nothing); turning it on opens it, and what was
// loaded or asked for meanwhile is heard.
TEST_F(AudioTest, SoundOffKeepsTheDeviceClosedUntilItIsWanted) {
  audio().SetDeviceWanted(false);
  world().LoadScreenNow("WithMusic");
  auto clip = audio().Load(kBeep);
  ASSERT_TRUE(clip);
  audio().PlayOneShot(clip);
  Step(0.1f);
  EXPECT_FALSE(audio().DeviceTried());
  // SDL_mixer returns 0 here for as long as the mixer has not been opened, so this checks the real
  // device and not only the engine's own flag.
  EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the mixer was opened";

  audio().SetDeviceWanted(true);
  EXPECT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(clip->Length(), 0.2f, 0.01f);
  // The same clip object that was loaded while the device was closed must now hold samples,
  // without another Load.
  EXPECT_NE(clip->Chunk(), nullptr);
  Step(0.1f);
  EXPECT_EQ(Mix_PlayingMusic(), 1) << "the screen's music starts once the device is open";
}

TEST_F(AudioTest, SourcesPlayStopAndLoop) {
  auto* o = world().CreateObject("Speaker");
  auto* src = o->AddComponent<AudioSource>();
  src->Configure({{"clip", kBeep}, {"volume", 0.7}});
  src->Awake();
  src->Play();
  EXPECT_TRUE(src->IsPlaying());
  Step(0.25f);
  EXPECT_FALSE(src->IsPlaying());
  src->SetLoop(true);
  src->Play();
  // Far beyond the clip's 0.2 s, so only looping can keep the source playing.
  Step(0.25f, 4);
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  // A one-shot on the source leaves its own clip playing.
  src->Play();
  src->PlayOneShot(src->Clip(), 0.5f);
  EXPECT_TRUE(src->IsPlaying());
  // The source's volume scales the one-shot's own: 0.7 times 0.5 is 0.35.
  EXPECT_FLOAT_EQ(audio().Played().back().volume, 0.35f);
  o->Destroy();
  Step(0.01f);
  // Three calls of Play and one PlayOneShot. Repeats of a loop are not recorded as new sounds, and
  // destroying the object adds none.
  EXPECT_EQ(audio().Played().size(), 4u);
}

TEST_F(AudioTest, SoundsAtAPointArePannedByTheirScreenPosition) {
  auto* camObj = world().CreateObject("Main Camera");
  camObj->SetLocalPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<Camera>();
  cam->size = 5.0f;
  cam->SetScreenSize({800, 600});
  auto clip = audio().Load(kBeep);
  struct Case {
    float x, pan;
  };
  // A camera size of 5 is half the view's height, so at 800 by 600 half the width is 5 * 4 / 3,
  // about 6.667. A point at x 3.3333 is halfway to the right edge and pans 0.5; one at -20 would
  // give -3 and is held at -1.
  for (const Case& c : {Case{-20.0f, -1.0f}, Case{0.0f, 0.0f}, Case{3.3333f, 0.5f}}) {
    audio().PlayClipAtPoint(clip, {c.x, 1, 0});
    EXPECT_NEAR(audio().Played().back().pan, c.pan, 0.01f) << c.x;
  }
}

TEST_F(AudioTest, EachScreenPlaysItsOwnMusic) {
  world().LoadScreenNow("WithMusic");
  EXPECT_EQ(audio().CurrentMusic(), kBeep);
  world().LoadScreenNow("WithMusic");  // the same piece plays on
  size_t music = 0;
  // The comparison adds 1 for each music record. Loading the same screen twice must leave one,
  // since a restarted piece would add a second.
  for (const auto& p : audio().Played()) music += p.kind == PlayedSound::Kind::Music;
  EXPECT_EQ(music, 1u);
  // This screen has no music entry, so the earlier piece must not carry over.
  world().LoadScreenNow("Quiet");
  EXPECT_EQ(audio().CurrentMusic(), "");
}

// A clip at another rate than the mixer's is resampled as it loads: the
// home screen's music then held its first frame for 56 ms.
TEST_F(AudioTest, EveryShippedClipIsMadeAtTheMixersRate) {
  // The mixer's rate can be asked for only once the device is open.
  ASSERT_TRUE(audio().Open());
  int mixRate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_TRUE(Mix_QuerySpec(&mixRate, &format, &channels));
  int clips = 0;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(BIMSY_CONTENT_DIR) / "sounds")) {
    if (e.path().extension() != ".wav") continue;
    std::ifstream f(e.path(), std::ios::binary);
    unsigned char head[28] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    // The rate is read at a fixed offset, which holds only if the "fmt " chunk comes first in the
    // WAV file. A file too short for the header leaves zeros in the buffer and stops here too.
    ASSERT_EQ(std::string(reinterpret_cast<char*>(head + 12), 4), "fmt ") << e.path();
    // The rate is stored low byte first: 44100 is the bytes 68, 172, 0, 0, and 68 + 172 * 256
    // gives it back. The top byte is cast before its shift so that it cannot run into the sign bit
    // of an int.
    const uint32_t rate = head[24] | head[25] << 8 | head[26] << 16 | static_cast<uint32_t>(head[27]) << 24;
    EXPECT_EQ(rate, static_cast<uint32_t>(mixRate)) << e.path();
    ++clips;
  }
  // Guards against a pass in which the folder held no WAV file at all.
  EXPECT_GT(clips, 0);
}

}  // namespace
