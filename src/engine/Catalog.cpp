// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Catalog.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Languages.h"

namespace engine {

// ---- plural rule ----

struct PluralRule::Node {
  // Looks up translations read from a compiled gettext catalogue and picks the plural form that
  // fits a number. LoadMoData fills the text table and the header, then hands the header's
  // Plural-Forms field to PluralRule, whose parser builds a tree of nodes that FormFor evaluates
  // for each number. Lookups bring line breaks to one form with Key and fall back to the English
  // text, noting the miss. The free functions at the end go through the running engine's current
  // catalogue, or return English when no engine exists.
  enum class Op { Number, N, Not, Mul, Div, Mod, Add, Sub, Lt, Le, Gt, Ge, Eq, Ne, And, Or, If };
  Op op = Op::Number;
  unsigned long value = 0;
  // Operands by position: Not uses a, the binary operators a and b, If all three, and the leaves
  // Number and N none. Make refuses a missing operand, so Eval need not test for null.
  std::unique_ptr<Node> a, b, c;

  unsigned long Eval(unsigned long n) const {
    switch (op) {
      case Op::Number:
        return value;
      case Op::N:
        return n;
      case Op::Not:
        return !a->Eval(n);
      case Op::Mul:
        return a->Eval(n) * b->Eval(n);
      case Op::Div: {
        const unsigned long d = b->Eval(n);
        // A zero divisor yields 0, because dividing by zero is undefined in C++ and the rule comes
        // from a file.
        return d ? a->Eval(n) / d : 0;
      }
      case Op::Mod: {
        const unsigned long d = b->Eval(n);
        return d ? a->Eval(n) % d : 0;
      }
      case Op::Add:
        return a->Eval(n) + b->Eval(n);
      case Op::Sub:
        return a->Eval(n) - b->Eval(n);
      case Op::Lt:
        return a->Eval(n) < b->Eval(n);
      case Op::Le:
        return a->Eval(n) <= b->Eval(n);
      case Op::Gt:
        return a->Eval(n) > b->Eval(n);
      case Op::Ge:
        return a->Eval(n) >= b->Eval(n);
      case Op::Eq:
        return a->Eval(n) == b->Eval(n);
      case Op::Ne:
        return a->Eval(n) != b->Eval(n);
      case Op::And:
        // Like C, And and Or skip the right side when the left one decides, and give 0 or 1.
        return a->Eval(n) && b->Eval(n);
      case Op::Or:
        return a->Eval(n) || b->Eval(n);
      case Op::If:
        return a->Eval(n) ? b->Eval(n) : c->Eval(n);
    }
    return 0;
  }
};

namespace {

using Node = PluralRule::Node;
using NodePtr = std::unique_ptr<Node>;

// Recursive descent over the C operators gettext allows, by precedence.
class PluralParser {
 public:
  explicit PluralParser(std::string_view s) : s_(s) {}

  NodePtr Parse() {
    NodePtr e = Ternary();
    Blanks();
    // The whole text must be used up: "n 1" parses as n, but the leftover "1" makes the rule
    // invalid.
    if (!e || i_ != s_.size() || tooBig_) return nullptr;
    return e;
  }

