// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/LayoutExpand.h"

namespace {

using nlohmann::json;

// Runs shorthand layouts, templates and build orders through the expander and compares the result
// with the same JSON written out by hand. The cases in the table feed one parameterised test,
// which checks the output and the reported problem together, because a bad entry has to be
// reported without spoiling its neighbours. Rows for named tables come from a small lookup that
// the size and build-order tests also pass in. The other tests cover a template's own children,
// the limits on depth and size, and build-order entries that repeat.
struct Case {
  const char* name;
  const char* layout;   // a whole layout
  const char* objects;  // its "objects" written out by hand
  const char* error;    // a fragment of the one problem reported, or ""
};

// A string that is nothing but a placeholder takes the variable's value with its type, so "${at}"
// becomes the array [0, 5]; inside longer text the value is written as text, so "Dot${i}" becomes
// "Dot1". A table row also supplies its place, counted from 1, as i, which gives "Pet1Cat" though
// no row has an i. What survives a problem differs: an unknown variable keeps its text, a repeat
// that is no list or names a missing table drops its entry, and a template root only loses its
// repeat.
const Case kCases[] = {
    {"VariablesFillTextsAndWholeValues",
     R"({"objects": [{"name": "Dot${i}", "repeat": [{"i": 1, "at": [0, 5]}, {"i": 2, "at": [40, 5]}],
                      "components": [{"type": "Rect", "offsetMin": "${at}", "onClick": "Go${i}"}]}]})",
     R"([{"name": "Dot1", "components": [{"type": "Rect", "offsetMin": [0, 5], "onClick": "Go1"}]},
         {"name": "Dot2", "components": [{"type": "Rect", "offsetMin": [40, 5], "onClick": "Go2"}]}])",
     ""},
    {"AWholeNumberIsWrittenWithoutAFraction", R"({"objects": [{"name": "P${n}", "repeat": [{"n": 3.0}, {"n": 2.5}]}]})",
     R"([{"name": "P3"}, {"name": "P2.5"}])", ""},
    {"LocalTemplatesAreWrittenInPlaceWithTheVariablesOfTheirPlace",
     R"({"templates": {"Badge": {"name": "Badge", "children": [{"name": "Text", "text": "No. ${i}"}]}},
         "objects": [{"name": "Row", "children": [
           {"template": "Badge", "name": "B${i}", "repeat": [{"i": 1}, {"i": 2}]},
           {"template": "FromAFile"}]}]})",
     R"([{"name": "Row", "children": [
           {"template": {"name": "Badge", "children": [{"name": "Text", "text": "No. 1"}]}, "name": "B1"},
           {"template": {"name": "Badge", "children": [{"name": "Text", "text": "No. 2"}]}, "name": "B2"},
           {"template": "FromAFile"}]}])",
     ""},
    {"InnerRepeatsSeeTheOuterVariables",
     R"({"objects": [{"name": "R${r}", "repeat": [{"r": 1}, {"r": 2}],
                      "children": [{"name": "C${r}${c}", "repeat": [{"c": "a"}, {"c": "b"}]}]}]})",
     R"([{"name": "R1", "children": [{"name": "C1a"}, {"name": "C1b"}]},
         {"name": "R2", "children": [{"name": "C2a"}, {"name": "C2b"}]}])",
     ""},
    {"AnEmptyRepeatStandsForNothing", R"({"objects": [{"name": "Gone", "repeat": []}, {"name": "Kept"}]})",
     R"([{"name": "Kept"}])", ""},
    {"AMissingVariableIsReportedAndLeftAsWritten", R"({"objects": [{"name": "X${j}", "repeat": [{"i": 1}]}]})",
     R"([{"name": "X${j}"}])", "no variable \"j\""},
    {"ARepeatThatIsNoListIsReportedAndLeftOut",
     R"({"objects": [{"name": "Odd", "repeat": {"i": 1}}, {"name": "Kept"}]})", R"([{"name": "Kept"}])",
     "\"repeat\" of \"Odd\" is not a list"},
    {"ATemplateThatUsesItselfStops",
     R"({"templates": {"Loop": {"name": "Loop", "template": "Loop"}}, "objects": [{"template": "Loop"}, {"name": "Kept"}]})",
     R"([{"name": "Kept"}])", "nests too deeply"},
    {"ATableRepeatsOncePerRowWithItsFieldsNestedOnesAndItsPlace",
     R"({"objects": [{"name": "Pet${i}${name}", "repeat": "pets",
                      "components": [{"type": "Text", "text": "${look.colour}", "color": "${look}"}]}]})",
     R"([{"name": "Pet1Cat", "components": [{"type": "Text", "text": "grey", "color": {"colour": "grey"}}]},
         {"name": "Pet2Dog", "components": [{"type": "Text", "text": "brown", "color": {"colour": "brown"}}]}])",
     ""},
    {"AMissingTableIsReportedAndLeftOut", R"({"objects": [{"name": "X", "repeat": "nothing"}, {"name": "Kept"}]})",
     R"([{"name": "Kept"}])", "names the table \"nothing\", which is missing"},
    {"ATemplateRootCannotRepeat",
     R"({"templates": {"T": {"name": "T", "repeat": [{"i": 1}]}}, "objects": [{"template": "T"}]})",
     R"([{"template": {"name": "T"}}])", "cannot repeat itself"},
};

