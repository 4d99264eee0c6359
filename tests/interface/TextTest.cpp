// SPDX-License-Identifier: GPL-3.0-or-later
// Text layout with the real font: line breaks, wrapping, bold runs.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "engine/TextLayout.h"

using namespace engine;

namespace {

class TextTest : public ::testing::Test {
 protected:
  Log log;
  // Built from log, so log must stay declared above it: members are constructed in declaration
  // order and destroyed in reverse.
  Fonts fonts{log};
  // Lays the text out at size 32 and gives the plain text of each line. A wrap of 0 means no
  // wrapping.
  std::vector<std::string> Lines(const std::string& text, int wrap) {
    std::vector<std::string> out;
    for (const auto& l : LayoutText(fonts, text, 32, wrap).lines) out.push_back(l.Plain());
    return out;
  }
};

TEST_F(TextTest, TheChildFriendlyFontIsInstalled) {
  EXPECT_FALSE(Fonts::FindSystemFont(false).empty());
  EXPECT_FALSE(Fonts::FindSystemFont(true).empty());
  EXPECT_TRUE(fonts.Available());
}

// A Flatpak has its fonts under /app/share/fonts and names /app/share first in
// XDG_DATA_DIRS; the app must look there, and still in /usr/share without it.
TEST_F(TextTest, FontsAreFoundUnderEveryDataDirectory) {
  namespace fs = std::filesystem;
  const fs::path installed = Fonts::FindSystemFont(false);
  ASSERT_FALSE(installed.empty());
  const fs::path app = fs::temp_directory_path() / ("bimsy-fonts-" + std::to_string(::getpid()));
  fs::create_directories(app / "fonts/truetype/comic-neue");
  fs::copy_file(installed, app / "fonts/truetype/comic-neue/ComicNeue-Regular.ttf");
  const char* before = std::getenv("XDG_DATA_DIRS");
  const std::string saved = before ? before : "";
  setenv("XDG_DATA_DIRS", (app.string() + ":/usr/share").c_str(), 1);
  EXPECT_EQ(Fonts::FindSystemFont(false), app / "fonts/truetype/comic-neue/ComicNeue-Regular.ttf");
  if (before)
    setenv("XDG_DATA_DIRS", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_DIRS");
  EXPECT_EQ(Fonts::FindSystemFont(false), installed);
  fs::remove_all(app);
}

TEST_F(TextTest, MarkupSplitsLinesAndBoldRuns) {
  struct Case {
    std::string text;
    std::vector<std::vector<std::pair<std::string, bool>>> lines;
  };
  // Each row lists lines, and each line its runs as text and bold flag. A break may be a real CR
  // LF, a lone LF, or the escape sequence written out as backslash characters. Bold carries on
  // over a break, and empty text still yields one line, with no runs.
  const Case cases[] = {
      {"plain", {{{"plain", false}}}},
      {"one\r\ntwo\nthree", {{{"one", false}}, {{"two", false}}, {{"three", false}}}},
      {"written\\r\\nout", {{{"written", false}}, {{"out", false}}}},
      {"a <b>bold</b> word", {{{"a ", false}, {"bold", true}, {" word", false}}}},
      {"<b>over\r\nlines</b>", {{{"over", true}}, {{"lines", true}}}},
      {"", {{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = ParseMarkup(c.text);
    // Fatal here and for the runs below, because the loops index both lists with the same
    // counters.
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.lines[i].size()) << "line " << i;
      for (size_t j = 0; j < got[i].size(); ++j) {
        EXPECT_EQ(got[i][j].text, c.lines[i][j].first);
        EXPECT_EQ(got[i][j].bold, c.lines[i][j].second);
      }
    }
  }
}

TEST_F(TextTest, WordsWrapToTheWidthAndNeverSplit) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const auto unwrapped = LayoutText(fonts, text, 32, 0);
  ASSERT_EQ(unwrapped.lines.size(), 1u);
  const int full = unwrapped.width;
  // The limit is derived from the measured width, so the test holds whatever the font's metrics
  // are.
  const auto half = LayoutText(fonts, text, 32, full / 2);
  EXPECT_GE(half.lines.size(), 2u);
  std::string joined;
  for (const auto& l : half.lines) {
    EXPECT_LE(l.width, full / 2);
    // Wrapping drops the blank at each break, so exactly one is put back before comparing with the
    // source text.
    if (!joined.empty()) joined += ' ';
    joined += l.Plain();
  }
  EXPECT_EQ(joined, text);  // nothing lost, blanks at the breaks dropped
  // A word wider than the line keeps a line of its own.
  EXPECT_EQ(Lines("a supercalifragilistic b", 40), (std::vector<std::string>{"a", "supercalifragilistic", "b"}));
  // Explicit breaks hold with wrapping too.
  EXPECT_EQ(Lines("one\r\ntwo", 1000), (std::vector<std::string>{"one", "two"}));
}

TEST_F(TextTest, BoldRunsAreHeavierAndStayInsideTheirWord) {
  const auto regular = LayoutText(fonts, "Bimsy", 40, 0);
  const auto bold = LayoutText(fonts, "<b>Bimsy</b>", 40, 0);
  // The bold face lays more ink on the same word.
  auto ink = [&](const TextLayoutResult& l) {
    // The surface belongs to the caller, which frees it once the pixels are summed.
    SDL_Surface* s = RenderText(fonts, l, 40, {200, 60}, TextAlign::Left, TextVAlign::Top);
    long sum = 0;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
      // The top byte of a pixel is its alpha, so the sum measures coverage whatever the colour.
      // The pitch is in bytes and may include padding, hence the division by 4 to index whole
      // pixels.
      for (int x = 0; x < s->w; ++x) sum += static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24;
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return sum;
  };
  // Bold must cover at least a tenth more; multiplying before dividing keeps the integer
  // arithmetic from losing the margin.
  EXPECT_GT(ink(bold), ink(regular) * 11 / 10);
  ASSERT_EQ(bold.lines[0].runs.size(), 1u);
  EXPECT_TRUE(bold.lines[0].runs[0].bold);
  // "un<b>break</b>able" wraps as one word.
  const auto glued = LayoutText(fonts, "aa un<b>break</b>able", 40, LayoutText(fonts, "aa unbre", 40, 0).width);
  ASSERT_EQ(glued.lines.size(), 2u);
  EXPECT_EQ(glued.lines[1].Plain(), "unbreakable");
  ASSERT_EQ(glued.lines[1].runs.size(), 3u);
  EXPECT_TRUE(glued.lines[1].runs[1].bold);
  // A run's x is its offset within the line, so the second run starts where the first one ends.
  EXPECT_EQ(glued.lines[1].runs[1].x, glued.lines[1].runs[0].width);
}

TEST_F(TextTest, RenderedTextSitsWhereItIsAligned) {
  const auto layout = LayoutText(fonts, "Hi", 40, 0);
  auto inkColumns = [&](TextAlign align) {
    SDL_Surface* s = RenderText(fonts, layout, 40, {400, 100}, align, TextVAlign::Bottom);
    EXPECT_NE(s, nullptr);
    int first = -1, last = -1, top = -1;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
      for (int x = 0; x < s->w; ++x) {
        const Uint32 px = static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x];
        // Half-opaque and fainter pixels are skipped, so that soft glyph edges do not shift the
        // measured bounds.
        if ((px >> 24) > 128) {
          // The leftmost and rightmost columns are gathered over all rows, while the top is simply
          // the first row with ink, as y runs downwards. A value of -1 means that no ink was
          // found.
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
          if (top < 0) top = y;
        }
      }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return std::tuple{first, last, top};
  };
  auto [l0, l1, lt] = inkColumns(TextAlign::Left);
  auto [c0, c1, ct] = inkColumns(TextAlign::Center);
  auto [r0, r1, rt] = inkColumns(TextAlign::Right);
  EXPECT_LT(l0, 10);
  // The middle of the ink is compared with the middle of the 400-pixel box; the slack covers
  // uneven space around the glyphs.
  EXPECT_NEAR((c0 + c1) / 2.0, 200.0, 12.0);
  EXPECT_GT(r1, 385);
  EXPECT_GT(lt, 40);  // bottom-aligned: the ink starts low in the box
}

// A face that keeps room for stacked marks (Andika's line is 1.6 times its
// size): a box too short for that room but tall enough for the glyphs takes
// them whole, each valign; and a language that never stacks them draws its
// lines closer.
TEST_F(TextTest, ATallFacesGlyphsFitABoxShortOfItsLine) {
  fonts.SetLanguage({"Andika"}, false, "ru");
  const std::string text = "Эта неделя";
  const auto layout = LayoutText(fonts, text, 40, 0);
  ASSERT_GT(layout.inkHeight, 0);
  EXPECT_LT(layout.tightHeight, layout.inkHeight * 85 / 100);
  auto ink = [&](glm::ivec2 box, TextVAlign valign) {
    SDL_Surface* s =
        RenderText(fonts, layout, 40, box, valign == TextVAlign::Top ? TextAlign::Left : TextAlign::Center, valign);
    EXPECT_NE(s, nullptr);
    long sum = 0;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
      for (int x = 0; x < s->w; ++x) sum += static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24;
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return sum;
  };
  const long whole = ink({layout.width + 4, layout.height + 4}, TextVAlign::Middle);
  ASSERT_GT(whole, 0);
  for (TextVAlign valign : {TextVAlign::Top, TextVAlign::Middle, TextVAlign::Bottom}) {
    SCOPED_TRACE(static_cast<int>(valign));
    EXPECT_EQ(ink({layout.width + 4, layout.tightHeight}, valign), whole) << "a glyph is cut";
  }
  // One line short of the glyphs is cut.
  EXPECT_LT(ink({layout.width + 4, layout.tightHeight - 6}, TextVAlign::Middle), whole);

  const int faceLine = LayoutText(fonts, "а\nб", 40, 0).lineHeight;
  fonts.SetLanguage({"Andika"}, false, "ru", 1.3f);
  EXPECT_EQ(LayoutText(fonts, "а\nб", 40, 0).lineHeight, 52);
  EXPECT_GT(faceLine, 60);
  // A face already that close keeps its own spacing.
  fonts.SetLanguage({"Comic Neue"}, false, "de", 1.3f);
  EXPECT_LT(LayoutText(fonts, "a\nb", 40, 0).lineHeight, 52);
}

}  // namespace

