// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fribidi.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/Log.h"

namespace engine {

namespace {

// The faces the app knows, by family name, as Debian installs them.
struct KnownFace {
  const char* family;
  // Relative to a font root; FindFile also tries the bare file name.
  const char* regular;
  // Empty when the family has no bold file; Get then emboldens the regular one.
  const char* bold;
  int index = 0;  // the face in a collection (.ttc)
};
// The order matters: BuildChain appends these families after the language's own, and the first
// face that has a character draws it. The three CJK rows share their files and differ only in the
// index.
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
    {"Noto Sans Thai UI", "truetype/noto/NotoSansThaiUI-Regular.ttf", "truetype/noto/NotoSansThaiUI-Bold.ttf"},
    {"Noto Sans Bengali UI", "truetype/noto/NotoSansBengaliUI-Regular.ttf", "truetype/noto/NotoSansBengaliUI-Bold.ttf"},
    {"Noto Sans Tamil UI", "truetype/noto/NotoSansTamilUI-Regular.ttf", "truetype/noto/NotoSansTamilUI-Bold.ttf"},
    {"Noto Sans Telugu UI", "truetype/noto/NotoSansTeluguUI-Regular.ttf", "truetype/noto/NotoSansTeluguUI-Bold.ttf"},
    {"Noto Sans Gurmukhi UI", "truetype/noto/NotoSansGurmukhiUI-Regular.ttf",
     "truetype/noto/NotoSansGurmukhiUI-Bold.ttf"},
    {"DejaVu Sans", "truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf"},
};

// Reads one UTF-8 character at i and moves i past it, by at least one byte, so loops over it end;
// i must be inside the string. The bytes E2 82 AC give 0x02, then 0x82, then 0x20AC. Malformed
// input does not fail: a stray continuation byte comes back as its own value, and a sequence cut
// short as the bits read so far.
char32_t Next(const std::string& s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : extra == 1 ? (b & 0x1F) : b;
  ++i;
  // Stops before a byte that is no continuation, which then starts the next character instead of
  // being swallowed.
  while (extra-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
    c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    ++i;
  }
  return c;
}

// Characters that draw nothing of their own and need no glyph.
bool NeedsNoGlyph(char32_t c) {
  // Soft hyphen, zero-width and bidi marks, variation selectors and the like. SplitByFace passes
  // over them when it looks for a face that has the whole text.
  return c < 0x20 || c == 0xAD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Covers kana as well as ideographs, so ShapingScript asks it only after its table, where kana and
// Hangul have tags of their own.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// Directional marks and embeddings: they steer the bidi algorithm and are not drawn.
bool IsBidiControl(char32_t c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The blanks that may hang over the wrap width and are cut from line ends; the ideographic,
// no-break and zero-width spaces count too.
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0x00A0 || c == 0x200B; }

}  // namespace

// Blocks of the scripts our languages are written in (ISO 15924 tags), most
// specific first: a script HarfBuzz does not know by its letters is shaped
// as "Common", which leaves Indic vowel signs in the wrong place.
const char* ShapingScript(const std::string& utf8) {
  struct Block {
    char32_t first, last;
    const char* script;
  };
  static constexpr Block kBlocks[] = {
      {0x0370, 0x03FF, "Grek"}, {0x1F00, 0x1FFF, "Grek"}, {0x0400, 0x052F, "Cyrl"}, {0x0530, 0x058F, "Armn"},
      {0x0590, 0x05FF, "Hebr"}, {0xFB1D, 0xFB4F, "Hebr"}, {0x0600, 0x06FF, "Arab"}, {0x0700, 0x074F, "Syrc"},
      {0x0750, 0x077F, "Arab"}, {0x0780, 0x07BF, "Thaa"}, {0x08A0, 0x08FF, "Arab"}, {0xFB50, 0xFDFF, "Arab"},
      {0xFE70, 0xFEFF, "Arab"}, {0x0900, 0x097F, "Deva"}, {0x0980, 0x09FF, "Beng"}, {0x0A00, 0x0A7F, "Guru"},
      {0x0A80, 0x0AFF, "Gujr"}, {0x0B00, 0x0B7F, "Orya"}, {0x0B80, 0x0BFF, "Taml"}, {0x0C00, 0x0C7F, "Telu"},
      {0x0C80, 0x0CFF, "Knda"}, {0x0D00, 0x0D7F, "Mlym"}, {0x0D80, 0x0DFF, "Sinh"}, {0x0E00, 0x0E7F, "Thai"},
      {0x0E80, 0x0EFF, "Laoo"}, {0x0F00, 0x0FFF, "Tibt"}, {0x1000, 0x109F, "Mymr"}, {0x10A0, 0x10FF, "Geor"},
      {0x1100, 0x11FF, "Hang"}, {0x1200, 0x139F, "Ethi"}, {0x1780, 0x17FF, "Khmr"}, {0x1800, 0x18AF, "Mong"},
      {0x3040, 0x309F, "Hira"}, {0x30A0, 0x30FF, "Kana"}, {0x3130, 0x318F, "Hang"}, {0xAC00, 0xD7AF, "Hang"},
      {'A', 'Z', "Latn"},       {'a', 'z', "Latn"},       {0x00C0, 0x024F, "Latn"}, {0x1E00, 0x1EFF, "Latn"},
  };
  // The first character with a known script decides for the whole text. In "12" followed by Hebrew
  // letters, the digits and a space match nothing, so the answer is "Hebr".
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = Next(utf8, i);
    if (c == 0xD7 || c == 0xF7) continue;  // × and ÷ belong to no script
    for (const Block& b : kBlocks)
      if (c >= b.first && c <= b.last) return b.script;
    if (IsCjk(c)) return "Hani";
  }
  // The tag for "Common": nothing but digits, punctuation and the like was found, or the text is
  // empty.
  return "Zyyy";
}

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out.push_back(Next(s, i));
  return out;
}

