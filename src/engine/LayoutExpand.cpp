// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LayoutExpand.h"

#include <cmath>
#include <string_view>

#include "engine/JsonRead.h"

namespace engine {

namespace {

using nlohmann::json;

// Writes out the shorthand of layouts, templates and the build order as plain JSON, with repeats
// copied and variables filled in. ExpandLayout and ExpandTemplate hand their objects to an
// Expander, whose Objects and Object call each other down the tree while Fill puts in the values.
// A scope is a flat JSON object of variables, and each repeat entry or table row gets its own
// copy, so siblings cannot affect each other. ExpandBuildOrder uses the same row scopes and text
// filling for names. Most problems are added to the caller's error list and the work goes on.
constexpr int kMaxDepth = 16;  // a layout template that includes itself stops here
// Writing out and building recurse per level, and repeats in templates in
// repeats multiply: a damaged layout stops here rather than exhausting the
// stack or the memory. Ours nest about ten levels and make a few hundred objects.
constexpr int kMaxNesting = 64;
constexpr size_t kMaxObjects = 20000;

std::string NameOf(const json& spec) {
  auto n = spec.find("name");
  if (n == spec.end() || !n->is_string()) return "an object";
  std::string out(1, '"');
  out.append(n->get_ref<const std::string&>()).push_back('"');
  return out;
}

// Text goes in without quotes, and a whole float without its fraction: 3.0 gives "3", where dump
// would give "3.0". The 1e15 bound keeps the cast to long long in range.
std::string AsText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  }
  return v.dump();
}

// A nested object is stored both whole and field by field: {"a": {"b": 1}} gives "a" and "a.b".
// Names already in the scope are overwritten.
void Flatten(const std::string& prefix, const json& v, json& scope) {
  for (const auto& [k, value] : v.items()) {
    const std::string key = prefix.empty() ? k : prefix + "." + k;
    scope[key] = value;
    if (value.is_object()) Flatten(key, value, scope);
  }
}

// "${name}" in a text written out from `scope`; an unknown one stays as it is.
std::string FillText(const std::string& s, const json& scope, std::vector<std::string>& errors) {
  const std::string_view text(s);
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find("${", at);
    // Without an opening mark the "not found" value is passed on, so one test covers both cases; a
    // "${" that is never closed is copied as plain text.
    const size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::string name(text.substr(open + 2, close - open - 2));
    if (auto it = scope.find(name); it != scope.end()) {
      out.append(AsText(*it));
    } else {
      errors.push_back("no variable \"" + name + "\" for \"" + s + "\"");
      out.append(text.substr(open, close + 1 - open));
    }
    // Goes on after the closing brace in the source text, so an inserted value is not itself
    // searched for variables.
    at = close + 1;
  }
  return out;
}

// One Expander serves a whole call, so the object count runs across all top-level objects
// together. It holds references to the errors and tables, which must outlive it.
class Expander {
 public:
  Expander(const json* locals, std::vector<std::string>& errors, const TableRows& tables)
      : locals_(locals), errors_(errors), tables_(tables) {}

  // The objects `spec` stands for: one, none, or a copy per "repeat" entry.
  void Objects(const json& spec, const json& scope, int depth, json& out) {
    if (!spec.is_object()) {
      out.push_back(spec);
      return;
    }
    auto r = spec.find("repeat");
    if (r == spec.end()) {
      json o = Object(spec, scope, depth);
      if (!o.is_null()) out.push_back(std::move(o));
      return;
    }
    // The copies must lose the key, because Object reports any "repeat" it meets as an error.
    json copy = spec;
    copy.erase("repeat");
    if (r->is_string()) {
      const std::string table = r->get<std::string>();
      // The table lookup may be left out by the caller, and calling an empty std::function throws.
      const json* rows = tables_ ? tables_(table) : nullptr;
      if (!rows || !rows->is_array()) {
        errors_.push_back("the \"repeat\" of " + NameOf(spec) + " names the table \"" + table + "\", which is missing");
        return;
      }
      for (size_t k = 0; k < rows->size(); ++k) {
        // A skipped row still uses up its place: if the second of three rows is not an object, the
        // copies get "i" 1 and 3.
        if (!(*rows)[k].is_object()) continue;
        json o = Object(copy, RowScope((*rows)[k], k, scope), depth);
        if (!o.is_null()) out.push_back(std::move(o));
      }
      return;
    }
    if (!r->is_array()) {
      errors_.push_back("the \"repeat\" of " + NameOf(spec) + " is not a list");
      return;
    }
    for (const auto& entry : *r) {
      if (!entry.is_object()) {
        errors_.push_back("an entry of the \"repeat\" of " + NameOf(spec) + " is not an object");
        continue;
      }
      json inner = scope;
      // Values are filled from the outer scope, not the one being built, so an entry may use
      // variables of an enclosing repeat but not those of its own entry.
      for (const auto& [k, v] : entry.items()) inner[k] = Fill(v, scope);
      json o = Object(copy, inner, depth);
      if (!o.is_null()) out.push_back(std::move(o));
    }
  }

