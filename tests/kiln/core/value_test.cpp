/*
 * Pins down how dynamic values share, read and convert their contents, then how they pass through
 * JSON in both directions. The JSON tests build on the value rules: a null stays in a list but
 * vanishes from a table, and a value JSON has no form for is written as null.
 */
#include "kiln/core/value.h"

#include <gtest/gtest.h>

#include "kiln/core/json.h"

namespace kiln {
namespace {

// An empty Object subclass, enough to give a Value the Object kind.
struct Thing : Object {};

TEST(Value, TablesAndListsAreSharedByReference) {
  Table record{{"name", "onPress"}};
  Value held(record);
  held.asTable().set("toggled", true);
  EXPECT_TRUE(record.get("toggled").asBool());
  Table copy = record;
  copy.set("name", Value());  // nil removes
  EXPECT_FALSE(record.has("name"));
  EXPECT_EQ(Value(record), Value(copy));
  EXPECT_NE(Value(record), Value(Table{}));
}

TEST(Value, KindsReadWithFallbacks) {
  auto thing = std::make_shared<Thing>();
  // Only nil and false count as false; zero, empty text and empty containers are true.
  struct Case {
    Value v;
    Kind kind;
    bool truthy;
  } cases[] = {
      {Value(), Kind::Nil, false},        {Value(false), Kind::Boolean, false},
      {Value(0), Kind::Number, true},     {Value(""), Kind::Text, true},
      {Value(List{}), Kind::List, true},  {Value(Table{}), Kind::Table, true},
      {Value(thing), Kind::Object, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.kind(), c.kind) << kindName(c.kind);
    EXPECT_EQ(c.v.truthy(), c.truthy) << kindName(c.kind);
  }
  // A read of the wrong kind gives the fallback and converts nothing: 3 read as text is "none",
  // not "3".
  EXPECT_EQ(Value("x").asNumber(7), 7);
  EXPECT_EQ(Value(3).asText("none"), "none");
  EXPECT_EQ(Value(thing).as<Thing>(), thing);
  EXPECT_EQ(Value(5)["missing"], Value());
}

TEST(Json, RoundTripsRecords) {
  auto parsed = parseJson(R"({"b":[1,2.5,"x",true,null],"a":{"n":-3},"z":null})");
  ASSERT_TRUE(parsed.value) << parsed.error;
  const Value& v = *parsed.value;
  EXPECT_EQ(v["b"].asList().size(), 5u);
  EXPECT_EQ(v["b"].asList().at(1).asNumber(), 2.5);
  EXPECT_FALSE(v.asTable().has("z"));  // a table holds no nils
  // The keys come out as a, b although the input had b first.
  EXPECT_EQ(toJson(v), R"({"a":{"n":-3},"b":[1,2.5,"x",true,null]})");
}

TEST(Json, RefusesWhatIsNotJson) {
  for (const char* text : {"", "{", "[1,]", "nul", "{\"a\" 1}"}) {
    auto parsed = parseJson(text);
    EXPECT_FALSE(parsed.value) << text;
    EXPECT_FALSE(parsed.error.empty()) << text;
  }
  // The brackets balance, so depth alone is the ground for refusal.
  std::string deep(100000, '[');
  EXPECT_FALSE(parseJson(deep + std::string(100000, ']')).value);
}

// Nesting is read up to 200 levels of arrays or objects, mixed, and refused one past it.
TEST(Json, ReadsNestingToItsLimitAndRefusesOnePast) {
  auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
      // Even levels open an array and odd ones an object, and closers are prepended to mirror
      // them: nested(3) is [{"k":[1]}].
      open += i % 2 ? "{\"k\":" : "[";
      close = (i % 2 ? "}" : "]") + close;
    }
    return open + "1" + close;
  };
  EXPECT_TRUE(parseJson(nested(200)).value);
  auto past = parseJson(nested(201));
  EXPECT_FALSE(past.value);
  EXPECT_EQ(past.error, "nesting deeper than 200");
}

TEST(Json, WritesWhatJsonCannotHoldAsNull) {
  List list{Value(std::make_shared<Thing>()), Value(1.0 / 0.0), Value(1e20), Value(0.1)};
  EXPECT_EQ(toJson(Value(list)), "[null,null,1e+20,0.1]");
}

}  // namespace
}  // namespace kiln
