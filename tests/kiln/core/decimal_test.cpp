/*
 * Pins down how doubles turn into text and back: which texts parseDecimal takes, what
 * shortestDecimal writes, and that reading the written text gives the same double. The last test
 * repeats a few checks under a changed global locale, which is shared by the whole process.
 */
#include "kiln/core/decimal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <string>

namespace kiln {
namespace {

TEST(Decimal, ReadsWholeFiniteDecimalsAndNothingElse) {
  struct Case {
    const char* text;
    // Empty where the text must be refused, which keeps a refusal apart from a 0 that was read;
    // 1e400 is well formed but beyond a double's range.
    std::optional<double> value;
  } cases[] = {
      {"12", 12},    {"-0.5", -0.5}, {"1e3", 1000}, {".25", 0.25},
      {"-.5", -0.5}, {"1.", 1},      {"0", 0},      {"86400000", 86400000},
      {"", {}},      {"+5", {}},     {" 5", {}},    {"5 ", {}},
      {"5x", {}},    {"0x10", {}},   {"inf", {}},   {"-inf", {}},
      {"nan", {}},   {"1e400", {}},  {"-", {}},     {".", {}},
      {"e5", {}},    {"1,5", {}},    {"--1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(Decimal, WritesTheShortestTextThatReadsBackExactly) {
  struct Case {
    double value;
    // 0.1 + 0.2 needs all 17 digits, since 0.3 reads back as a different double.
    const char* text;
  } cases[] = {{0.1, "0.1"},
               {-3, "-3"},
               {480, "480"},
               {1e20, "1e+20"},
               {1.0 / 3, "0.3333333333333333"},
               {0.1 + 0.2, "0.30000000000000004"}};
  for (const Case& c : cases) EXPECT_EQ(shortestDecimal(c.value), c.text);
  // Takes in the extremes, down to 5e-324, the smallest subnormal.
  for (double v : {DBL_MAX, DBL_MIN, -DBL_EPSILON, 123456.789, 5e-324})
    EXPECT_EQ(parseDecimal(shortestDecimal(v)), v) << shortestDecimal(v);
}

// A program's locale with a decimal comma (as a German or French one has) changes nothing.
struct DecimalComma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(Decimal, TheProgramsLocaleChangesNothing) {
  // The locale owns the new facet and deletes it.
  std::locale before = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
  EXPECT_EQ(parseDecimal("0.5"), 0.5);
  EXPECT_EQ(parseDecimal("0,5"), std::nullopt);
  EXPECT_EQ(shortestDecimal(0.5), "0.5");
  // Reached even after a failed check, as EXPECT doesn't return early the way ASSERT does.
  std::locale::global(before);
}

}  // namespace
}  // namespace kiln
