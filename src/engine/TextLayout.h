// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class Log;

// Left and Right are sides of the box in every language (a caption against its
// field); Start and End follow the language's direction (a paragraph).
enum class TextAlign { Left, Center, Right, Start, End };
enum class TextVAlign { Top, Middle, Bottom };

// A piece of a line in one face.
struct TextRun {
  std::string text;
  bool bold = false;
  int x = 0;  // from the line's left edge, pixels
  int width = 0;
  int face = 0;              // in the font chain
  bool rightToLeft = false;  // shaped right to left (its text stays in reading order)
};

// One line: its runs from left to right as drawn (the bidi algorithm's order).
struct TextLine {
  std::vector<TextRun> runs;
  int width = 0;
  std::string text;  // the line in reading order
  std::string Plain() const { return text; }
};

struct TextLayoutResult {
  std::vector<TextLine> lines;
  int lineHeight = 0;
  int width = 0;      // widest line
  int height = 0;     // lines × line height
  int inkHeight = 0;  // the last line counts only its glyph height, not the gap after it
  // The same without the room a face keeps above and below for glyphs this
  // text does not have (a face made for stacked accents is much taller than
  // its letters): what a box too short for `inkHeight` must hold.
  int tightHeight = 0;
  int tightTop = 0;  // the unused room above the first line, cut off in `tightHeight`
  bool rightToLeft = false;
};

// A typeface the text may be drawn in: regular and bold files (bold may be empty).
struct FontFace {
  std::string family;
  std::filesystem::path regular, bold;
  int index = 0;  // the face in a collection file
  // Cut to the language's texts (the browser's first visit): the whole face comes later.
  bool subset = false;
};

// The faces text is drawn in, opened once per size: the current language's
// own faces first (Comic Neue for Latin), then the others, so a character the
// first face lacks is taken from the next face that has it.
class Fonts {
 public:
  static constexpr int kFaceOnItsWay = -1;

  explicit Fonts(Log& log);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Regular and bold files of the Latin face; by default the first found of the known places.
  void SetFiles(std::filesystem::path regular, std::filesystem::path bold);
  // The families tried first (by name, as the languages list gives them), the
  // writing direction of the language's paragraphs and its code ("ja", "pt_BR"),
  // which tailors the line breaks.
  void SetLanguage(const std::vector<std::string>& families, bool rightToLeft, const std::string& code = "",
                   float lineSpacing = 0.0f);
  // Another folder searched for the known font files (before the system's).
  void AddSearchDir(std::filesystem::path dir);
  // The system's folders of font files, instead of the fonts folder of each of XDG_DATA_DIRS.
  void SetFontRoots(std::vector<std::filesystem::path> roots);

  TTF_Font* Get(int pixelSize, bool bold, int face = 0);
  bool Available();
  const std::vector<FontFace>& Chain();
  bool RightToLeft() const { return rightToLeft_; }
  // Lines at most this many times the letters' size apart (0: the face's own spacing).
  float LineSpacing() const { return lineSpacing_; }
  const std::string& LanguageCode() const { return code_; }
  // Looks whether a face of the language that was missing has arrived since
  // (in the browser a language's faces come after it is chosen); if so the
  // faces change. Once a frame.
  bool Refresh();
  // Changes each time the faces change, so drawn text can tell it is stale.
  int Generation() const { return generation_; }

  // Where faces can be fetched from (the browser's site): given a character no
  // face at hand has, starts fetching a face file that has it and gives its
  // path, or "" when there is none. Its family then joins the faces once the
  // file is there (Refresh), and until then the character counts as drawable.
  // `failed` tells a fetch that will not come (offline, no copy): its
  // characters are then missing rather than awaited.
  using FaceFetcher = std::function<std::filesystem::path(char32_t)>;
  using FetchFailed = std::function<bool(const std::filesystem::path&)>;
  void SetFaceFetcher(FaceFetcher fetch, FetchFailed failed = {});
  // Faces asked of the fetcher that have not arrived yet.
  int FacesOnTheirWay() const;
  // The characters of the text that no face at hand has (on their way or not).
  std::u32string Undrawn(const std::string& utf8);

