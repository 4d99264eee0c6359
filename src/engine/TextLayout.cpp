// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/Log.h"

namespace engine {

namespace {

// The faces the app knows, by family name, as Debian installs them.
struct KnownFace {
  const char* family;
  const char* regular;
  const char* bold;
  int index = 0;  // the face in a collection (.ttc)
};
const KnownFace kKnownFaces[] = {
    {"Comic Neue", "opentype/comic-neue/ComicNeue-Regular.otf", "opentype/comic-neue/ComicNeue-Bold.otf"},
    {"Andika", "truetype/andika/Andika-Regular.ttf", "truetype/andika/Andika-Bold.ttf"},
    {"Comfortaa", "truetype/comfortaa/Comfortaa-Regular.ttf", "truetype/comfortaa/Comfortaa-Bold.ttf"},
    {"Noto Sans Arabic UI", "truetype/noto/NotoSansArabicUI-Regular.ttf", "truetype/noto/NotoSansArabicUI-Bold.ttf"},
    {"Noto Sans Devanagari UI", "truetype/noto/NotoSansDevanagariUI-Regular.ttf",
     "truetype/noto/NotoSansDevanagariUI-Bold.ttf"},
    {"WenQuanYi Micro Hei", "truetype/wqy/wqy-microhei.ttc", ""},
    {"Noto Sans CJK JP", "opentype/noto/NotoSansCJK-Regular.ttc", "opentype/noto/NotoSansCJK-Bold.ttc", 0},
    {"Noto Sans CJK KR", "opentype/noto/NotoSansCJK-Regular.ttc", "opentype/noto/NotoSansCJK-Bold.ttc", 1},
    {"Noto Sans CJK TC", "opentype/noto/NotoSansCJK-Regular.ttc", "opentype/noto/NotoSansCJK-Bold.ttc", 3},
    {"Noto Sans Hebrew", "truetype/noto/NotoSansHebrew-Regular.ttf", "truetype/noto/NotoSansHebrew-Bold.ttf"},
    {"Noto Nastaliq Urdu", "truetype/noto/NotoNastaliqUrdu-Regular.ttf", "truetype/noto/NotoNastaliqUrdu-Bold.ttf"},
    {"Noto Sans Thai UI", "truetype/noto/NotoSansThaiUI-Regular.ttf", "truetype/noto/NotoSansThaiUI-Bold.ttf"},
    {"Noto Sans Bengali UI", "truetype/noto/NotoSansBengaliUI-Regular.ttf", "truetype/noto/NotoSansBengaliUI-Bold.ttf"},
    {"Noto Sans Tamil UI", "truetype/noto/NotoSansTamilUI-Regular.ttf", "truetype/noto/NotoSansTamilUI-Bold.ttf"},
    {"Noto Sans Telugu UI", "truetype/noto/NotoSansTeluguUI-Regular.ttf", "truetype/noto/NotoSansTeluguUI-Bold.ttf"},
    {"Noto Sans Gurmukhi UI", "truetype/noto/NotoSansGurmukhiUI-Regular.ttf",
     "truetype/noto/NotoSansGurmukhiUI-Bold.ttf"},
    {"DejaVu Sans", "truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf"},
};

char32_t Next(const std::string& s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : extra == 1 ? (b & 0x1F) : b;
  ++i;
  while (extra-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
    c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    ++i;
  }
  return c;
}

// Characters that draw nothing of their own and need no glyph.
bool NeedsNoGlyph(char32_t c) {
  return c < 0x20 || c == 0xAD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF;
}

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// Closing marks that must not begin a line of Chinese or Japanese.
bool NoBreakBefore(char32_t c) {
  static const char32_t kClosing[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0xFF1A, 0xFF1B,
                                      0x300D, 0x300F, 0xFF09, 0x3009, 0x300B, 0x3011, 0x30FC, 0x3005,
                                      '!',    '?',    '.',    ',',    ':',    ';',    ')'};
  return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

// The script HarfBuzz shapes a run in (ISO 15924), from its first letter.
const char* ScriptOf(const std::string& utf8, bool* rightToLeft) {
  *rightToLeft = false;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = Next(utf8, i);
    if ((c >= 0x0600 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) {
      *rightToLeft = true;
      return "Arab";
    }
    if (c >= 0x0590 && c <= 0x05FF) {
      *rightToLeft = true;
      return "Hebr";
    }
    if (c >= 0x0900 && c <= 0x097F) return "Deva";
    if (c >= 0x0980 && c <= 0x09FF) return "Beng";
    if (c >= 0x3040 && c <= 0x30FF) return "Hira";
    if (IsCjk(c)) return "Hani";
    if (c >= 0x0400 && c <= 0x052F) return "Cyrl";
    if (c >= 0x0370 && c <= 0x03FF) return "Grek";
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x024F)) return "Latn";
  }
  return "Zyyy";
}

}  // namespace

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out.push_back(Next(s, i));
  return out;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string TextLine::Plain() const {
  std::string s;
  for (const auto& r : runs) s += r.text;
  return s;
}

