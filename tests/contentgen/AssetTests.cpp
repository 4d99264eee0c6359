// SPDX-License-Identifier: GPL-3.0-or-later
// The mascot, the transition effects, the interface art and the sounds that
// other screens name by path.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "ContentFixture.h"

using namespace contentgen_tests;
using nlohmann::json;

namespace {

json ReadJson(const std::string& rel) {
  std::ifstream f(ContentDir() / rel);
  // Records the name of a missing file but does not stop; parsing the empty stream then throws,
  // which ends the test.
  EXPECT_TRUE(f.good()) << rel;
  return json::parse(f);
}

// Finds the first component of a type, or null. The pointer leads into obj, so the caller must
// keep that object alive and unchanged; a temporary would leave it dangling.
const json* Component(const json& obj, const std::string& type) {
  for (const json& c : obj.at("components"))
    if (c.at("type") == type) return &c;
  return nullptr;
}

// Holds the defaults until a usable data chunk has been read, so a file that fails has zero length
// and zero peak. The peak is the largest absolute sample, 0 to 32768.
struct Wav {
  bool ok = false;
  double seconds = 0;
  int peak = 0;
};

// A PCM WAV whose sizes agree with its length, and how loud it gets.
Wav ReadWav(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Wav w;
  // "RIFF", a four-byte size and "WAVE" make up the 12 bytes of the file header; anything shorter
  // is refused before it is indexed.
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return w;
  // Little-endian reads. The casts to uint8_t matter where char is signed: a byte of 0xFF would
  // otherwise widen to -1 and set all the upper bits. Neither lambda checks bounds, so the callers
  // must.
  auto u16 = [&](size_t o) {
    return static_cast<uint32_t>(static_cast<uint8_t>(data[o]) | (static_cast<uint8_t>(data[o + 1]) << 8));
  };
  auto u32 = [&](size_t o) { return u16(o) | (u16(o + 2) << 16); };
  size_t pos = 12;
  uint32_t rate = 0, channels = 0, bits = 0;
  // Walks the chunks, each an eight-byte header of name and length followed by its contents, and
  // stops when no whole header is left.
  while (pos + 8 <= data.size()) {
    std::string id = data.substr(pos, 4);
    uint32_t len = u32(pos + 4);
    // A chunk that claims more bytes than the file has, as after a cut-off write, leaves ok false.
    if (pos + 8 + len > data.size()) return w;
    if (id == "fmt ") {
      if (u16(pos + 8) != 1) return w;  // PCM
      // Offsets count from the chunk header: contents start at pos + 8 with the format code, then
      // channels at 2, sample rate at 4 and bits per sample at 14, which is pos + 22.
      channels = u16(pos + 10);
      rate = u32(pos + 12);
      bits = u16(pos + 22);
    } else if (id == "data" && rate && bits == 16) {
      // Reached only when the format chunk came first and gave 16 bits and a nonzero rate;
      // otherwise the data is skipped and ok stays false. Here n counts the samples of all
      // channels together.
      size_t n = len / 2;
      // Each sample is read as signed 16 bits and widened to int before abs, so -32768 gives 32768
      // and does not overflow.
      for (size_t i = 0; i < n; ++i)
        w.peak = std::max(w.peak, std::abs(static_cast<int>(static_cast<int16_t>(u16(pos + 8 + 2 * i)))));
      // The samples are shared among the channels: 88200 bytes in mono at 44100 Hz are 44100
      // samples, or one second.
      w.seconds = static_cast<double>(n) / channels / rate;
      w.ok = true;
      return w;
    }
    // Chunks start at even offsets, so an odd length is followed by one padding byte: a length of
    // 5 moves on by 8 + 5 + 1 = 14.
    pos += 8 + len + (len & 1);
  }
  return w;
}

const char* kMascotStates[] = {"Smiley_Correct-Answer_10-8",
                               "Smiley_Wrong-Answer_10-8",
                               "Smiley_Finished-Puzzle_10-8",
                               "Smiley_Finished-Puzzle_Clapping",
                               "Smiley_Finished-Puzzle_DancingHands",
                               "Smiley_Finished-Puzzle_ThumbsUp",
                               "Smiley_Idle_10-8",
                               "Smiley_Tapped_10-8",
                               "Smiley_ThinkingStateStatic"};

}  // namespace