 private:
  void Blanks() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Takes the token if it comes next. On a mismatch only blanks have been skipped, so callers can
  // try one operator after another.
  bool Eat(std::string_view token) {
    Blanks();
    if (s_.substr(i_, token.size()) != token) return false;
    // "<" must not take the first half of "<=", nor "=" of "==".
    if (token.size() == 1 && i_ + 1 < s_.size() && (token == "<" || token == ">" || token == "!") && s_[i_ + 1] == '=')
      return false;
    if (token.size() == 1 && i_ + 1 < s_.size() && (token == "&" || token == "|")) return false;
    i_ += token.size();
    return true;
  }
  // The rules of real languages have a few dozen terms and nest a few levels;
  // evaluating and freeing the tree recurse, so a damaged catalogue's rule
  // of any size is refused rather than overflowing the stack.
  static constexpr int kMaxNodes = 256;
  static constexpr int kMaxNesting = 100;  // a level of brackets counts two
  // Counts one level of recursion for as long as it lives, so every early return of the parsing
  // methods lowers the count again. tooBig_ is never reset, so one excess fails the whole parse.
  struct Nest {
    explicit Nest(PluralParser& p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting) p_.tooBig_ = true;
    }
    ~Nest() { --p_.nesting_; }
    PluralParser& p_;
  };
  // Joins operands under a new node. A null operand, meaning a failed sub-parse, gives a null
  // result, which ends the loops of the callers and travels up to Parse.
  NodePtr Make(Node::Op op, NodePtr a, NodePtr b = nullptr, NodePtr c = nullptr) {
    if (!a || (op != Node::Op::Not && !b)) return nullptr;
    // Only operators are counted here; Unary counts the numbers and n, so both share the kMaxNodes
    // budget.
    if (++nodes_ > kMaxNodes) tooBig_ = true;
    if (tooBig_) return nullptr;
    auto n = std::make_unique<Node>();
    n->op = op;
    n->a = std::move(a);
    n->b = std::move(b);
    n->c = std::move(c);
    return n;
  }
  NodePtr Ternary() {
    Nest nest(*this);
    if (tooBig_) return nullptr;
    NodePtr cond = Or();
    if (!cond || !Eat("?")) return cond;
    NodePtr yes = Ternary();
    if (!yes || !Eat(":")) return nullptr;
    // The else branch is a full ternary again, so "n==1 ? 0 : n==2 ? 1 : 2" puts the second choice
    // inside the first one's else.
    NodePtr no = Ternary();
    if (!no) return nullptr;
    return Make(Node::Op::If, std::move(cond), std::move(yes), std::move(no));
  }
  // Each level from here to Product reads its operands with the next tighter level and folds them
  // to the left, so "n-2-1" becomes (n-2)-1.
  NodePtr Or() {
    NodePtr l = And();
    while (l && Eat("||")) l = Make(Node::Op::Or, std::move(l), And());
    return l;
  }
  NodePtr And() {
    NodePtr l = Equality();
    while (l && Eat("&&")) l = Make(Node::Op::And, std::move(l), Equality());
    return l;
  }
  NodePtr Equality() {
    NodePtr l = Relation();
    while (l) {
      if (Eat("=="))
        l = Make(Node::Op::Eq, std::move(l), Relation());
      else if (Eat("!="))
        l = Make(Node::Op::Ne, std::move(l), Relation());
      else
        break;
    }
    return l;
  }
  NodePtr Relation() {
    NodePtr l = Sum();
    while (l) {
      if (Eat("<="))
        l = Make(Node::Op::Le, std::move(l), Sum());
      else if (Eat(">="))
        l = Make(Node::Op::Ge, std::move(l), Sum());
      else if (Eat("<"))
        l = Make(Node::Op::Lt, std::move(l), Sum());
      else if (Eat(">"))
        l = Make(Node::Op::Gt, std::move(l), Sum());
      else
        break;
    }
    return l;
  }
  NodePtr Sum() {
    NodePtr l = Product();
    while (l) {
      if (Eat("+"))
        l = Make(Node::Op::Add, std::move(l), Product());
      else if (Eat("-"))
        l = Make(Node::Op::Sub, std::move(l), Product());
      else
        break;
    }
    return l;
  }
  NodePtr Product() {
    NodePtr l = Unary();
    while (l) {
      if (Eat("*"))
        l = Make(Node::Op::Mul, std::move(l), Unary());
      else if (Eat("/"))
        l = Make(Node::Op::Div, std::move(l), Unary());
      else if (Eat("%"))
        l = Make(Node::Op::Mod, std::move(l), Unary());
      else
        break;
    }
    return l;
  }
  NodePtr Unary() {
    Nest nest(*this);
    if (tooBig_) return nullptr;
    // "!" binds only to the operand right after it: "!n%2" is (!n)%2.
    if (Eat("!")) return Make(Node::Op::Not, Unary());
    if (Eat("(")) {
      NodePtr e = Ternary();
      if (!e || !Eat(")")) return nullptr;
      // Brackets need no node of their own; the shape of the tree keeps the grouping.
      return e;
    }
    Blanks();
    if (++nodes_ > kMaxNodes) tooBig_ = true;
    if (tooBig_) return nullptr;
    // What follows the n is not checked here; in "n10" the digits are left over and Parse refuses
    // the rule.
    if (i_ < s_.size() && s_[i_] == 'n') {
      ++i_;
      auto n = std::make_unique<Node>();
      n->op = Node::Op::N;
      return n;
    }
    if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
      auto n = std::make_unique<Node>();
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
        n->value = n->value * 10 + static_cast<unsigned long>(s_[i_++] - '0');
      return n;
    }
    return nullptr;
  }

