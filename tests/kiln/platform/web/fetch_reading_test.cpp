// The browser transport's reading of a fetch against the limits, without a browser: the body
// cap at the limit and one past it, from the declared length and from the bytes that came; the
// time-out; a reply the page may not read; the header block as the browser gives it; and the
// request headers a page may not set.
#include "kiln/platform/web/fetch_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace kiln {
namespace {

// The cap is small so that 100 and 101 bytes straddle it, and both numbers are spelled out in the
// error texts expected below: changing a limit here means changing those strings too.
constexpr HttpLimits kLimits{.totalTimeoutMs = 4000, .maxBodyBytes = 100};

TEST(FetchReadingTest, TheHeaderBlockIsReadAsTheDesktopReadsHeaders) {
  // Names come back in lower case and values trimmed. A repeated name stays as two entries in the
  // order received, a line with no colon or no name is dropped, and a name with an empty value is
  // kept.
  HttpHeaders headers = parseHeaderBlock(
      "content-type: text/xml; charset=utf-8\r\nX-Ad:  one \r\nbroken line\r\n: no name\r\n"
      "X-Ad: two\r\nempty:\r\n");
  EXPECT_EQ(headers, (HttpHeaders{{"content-type", "text/xml; charset=utf-8"},
                                  {"x-ad", "one"},
                                  {"x-ad", "two"},
                                  {"empty", ""}}));
  EXPECT_TRUE(parseHeaderBlock("").empty());
}

// The last value is 2^64, one more than a std::uint64_t holds: it must give no length rather than
// wrap round to 0, which would pass for a tiny body. An absent header gives the same answer as an
// unreadable one.
TEST(FetchReadingTest, OnlyAPlainNumberIsADeclaredLength) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> length;
  } cases[] = {{"100", 100},
               {"0", 0},
               {"", std::nullopt},
               {"-1", std::nullopt},
               {"1e3", std::nullopt},
               {" 7", std::nullopt},
               {"18446744073709551616", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(declaredLength({{"content-length", c.value}}), c.length) << c.value;
  EXPECT_EQ(declaredLength({{"x-length", "5"}}), std::nullopt);
}

TEST(FetchReadingTest, ABodyAtTheCapIsKeptAndOneBytePastIsGivenUpAsSoonAsItShows) {
  struct Case {
    const char* what;
    std::string headers;
    std::uint64_t progress;
    bool goesOn;  // the fetch is not stopped before its end
    // Size of the body handed over at the end. It can exceed `progress`, as in the last row: 50
    // bytes came, within the cap, but 101 are there once decoded, so only the final check can
    // refuse them.
    std::size_t body;
    bool kept;
  } cases[] = {
      {"declared at the cap", "Content-Length: 100\r\n", 100, true, 100, true},
      {"declared one past", "Content-Length: 101\r\n", 0, false, 0, false},
      {"undeclared, came at the cap", "", 100, true, 100, true},
      {"undeclared, came one past", "", 101, false, 0, false},
      {"came small, decoded larger", "", 50, true, 101, false},
  };
  for (const auto& c : cases) {
    FetchReading reading(kLimits);
    // The && stops at the first refusal: with 101 declared, headers() returns false and progress()
    // is never called.
    bool going = reading.headers(c.headers) && reading.progress(c.progress);
    EXPECT_EQ(going, c.goesOn) << c.what;
    std::string body(c.body, 'x');
    // The refusal has to be remembered by the reading: in the rows stopped early the body is
    // empty, which by its size alone would fit the cap.
    HttpResponse response = reading.response(200, body);
    EXPECT_EQ(response.replied, c.kept) << c.what;
    EXPECT_EQ(response.body.size(), c.kept ? c.body : 0u) << c.what;
    if (!c.kept) {
      EXPECT_EQ(response.error, "the reply is longer than 100 bytes") << c.what;
    }
    FetchResult file = reading.fileResult(200, c.body);
    EXPECT_EQ(file.ok, c.kept) << c.what;
    if (!c.kept) {
      EXPECT_EQ(file.error, "larger than 100 bytes") << c.what;
    }
  }
}

TEST(FetchReadingTest, AnErrorStatusIsAReplyButNoFileAndNoReplyOrATimeOutSaysWhy) {
  FetchReading notFound(kLimits);
  notFound.headers("Content-Type: text/html\r\n");
  HttpResponse page = notFound.response(404, "not here");
  EXPECT_TRUE(page.replied);
  EXPECT_EQ(page.status, 404);
  EXPECT_EQ(page.body, "not here");
  EXPECT_EQ(page.header("content-type").value_or(""), "text/html");
  // The same reading judged as a download: only the byte count is passed, and the 404 that made a
  // good reply above makes this fail, with the status still reported.
  FetchResult file = notFound.fileResult(404, 8);
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.status, 404);
  EXPECT_EQ(file.error, "The requested URL returned error: 404");

  FetchReading unread(kLimits);  // offline, refused, or no CORS permission: status 0
  HttpResponse none = unread.response(0, "");
  EXPECT_FALSE(none.replied);
  EXPECT_FALSE(none.timedOut);
  EXPECT_NE(none.error.find("(CORS)"), std::string::npos) << none.error;
  EXPECT_FALSE(unread.fileResult(0, 0).ok);

  FetchReading slow(kLimits);
  // Without this call, status 0 would be read as the unexplained failure above; with it, the
  // message takes its 4000 from totalTimeoutMs.
  slow.timedOut();
  HttpResponse late = slow.response(0, "");
  EXPECT_FALSE(late.replied);
  EXPECT_TRUE(late.timedOut);
  EXPECT_EQ(late.error, "Operation timed out after 4000 milliseconds");
  EXPECT_EQ(slow.fileResult(0, 0).error, late.error);
}

TEST(FetchReadingTest, HeadersTheBrowserKeepsForItselfAreLeftOut) {
  // Mixed case and the spaces around a name must not let it through, and an empty name is refused
  // as well.
  for (const char* name : {"Host", "content-length", "Cookie", "User-Agent", " Referer ",
                           "Proxy-Authorization", "Sec-Fetch-Mode", "Accept-Encoding", ""})
    EXPECT_FALSE(pageMaySetHeader(name)) << name;
  // Authorization is allowed although Proxy-Authorization is not, so names can't be matched by
  // their endings.
  for (const char* name : {"Accept", "Accept-Language", "Content-Type", "Authorization", "X-Id"})
    EXPECT_TRUE(pageMaySetHeader(name)) << name;
}

}  // namespace
}  // namespace kiln
