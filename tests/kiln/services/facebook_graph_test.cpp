/*
 * Checks the plain functions behind the Graph calls on literal input, with no engine or server:
 * writing a parameter table as an encoded form, judging tokens and paths before they are sent, and
 * reading the reply to a login poll.
 */
#include "kiln/services/facebook_graph.h"

#include <gtest/gtest.h>

namespace kiln {
namespace {

TEST(FacebookGraphTest, ParametersAreWrittenByKindAndEscapedWhole) {
  Table params{{"message", "a&b=c d?e#f/g+h%"}, {"count", 3}, {"ratio", 0.5}, {"public", true},
               {"tags", List{"x", 1}},          {"é", "ü"}};
  // The names come out in byte order rather than as given, which puts the two-byte é last, and the
  // list becomes the JSON text ["x",1] before it is escaped.
  EXPECT_EQ(formEncode(graphFields(params)),
            "count=3&message=a%26b%3Dc%20d%3Fe%23f%2Fg%2Bh%25&public=true&ratio=0.5&"
            "tags=%5B%22x%22%2C1%5D&%C3%A9=%C3%BC");
  EXPECT_EQ(formEncode(graphFields(Table())), "");
  EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
}

TEST(FacebookGraphTest, OnlyPrintableTokensWithoutSpacesMayBeSent) {
  EXPECT_TRUE(isSendableToken("EAAB|x-_.~!"));
  for (const char* bad : {"", "a b", "a\r\nX: y", "a\tb", "\x7f", "caf\xc3\xa9"})
    EXPECT_FALSE(isSendableToken(bad)) << bad;
}

TEST(FacebookGraphTest, APathAtTheLengthLimitIsAcceptedAndOnePastItRefused) {
  EXPECT_TRUE(isGraphPath(std::string(512, 'a')));
  EXPECT_FALSE(isGraphPath(std::string(513, 'a')));
  EXPECT_TRUE(isGraphPath("1234_5678/comments"));
}

TEST(FacebookGraphTest, AnErrorSubcodeOutOfAnyRangeIsAFailedPollNotAWrongOne) {
  struct Case {
    const char* subcode;
    LoginPoll outcome;
  } cases[] = {
      {"1349174", LoginPoll::Pending}, {"1349152", LoginPoll::Expired},
      {"1e62", LoginPoll::Failed},  // found by the fuzzer: past what a long holds
      {"-1e62", LoginPoll::Failed},    {"\"1349174\"", LoginPoll::Failed},  // text, not a number
  };
  for (const auto& c : cases) {
    HttpResponse reply;
    reply.replied = true;
    reply.status = 400;
    // The subcode goes in unquoted, so 1e62 arrives as a JSON number and the case with its own
    // quotes as text.
    reply.body = std::string(R"({"error":{"code":31,"error_subcode":)") + c.subcode + "}}";
    EXPECT_EQ(readLoginStatus(reply).outcome, c.outcome) << c.subcode;
  }
}

}  // namespace
}  // namespace kiln
