// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/IRSceneContainer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <pugixml.hpp>
#include <random>
#include <sstream>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Random.h"

namespace {

// Converts the scene catalogue between XML text and records. Loading parses the text with pugixml,
// has CheckWellFormed refuse what that parser tolerates and resolve references in place, and only
// then reads attributes into scenes and sprites. An absent attribute leaves the record's start
// value, while a malformed number or document throws IRSceneError. Saving walks the same records
// and writes the same attribute names, so the reading and writing halves must change together. The
// number routines at the end serve both directions, and the random draw here feeds the scene
// constructor.
float UniformInclusive() {
  if (engine::Engine::Exists() && engine::Engine::Get().OnEngineThread()) {
    return engine::Engine::Get().random().Value();
  }
  // The content generator's worker threads (or no engine at all): the engine's
  // generator has no lock, so each thread draws from one of its own.
  thread_local std::mt19937 gen{std::random_device{}()};
  // The remainder runs from 0 to 2^24 inclusive, so exactly 1.0 can come out; floats hold every
  // whole number up to 2^24 exactly.
  return static_cast<float>(gen() % ((1u << 24) + 1)) / static_cast<float>(1u << 24);
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The whiteSpace="collapse" facet of the numeric types allows surrounding blanks.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
  // Still a view into the caller's text; blanks alone give an empty view.
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when s is (sign)? (digits (. digits?)? | . digits) ([eE] sign? digits)?
bool IsDecimalLexical(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++fracDigits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
  if (intDigits + fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    // An exponent letter needs digits after it, so "1e" and "1e+" are refused.
    if (expDigits == 0) return false;
  }
  // Anything left over, as in "1.5f", makes the whole text invalid.
  return i == s.size();
}

// An attribute that is present but empty gives an empty string, which differs from no value; an
// absent one leaves the field alone.
void SetString(std::optional<std::string>& field, const pugi::xml_node& node, const char* name) {
  if (auto a = node.attribute(name)) field = a.value();
}

void SetFloat(float& field, const pugi::xml_node& node, const char* name) {
  auto a = node.attribute(name);
  // Absent is fine and keeps the default; only a value that is there and cannot be read is an
  // error.
  if (!a) return;
  auto v = ParseXsdFloat(a.value());
  if (!v) {
    throw IRSceneError(std::string("attribute \"") + name + "\" of <" + node.name() + "> is not a float: \"" +
                       a.value() + "\"");
  }
  field = *v;
}

void SetInt(int32_t& field, const pugi::xml_node& node, const char* name) {
  auto a = node.attribute(name);
  if (!a) return;
  auto v = ParseXsdInt(a.value());
  if (!v) {
    throw IRSceneError(std::string("attribute \"") + name + "\" of <" + node.name() + "> is not an int: \"" +
                       a.value() + "\"");
  }
  field = *v;
}

IRSprite ReadSprite(const pugi::xml_node& node) {
  IRSprite s;
  SetString(s.Name, node, "name");
  SetString(s.Type, node, "type");
  SetString(s.File, node, "file");
  SetFloat(s.X, node, "x");
  SetFloat(s.Y, node, "y");
  SetFloat(s.XT, node, "xt");
  SetFloat(s.YT, node, "yt");
  SetFloat(s.ScX, node, "scx");
  SetFloat(s.ScY, node, "scy");
  SetFloat(s.targetscale, node, "targetscale");
  return s;
}

IRScene ReadScene(const pugi::xml_node& node) {
  IRScene s;
  SetString(s.Name, node, "puzzle_ID");
  SetInt(s.Difficulty, node, "difficulty");
  SetString(s.Bundle, node, "bundle_id");
  SetString(s.InsideBundleNum, node, "inside_bundle_num");
  SetFloat(s.SmX, node, "smx");
  SetFloat(s.SmY, node, "smy");
  if (auto list = node.child("IRSprites")) {
    // Created even when the element has no children, so an empty list and a missing one stay
    // distinct and are written back as they were.
    s.maIRSprites.emplace();
    for (auto item : list.children("IRSprite")) s.maIRSprites->push_back(ReadSprite(item));
  }
  return s;
}

// Does no range check itself; the caller passes only code points that IsXmlChar() accepts. For
// example U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Tab, line feed and carriage return are the only characters below 0x20 let through, so zero is
// refused too.
bool IsXmlChar(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The first character XML does not allow in a document (a control character,
// U+FFFE, U+FFFF, a surrogate) or a byte that is not UTF-8; nullopt when all are fine.
std::optional<std::string> FirstNonXmlChar(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0x80) {
      // The lead byte tells the length; 0 marks a continuation byte (0x80 to 0xBF) standing where
      // a character should start.
      n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
      // The length test must come before the loop below, which reads up to n - 1 bytes further on.
      if (n == 0 || c > 0xF4 || i + n > s.size()) return "a byte that is not UTF-8";
      // Strips the length bits from the lead byte: the mask is 0x1F for two bytes, 0x0F for three
      // and 0x07 for four.
      cp = c & (0x3F >> (n - 1));
      for (size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return "a byte that is not UTF-8";
        cp = (cp << 6) | (d & 0x3F);
      }
      // The smallest code point that needs n bytes, indexed by n. C0 80 decodes to 0, below 0x80,
      // and is refused.
      const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < least[n]) return "a byte that is not UTF-8";  // overlong
    }
    if (!IsXmlChar(cp)) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "the character U+%04X", static_cast<unsigned>(cp));
      return std::string(buf);
    }
    i += n;
  }
  return std::nullopt;
}