namespace {

// The runs of a one-line layout from left to right, as drawn.
std::vector<std::string> VisualRuns(Fonts& fonts, const std::string& text) {
  std::vector<std::string> out;
  const auto layout = LayoutText(fonts, text, 32, 0);
  EXPECT_EQ(layout.lines.size(), 1u) << text;
  if (layout.lines.empty()) return out;
  int x = 0;
  bool lastRtl = false;
  for (const auto& r : layout.lines[0].runs) {
    EXPECT_EQ(r.x, x) << "runs abut, left to right";
    x += r.width;
    // Neighbours of one direction as one run (faces may split them); a
    // right-to-left stretch reads from its right end.
    if (!out.empty() && lastRtl == r.rightToLeft) {
      out.back() = r.rightToLeft ? "<" + r.text + out.back().substr(1) : out.back() + r.text;
    } else {
      out.push_back((r.rightToLeft ? "<" : ">") + r.text);
    }
    lastRtl = r.rightToLeft;
  }
  return out;
}

TEST_F(TextTest, MixedDirectionsAreOrderedByTheBidiAlgorithm) {
  const std::vector<std::string> arabic{"Noto Sans Arabic UI"};
  struct Case {
    bool rightToLeft;
    std::string text;
    std::vector<std::string> runs;  // left to right; "<" shaped right to left
  };
  const Case cases[] = {
      // An Arabic name in an English line keeps its blanks on both sides.
      {false, "Remove ليلى and everything", {">Remove ", "<ليلى", "> and everything"}},
      // A Latin name at the start of an Arabic line is drawn at its right end.
      {true, "Bimsy Toddlers لعبة", {"< لعبة", ">Bimsy Toddlers"}},
      // Numbers read left to right inside Arabic, with their decimal point.
      {true, "10 د", {"< د", ">10"}},
      {true, "بعد 0.6 ث", {"< ث", ">0.6", "<بعد "}},
      // A bullet starts the line at the right; brackets face the text.
      {true, "- اسمح (أو)", {"<- اسمح (أو)"}},
      // An isolated equation reads left to right in an Arabic line.
      {true,
       "\u2066"
       "8 × 4 = ?\u2069 ما",
       {"< ما", ">8 × 4 = ?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fonts.SetLanguage(c.rightToLeft ? arabic : std::vector<std::string>{}, c.rightToLeft, c.rightToLeft ? "ar" : "en");
    EXPECT_EQ(VisualRuns(fonts, c.text), c.runs);
  }
}

// A vowel sign written after its consonant but drawn before it: the syllable
// right-aligned ends with the consonant's own ink, not with the sign's.
TEST_F(TextTest, VowelSignsDrawnBeforeTheirConsonantAreMovedThere) {
  struct Case {
    std::string family, code, consonant, syllable;
  };
  const Case cases[] = {
      {"Noto Sans Tamil UI", "ta", "த", "தை"},
      {"Noto Sans Gurmukhi UI", "pa", "ਕ", "ਕਿ"},
      {"Noto Sans Devanagari UI", "hi", "क", "कि"},
      {"Noto Sans Bengali UI", "bn", "ক", "কি"},
  };
  const glm::ivec2 box{200, 100};
  auto alpha = [&](const std::string& text) {
    SDL_Surface* s = RenderText(fonts, LayoutText(fonts, text, 48, 0), 48, box, TextAlign::Right, TextVAlign::Middle);
    std::vector<int> out(static_cast<size_t>(box.x * box.y));
    if (!s) return out;
    SDL_LockSurface(s);
    for (int y = 0; y < box.y; ++y)
      for (int x = 0; x < box.x; ++x)
        out[static_cast<size_t>(y * box.x + x)] =
            static_cast<int>(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " " + c.syllable);
    fonts.SetLanguage({c.family}, false, c.code);
    const auto alone = alpha(c.consonant), syllable = alpha(c.syllable);
    // Compare only the columns the consonant alone covers.
    int first = box.x;
    long ink = 0;
    for (int i = 0; i < box.x * box.y; ++i)
      if (alone[static_cast<size_t>(i)] > 0) first = std::min(first, i % box.x);
    long differ = 0;
    for (int i = 0; i < box.x * box.y; ++i) {
      if (i % box.x < first) continue;
      ink += alone[static_cast<size_t>(i)];
      differ += std::abs(alone[static_cast<size_t>(i)] - syllable[static_cast<size_t>(i)]);
    }
    ASSERT_GT(ink, 0) << "nothing drawn for " << c.consonant;
    EXPECT_LT(static_cast<double>(differ) / static_cast<double>(ink), 0.25);
  }
}

// A language's face that arrives after its first text (the browser fetches it)
// joins the faces, and the text is laid out again in it.
TEST_F(TextTest, AFaceThatArrivesLaterIsTakenIn) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bimsy-text-faces";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "truetype/noto");
  Fonts later{log};
  later.SetFontRoots({dir});
  later.SetLanguage({"Noto Sans Arabic UI"}, true, "ar");
  const std::string word = "لعبة";
  LayoutText(later, word, 32, 0);
  EXPECT_FALSE(later.MissingGlyphs().empty());
  EXPECT_FALSE(later.Refresh());
  const int before = later.Generation();
  std::filesystem::copy_file("/usr/share/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf",
                             dir / "truetype/noto/NotoSansArabicUI-Regular.ttf");
  EXPECT_TRUE(later.Refresh());
  later.ClearMissingGlyphs();
  const auto layout = LayoutText(later, word, 32, 0);
  EXPECT_GT(later.Generation(), before);
  EXPECT_TRUE(later.MissingGlyphs().empty());
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(later.Chain()[static_cast<size_t>(layout.lines[0].runs[0].face)].family, "Noto Sans Arabic UI");
  EXPECT_FALSE(later.Refresh());  // nothing more to wait for
  std::filesystem::remove_all(dir);
}

// A name in another script than the language's (the browser has only the
// language's faces): the face that has it is fetched, the name is kept whole
// meanwhile and shows no box, and once the face is there it is drawn in it.
TEST_F(TextTest, AFaceANameNeedsIsFetched) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "bimsy-text-fetched";
  fs::remove_all(dir);
  fs::create_directories(dir / "truetype/noto");
  Fonts fetching{log};
  fetching.SetFontRoots({dir});
  fetching.SetLanguage({"Comic Neue"}, false, "en");
  const fs::path arabic = "/usr/share/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf";
  fetching.SetFaceFetcher([&](char32_t c) {
    // The site has the Arabic face, nothing for an emoji.
    return c >= 0x0600 && c <= 0x06FF ? arabic : fs::path();
  });
  const std::string name = "Sami سامي";
  EXPECT_EQ(fetching.Drawable(name + "\U0001F600"), name);
  auto layout = LayoutText(fetching, name, 32, 0);
  EXPECT_TRUE(fetching.MissingGlyphs().empty());  // on its way, not missing
  EXPECT_EQ(fetching.FacesOnTheirWay(), 1);
  ASSERT_EQ(layout.lines.size(), 1u);
  const int latinOnly = layout.lines[0].width;
  for (const auto& run : layout.lines[0].runs) EXPECT_EQ(run.text.find("س"), std::string::npos) << "drawn as boxes";

  fs::copy_file(arabic, dir / "truetype/noto/NotoSansArabicUI-Regular.ttf");
  EXPECT_TRUE(fetching.Refresh());
  layout = LayoutText(fetching, name, 32, 0);
  EXPECT_EQ(fetching.FacesOnTheirWay(), 0);
  EXPECT_TRUE(fetching.Undrawn(name).empty());
  EXPECT_TRUE(fetching.MissingGlyphs().empty());
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_GT(layout.lines[0].width, latinOnly);
  const auto& runs = layout.lines[0].runs;
  EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const TextRun& r) {
    return fetching.Chain()[static_cast<size_t>(r.face)].family == "Noto Sans Arabic UI" && r.text == "سامي";
  }));
  // A character the fetched face lacks after all is missing, not awaited for ever.
  LayoutText(fetching, "\u061D", 32, 0);
  EXPECT_EQ(fetching.MissingGlyphs().count(0x061D), 1u);
  EXPECT_EQ(fetching.FacesOnTheirWay(), 0);
  fs::remove_all(dir);
}