TEST(GeneratedMascot, PrefabAnimatesTheNineStatesFromTheAtlasWithSoundEvents) {
  json prefab = ReadJson("templates/SmileyPrefab.json");
  const json* anim = Component(prefab, "Animator");
  ASSERT_NE(anim, nullptr);
  // Follows the prefab's own references: the animator names the atlas without an extension, and
  // the atlas names its image with one.
  json atlas = ReadJson(anim->at("atlas").get<std::string>() + ".json");
  PngSize img = DecodePng(ContentDir() / atlas.at("image").get<std::string>());
  // The bounds checked below are the image's width and height, which need a decoded picture.
  ASSERT_TRUE(img.ok);
  // Each entry is x, y, width and height in pixels, the order used in the atlas.
  std::vector<std::array<int, 4>> parts;
  for (const auto& [name, r] : atlas.at("frames").items()) {
    EXPECT_GE(r[0].get<int>(), 0) << name;
    EXPECT_GE(r[1].get<int>(), 0) << name;
    EXPECT_LE(r[0].get<int>() + r[2].get<int>(), img.w) << name;
    EXPECT_LE(r[1].get<int>() + r[3].get<int>(), img.h) << name;
    parts.push_back({r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()});
  }
  // Packed pictures must not share texels.
  for (size_t i = 0; i < parts.size(); ++i) {
    for (size_t j = i + 1; j < parts.size(); ++j) {
      const auto &p = parts[i], &q = parts[j];
      // Two rectangles overlap when they do so on both axes. The strict comparison lets them
      // touch: with x 0 and width 10 beside x 10, the test 10 < 0 + 10 is false.
      EXPECT_FALSE(p[0] < q[0] + q[2] && q[0] < p[0] + p[2] && p[1] < q[1] + q[3] && q[1] < p[1] + p[3])
          << i << " and " << j;
    }
  }
  // The calls an event may make. All ten are allowed, but only the six listed after the loop must
  // occur; the other four may go unused.
  const std::set<std::string> soundOps = {"PlaySound_Correct",
                                          "PlaySound_Incorrect",
                                          "PlaySound_OnTap",
                                          "PlaySound_FinishedPuzzle",
                                          "PlaySound_FinishedPuzzle_DancingHands",
                                          "PlaySound_FinishedPuzzle_Clapping",
                                          "PlaySound_Amazing",
                                          "PlaySound_Fabulous",
                                          "PlaySound_Fantastic",
                                          "PlaySound_FinishedPuzzle_GoodJob"};
  std::set<std::string> names, calls;
  for (const json& st : anim->at("states")) {
    std::string n = st.at("name");
    names.insert(n);
    // A state without frames would have nothing to show, and no event could point at a valid
    // frame.
    ASSERT_FALSE(st.at("frames").empty()) << n;
    for (const json& f : st.at("frames")) EXPECT_TRUE(atlas.at("frames").contains(f.get<std::string>())) << n;
    for (const json& e : st.value("events", json::array())) {
      // An event's frame is an index into this state's own frames, counted from zero, so it must
      // be below their number.
      EXPECT_LT(e.at("frame").get<size_t>(), st.at("frames").size()) << n;
      EXPECT_TRUE(soundOps.count(e.at("call").get<std::string>())) << e.at("call");
      calls.insert(e.at("call").get<std::string>());
    }
  }
  // Comparing whole sets finds both a missing state and an extra one, whatever their order in the
  // prefab.
  EXPECT_EQ(names, std::set<std::string>(std::begin(kMascotStates), std::end(kMascotStates)));
  // The state the animator rests in has to be one of those just collected.
  EXPECT_TRUE(names.count(anim->at("rest").get<std::string>()));
  for (const char* needed : {"PlaySound_Correct", "PlaySound_Incorrect", "PlaySound_OnTap", "PlaySound_FinishedPuzzle",
                             "PlaySound_FinishedPuzzle_Clapping", "PlaySound_FinishedPuzzle_DancingHands"})
    EXPECT_TRUE(calls.count(needed)) << needed;
  // Every clip the mascot's sound component is given exists.
  const json* events = Component(prefab, "SmilikEvents");
  ASSERT_NE(events, nullptr);
  int clips = 0;
  // Clips are recognised by the "audioClip" prefix of their key; rfind with position 0 matches
  // only at the start. Other properties of the component are ignored.
  for (const auto& [key, v] : events->items())
    if (key.rfind("audioClip", 0) == 0) {
      ++clips;
      EXPECT_TRUE(ReadWav(ContentDir() / (v.get<std::string>() + ".wav")).ok) << key;
    }
  // Fixes the number of clips, since the loop would pass without checking anything if the keys
  // were renamed.
  EXPECT_EQ(clips, 16);
}