// Resolves the five predefined entities and character references; nullopt for
// a stray "&", an unknown entity or a "<" (not allowed in attribute values).
std::optional<std::string> DecodeReferences(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '<') return std::nullopt;
    if (c != '&') {
      out += c;
      continue;
    }
    // Without a closing semicolon the "&" is a stray one.
    const size_t end = raw.find(';', i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view ref = raw.substr(i + 1, end - i - 1);
    if (ref == "lt")
      out += '<';
    else if (ref == "gt")
      out += '>';
    else if (ref == "amp")
      out += '&';
    else if (ref == "apos")
      out += '\'';
    else if (ref == "quot")
      out += '"';
    else if (ref.size() >= 2 && ref[0] == '#') {
      // Only a small "x" means hexadecimal; with "X" the digits are read as decimal and fail.
      // "&#x41;" gives digits "41" and so the letter A.
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      uint32_t cp = 0;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // The number must use up all the digits, which refuses "12a"; an overflowing number is
      // caught by the error code, and "&#x;" by the empty check.
      if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || digits.front() == '+' ||
          digits.front() == '-' || !IsXmlChar(cp)) {
        return std::nullopt;
      }
      AppendUtf8(out, cp);
    } else {
      return std::nullopt;
    }
    // Lands on the semicolon and the loop steps past it. What was just decoded is not scanned
    // again, so "&amp;lt;" yields "&lt;" and not "<".
    i = end;
  }
  return out;
}

// pugixml takes what XML does not: several roots, text outside the root,
// repeated attributes, stray "&" and "<" in values. The document is parsed
// with references left as they are; this checks them, resolves them in place
// and checks the rest.
class WellFormedCheck : public pugi::xml_tree_walker {
 public:
  // Set by Fail(); it has meaning only once the traversal has returned false.
  std::string error;