// A face that will not come (offline, with no copy of it): its characters are
// missing then, not awaited for ever.
TEST_F(TextTest, AFaceThatWillNotComeIsNoLongerAwaited) {
  Fonts fetching{log};
  fetching.SetFontRoots({std::filesystem::temp_directory_path() / "bimsy-text-no-faces"});
  bool failed = false;
  const std::filesystem::path arabic = "/site/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf";
  fetching.SetFaceFetcher([&](char32_t) { return failed ? std::filesystem::path() : arabic; },
                          [&](const std::filesystem::path& p) { return failed && p == arabic; });
  LayoutText(fetching, "سامي", 32, 0);
  EXPECT_EQ(fetching.FacesOnTheirWay(), 1);
  EXPECT_FALSE(fetching.Refresh());
  failed = true;
  EXPECT_TRUE(fetching.Refresh());
  LayoutText(fetching, "سامي", 32, 0);
  EXPECT_EQ(fetching.FacesOnTheirWay(), 0);
  EXPECT_EQ(fetching.MissingGlyphs().count(U'س'), 1u);
}

// The browser's first visit brings a large face cut to the language's texts;
// it draws them, a name's letter it lacks is fetched with the whole face, and
// the whole face takes its place once it arrives.
TEST_F(TextTest, ACutFaceStandsInUntilTheWholeFaceArrives) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bimsy-text-cut-faces";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "truetype/noto");
  const std::filesystem::path whole = "/usr/share/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf";
  std::filesystem::copy_file(whole, dir / "truetype/noto/NotoSansArabicUI-Regular.ttf.ar.subset");
  Fonts cutFirst{log};
  cutFirst.SetFontRoots({dir});
  cutFirst.SetLanguage({"Noto Sans Arabic UI"}, true, "ar");
  const std::string word = "لعبة";
  const std::string unknown = "\uE000";  // the site says the whole face has it; it has not
  cutFirst.SetFaceFetcher([&](char32_t c) { return c == 0xE000 ? whole : std::filesystem::path(); });
  const auto cut = LayoutText(cutFirst, word, 32, 0);
  EXPECT_TRUE(cutFirst.MissingGlyphs().empty());
  ASSERT_EQ(cut.lines.size(), 1u);
  const FontFace& face = cutFirst.Chain()[static_cast<size_t>(cut.lines[0].runs[0].face)];
  EXPECT_EQ(face.family, "Noto Sans Arabic UI");
  EXPECT_TRUE(face.subset);
  EXPECT_EQ(cutFirst.Drawable(word + unknown), word + unknown);
  EXPECT_FALSE(cutFirst.Refresh());

  // Another language's cut face is not this one's.
  Fonts other{log};
  other.SetFontRoots({dir});
  other.SetLanguage({"Noto Sans Arabic UI"}, true, "fa");
  EXPECT_TRUE(std::none_of(other.Chain().begin(), other.Chain().end(),
                           [](const FontFace& f) { return f.family == "Noto Sans Arabic UI"; }));

  std::filesystem::copy_file(whole, dir / "truetype/noto/NotoSansArabicUI-Regular.ttf");
  EXPECT_TRUE(cutFirst.Refresh());
  const auto full = LayoutText(cutFirst, word, 32, 0);
  ASSERT_EQ(full.lines.size(), 1u);
  const FontFace& now = cutFirst.Chain()[static_cast<size_t>(full.lines[0].runs[0].face)];
  EXPECT_EQ(now.family, "Noto Sans Arabic UI");
  EXPECT_FALSE(now.subset);
  EXPECT_EQ(now.regular, dir / "truetype/noto/NotoSansArabicUI-Regular.ttf");
  EXPECT_EQ(cutFirst.Drawable(word + unknown), word);
  EXPECT_FALSE(cutFirst.Refresh());
  std::filesystem::remove_all(dir);
}

}  // namespace