  // Writes out one object, or gives null when a limit is hit; Objects then leaves it out. The
  // depth argument rises only from template to template, while nesting_ rises with children too,
  // so both kinds of recursion end.
  json Object(const json& spec, const json& scope, int depth) {
    if (depth > kMaxDepth) {
      errors_.push_back("the template of " + NameOf(spec) + " nests too deeply");
      return nullptr;
    }
    if (nesting_ >= kMaxNesting) {
      errors_.push_back(NameOf(spec) + " is nested more than " + std::to_string(kMaxNesting) + " levels deep");
      return nullptr;
    }
    // The count keeps rising past the limit, but only the first object over it adds an error;
    // otherwise each one left out would add its own.
    if (++made_ > kMaxObjects) {
      if (made_ == kMaxObjects + 1) {
        errors_.push_back("the layout makes more than " + std::to_string(kMaxObjects) + " objects; the rest left out");
      }
      return nullptr;
    }
    // Lowers the level again on each way out, including the early return when a template fails.
    struct Level {
      int& n;
      explicit Level(int& c) : n(++c) {}
      ~Level() { --n; }
    } level(nesting_);
    json out = json::object();
    for (const auto& [key, value] : spec.items()) {
      if (key == "children" && value.is_array()) {
        json kids = json::array();
        for (const auto& k : value) Objects(k, scope, depth, kids);
        out[key] = std::move(kids);
      } else if (key == "template") {
        // The name is filled first, so a variable can choose the template. A name that is not
        // among the layout's own templates stays a string in the result.
        json t = value.is_object() ? value : Fill(value, scope);
        if (t.is_string() && locals_ && locals_->contains(t.get<std::string>())) t = locals_->at(t.get<std::string>());
        if (t.is_object()) {
          t = Object(t, scope, depth + 1);
          // An object whose template cannot be written out is dropped whole rather than kept half
          // made.
          if (t.is_null()) return nullptr;
        }
        out[key] = std::move(t);
      } else if (key == "repeat") {
        // Only an object's place in a list can repeat it; a template's root cannot.
        errors_.push_back("the template " + NameOf(spec) + " cannot repeat itself; repeat where it is used");
      } else {
        out[key] = Fill(value, scope);
      }
    }
    return out;
  }

 private:
  // Walks lists and objects to fill each string inside them; keys stay as written. A value taken
  // from the scope is not filled again.
  json Fill(const json& v, const json& scope) {
    if (v.is_array() || v.is_object()) {
      json out = v;
      for (auto it = out.begin(); it != out.end(); ++it) *it = Fill(*it, scope);
      return out;
    }
    if (!v.is_string()) return v;
    const std::string& s = v.get_ref<const std::string&>();
    if (s.find("${") == std::string::npos) return v;
    const std::string_view text(s);
    // The whole text one variable: the value itself.
    if (text.starts_with("${") && text.find('}') == text.size() - 1) {
      if (auto it = scope.find(std::string(text.substr(2, text.size() - 3))); it != scope.end()) return *it;
    }
    return FillText(s, scope, errors_);
  }

  const json* locals_;
  std::vector<std::string>& errors_;
  int nesting_ = 0;
  size_t made_ = 0;
  const TableRows& tables_;
};

}  // namespace

nlohmann::json RowScope(const nlohmann::json& row, size_t index, const nlohmann::json& outer) {
  json scope = outer.is_object() ? outer : json::object();
  // Set before the row's fields are laid over the scope, so that a row's own "i" wins, as do its
  // other fields over outer variables of the same name.
  scope["i"] = static_cast<int>(index + 1);
  if (row.is_object()) Flatten("", row, scope);
  return scope;
}