  // Splits text into pieces, each in the first face of the chain that has all
  // its characters (a whole word stays in one face where any face has it all);
  // characters whose face is on its way are a piece of kFaceOnItsWay.
  std::vector<std::pair<std::string, int>> SplitByFace(const std::string& utf8, int pixelSize, bool bold);
  // The text without the characters no face can draw (an emoji, mostly),
  // with the joiners and variation selectors that belonged to them.
  std::string Drawable(const std::string& utf8);
  // Characters that no face has, as they were met (tests read them).
  const std::set<char32_t>& MissingGlyphs() const { return missing_; }
  void ClearMissingGlyphs() { missing_.clear(); }

  static std::filesystem::path FindSystemFont(bool bold);
  // Prepares a face for shaping this run: its script (from its first letter) and direction.
  static void Prepare(TTF_Font* font, const std::string& utf8, bool rightToLeft);

 private:
  void BuildChain();
  std::filesystem::path FindFile(const std::string& name) const;
  // NAME cut to the characters of the current language's texts.
  std::string SubsetName(const std::string& name) const;
  bool Provides(int face, char32_t c, int pixelSize, bool bold);
  // Whether any face at hand has c, at any size.
  bool AnyProvides(char32_t c);
  // For a character no face at hand has: whether a face that has it is on its way.
  bool Fetching(char32_t c);

  Log& log_;
  bool inited_ = false;
  bool failed_ = false;
  bool built_ = false;
  std::filesystem::path regular_, bold_;
  std::vector<std::string> preferred_;
  std::vector<std::filesystem::path> searchDirs_;
  std::vector<std::filesystem::path> roots_;  // empty: the system's
  std::vector<FontFace> chain_;
  std::vector<std::string> awaited_;                      // the language's and the fetched families not found yet
  std::map<std::string, std::filesystem::path> fetched_;  // families asked of the fetcher, and their files
  FaceFetcher fetch_;
  FetchFailed fetchFailed_;
  std::map<char32_t, bool> fetching_;  // characters asked of the fetcher: a face is on its way
  bool rightToLeft_ = false;
  std::string code_;
  float lineSpacing_ = 0.0f;
  int generation_ = 0;
  std::map<std::tuple<int, bool, int>, TTF_Font*> open_;
  std::set<char32_t> missing_;
};

// Splits marked-up text into runs: "\r\n", "\n" (also written out as the two
// characters \ and n) break lines, <b>…</b> is bold.
std::vector<std::vector<TextRun>> ParseMarkup(const std::string& text);

// Lays the text out at `pixelSize`; with `wrapWidth` > 0 lines wrap to fit.
// Lines break only where the Unicode line-breaking rules allow (between words,
// between Chinese characters, never after an opening bracket); a word wider
// than the line stays whole on a line of its own. Each paragraph runs in the
// language's direction and the Unicode bidi algorithm orders its runs, so
// numbers and Latin names read left to right inside right-to-left text.
TextLayoutResult LayoutText(Fonts& fonts, const std::string& text, int pixelSize, int wrapWidth);

// Draws the layout into a new ARGB surface of `box` pixels (the caller frees
// it), aligned in the box; white glyphs, so a tint gives the colour.
SDL_Surface* RenderText(Fonts& fonts, const TextLayoutResult& layout, int pixelSize, glm::ivec2 box, TextAlign align,
                        TextVAlign valign);

// The ISO 15924 tag HarfBuzz shapes a run in, from its first letter ("Zyyy"
// when it has none).
const char* ShapingScript(const std::string& utf8);

// UTF-8 helpers for the layout.
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(char32_t c);

}  // namespace engine