TEST(GeneratedEffects, TenTransitionsEmitVisibleParticles) {
  for (int k = 1; k <= 10; ++k) {
    std::string name = "ParticleSystem_Transition" + std::to_string(k);
    json t = ReadJson("templates/" + name + ".json");
    EXPECT_EQ(t.at("name"), name);
    // Holds pointers into t and children, which both live until the end of this round of the loop.
    std::vector<const json*> systems;
    if (const json* ps = Component(t, "ParticleSystem")) systems.push_back(ps);
    // value() returns a copy, so it is kept in a named variable; pointers into a temporary would
    // be dangling by the time the systems are checked. Only direct children are searched, not
    // their children.
    const json children = t.value("children", json::array());
    for (const json& c : children)
      if (const json* ps = Component(c, "ParticleSystem")) systems.push_back(ps);
    ASSERT_FALSE(systems.empty()) << name;
    for (const json* ps : systems) {
      EXPECT_TRUE(DecodePng(ContentDir() / ps->at("picture").get<std::string>()).ok) << name;
      // Particles may come from a steady rate, from bursts or from both; with neither the effect
      // would show nothing.
      bool emits = ps->at("rate").get<double>() > 0 || !ps->at("bursts").empty();
      EXPECT_TRUE(emits) << name;
      // The second lifetime entry is used for both limits. A particle emitted at the very end of
      // the duration still lives that long, so the sum bounds the effect: 6 + 4 = 10 passes, 7 + 4
      // = 11 does not.
      EXPECT_GT(ps->at("lifetime")[1].get<double>(), 0.5) << name;
      // They cover the screen during the six-second transition, not after it.
      EXPECT_LE(ps->at("duration").get<double>() + ps->at("lifetime")[1].get<double>(), 10.5) << name;
    }
  }
}