nlohmann::json ParseTable(const std::string& name, const std::string& text) {
  json doc = ParseJsonOrDiscarded(text);
  if (doc.is_object()) {
    // Only the part after the last slash is the key: "data/themes" looks up "themes". Without a
    // slash, npos + 1 wraps to 0 and the whole name is used.
    auto it = doc.find(name.substr(name.rfind('/') + 1));
    return it != doc.end() && it->is_array() ? *it : json();
  }
  return doc.is_array() ? doc : json();
}

nlohmann::json ExpandLayout(const nlohmann::json& layout, std::vector<std::string>& errors, const nlohmann::json& scope,
                            const TableRows& tables) {
  if (!layout.is_object()) return layout;
  const json* locals = nullptr;
  if (auto t = layout.find("templates"); t != layout.end()) {
    if (t->is_object()) {
      // Points into the caller's layout, not the copy below, so erasing "templates" from the copy
      // leaves it valid.
      locals = &*t;
    } else {
      errors.push_back("\"templates\" is not an object of named templates");
    }
  }
  json out = layout;
  out.erase("templates");
  if (auto objs = layout.find("objects"); objs != layout.end() && objs->is_array()) {
    Expander x(locals, errors, tables);
    json list = json::array();
    for (const auto& spec : *objs) x.Objects(spec, scope, 0, list);
    out["objects"] = std::move(list);
  }
  return out;
}

nlohmann::json ExpandTemplate(const nlohmann::json& object, std::vector<std::string>& errors,
                              const nlohmann::json& scope, const TableRows& tables) {
  if (!object.is_object()) return object;
  Expander x(nullptr, errors, tables);
  // With no local templates, a template named by text stays a name here. If the root itself cannot
  // be written out, the caller gets its object back unchanged.
  json out = x.Object(object, scope, 0);
  return out.is_null() ? object : out;
}

namespace {

// The copies an entry of the build order stands for: one per row of its
// table, crossed with each list under "each".
std::vector<json> EntryScopes(const json& entry, const TableRows& tables, std::vector<std::string>& errors) {
  // Starts with one empty scope, so an entry with neither key stands for exactly one copy.
  std::vector<json> scopes{json::object()};
  if (auto r = entry.find("repeat"); r != entry.end()) {
    const json* rows = r->is_string() ? tables(r->get<std::string>()) : nullptr;
    if (!rows) {
      errors.push_back("\"repeat\" of " + entry.value("name", std::string("an entry")) + " names no data table");
      return {};
    }
    scopes.clear();
    for (size_t k = 0; k < rows->size(); ++k) scopes.push_back(RowScope((*rows)[k], k, json::object()));
  }
  if (auto each = entry.find("each"); each != entry.end() && each->is_object()) {
    // Each list multiplies the scopes: two rows crossed with ["s", "l"] give four, both sizes of
    // the first row before the second. An empty list leaves none, and a list's variable replaces a
    // row field of the same name.
    for (const auto& [var, values] : each->items()) {
      if (!values.is_array()) continue;
      std::vector<json> crossed;
      for (const auto& sc : scopes) {
        for (const auto& v : values) {
          json c = sc;
          c[var] = v;
          crossed.push_back(std::move(c));
        }
      }
      scopes = std::move(crossed);
    }
  }
  return scopes;
}

}  // namespace

BuildOrderDoc ExpandBuildOrder(const nlohmann::json& doc, const TableRows& tables, std::vector<std::string>& errors) {
  BuildOrderDoc out;
  // The document is either the list of screens itself or an object holding it under "screens".
  const json& list = doc.is_object() ? doc.at("screens") : doc;
  for (const auto& e : list) {
    if (e.is_string()) {
      out.screens.push_back(e.get<std::string>());
      continue;
    }
    const std::string layout = e.at("layout").get<std::string>();
    for (auto& scope : EntryScopes(e, tables, errors)) {
      // The name needs the scope's variables, so it must be filled before the scope is moved away.
      // If two copies get the same name, the order lists both but the map keeps the last.
      std::string name = FillText(e.at("name").get<std::string>(), scope, errors);
      out.screens.push_back(name);
      out.screenVariants[name] = {layout, std::move(scope)};
    }
  }
  if (doc.is_object() && doc.contains("templates")) {
    for (const auto& e : doc["templates"]) {
      const std::string file = e.at("template").get<std::string>();
      for (auto& scope : EntryScopes(e, tables, errors)) {
        std::string name = FillText(e.at("name").get<std::string>(), scope, errors);
        out.templateVariants[name] = {file, std::move(scope)};
      }
    }
  }
  return out;
}

}  // namespace engine