// The reverse of Next: 0x20AC becomes E2 82 AC. Malformed text does not come back byte for byte,
// as a stray byte A0 is decoded to 0xA0 and written as C2 A0.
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

Fonts::Fonts(Log& log) : log_(log) {}

// Fonts have to be closed while SDL2_ttf is still running, so TTF_Quit comes last.
Fonts::~Fonts() {
  for (auto& [key, font] : open_) TTF_CloseFont(font);
  if (inited_) TTF_Quit();
}

// Sets the files of the "Comic Neue" family alone. Clearing failed_ gives the new files a try
// after an earlier failure; the chain itself is rebuilt at the next use.
void Fonts::SetFiles(std::filesystem::path regular, std::filesystem::path bold) {
  regular_ = std::move(regular);
  bold_ = std::move(bold);
  failed_ = false;
  built_ = false;
}

// Settings that are already in force leave the chain alone, because a rebuild closes the open
// fonts and with them the pointers Get has handed out.
void Fonts::SetLanguage(const std::vector<std::string>& families, bool rightToLeft, const std::string& code,
                        float lineSpacing) {
  if (families == preferred_ && rightToLeft == rightToLeft_ && code == code_ && lineSpacing == lineSpacing_ && built_)
    return;
  preferred_ = families;
  rightToLeft_ = rightToLeft;
  code_ = code;
  lineSpacing_ = lineSpacing;
  built_ = false;
}

// Roots given here stand in for the system's folders in FindFile; an empty list brings those back.
// Folders from AddSearchDir are still looked at first.
void Fonts::SetFontRoots(std::vector<std::filesystem::path> roots) {
  roots_ = std::move(roots);
  built_ = false;
}

void Fonts::AddSearchDir(std::filesystem::path dir) {
  searchDirs_.push_back(std::move(dir));
  built_ = false;
}

namespace {

// The system's font folders: fonts/ under each of XDG_DATA_DIRS (a Flatpak puts
// its own first, /app/share), else under /usr/share and /usr/local/share.
std::vector<std::filesystem::path> SystemFontRoots() {
  std::vector<std::filesystem::path> roots;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/share:/usr/local/share";
  size_t start = 0;
  // A missing colon is taken as the end of the list, so the last entry is handled and start then
  // passes the size. Empty entries are skipped: "/a::/b" gives /a/fonts and /b/fonts.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) roots.push_back(std::filesystem::path(list.substr(start, end - start)) / "fonts");
    start = end + 1;
  }
  return roots;
}

}  // namespace