TEST(GeneratedArt, PicturesOthersNameByPathExist) {
  // Paths are relative to the content folder and lack the extension, which is added when each
  // picture is decoded.
  std::vector<std::string> names = {"ui/star",
                                    "ui/star_shadow",
                                    "ui/bar",
                                    "ui/bar_left",
                                    "ui/bar_right",
                                    "ui/checkmark",
                                    "ui/status_inprogress",
                                    "ui/status_solved",
                                    "ui/sound_on",
                                    "ui/sound_off",
                                    "ui/arrow_left",
                                    "ui/arrow_right",
                                    "ui/key_delete",
                                    "ui/key_ok",
                                    "ui/button_home",
                                    "ui/button_back",
                                    "ui/button_close",
                                    "ui/button_parents",
                                    "ui/button_mail",
                                    "ui/button_web",
                                    "ui/button_info",
                                    "ui/app_icon",
                                    "ui/white",
                                    "ui/home_background",
                                    "ui/gallery_background",
                                    "ui/swipe_tip",
                                    "ui/swipe_tip_mouse",
                                    "ui/key_blank",
                                    "playtime/bubble",
                                    "mascot/smilik",
                                    "ui/home",
                                    "ui/gallery",
                                    "ui/menu_panel",
                                    "ui/panel",
                                    "ui/button_wide",
                                    "ui/button_rate",
                                    "ui/button_delete",
                                    "ui/button_bubbles",
                                    "ui/title"};
  // Names built from the theme table grow with it, so a new theme needs its picture before this
  // test passes.
  for (const auto& row : ThemeRows()) names.push_back("ui/theme_" + row.at("slug").get<std::string>());
  for (int n = 1; n <= 5; ++n) names.push_back("ui/status_stars" + std::to_string(n));
  for (const char* a : {"2", "3", "3p5", "4", "4p5", "5", "5p5", "6"}) names.push_back(std::string("ui/age_") + a);
  for (int d = 0; d <= 9; ++d) names.push_back("ui/key_" + std::to_string(d));
  // Each theme asks for 13 more pictures: one background, six pictures and the same six as
  // bubbles.
  for (const auto& row : ThemeRows()) {
    const std::string t = row.at("playtime").at("pictures").get<std::string>();
    names.push_back(std::string("playtime/background_") + t);
    for (int k = 1; k <= 6; ++k) {
      names.push_back(std::string("playtime/") + t + "_" + std::to_string(k));
      names.push_back(std::string("playtime/") + t + "_bubble_" + std::to_string(k));
    }
  }
  // Decodes each file instead of testing that it exists, so a damaged picture fails too. EXPECT
  // keeps going, and one run names all that are missing.
  for (const std::string& n : names) EXPECT_TRUE(DecodePng(ContentDir() / (n + ".png")).ok) << n;
}

TEST(GeneratedSounds, EveryClipIsAudibleWavExceptTheSilentOne) {
  // The silent clip is left out because its peak is 0; it is checked on its own at the end.
  const char* clips[] = {"suction",
                         "return",
                         "token",
                         "fanfare",
                         "click",
                         "burst1",
                         "burst2",
                         "burst3",
                         "smilik_correct",
                         "smilik_wrong",
                         "smilik_tap",
                         "smilik_uhaa",
                         "smilik_clapping",
                         "smilik_dancinghands",
                         "smilik_amazing",
                         "smilik_fabulous",
                         "smilik_fantastic",
                         "smilik_goodwork",
                         "smilik_greatjob",
                         "smilik_iamproudofyou",
                         "smilik_impressive",
                         "smilik_nicework",
                         "smilik_outstanding",
                         "smilik_thatwasfun",
                         "playtime_letsplay",
                         "playtime_giggling",
                         "playtime_seeyousoon",
                         "playtime_endmusic",
                         "music_home",
                         "music_gallery",
                         "music_playtime"};
  for (const char* c : clips) {
    Wav w = ReadWav(ContentDir() / "sounds" / (std::string(c) + ".wav"));
    // Length and peak mean nothing unless the file was read, so the test stops at the first clip
    // that is not a usable WAV.
    ASSERT_TRUE(w.ok) << c;
    EXPECT_GT(w.seconds, 0.04) << c;
    // 3000 is about 9 percent of the largest 16-bit sample.
    EXPECT_GT(w.peak, 3000) << c << " is too quiet";
  }
  // Music has to be much longer than an effect. An unreadable file has a length of 0 and fails
  // here too.
  for (const char* m : {"music_home", "music_gallery", "music_playtime"})
    EXPECT_GT(ReadWav(ContentDir() / "sounds" / (std::string(m) + ".wav")).seconds, 12.0) << m;
  Wav silent = ReadWav(ContentDir() / "sounds/silence.wav");
  // Has to come before the peak check: a file that could not be read also has a peak of 0 and
  // would pass for silence.
  ASSERT_TRUE(silent.ok);
  EXPECT_GT(silent.seconds, 0.1);
  EXPECT_EQ(silent.peak, 0);
}