Fonts::Fonts(Log& log) : log_(log) {}

Fonts::~Fonts() {
  for (auto& [key, font] : open_) TTF_CloseFont(font);
  if (inited_) TTF_Quit();
}

void Fonts::SetFiles(std::filesystem::path regular, std::filesystem::path bold) {
  regular_ = std::move(regular);
  bold_ = std::move(bold);
  failed_ = false;
  built_ = false;
}

void Fonts::SetLanguage(const std::vector<std::string>& families, bool rightToLeft) {
  if (families == preferred_ && rightToLeft == rightToLeft_ && built_) return;
  preferred_ = families;
  rightToLeft_ = rightToLeft;
  built_ = false;
}

void Fonts::AddSearchDir(std::filesystem::path dir) {
  searchDirs_.push_back(std::move(dir));
  built_ = false;
}

std::filesystem::path Fonts::FindSystemFont(bool bold) {
  const char* name = bold ? "ComicNeue-Bold" : "ComicNeue-Regular";
  for (const char* dir : {"/usr/share/fonts/opentype/comic-neue", "/usr/share/fonts/truetype/comic-neue",
                          "/usr/local/share/fonts/comic-neue"}) {
    for (const char* ext : {".otf", ".ttf"}) {
      std::filesystem::path p = std::filesystem::path(dir) / (std::string(name) + ext);
      std::error_code ec;
      if (std::filesystem::is_regular_file(p, ec)) return p;
    }
  }
  return {};
}

std::filesystem::path Fonts::FindFile(const std::string& relative) const {
  if (relative.empty()) return {};
  std::vector<std::filesystem::path> roots = searchDirs_;
  roots.emplace_back("/usr/share/fonts");
  roots.emplace_back("/usr/local/share/fonts");
  const std::filesystem::path rel(relative);
  for (const auto& root : roots) {
    // A folder of our own may hold the files flat.
    for (const auto& p : {root / rel, root / rel.filename()}) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(p, ec)) return p;
    }
  }
  return {};
}

void Fonts::BuildChain() {
  for (auto& [key, font] : open_) TTF_CloseFont(font);
  open_.clear();
  chain_.clear();
  std::vector<std::string> order = preferred_;
  for (const auto& k : kKnownFaces) order.emplace_back(k.family);
  for (const auto& family : order) {
    if (std::any_of(chain_.begin(), chain_.end(), [&](const FontFace& f) { return f.family == family; })) continue;
    FontFace face{family, {}, {}};
    if (family == "Comic Neue") {
      face.regular = regular_.empty() ? FindSystemFont(false) : regular_;
      face.bold = regular_.empty() ? FindSystemFont(true) : bold_;
    } else {
      for (const auto& k : kKnownFaces) {
        if (family == k.family) {
          face.regular = FindFile(k.regular);
          face.bold = FindFile(k.bold);
          face.index = k.index;
        }
      }
    }
    if (face.regular.empty()) continue;
    chain_.push_back(std::move(face));
  }
  built_ = true;
  ++generation_;
}