// Looks in the system's folders only, not in searchDirs_ or roots_, and returns an empty path when
// none holds the file. Within a folder .otf is tried before .ttf.
std::filesystem::path Fonts::FindSystemFont(bool bold) {
  const char* name = bold ? "ComicNeue-Bold" : "ComicNeue-Regular";
  for (const auto& root : SystemFontRoots()) {
    for (const char* sub : {"opentype/comic-neue", "truetype/comic-neue", "comic-neue"}) {
      for (const char* ext : {".otf", ".ttf"}) {
        std::filesystem::path p = root / sub / (std::string(name) + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
      }
    }
  }
  return {};
}

// The first match wins, with searchDirs_ before the roots, so a file in an added folder hides the
// system's copy. An empty path means not found.
std::filesystem::path Fonts::FindFile(const std::string& relative) const {
  if (relative.empty()) return {};
  std::vector<std::filesystem::path> roots = searchDirs_;
  if (roots_.empty()) {
    for (auto& root : SystemFontRoots()) roots.push_back(std::move(root));
  } else {
    roots.insert(roots.end(), roots_.begin(), roots_.end());
  }
  const std::filesystem::path rel(relative);
  for (const auto& root : roots) {
    // A folder of our own may hold the files flat.
    for (const auto& p : {root / rel, root / rel.filename()}) {
      // With an error code, a folder that cannot be read counts as one without the file instead of
      // throwing.
      std::error_code ec;
      if (std::filesystem::is_regular_file(p, ec)) return p;
    }
  }
  return {};
}

// Makes the list of usable faces: the preferred families first, then the rest of the table,
// leaving out those without a regular file. Open fonts are closed because their keys hold a face's
// index in the chain, which may mean another face afterwards. Pointers from Get do not outlive
// this call.
void Fonts::BuildChain() {
  for (auto& [key, font] : open_) TTF_CloseFont(font);
  open_.clear();
  chain_.clear();
  awaited_.clear();
  std::vector<std::string> order = preferred_;
  for (const auto& k : kKnownFaces) order.emplace_back(k.family);
  for (const auto& family : order) {
    // A preferred family is met again in the table; it keeps its earlier, higher place.
    if (std::any_of(chain_.begin(), chain_.end(), [&](const FontFace& f) { return f.family == family; })) continue;
    FontFace face{family, {}, {}};
    // Without a regular file from SetFiles both styles come from the system and bold_ is ignored,
    // so the two are not mixed from different sources.
    if (family == "Comic Neue") {
      face.regular = regular_.empty() ? FindSystemFont(false) : regular_;
      face.bold = regular_.empty() ? FindSystemFont(true) : bold_;
    } else {
      for (const auto& k : kKnownFaces) {
        if (family == k.family) {
          face.regular = FindFile(k.regular);
          face.bold = FindFile(k.bold);
          face.index = k.index;
          if (face.regular.empty() && !code_.empty()) {
            // The site's first visit brings the face cut to the language's
            // texts (scripts/web_site.py), a single face of its own.
            face.regular = FindFile(SubsetName(k.regular));
            // With no bold file Get emboldens this one, and the collection's index does not apply
            // to a file that holds a single face.
            face.bold.clear();
            face.index = 0;
            face.subset = !face.regular.empty();
          }
        }
      }
    }
    if (face.regular.empty()) {
      // The language's own face, or one a text asked for, may still be on its
      // way (the browser fetches it).
      if (std::find(preferred_.begin(), preferred_.end(), family) != preferred_.end() || fetched_.count(family) != 0) {
        awaited_.push_back(family);
      }
      continue;
    }
    chain_.push_back(std::move(face));
  }
  // Asked again with these faces: the new one may lack some of them after all.
  fetching_.clear();
  built_ = true;
  // Face indices stored in earlier layouts may now mean other faces; the changed count tells such
  // layouts apart.
  ++generation_;
}

// "truetype/andika/Andika-Regular.ttf" with the code "fr" becomes
// "truetype/andika/Andika-Regular.ttf.fr.subset".
std::string Fonts::SubsetName(const std::string& name) const { return name + "." + code_ + ".subset"; }

// Tells whether the faces at hand have changed: a whole face has replaced a cut one, an awaited
// one has arrived, or a fetch has failed. It only marks the chain as out of date and stops at the
// first change, since the rebuild at the next use looks at all families anyway. Before the first
// build there is nothing to compare.
bool Fonts::Refresh() {
  if (!built_) return false;
  for (const auto& f : chain_) {
    for (const auto& k : kKnownFaces) {
      if (f.subset && f.family == k.family && !FindFile(k.regular).empty()) {
        // The whole face is here: it takes the cut one's place.
        log_.Info("text: the whole " + f.family + " is here");
        built_ = false;
        return true;
      }
    }
  }
  for (const auto& family : awaited_) {
    for (const auto& k : kKnownFaces) {
      if (family == k.family && !FindFile(k.regular).empty()) {
        // Arrived: the chain takes it in and every text lays itself out again.
        built_ = false;
        return true;
      }
    }
    if (auto it = fetched_.find(family); it != fetched_.end() && fetchFailed_ && fetchFailed_(it->second)) {
      log_.Warning("text: " + family + " did not come");
      // No longer in fetched_, the family is awaited after the rebuild only if the language
      // prefers it. The rebuild also forgets the answers in fetching_, so characters held back for
      // this face are decided anew.
      fetched_.erase(it);
      built_ = false;
      return true;
    }
  }
  return false;
}

void Fonts::SetFaceFetcher(FaceFetcher fetch, FetchFailed failed) {
  fetch_ = std::move(fetch);
  fetchFailed_ = std::move(failed);
  // The remembered answers came from the earlier fetcher.
  fetching_.clear();
}

// Tells whether a face with this character is expected. The fetcher names a file, which is matched
// to the table by the end of its path. The answer is remembered per character, so the fetcher is
// not asked again until the chain is rebuilt or the fetcher replaced. False without a fetcher, for
// a path not in the table, and when the whole face is already in the chain.
bool Fonts::Fetching(char32_t c) {
  if (!fetch_) return false;
  if (auto it = fetching_.find(c); it != fetching_.end()) return it->second;
  bool onItsWay = false;
  const std::string path = fetch_(c).generic_string();
  for (const auto& k : kKnownFaces) {
    // The slash makes the match begin at a folder name, so a longer folder name with the same
    // ending does not pass.
    const std::string file = std::string("/") + k.regular;
    if (path.size() < file.size() || path.compare(path.size() - file.size(), file.size(), file) != 0) continue;
    // A face at hand that lacks it after all is no help.
    // A face cut to the language's texts is not the whole face, on its way.
    onItsWay = std::none_of(chain_.begin(), chain_.end(),
                            [&](const FontFace& f) { return f.family == k.family && !f.subset; });
    if (onItsWay) {
      if (fetched_.count(k.family) == 0) {
        fetched_[k.family] = path;
        log_.Info(std::string("text: fetching ") + k.family + " for a character no face at hand has");
      }
      // Puts the family among those Refresh watches for.
      if (std::find(awaited_.begin(), awaited_.end(), k.family) == awaited_.end()) awaited_.emplace_back(k.family);
    }
    // Rows with the same file match at the first one, so a fetch of the shared CJK file is
    // recorded under "Noto Sans CJK JP".
    break;
  }
  fetching_[c] = onItsWay;
  return onItsWay;
}

// Counts only families a character has asked for; a preferred family that is merely absent is
// awaited too but not in fetched_.
int Fonts::FacesOnTheirWay() const {
  return static_cast<int>(std::count_if(awaited_.begin(), awaited_.end(),
                                        [&](const std::string& family) { return fetched_.count(family) != 0; }));
}

// Works on the chain as it stands, so callers go through Available first. The fonts it opens at
// this size stay in open_, which keeps later checks cheap.
bool Fonts::AnyProvides(char32_t c) {
  constexpr int kSize = 48;  // any size: the faces have the same characters at each
  for (int f = 0; f < static_cast<int>(chain_.size()); ++f) {
    if (Provides(f, c, kSize, false)) return true;
  }
  return false;
}

// Returns the characters no face at hand can draw, in order and with repeats; without a font that
// is the whole text. A face still on its way does not count here, unlike in Drawable.
std::u32string Fonts::Undrawn(const std::string& utf8) {
  std::u32string out;
  if (!Available()) return DecodeUtf8(utf8);
  for (char32_t c : DecodeUtf8(utf8)) {
    if (!NeedsNoGlyph(c) && !AnyProvides(c)) out.push_back(c);
  }
  return out;
}

const std::vector<FontFace>& Fonts::Chain() {
  if (!built_) BuildChain();
  return chain_;
}

// Starts SDL2_ttf and builds the chain when first needed. failed_ stays set until SetFiles clears
// it, so a fault is logged once and not at every text drawn.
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

// The font stays owned by open_; callers must not close it or keep it past a rebuild. A face index
// outside the chain means face 0. Returns null when there is no font or the file does not open.
TTF_Font* Fonts::Get(int pixelSize, bool bold, int face) {
  if (!Available()) return nullptr;
  if (face < 0 || face >= static_cast<int>(chain_.size())) face = 0;
  // Clamped before the key is made, so sizes 1000 and 5000 share one open font.
  pixelSize = std::clamp(pixelSize, 1, 1000);
  const auto key = std::make_tuple(pixelSize, bold, face);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  const FontFace& f = chain_[static_cast<size_t>(face)];
  const auto& file = bold && !f.bold.empty() ? f.bold : f.regular;
  TTF_Font* font = TTF_OpenFontIndex(file.string().c_str(), pixelSize, f.index);
  if (!font) {
    log_.Error("text: cannot open " + file.string() + ": " + TTF_GetError());
    // Face 0 is what the others fall back to, so without it text is given up altogether. Another
    // face that fails just provides no characters, and the search goes on to the next.
    if (face == 0) failed_ = true;
    return nullptr;
  }
  // Without a bold file the regular face is emboldened.
  if (bold && f.bold.empty()) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  open_[key] = font;
  return font;
}

// Asks the very font that would draw, by size and style, because a bold file may hold other
// characters than the regular one.
bool Fonts::Provides(int face, char32_t c, int pixelSize, bool bold) {
  TTF_Font* f = Get(pixelSize, bold, face);
  return f && TTF_GlyphIsProvided32(f, c) != 0;
}

// Cuts the text into pieces, each with the index of the face to draw it, in the original order. If
// one face has everything, the text stays whole with the first such face; empty text gives one
// empty piece with face 0. A piece may carry kFaceOnItsWay instead of an index.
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
  // Say face 0 has Latin and digits, face 1 Hebrew and digits. For "a", a Hebrew letter and "1",
  // the first goes to face 0 and the second to face 1; the digit stays in face 1, because the
  // current face is asked before the search starts over at 0.
  for (char32_t c : cs) {
    int face = -1;
    if (!out.empty() && out.back().second != kFaceOnItsWay &&
        (NeedsNoGlyph(c) || Provides(out.back().second, c, pixelSize, bold))) {
      face = out.back().second;
    }
    for (int f = 0; face < 0 && f < faces; ++f) {
      if (Provides(f, c, pixelSize, bold)) face = f;
    }
    if (face < 0 && Fetching(c)) {
      face = kFaceOnItsWay;
    } else if (face < 0) {
      // The set makes the warning appear once per character, however often the text is laid out.
      if (missing_.insert(c).second) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        log_.Warning(std::string("text: no font has ") + code);
      }
      // A character nobody has joins the piece before it, so it does not split the text further;
      // with no real face before it, face 0 takes it.
      face = out.empty() || out.back().second == kFaceOnItsWay ? 0 : out.back().second;
    }
    if (out.empty() || out.back().second != face) out.push_back({{}, face});
    out.back().first += EncodeUtf8(c);
  }
  return out;
}

