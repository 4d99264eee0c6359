#pragma once
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class Log;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

// A piece of a line in one face.
struct TextRun {
  std::string text;
  bool bold = false;
  int x = 0;  // from the line's left edge, pixels
  int width = 0;
};

struct TextLine {
  std::vector<TextRun> runs;
  int width = 0;
  std::string Plain() const;
};

struct TextLayoutResult {
  std::vector<TextLine> lines;
  int lineHeight = 0;
  int width = 0;   // widest line
  int height = 0;  // lines × line height
};

// The child-friendly face (regular and bold) at any pixel size, opened once
// per size. The font comes from fonts-comic-neue unless a file is given.
class Fonts {
 public:
  explicit Fonts(Log& log);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Regular and bold files; by default the first found of the known places.
  void SetFiles(std::filesystem::path regular, std::filesystem::path bold);
  TTF_Font* Get(int pixelSize, bool bold);
  bool Available();

  static std::filesystem::path FindSystemFont(bool bold);

 private:
  Log& log_;
  bool inited_ = false;
  bool failed_ = false;
  std::filesystem::path regular_, bold_;
  std::map<std::pair<int, bool>, TTF_Font*> open_;
};

// Splits marked-up text into runs: "\r\n", "\n" (also written out as the two
// characters \ and n) break lines, <b>…</b> is bold.
std::vector<std::vector<TextRun>> ParseMarkup(const std::string& text);

// Lays the text out at `pixelSize`; with `wrapWidth` > 0 words wrap to fit.
// A word wider than the line stays whole on a line of its own.
TextLayoutResult LayoutText(Fonts& fonts, const std::string& text, int pixelSize, int wrapWidth);

// Draws the layout into a new ARGB surface of `box` pixels (the caller frees
// it), aligned in the box; white glyphs, so a tint gives the colour.
SDL_Surface* RenderText(Fonts& fonts, const TextLayoutResult& layout, int pixelSize, glm::ivec2 box,
                        TextAlign align, TextVAlign valign);

}  // namespace engine