const json kPets =
    json::parse(R"([{"name": "Cat", "look": {"colour": "grey"}}, {"name": "Dog", "look": {"colour": "brown"}}])");

// The pointer leads to static data, so the rows outlive every expansion. Null is how the expander
// learns that a table is missing, which the case naming "nothing" relies on.
const json* Tables(const std::string& name) { return name == "pets" ? &kPets : nullptr; }

class LayoutExpand : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutExpand, WritesOutTheShorthand) {
  const Case& c = GetParam();
  std::vector<std::string> errors;
  const json out = engine::ExpandLayout(json::parse(c.layout), errors, json::object(), Tables);
  // Object members compare by key, so their order is free, but array order counts: copies must
  // come out in the order of their rows.
  EXPECT_EQ(out.at("objects"), json::parse(c.objects));
  // Local templates are written into the places that use them, so their map must not remain.
  EXPECT_FALSE(out.contains("templates"));
  if (*c.error) {
    // Fatal, because errors[0] is read next. Exactly one also means the template that uses itself
    // is not reported once per level.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  } else {
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutExpand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(LayoutExpandTemplate, ATemplateFileRepeatsItsChildren) {
  std::vector<std::string> errors;
  const json out = engine::ExpandTemplate(
      json::parse(R"({"name": "Row", "children": [{"name": "Cell${i}", "repeat": [{"i": 1}, {"i": 2}]}]})"), errors);
  EXPECT_EQ(out, json::parse(R"({"name": "Row", "children": [{"name": "Cell1"}, {"name": "Cell2"}]})"));
  EXPECT_TRUE(errors.empty());
}

// A damaged layout nested far deeper than any of ours, or with repeats of
// templates that repeat, is cut with one problem, never followed to the end.
TEST(LayoutExpandTemplate, NestingAndSizeAreBounded) {
  json deep = json::object();
  // Each pass wraps the previous value in a one-element "children" array, giving 5000 levels
  // against a limit of 64. Moving it avoids copying the whole tree on every pass.
  for (int i = 0; i < 5000; ++i) deep = json{{"name", "n"}, {"children", json::array({std::move(deep)})}};
  std::vector<std::string> errors;
  (void)engine::ExpandTemplate(deep, errors);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("nested more than 64 levels deep"), std::string::npos) << errors.front();

  // Ten copies of a template of ten copies of a template ... six levels: a million objects.
  json layout = {{"templates", json::object()}, {"objects", json::array()}};
  json ten = json::array();
  for (int i = 0; i < 10; ++i) ten.push_back({{"i", i}});
  layout["templates"]["T0"] = {{"name", "leaf"}};
  const std::string names[] = {"T0", "T1", "T2", "T3", "T4", "T5", "T6"};
  for (int level = 1; level <= 6; ++level) {
    // T1 stands for ten T0 leaves, T2 for ten T1, and so on, so T6 alone stands for 10^6 leaves
    // while the input stays small.
    layout["templates"][names[level]] = {{"name", "t"},
                                         {"children", {{{"template", names[level - 1]}, {"repeat", ten}}}}};
  }
  layout["objects"].push_back({{"template", "T6"}, {"repeat", ten}});
  // The depth problem from above is still in the list and would be the front() checked below.
  errors.clear();
  const json out = engine::ExpandLayout(layout, errors, json::object(), Tables);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("makes more than 20000 objects"), std::string::npos) << errors.front();
  // Allows 4,000,000 bytes, 200 for each of 20000 objects, so the output itself must have stopped
  // growing, not just an error been added.
  EXPECT_LE(out.dump().size(), 20000u * 200);
}

TEST(BuildOrder, ATableEntryMakesOneScreenPerRowAndTemplatesCrossTheirLists) {
  std::vector<std::string> errors;
  // The table entry is replaced in its place between "Home" and "End". The template entry combines
  // two pets with two values of k, so it makes four variants.
  const auto order = engine::ExpandBuildOrder(json::parse(R"({
      "screens": ["Home", {"name": "Play_${name}", "layout": "Play", "repeat": "pets"}, "End"],
      "templates": [{"name": "Ball_${name}${k}", "template": "Ball", "repeat": "pets", "each": {"k": [1, 2]}}]})"),
                                              Tables, errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(order.screens, (std::vector<std::string>{"Home", "Play_Cat", "Play_Dog", "End"}));
  ASSERT_TRUE(order.screenVariants.count("Play_Dog"));
  EXPECT_EQ(order.screenVariants.at("Play_Dog").first, "Play");
  // A nested field of a row is stored under its dotted path as one flat key, not as an object
  // inside an object.
  EXPECT_EQ(order.screenVariants.at("Play_Dog").second.at("look.colour"), "brown");
  std::vector<std::string> balls;
  for (const auto& [name, v] : order.templateVariants) balls.push_back(name + "=" + v.second.at("k").dump());
  EXPECT_EQ(balls, (std::vector<std::string>{"Ball_Cat1=1", "Ball_Cat2=2", "Ball_Dog1=1", "Ball_Dog2=2"}));
}

}  // namespace