// Leaves out the characters that neither a face at hand nor an expected one can draw. Without a
// font the text is returned as it is.
std::string Fonts::Drawable(const std::string& utf8) {
  if (!Available()) return utf8;
  std::string out;
  bool dropped = false;
  for (char32_t c : DecodeUtf8(utf8)) {
    const bool joiner = c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
    // A joiner or variation selector after a dropped character would act on the wrong neighbour,
    // so it goes too. dropped stays set across it, which clears a whole sequence of joined
    // characters that cannot be drawn.
    if (joiner && dropped) continue;
    // A face on its way will draw it: a name in another script is kept whole.
    const bool drawn = NeedsNoGlyph(c) || AnyProvides(c) || Fetching(c);
    dropped = !drawn;
    if (drawn) out += EncodeUtf8(c);
  }
  return out;
}

// Script and direction are stored in the font itself, and one font serves many runs. This must
// therefore come before each measuring or drawing, or the settings of the previous run would
// apply.
void Fonts::Prepare(TTF_Font* font, const std::string& utf8, bool rightToLeft) {
  if (!font) return;
  // Both fail quietly where SDL2_ttf lacks HarfBuzz: text then draws unshaped.
  TTF_SetFontScriptName(font, ShapingScript(utf8));
  TTF_SetFontDirection(font, rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

// Splits the text into lines of plain and bold runs. Bold carries over line ends until "</b>" or
// the end of the text: "a<b>b", a line end and "c</b>" give a plain "a" and a bold "b", then a
// bold "c". Tags match only in this exact spelling. Empty text still gives one line, without runs.
std::vector<std::vector<TextRun>> ParseMarkup(const std::string& text) {
  std::vector<std::vector<TextRun>> lines(1);
  bool bold = false;
  std::string cur;
  // Empty stretches, as between two adjacent tags, make no run.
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
      // Line ends come as real characters or spelled out with backslashes. The pair is tested
      // before its halves, so it makes one new line and not two; it is 2 bytes long when real and
      // 4 when spelled out.
      i += text[i] == '\r' ? 2 : 4;
    } else if (text[i] == '\n' || text[i] == '\r' || text.compare(i, 2, "\\n") == 0) {
      flush();
      lines.emplace_back();
      i += text[i] == '\\' ? 2 : 1;
    } else {
      // Copying byte by byte keeps UTF-8 whole, since the markers are ASCII and such bytes do not
      // occur inside a longer sequence.
      cur += text[i++];
    }
  }
  flush();
  return lines;
}