  // pugixml calls this for each node in turn, and returning false ends the walk at the first
  // problem. Characters are checked before references, so the raw text is already valid UTF-8 when
  // it is decoded.
  bool for_each(pugi::xml_node& node) override {
    // The writer would turn such a character into a reference that no reader takes.
    for (const char* text : {node.name(), node.value()}) {
      if (auto bad = FirstNonXmlChar(text)) return Fail(*bad + " in <" + std::string(node.name()) + ">");
    }
    for (pugi::xml_attribute a : node.attributes()) {
      for (const char* text : {a.name(), a.value()}) {
        if (auto bad = FirstNonXmlChar(text)) {
          return Fail(*bad + " in attribute \"" + std::string(a.name()) + "\" of <" + node.name() + ">");
        }
      }
    }
    // Text is checked but left undecoded, since the loader takes its data from attributes alone.
    if (node.type() == pugi::node_pcdata) {
      if (!DecodeReferences(node.value()))
        return Fail("bad reference in the text of <" + std::string(node.parent().name()) + ">");
      return true;
    }
    // CDATA, where a bare "&" is legal, and comments need no reference check.
    if (node.type() != pugi::node_element) return true;
    for (pugi::xml_attribute a : node.attributes()) {
      // Compares each attribute with those after it, so every pair is looked at once.
      for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
        if (std::strcmp(a.name(), b.name()) == 0) {
          return Fail("attribute \"" + std::string(a.name()) + "\" repeated in <" + node.name() + ">");
        }
      }
      auto value = DecodeReferences(a.value());
      if (!value) {
        return Fail("bad \"&\" or \"<\" in attribute \"" + std::string(a.name()) + "\" of <" + node.name() + ">");
      }
      // Replaces the raw value, so this walk must run only once per document: "A &amp; B" becomes
      // "A & B", which a second pass would refuse as a stray "&".
      a.set_value(value->c_str());
    }
    return true;
  }

 private:
  // Returns false so that callers can record the reason and stop the walk in one statement.
  bool Fail(std::string why) {
    error = std::move(why);
    return false;
  }
};

void CheckWellFormed(pugi::xml_document& doc) {
  int roots = 0;
  for (pugi::xml_node node : doc.children()) {
    // Comments and the XML declaration may stand beside the root and are not counted.
    if (node.type() == pugi::node_element) ++roots;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      throw IRSceneError("not well-formed XML: text outside the root element");
    }
  }
  if (roots != 1) {
    throw IRSceneError(roots == 0 ? "not well-formed XML: no root element"
                                  : "not well-formed XML: more than one root element");
  }
  WellFormedCheck check;
  if (!doc.traverse(check)) throw IRSceneError("not well-formed XML: " + check.error);
}

void WriteString(pugi::xml_node& node, const char* name, const std::optional<std::string>& v) {
  // Mirrors SetString(): no value writes no attribute, while an empty string writes an empty one.
  // pugixml escapes special characters when saving.
  if (v) node.append_attribute(name).set_value(v->c_str());
}

void WriteFloat(pugi::xml_node& node, const char* name, float v) {
  node.append_attribute(name).set_value(FormatXsdFloat(v).c_str());
}

}  // namespace

// A draw of 0.3 gives 0 + 1 = "1" and 0.5 gives 1 + 1 = "2"; only a draw of exactly 1.0 gives "3".
IRScene::IRScene() { Bundle = std::to_string(static_cast<int>(2.0f * UniformInclusive()) + 1); }

std::string FormatXsdFloat(float value) {
  // Handled first because std::to_chars would spell these "nan" and "inf", which the schema form
  // does not use.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  // The plain shortest form: round-trips exactly, "C" conventions whatever the locale.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  // std::to_chars adds no terminating zero, so the end has to come from r.ptr.
  return std::string(buf, r.ptr);
}