const std::vector<FontFace>& Fonts::Chain() {
  if (!built_) BuildChain();
  return chain_;
}

bool Fonts::Available() {
  if (!inited_ && !failed_) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
      failed_ = true;
      log_.Error(std::string("text: SDL2_ttf does not start: ") + TTF_GetError());
      return false;
    }
    inited_ = true;
  }
  if (!built_) BuildChain();
  if (chain_.empty() && !failed_) {
    failed_ = true;
    log_.Error("text: no font (install fonts-comic-neue)");
  }
  return inited_ && !failed_;
}

TTF_Font* Fonts::Get(int pixelSize, bool bold, int face) {
  if (!Available()) return nullptr;
  if (face < 0 || face >= static_cast<int>(chain_.size())) face = 0;
  pixelSize = std::clamp(pixelSize, 1, 1000);
  const auto key = std::make_tuple(pixelSize, bold, face);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  const FontFace& f = chain_[static_cast<size_t>(face)];
  const auto& file = bold && !f.bold.empty() ? f.bold : f.regular;
  TTF_Font* font = TTF_OpenFontIndex(file.string().c_str(), pixelSize, f.index);
  if (!font) {
    log_.Error("text: cannot open " + file.string() + ": " + TTF_GetError());
    if (face == 0) failed_ = true;
    return nullptr;
  }
  // Without a bold file the regular face is emboldened.
  if (bold && f.bold.empty()) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  open_[key] = font;
  return font;
}

bool Fonts::Provides(int face, char32_t c, int pixelSize, bool bold) {
  TTF_Font* f = Get(pixelSize, bold, face);
  return f && TTF_GlyphIsProvided32(f, c) != 0;
}

std::vector<std::pair<std::string, int>> Fonts::SplitByFace(const std::string& utf8, int pixelSize, bool bold) {
  if (!Available()) return {{utf8, 0}};
  const std::u32string cs = DecodeUtf8(utf8);
  const int faces = static_cast<int>(chain_.size());
  for (int f = 0; f < faces; ++f) {
    bool all = true;
    for (char32_t c : cs) {
      if (!NeedsNoGlyph(c) && !Provides(f, c, pixelSize, bold)) {
        all = false;
        break;
      }
    }
    if (all) return {{utf8, f}};
  }
  // No face has it all: each character from the first face that has it,
  // staying in the current face while that one has the next character too.
  std::vector<std::pair<std::string, int>> out;
  for (char32_t c : cs) {
    int face = -1;
    if (!out.empty() && (NeedsNoGlyph(c) || Provides(out.back().second, c, pixelSize, bold))) face = out.back().second;
    for (int f = 0; face < 0 && f < faces; ++f) {
      if (Provides(f, c, pixelSize, bold)) face = f;
    }
    if (face < 0) {
      if (missing_.insert(c).second) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        log_.Warning(std::string("text: no font has ") + code);
      }
      face = out.empty() ? 0 : out.back().second;
    }
    if (out.empty() || out.back().second != face) out.push_back({{}, face});
    out.back().first += EncodeUtf8(c);
  }
  return out;
}