namespace {
// Width in pixels of one run as shaped for drawing; 0 for empty text and when the font or the
// measuring fails. It prepares the font just as RenderText does, so the measured and drawn widths
// agree.
int Measure(Fonts& fonts, const std::string& s, int size, bool bold, int face, bool rightToLeft) {
  if (s.empty()) return 0;
  TTF_Font* f = fonts.Get(size, bold, face);
  if (!f) return 0;
  Fonts::Prepare(f, s, rightToLeft);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// A paragraph as characters, each with its style, face, bidi level and the
// line-break opportunity after it.
struct Paragraph {
  std::u32string chars;
  // bold holds char rather than bool because vector<bool> packs its bits; breaks holds char
  // because the line breaker writes straight into its data.
  std::vector<char> bold, breaks;
  std::vector<int> face;
  std::vector<FriBidiLevel> level;
  size_t size() const { return chars.size(); }
};

// Takes one line from ParseMarkup, joins its runs and fills the parallel arrays in turn: break
// opportunities, bidi levels, then faces, which need the breaks. The breaks and levels are found
// on the joined text, so a tag in the middle of a word changes neither.
Paragraph Analyse(Fonts& fonts, const std::vector<TextRun>& runs, int size) {
  Paragraph p;
  for (const auto& r : runs) {
    for (char32_t c : DecodeUtf8(r.text)) {
      p.chars.push_back(c);
      p.bold.push_back(r.bold);
    }
  }
  const size_t n = p.size();
  p.breaks.assign(n, LINEBREAK_NOBREAK);
  p.face.assign(n, 0);
  p.level.assign(n, fonts.RightToLeft() ? 1 : 0);
  if (n == 0) return p;
  static std::once_flag once;
  // The library's tables must be set up before the first set_linebreaks_utf32.
  std::call_once(once, [] { init_linebreak(); });
  // Cuts a region or variant off the code: "pt_BR" becomes "pt", while a plain "de" stays whole.
  std::string lang = fonts.LanguageCode().substr(0, fonts.LanguageCode().find_first_of("_@"));
  static_assert(sizeof(utf32_t) == sizeof(char32_t));
  set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(p.chars.data()), n, lang.empty() ? nullptr : lang.c_str(),
                       p.breaks.data());

  // The paragraph keeps the language's direction, whatever its first letter:
  // an Arabic line that begins with "Bimsy" still runs right to left.
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  const auto* str = reinterpret_cast<const FriBidiChar*>(p.chars.data());
  static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
  const auto len = static_cast<FriBidiStrIndex>(n);
  fribidi_get_bidi_types(str, len, types.data());
  fribidi_get_bracket_types(str, len, types.data(), brackets.data());
  FriBidiParType dir = fonts.RightToLeft() ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // Zero means failure; every character then takes the base level, 1 or 0, and the line runs in
  // one direction.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &dir, p.level.data()) == 0) {
    p.level.assign(n, fonts.RightToLeft() ? 1 : 0);
  }