std::optional<float> ParseXsdFloat(std::string_view text) {
  const std::string_view s = Trim(text);
  if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
  if (s == "INF" || s == "+INF") return std::numeric_limits<float>::infinity();
  if (s == "-INF") return -std::numeric_limits<float>::infinity();
  // std::from_chars also takes spellings such as "inf" and "infinity"; checking the shape first
  // keeps them out.
  if (!IsDecimalLexical(s)) return std::nullopt;
  std::string_view body = s;
  const bool negative = !body.empty() && body.front() == '-';
  // std::from_chars does not accept a leading "+", so the sign is taken off here and applied at
  // the end, which also keeps "-0" negative.
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  float v = 0.0f;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large for a float rounds to infinity, too small to zero.
    double d = 0.0;
    auto rd = std::from_chars(body.data(), body.data() + body.size(), d);
    if (rd.ec == std::errc()) {
      v = static_cast<float>(d);
    } else {
      // Outside even the range of double the exponent's sign decides: "1e-400" becomes 0 and
      // "1e400" becomes infinity.
      const bool tiny = body.find("e-") != std::string_view::npos || body.find("E-") != std::string_view::npos;
      v = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::optional<int32_t> ParseXsdInt(std::string_view text) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Catches blank text as well as a sign with nothing after it.
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
  }
  int64_t magnitude = 0;
  for (char c : s) {
    magnitude = magnitude * 10 + (c - '0');
    // Checked at every digit so that a very long number cannot overflow the 64-bit sum. Exactly
    // 2^31 must pass here, because "-2147483648" is a valid value.
    if (magnitude > int64_t{1} << 31) return std::nullopt;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  // Refuses the positive 2147483648 that the loop let through.
  if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

IRSceneContainer IRSceneContainer::LoadFromText(std::string_view text) {
  pugi::xml_document doc;
  // References stay unresolved and text outside the root is kept, so that
  // CheckWellFormed can refuse what pugixml would let through.
  const unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_fragment;
  auto result = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
  if (!result) {
    throw IRSceneError(std::string("not well-formed XML: ") + result.description() + " at offset " +
                       std::to_string(result.offset));
  }
  // Has to come before any attribute is read: until it has run, values still contain raw
  // references such as "&amp;".
  CheckWellFormed(doc);
  auto root = doc.document_element();
  // XML names are case-sensitive, and so is this comparison.
  if (std::strcmp(root.name(), "IRSceneCollection") != 0) {
    throw IRSceneError(std::string("root element is <") + root.name() + ">, not <IRSceneCollection>");
  }
  IRSceneContainer c;
  SetFloat(c.ScXGlobal, root, "scxglobal");
  SetFloat(c.ScYGlobal, root, "scyglobal");
  if (auto list = root.child("IRScenes")) {
    c.maIRScenes.emplace();
    for (auto item : list.children("IRScene")) c.maIRScenes->push_back(ReadScene(item));
  }
  return c;
}

IRSceneContainer IRSceneContainer::Load(const std::filesystem::path& path) {
  std::string text;
  {
    // Binary mode hands over the bytes unchanged, leaving the encoding for the parser to detect.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IRSceneError("cannot open " + path.string() + ": " + std::strerror(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file is not a read error here; it gives empty text, which LoadFromText() refuses.
    if (in.bad()) throw IRSceneError("cannot read " + path.string() + ": " + std::strerror(errno));
    text = ss.str();
  }  // closed here, before parsing can throw
  return LoadFromText(text);
}

// Numbers are written even at their default value, while strings and lists without a value are
// left out, so loading the result does not invent empty ones.
std::string IRSceneContainer::ToText() const {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version").set_value("1.0");
  // Must agree with the encoding passed to save() below.
  decl.append_attribute("encoding").set_value("utf-8");
  auto root = doc.append_child("IRSceneCollection");
  WriteFloat(root, "scxglobal", ScXGlobal);
  WriteFloat(root, "scyglobal", ScYGlobal);
  if (maIRScenes) {
    auto list = root.append_child("IRScenes");
    for (const IRScene& s : *maIRScenes) {
      auto node = list.append_child("IRScene");
      WriteString(node, "puzzle_ID", s.Name);
      node.append_attribute("difficulty").set_value(std::to_string(s.Difficulty).c_str());
      WriteString(node, "bundle_id", s.Bundle);
      WriteString(node, "inside_bundle_num", s.InsideBundleNum);
      WriteFloat(node, "smx", s.SmX);
      WriteFloat(node, "smy", s.SmY);
      if (s.maIRSprites) {
        auto sprites = node.append_child("IRSprites");
        for (const IRSprite& p : *s.maIRSprites) {
          auto sn = sprites.append_child("IRSprite");
          WriteString(sn, "name", p.Name);
          WriteString(sn, "type", p.Type);
          WriteString(sn, "file", p.File);
          WriteFloat(sn, "x", p.X);
          WriteFloat(sn, "y", p.Y);
          WriteFloat(sn, "xt", p.XT);
          WriteFloat(sn, "yt", p.YT);
          WriteFloat(sn, "scx", p.ScX);
          WriteFloat(sn, "scy", p.ScY);
          WriteFloat(sn, "targetscale", p.targetscale);
        }
      }
    }
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

void IRSceneContainer::Save(const std::filesystem::path& path) const {
  // Filled in by the file routine and passed on as the exception's text. The document text is
  // complete before that routine starts.
  std::string error;
  // Content for every user, not personal data.
  if (!engine::WriteFileAtomically(path, ToText(), &error, 0644)) throw IRSceneError(error);
}