void Fonts::Prepare(TTF_Font* font, const std::string& utf8) {
  if (!font) return;
  bool rtl = false;
  const char* script = ScriptOf(utf8, &rtl);
  // Both fail quietly where SDL2_ttf lacks HarfBuzz: text then draws unshaped.
  TTF_SetFontScriptName(font, script);
  TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

std::vector<std::vector<TextRun>> ParseMarkup(const std::string& text) {
  std::vector<std::vector<TextRun>> lines(1);
  bool bold = false;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) lines.back().push_back({cur, bold});
    cur.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, "<b>") == 0) {
      flush();
      bold = true;
      i += 3;
    } else if (text.compare(i, 4, "</b>") == 0) {
      flush();
      bold = false;
      i += 4;
    } else if (text.compare(i, 2, "\r\n") == 0 || text.compare(i, 4, "\\r\\n") == 0) {
      flush();
      lines.emplace_back();
      i += text[i] == '\r' ? 2 : 4;
    } else if (text[i] == '\n' || text[i] == '\r' || text.compare(i, 2, "\\n") == 0) {
      flush();
      lines.emplace_back();
      i += text[i] == '\\' ? 2 : 1;
    } else {
      cur += text[i++];
    }
  }
  flush();
  return lines;
}

namespace {
int Measure(Fonts& fonts, const std::string& s, int size, bool bold, int face) {
  if (s.empty()) return 0;
  TTF_Font* f = fonts.Get(size, bold, face);
  if (!f) return 0;
  Fonts::Prepare(f, s);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Pieces of a paragraph: words with the blanks that follow them, each in one face.
struct Piece {
  std::string word, blanks;
  bool bold;
  bool joins;  // no break before it: glued to the previous piece
  int face = 0;
};

std::vector<Piece> Split(const std::vector<TextRun>& runs) {
  std::vector<Piece> out;
  bool breakBefore = true;
  bool lastCjk = false;
  for (const auto& r : runs) {
    size_t i = 0;
    while (i < r.text.size()) {
      Piece p{{}, {}, r.bold, !breakBefore && !out.empty()};
      bool brokeAtCjk = false;
      while (i < r.text.size() && r.text[i] != ' ') {
        size_t at = i;
        const char32_t c = Next(r.text, i);
        // A line may break before and after a Chinese or Japanese character.
        if (!p.word.empty() && (IsCjk(c) || lastCjk) && !NoBreakBefore(c)) {
          i = at;
          brokeAtCjk = true;
          break;
        }
        p.word += r.text.substr(at, i - at);
        lastCjk = IsCjk(c);
      }
      while (i < r.text.size() && r.text[i] == ' ') p.blanks += r.text[i++];
      breakBefore = !p.blanks.empty() || brokeAtCjk;
      if (!p.blanks.empty()) lastCjk = false;
      if (p.word.empty() && !out.empty() && !p.joins) {
        out.back().blanks += p.blanks;
        continue;
      }
      out.push_back(std::move(p));
    }
  }
  return out;
}

// Each piece in the faces that have its characters; a piece that needs two
// faces becomes glued pieces.
std::vector<Piece> AssignFaces(Fonts& fonts, std::vector<Piece> pieces, int size) {
  std::vector<Piece> out;
  for (auto& p : pieces) {
    if (p.word.empty()) {
      out.push_back(std::move(p));
      continue;
    }
    auto parts = fonts.SplitByFace(p.word, size, p.bold);
    for (size_t k = 0; k < parts.size(); ++k) {
      Piece q{std::move(parts[k].first), {}, p.bold, k == 0 ? p.joins : true, parts[k].second};
      if (k + 1 == parts.size()) q.blanks = p.blanks;
      out.push_back(std::move(q));
    }
  }
  return out;
}
}  // namespace

TextLayoutResult LayoutText(Fonts& fonts, const std::string& text, int pixelSize, int wrapWidth) {
  TextLayoutResult out;
  TTF_Font* base = fonts.Get(pixelSize, false);
  out.lineHeight = base ? TTF_FontLineSkip(base) : pixelSize;
  const int glyphHeight = base ? TTF_FontHeight(base) : pixelSize;
  out.rightToLeft = fonts.RightToLeft();
  for (const auto& paragraph : ParseMarkup(text)) {
    const auto pieces = AssignFaces(fonts, Split(paragraph), pixelSize);
    TextLine line;
    int x = 0;
    auto append = [&](const std::string& s, bool bold, int face) {
      if (s.empty()) return;
      if (!line.runs.empty() && line.runs.back().bold == bold && line.runs.back().face == face) {
        line.runs.back().text += s;
        line.runs.back().width = Measure(fonts, line.runs.back().text, pixelSize, bold, face);
        x = line.runs.back().x + line.runs.back().width;
      } else {
        const int w = Measure(fonts, s, pixelSize, bold, face);
        line.runs.push_back({s, bold, x, w, face});
        x += w;
      }
    };
    auto endLine = [&] {
      // Trailing blanks do not count for fitting or aligning.
      if (!line.runs.empty()) {
        auto& last = line.runs.back();
        while (!last.text.empty() && last.text.back() == ' ') last.text.pop_back();
        last.width = Measure(fonts, last.text, pixelSize, last.bold, last.face);
        line.width = last.x + last.width;
      }
      if (out.rightToLeft) {
        for (auto& r : line.runs) r.x = line.width - r.x - r.width;
      }
      out.lines.push_back(std::move(line));
      line = {};
      x = 0;
    };
    // Glued pieces (a bold part inside a word) wrap as one word.
    for (size_t i = 0; i < pieces.size();) {
      size_t j = i + 1;
      while (j < pieces.size() && pieces[j].joins) ++j;
      int wordWidth = 0;
      for (size_t k = i; k < j; ++k)
        wordWidth += Measure(fonts, pieces[k].word, pixelSize, pieces[k].bold, pieces[k].face);
      if (wrapWidth > 0 && !line.runs.empty() && x + wordWidth > wrapWidth) endLine();
      for (size_t k = i; k < j; ++k) {
        append(pieces[k].word, pieces[k].bold, pieces[k].face);
        append(pieces[k].blanks, pieces[k].bold, pieces[k].face);
      }
      i = j;
    }
    endLine();
  }
  for (const auto& l : out.lines) out.width = std::max(out.width, l.width);
  out.height = out.lineHeight * static_cast<int>(out.lines.size());
  out.inkHeight = out.lines.empty() ? 0 : out.height - out.lineHeight + glyphHeight;
  return out;
}

SDL_Surface* RenderText(Fonts& fonts, const TextLayoutResult& layout, int pixelSize, glm::ivec2 box, TextAlign align,
                        TextVAlign valign) {
  box = glm::max(box, glm::ivec2(1));
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, box.x, box.y, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!target) return nullptr;
  SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, 255, 255, 255, 0));
  SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_NONE);
  // A right-to-left language starts its lines at the right.
  if (layout.rightToLeft && align != TextAlign::Center) {
    align = align == TextAlign::Left ? TextAlign::Right : TextAlign::Left;
  }
  int y = 0;
  if (valign == TextVAlign::Middle) y = (box.y - layout.height) / 2;
  if (valign == TextVAlign::Bottom) y = box.y - layout.height;
  TTF_Font* base = fonts.Get(pixelSize, false);
  const int baseAscent = base ? TTF_FontAscent(base) : 0;
  const SDL_Color white{255, 255, 255, 255};
  for (const auto& line : layout.lines) {
    int x0 = 0;
    if (align == TextAlign::Center) x0 = (box.x - line.width) / 2;
    if (align == TextAlign::Right) x0 = box.x - line.width;
    for (const auto& run : line.runs) {
      if (run.text.empty()) continue;
      TTF_Font* f = fonts.Get(pixelSize, run.bold, run.face);
      if (!f) continue;
      Fonts::Prepare(f, run.text);
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, run.text.c_str(), white);
      if (!glyphs) continue;
      SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
      // Faces of other scripts sit on the same baseline.
      SDL_Rect dst{x0 + run.x, y + baseAscent - TTF_FontAscent(f), glyphs->w, glyphs->h};
      SDL_BlitSurface(glyphs, nullptr, target, &dst);
      SDL_FreeSurface(glyphs);
    }
    y += layout.lineHeight;
  }
  SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_BLEND);
  return target;
}

}  // namespace engine