  std::string_view s_;
  size_t i_ = 0;
  int nodes_ = 0;
  int nesting_ = 0;
  bool tooBig_ = false;
};

// The casts to unsigned char matter: isspace is undefined for negative values, which bytes of
// non-ASCII text can have where char is signed.
std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// The catalogue writes line breaks as \n; layouts and code may use \r\n.
std::string Key(const std::string& english) {
  if (english.find('\r') == std::string::npos) return english;
  std::string k;
  // Drops the \r of \r\n and turns a lone \r into \n, so "a\r\nb" and "a\rb" both become "a\nb".
  for (size_t i = 0; i < english.size(); ++i) {
    if (english[i] != '\r')
      k += english[i];
    else if (i + 1 >= english.size() || english[i + 1] != '\n')
      k += '\n';
  }
  return k;
}

bool HasLetter(const std::string& s) {
  for (unsigned char c : s) {
    // Bytes from 0x80 up belong to non-ASCII characters in UTF-8 and count as letters. A text such
    // as "12:30" has none and is not noted as a miss.
    if (std::isalpha(c) || c >= 0x80) return true;
  }
  return false;
}

}  // namespace

// These are defaulted here, where Node is complete, because unique_ptr must see the full type to
// delete it.
PluralRule::PluralRule() = default;
PluralRule::~PluralRule() = default;
PluralRule::PluralRule(PluralRule&&) noexcept = default;
PluralRule& PluralRule::operator=(PluralRule&&) noexcept = default;

bool PluralRule::Parse(const std::string& pluralForms) {
  // nplurals=N; plural=EXPR;
  const size_t np = pluralForms.find("nplurals");
  // The search starts after the 8 letters of "nplurals", which itself contains "plural" and would
  // match first.
  const size_t pl = pluralForms.find("plural", np == std::string::npos ? 0 : np + 8);
  if (np == std::string::npos || pl == std::string::npos) return false;
  const size_t eq1 = pluralForms.find('=', np);
  const size_t eq2 = pluralForms.find('=', pl);
  if (eq1 == std::string::npos || eq2 == std::string::npos || eq1 > pl) return false;
  int count = 0;
  try {
    // For "nplurals=2; plural=n != 1;" the piece is "2; ", and stoi stops at the semicolon. It
    // throws when there is no number or it does not fit an int.
    count = std::stoi(pluralForms.substr(eq1 + 1, pl - eq1 - 1));
  } catch (...) {
    return false;
  }
  if (count < 1 || count > 16) return false;
  std::string expr = pluralForms.substr(eq2 + 1);
  if (const size_t semi = expr.find(';'); semi != std::string::npos) expr.resize(semi);
  // The parser only views the trimmed text; that temporary lives until the end of this statement,
  // which is long enough for Parse.
  NodePtr e = PluralParser(Trim(expr)).Parse();
  if (!e) return false;
  // The members change only once everything has parsed, so a failure keeps the previous rule.
  count_ = count;
  expr_ = std::move(e);
  return true;
}

int PluralRule::FormFor(unsigned long n) const {
  const unsigned long form = expr_ ? expr_->Eval(n) : (n == 1 ? 0 : 1);
  // A result past the last form is cut to it: with 3 forms, 5 becomes 2. Without an expression, 1
  // takes form 0 and everything else form 1.
  return form < static_cast<unsigned long>(count_) ? static_cast<int>(form) : count_ - 1;
}