  // Faces per word (the stretch up to the next break opportunity or change of
  // style), so a word stays in one face wherever a face has it all.
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    // A change of style also ends the stretch, because SplitByFace checks one style per call. The
    // last character always ends one.
    if (i + 1 < n && p.breaks[i] == LINEBREAK_NOBREAK && p.bold[i + 1] == p.bold[i]) continue;
    std::string word;
    for (size_t k = start; k <= i; ++k) word += EncodeUtf8(p.chars[k]);
    size_t k = start;
    for (const auto& [part, face] : fonts.SplitByFace(word, size, p.bold[start] != 0)) {
      // The pieces come back as text, so each is decoded just to count its characters, and its
      // face is written to that many entries.
      for (size_t m = DecodeUtf8(part).size(); m > 0 && k <= i; --m) p.face[k++] = face;
    }
    start = i + 1;
  }
  return p;
}

// The stretches of [from, to) that share style, face and level, in reading order.
std::vector<TextRun> LogicalRuns(const Paragraph& p, size_t from, size_t to, std::vector<FriBidiLevel>* levels) {
  std::vector<TextRun> runs;
  for (size_t i = from; i < to; ++i) {
    // A character whose face is on its way shows once it has come, never as a box.
    if (IsBidiControl(p.chars[i]) || p.face[i] == Fonts::kFaceOnItsWay) continue;
    const bool bold = p.bold[i] != 0;
    // Odd bidi levels run right to left, even ones left to right.
    const bool rtl = (p.level[i] & 1) != 0;
    // Runs part at a change of level, not just of direction: levels 0 and 2 both read left to
    // right, yet MakeLine moves them differently. levels gets one entry per run and has to be
    // passed in empty.
    if (runs.empty() || runs.back().bold != bold || runs.back().face != p.face[i] || levels->back() != p.level[i]) {
      runs.push_back({{}, bold, 0, 0, p.face[i], rtl});
      levels->push_back(p.level[i]);
    }
    runs.back().text += EncodeUtf8(p.chars[i]);
  }
  return runs;
}

// The order of the runs does not change the sum, so wrapping can measure without the reordering
// MakeLine does.
int MeasureRange(Fonts& fonts, const Paragraph& p, size_t from, size_t to, int size) {
  std::vector<FriBidiLevel> levels;
  int w = 0;
  for (const auto& r : LogicalRuns(p, from, to, &levels))
    w += Measure(fonts, r.text, size, r.bold, r.face, r.rightToLeft);
  return w;
}

