#include "engine/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/Log.h"

namespace engine {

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
  for (auto& [key, font] : open_) TTF_CloseFont(font);
  open_.clear();
  regular_ = std::move(regular);
  bold_ = std::move(bold);
  failed_ = false;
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

bool Fonts::Available() {
  if (!inited_ && !failed_) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
      failed_ = true;
      log_.Error(std::string("text: SDL2_ttf does not start: ") + TTF_GetError());
      return false;
    }
    inited_ = true;
  }
  if (regular_.empty()) regular_ = FindSystemFont(false);
  if (bold_.empty()) bold_ = FindSystemFont(true);
  if (regular_.empty() && !failed_) {
    failed_ = true;
    log_.Error("text: no font (install fonts-comic-neue)");
  }
  return inited_ && !failed_;
}

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
  if (!Available()) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, 1000);
  const auto key = std::make_pair(pixelSize, bold);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  const auto& file = bold && !bold_.empty() ? bold_ : regular_;
  TTF_Font* font = TTF_OpenFont(file.string().c_str(), pixelSize);
  if (!font) {
    log_.Error("text: cannot open " + file.string() + ": " + TTF_GetError());
    failed_ = true;
    return nullptr;
  }
  // Without a bold file the regular face is emboldened.
  if (bold && bold_.empty()) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  open_[key] = font;
  return font;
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
int Measure(Fonts& fonts, const std::string& s, int size, bool bold) {
  if (s.empty()) return 0;
  TTF_Font* f = fonts.Get(size, bold);
  int w = 0, h = 0;
  if (!f || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Pieces of a paragraph: words with the blanks that follow them, each in one face.
struct Piece {
  std::string word, blanks;
  bool bold;
  bool joins;  // no blank before it: glued to the previous piece
};

std::vector<Piece> Split(const std::vector<TextRun>& runs) {
  std::vector<Piece> out;
  bool lastEndedInBlank = true;
  for (const auto& r : runs) {
    size_t i = 0;
    while (i < r.text.size()) {
      Piece p{{}, {}, r.bold, !lastEndedInBlank && !out.empty()};
      while (i < r.text.size() && r.text[i] != ' ') p.word += r.text[i++];
      while (i < r.text.size() && r.text[i] == ' ') p.blanks += r.text[i++];
      lastEndedInBlank = !p.blanks.empty();
      if (p.word.empty() && !out.empty() && !p.joins) {
        out.back().blanks += p.blanks;
        continue;
      }
      out.push_back(std::move(p));
    }
  }
  return out;
}
}  // namespace

TextLayoutResult LayoutText(Fonts& fonts, const std::string& text, int pixelSize, int wrapWidth) {
  TextLayoutResult out;
  TTF_Font* base = fonts.Get(pixelSize, false);
  out.lineHeight = base ? TTF_FontLineSkip(base) : pixelSize;
  for (const auto& paragraph : ParseMarkup(text)) {
    const auto pieces = Split(paragraph);
    TextLine line;
    int x = 0;
    auto append = [&](const std::string& s, bool bold) {
      if (s.empty()) return;
      const int w = Measure(fonts, s, pixelSize, bold);
      if (!line.runs.empty() && line.runs.back().bold == bold) {
        line.runs.back().text += s;
        line.runs.back().width = Measure(fonts, line.runs.back().text, pixelSize, bold);
        x = line.runs.back().x + line.runs.back().width;
      } else {
        line.runs.push_back({s, bold, x, w});
        x += w;
      }
    };
    auto trimmedWidth = [&] {
      // Trailing blanks do not count for fitting or aligning.
      if (line.runs.empty()) return 0;
      const auto& last = line.runs.back();
      std::string t = last.text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return last.x + Measure(fonts, t, pixelSize, last.bold);
    };
    auto endLine = [&] {
      line.width = trimmedWidth();
      for (auto& r : line.runs) {
        while (r.text.size() && &r == &line.runs.back() && r.text.back() == ' ') r.text.pop_back();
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
      for (size_t k = i; k < j; ++k) wordWidth += Measure(fonts, pieces[k].word, pixelSize, pieces[k].bold);
      if (wrapWidth > 0 && !line.runs.empty() && x + wordWidth > wrapWidth) endLine();
      for (size_t k = i; k < j; ++k) {
        append(pieces[k].word, pieces[k].bold);
        append(pieces[k].blanks, pieces[k].bold);
      }
      i = j;
    }
    endLine();
  }
  for (const auto& l : out.lines) out.width = std::max(out.width, l.width);
  out.height = out.lineHeight * static_cast<int>(out.lines.size());
  return out;
}

SDL_Surface* RenderText(Fonts& fonts, const TextLayoutResult& layout, int pixelSize, glm::ivec2 box,
                        TextAlign align, TextVAlign valign) {
  box = glm::max(box, glm::ivec2(1));
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, box.x, box.y, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!target) return nullptr;
  SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, 255, 255, 255, 0));
  SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_NONE);
  int y = 0;
  if (valign == TextVAlign::Middle) y = (box.y - layout.height) / 2;
  if (valign == TextVAlign::Bottom) y = box.y - layout.height;
  const SDL_Color white{255, 255, 255, 255};
  for (const auto& line : layout.lines) {
    int x0 = 0;
    if (align == TextAlign::Center) x0 = (box.x - line.width) / 2;
    if (align == TextAlign::Right) x0 = box.x - line.width;
    for (const auto& run : line.runs) {
      if (run.text.empty()) continue;
      TTF_Font* f = fonts.Get(pixelSize, run.bold);
      if (!f) continue;
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, run.text.c_str(), white);
      if (!glyphs) continue;
      SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
      SDL_Rect dst{x0 + run.x, y, glyphs->w, glyphs->h};
      SDL_BlitSurface(glyphs, nullptr, target, &dst);
      SDL_FreeSurface(glyphs);
    }
    y += layout.lineHeight;
  }
  SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_BLEND);
  return target;
}

}  // namespace engine