// ---- catalogue ----

void Catalog::Clear() {
  // recordMisses_ is a setting rather than content, so it survives clearing and loading.
  texts_.clear();
  header_.clear();
  plural_ = PluralRule();
  misses_.clear();
}

bool Catalog::LoadMo(const std::filesystem::path& file, std::string* error) {
  auto data = ReadWholeFile(file);
  if (!data) {
    Clear();
    if (error) *error = "cannot read " + file.string();
    return false;
  }
  return LoadMoData(*data, error);
}

bool Catalog::LoadMoData(std::string_view data, std::string* error) {
  Clear();
  // Clears again, since entries read before the fault would otherwise stay behind as half a
  // catalogue.
  auto fail = [&](const std::string& why) {
    Clear();
    if (error) *error = why;
    return false;
  };
  // The header is seven 4-byte words, so the four reads of it below cannot run past the end.
  if (data.size() < 28) return fail("too short for a catalogue");
  uint32_t magic = 0;
  std::memcpy(&magic, data.data(), 4);
  bool swap = false;
  // The magic number read backwards means the file was written in the other byte order, so every
  // later number has its bytes swapped.
  if (magic == 0xde120495u)
    swap = true;
  else if (magic != 0x950412deu)
    return fail("not a compiled message catalogue");
  auto u32 = [&](size_t at, uint32_t* out) {
    // Testing the position first keeps the unsigned subtraction from wrapping round.
    if (at > data.size() || data.size() - at < 4) return false;
    uint32_t v = 0;
    std::memcpy(&v, data.data() + at, 4);
    if (swap) v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
    *out = v;
    return true;
  };
  uint32_t revision = 0, count = 0, originals = 0, translations = 0;
  u32(4, &revision);
  u32(8, &count);
  u32(12, &originals);
  u32(16, &translations);
  // The upper 16 bits are the major revision; a different minor one is accepted.
  if ((revision >> 16) != 0) return fail("unknown catalogue revision");
  auto string = [&](uint32_t table, uint32_t k, std::string_view* out) {
    uint32_t len = 0, off = 0;
    // A table row is 8 bytes, the length and then the offset of a text. Widening before the
    // multiplication keeps a large k from wrapping at 32 bits where size_t is wider.
    const size_t at = static_cast<size_t>(table) + static_cast<size_t>(k) * 8;
    if (!u32(at, &len) || !u32(at + 4, &off)) return false;
    // The text and the NUL after it must lie inside the file.
    if (off > data.size() || data.size() - off <= len) return false;
    *out = data.substr(off, len);
    return true;
  };
  // The count comes from the file, but each entry is checked against the file's bounds, so an
  // excessive count ends in a failure.
  for (uint32_t k = 0; k < count; ++k) {
    std::string_view id, str;
    if (!string(originals, k, &id) || !string(translations, k, &str)) return fail("entry outside the file");
    // By gettext's convention the empty text's translation is the header. It stays out of texts_,
    // so Size does not count it.
    if (id.empty()) {
      header_ = std::string(str);
      continue;
    }
    Entry e;
    std::string key(id);
    if (const size_t nul = key.find('\0'); nul != std::string::npos) {
      key.resize(nul);  // a plural entry is found by its singular
      size_t start = 0;
      // Splits the forms at the NULs between them. The last one ends with str, which puts start
      // past the size and ends the loop. Even an empty str gives one empty form, so front() below
      // is valid.
      while (start <= str.size()) {
        size_t end = str.find('\0', start);
        if (end == std::string_view::npos) end = str.size();
        e.forms.emplace_back(str.substr(start, end - start));
        start = end + 1;
      }
      e.one = e.forms.front();
    } else {
      e.one = std::string(str);
    }
    texts_[key] = std::move(e);
  }
  // Read after the loop, so the header may stand anywhere among the entries. Without the field,
  // the English rule set by Clear applies.
  const std::string forms = HeaderField("Plural-Forms");
  if (!forms.empty() && !plural_.Parse(forms)) return fail("unreadable Plural-Forms: " + forms);
  return true;
}