// One line of the paragraph, its runs reordered for drawing (rule L2 of the
// bidi algorithm: from the highest level down, reverse each stretch at that
// level or above).
TextLine MakeLine(Fonts& fonts, const Paragraph& p, size_t from, size_t to, int size) {
  while (to > from && (IsBlank(p.chars[to - 1]) || IsBidiControl(p.chars[to - 1]))) --to;
  TextLine line;
  // The line's text stays in reading order and includes characters whose face is still on its way,
  // which the runs leave out.
  for (size_t i = from; i < to; ++i) {
    if (!IsBidiControl(p.chars[i])) line.text += EncodeUtf8(p.chars[i]);
  }
  std::vector<FriBidiLevel> levels;
  line.runs = LogicalRuns(p, from, to, &levels);
  if (!levels.empty()) {
    const int highest = *std::max_element(levels.begin(), levels.end());
    // Starts above the highest level, so a line without odd levels skips the reordering.
    int lowestOdd = highest + 1;
    for (auto l : levels) {
      if (l & 1) lowestOdd = std::min<int>(lowestOdd, l);
    }
    // With levels 0, 1, 2, 1, 0 the pass at 2 turns only the middle run, which changes nothing.
    // The pass at 1 reverses the three inner runs, giving the order 1, 4, 3, 2, 5 from left to
    // right.
    for (int at = highest; at >= lowestOdd; --at) {
      for (size_t i = 0; i < levels.size();) {
        if (levels[i] < at) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < levels.size() && levels[j] >= at) ++j;
        std::reverse(line.runs.begin() + static_cast<long>(i), line.runs.begin() + static_cast<long>(j));
        // The levels move with their runs, or the next, lower pass would look at the wrong ones.
        std::reverse(levels.begin() + static_cast<long>(i), levels.begin() + static_cast<long>(j));
        i = j;
      }
    }
  }
  int x = 0;
  for (auto& r : line.runs) {
    // Counted from the line's left edge in drawing order; RenderText adds the alignment.
    r.x = x;
    r.width = Measure(fonts, r.text, size, r.bold, r.face, r.rightToLeft);
    x += r.width;
  }
  line.width = x;
  return line;
}
}  // namespace

// Breaks the text into lines and measures it for RenderText, which must get the same pixelSize.
// Each line from ParseMarkup is analysed, filled word by word and passed to MakeLine; a wrapWidth
// of 0 or less turns wrapping off. Without a font, lines and heights still come out, from
// pixelSize alone, while the widths are 0.
TextLayoutResult LayoutText(Fonts& fonts, const std::string& text, int pixelSize, int wrapWidth) {
  TextLayoutResult out;
  TTF_Font* base = fonts.Get(pixelSize, false);
  out.lineHeight = base ? TTF_FontLineSkip(base) : pixelSize;
  // The language's spacing can only tighten the lines: 1.2 at 20 pixels gives 24, which replaces a
  // font's 27 but not its 22.
  if (fonts.LineSpacing() > 0.0f)
    out.lineHeight = std::min(out.lineHeight, static_cast<int>(std::lround(fonts.LineSpacing() * pixelSize)));
  const int glyphHeight = base ? TTF_FontHeight(base) : pixelSize;
  out.rightToLeft = fonts.RightToLeft();
  for (const auto& runs : ParseMarkup(text)) {
    const Paragraph p = Analyse(fonts, runs, pixelSize);
    const size_t n = p.size();
    if (n == 0) {
      // An empty line has no runs but still takes up its height.
      out.lines.emplace_back();
      continue;
    }
    // Greedy: each word on the line while it fits (its trailing blanks need not).
    size_t lineStart = 0;
    // The width used so far on this line, blanks after words included.
    int x = 0;
    for (size_t a = 0; a < n;) {
      size_t b = a;
      while (b < n && p.breaks[b] == LINEBREAK_NOBREAK) ++b;
      // The scan stops at the character that allows a break; one more makes b the end of the word,
      // exclusive. The limit covers a scan that reached the end of the text.
      b = std::min(b + 1, n);
      size_t inked = b;
      while (inked > a && IsBlank(p.chars[inked - 1])) --inked;
      const int inkWidth = MeasureRange(fonts, p, a, inked, pixelSize);
      // At a width of 100 with 70 used, a word of 30 still fits, and a blank of 5 after it hangs
      // over. x is then 105, so the next visible word wraps. A word wider than the limit stays
      // alone on its line, since a > lineStart keeps an empty line from being pushed before it.
      if (wrapWidth > 0 && a > lineStart && x + inkWidth > wrapWidth) {
        out.lines.push_back(MakeLine(fonts, p, lineStart, a, pixelSize));
        lineStart = a;
        x = 0;
      }
      x += inked == b ? inkWidth : MeasureRange(fonts, p, a, b, pixelSize);
      // A forced break inside the paragraph. One at the very end is left to the push after the
      // loop, or an empty line would follow.
      if (p.breaks[b - 1] == LINEBREAK_MUSTBREAK && b < n) {
        out.lines.push_back(MakeLine(fonts, p, lineStart, b, pixelSize));
        lineStart = b;
        x = 0;
      }
      a = b;
    }
    out.lines.push_back(MakeLine(fonts, p, lineStart, n, pixelSize));
  }
  for (const auto& l : out.lines) out.width = std::max(out.width, l.width);
  out.height = out.lineHeight * static_cast<int>(out.lines.size());
  // The last line counts with the glyphs' full height, not the line distance: three lines of 24
  // with glyphs of 28 give 72 - 24 + 28 = 76.
  out.inkHeight = out.lines.empty() ? 0 : out.height - out.lineHeight + glyphHeight;
  // How far the glyphs drawn reach above and below the baseline, each face's
  // glyphs on the base face's baseline as RenderText draws them.
  const int ascent = base ? TTF_FontAscent(base) : pixelSize;
  int top = 0, bottom = 0;
  bool any = false;
  // The extremes are taken over all lines, so a tall glyph in a middle line can leave some spare
  // room above the first.
  for (const auto& l : out.lines) {
    for (const auto& r : l.runs) {
      TTF_Font* f = fonts.Get(pixelSize, r.bold, r.face);
      if (!f) continue;
      for (char32_t c : DecodeUtf8(r.text)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (IsBlank(c) || !TTF_GlyphIsProvided32(f, c) ||
            TTF_GlyphMetrics32(f, c, &minx, &maxx, &miny, &maxy, &advance) != 0 || maxy <= miny)
          continue;
        top = any ? std::max(top, maxy) : maxy;
        // miny is negative below the baseline: -4 gives a depth of 4, while a dash floating 5
        // above it gives -5. The first glyph sets both values outright, or the initial 0 would win
        // over such a negative depth.
        bottom = any ? std::max(bottom, -miny) : -miny;
        any = true;
      }
    }
  }
  // A pixel either way for antialiasing; never more than the face's own room.
  const int above = any ? std::clamp(ascent - top - 1, 0, ascent) : 0;
  // With a glyph height of 28, an ascent of 21, and glyphs reaching 15 up and 4 down, 5 pixels are
  // spare above and 2 below. One line is then 28 - 5 - 2 = 21 high.
  const int below = any ? std::clamp(glyphHeight - ascent - bottom - 1, 0, glyphHeight - ascent) : 0;
  out.tightTop = above;
  out.tightHeight = std::max(0, out.inkHeight - above - below);
  return out;
}

// Draws the layout in white on a new transparent surface, which the caller has to free, or returns
// null when there is none to be had. Parts outside the box are cut off. Runs whose font or
// rendering fails are skipped, and the rest still appears.
SDL_Surface* RenderText(Fonts& fonts, const TextLayoutResult& layout, int pixelSize, glm::ivec2 box, TextAlign align,
                        TextVAlign valign) {
  box = glm::max(box, glm::ivec2(1));
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, box.x, box.y, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!target) return nullptr;
  // Transparent white rather than black, so that the soft edges of the glyphs are blended with
  // white and get no dark rim.
  SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, 255, 255, 255, 0));
  SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_NONE);
  // Start and End depend on the reading direction; from here on only left, right and centre are
  // left.
  if (align == TextAlign::Start) align = layout.rightToLeft ? TextAlign::Right : TextAlign::Left;
  if (align == TextAlign::End) align = layout.rightToLeft ? TextAlign::Left : TextAlign::Right;
  int y = 0;
  if (valign == TextVAlign::Middle) y = (box.y - layout.height) / 2;
  if (valign == TextVAlign::Bottom) y = box.y - layout.height;
  // A box too short for the face's full line holds the glyphs themselves.
  if (layout.inkHeight > box.y + 1) {
    // With a box of 24, glyph lines of 28, tightTop 5 and tightHeight 21, y is -5 at the top, -4
    // in the middle and -2 at the bottom. The spare room above the glyphs is cut off instead of
    // the glyphs themselves.
    y = -layout.tightTop;
    if (valign == TextVAlign::Middle) y += (box.y - layout.tightHeight) / 2;
    if (valign == TextVAlign::Bottom) y += box.y - layout.tightHeight;
  }
  TTF_Font* base = fonts.Get(pixelSize, false);
  const int baseAscent = base ? TTF_FontAscent(base) : 0;
  const SDL_Color white{255, 255, 255, 255};
  for (const auto& line : layout.lines) {
    int x0 = 0;
    // Negative for a line wider than the box, which then loses the same amount on both sides.
    if (align == TextAlign::Center) x0 = (box.x - line.width) / 2;
    if (align == TextAlign::Right) x0 = box.x - line.width;
    for (const auto& run : line.runs) {
      if (run.text.empty()) continue;
      TTF_Font* f = fonts.Get(pixelSize, run.bold, run.face);
      if (!f) continue;
      Fonts::Prepare(f, run.text, run.rightToLeft);
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, run.text.c_str(), white);
      if (!glyphs) continue;
      // Blended, because the surfaces of neighbouring runs may overlap and a plain copy would wipe
      // out glyphs with transparent margins.
      SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
      // Faces of other scripts sit on the same baseline.
      SDL_Rect dst{x0 + run.x, y + baseAscent - TTF_FontAscent(f), glyphs->w, glyphs->h};
      SDL_BlitSurface(glyphs, nullptr, target, &dst);
      SDL_FreeSurface(glyphs);
    }
    y += layout.lineHeight;
  }
  // For whoever draws the finished surface: its transparent parts then let the background through.
  SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_BLEND);
  return target;
}

}  // namespace engine