std::string Catalog::HeaderField(const std::string& name) const {
  size_t at = 0;
  while (at < header_.size()) {
    size_t end = header_.find('\n', at);
    if (end == std::string::npos) end = header_.size();
    const std::string line = header_.substr(at, end - at);
    // Requiring the colon right after the name keeps "Language" from matching a "Language-Team:"
    // line.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
      return Trim(line.substr(name.size() + 1));
    at = end + 1;
  }
  return {};
}

void Catalog::Miss(const std::string& english) const {
  if ((recordMisses_ || !texts_.empty()) && HasLetter(english)) misses_.insert(english);
}

std::string Catalog::Get(const std::string& english) const {
  if (english.empty()) return english;
  auto it = texts_.find(Key(english));
  // An empty translation marks an untranslated entry, so it counts as a miss too. The caller's
  // text comes back as it was given, with any \r.
  if (it == texts_.end() || it->second.one.empty()) {
    Miss(english);
    return english;
  }
  return it->second.one;
}

std::string Catalog::GetPlural(const std::string& one, const std::string& many, unsigned long n) const {
  auto it = texts_.find(Key(one));
  if (it != texts_.end() && !it->second.forms.empty()) {
    const auto& forms = it->second.forms;
    const size_t form = static_cast<size_t>(plural_.FormFor(n));
    // The entry may hold fewer forms than the rule can name, or an empty one; both fall through to
    // English.
    if (form < forms.size() && !forms[form].empty()) return forms[form];
  }
  Miss(one);
  return n == 1 ? one : many;
}

bool Catalog::Has(const std::string& english) const {
  auto it = texts_.find(Key(english));
  return it != texts_.end() && !it->second.one.empty();
}

std::set<std::string> Catalog::Texts() const {
  std::set<std::string> out;
  for (const auto& [k, e] : texts_) {
    if (!e.one.empty()) out.insert(k);
  }
  return out;
}

std::string Tr(const std::string& english) {
  if (!Engine::Exists()) return english;
  return Engine::Get().languages().catalog().Get(english);
}

std::string TrParagraphs(const std::string& english) {
  const std::string text = Key(english);
  // The same split as scripts/update-po: at a line break, blanks, a line break.
  std::vector<std::string> parts;
  // gaps[k] is the exact text between parts[k] and parts[k + 1], so the layout can be rebuilt
  // around the translations.
  std::vector<std::string> gaps;
  size_t start = 0;
  while (start < text.size() && text[start] == '\n') ++start;
  std::string lead = text.substr(0, start);
  size_t i = start;
  while (i < text.size()) {
    if (text[i] == '\n') {
      // In "A\n \nB" the break at 1 is followed by a blank and another break, giving the parts "A"
      // and "B" with the gap "\n \n". A single line break stays inside its paragraph.
      size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == '\n') {
        size_t end = j + 1;
        while (end < text.size() && text[end] == '\n') ++end;
        parts.push_back(text.substr(start, i - start));
        gaps.push_back(text.substr(i, end - i));
        start = i = end;
        continue;
      }
    }
    ++i;
  }
  std::string tail;
  std::string last = text.substr(start);
  // Trailing line breaks are set aside and put back at the end, because they would keep the last
  // paragraph from matching its catalogue key.
  while (!last.empty() && last.back() == '\n') {
    tail += '\n';
    last.pop_back();
  }
  parts.push_back(last);
  std::string out = lead;
  for (size_t k = 0; k < parts.size(); ++k) {
    out += parts[k].empty() ? parts[k] : Tr(parts[k]);
    if (k < gaps.size()) out += gaps[k];
  }
  return out + tail;
}

std::string TrN(const std::string& one, const std::string& many, unsigned long n) {
  if (!Engine::Exists()) return n == 1 ? one : many;
  return Engine::Get().languages().catalog().GetPlural(one, many, n);
}

}  // namespace engine
