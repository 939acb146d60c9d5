// The symbol face fetched once a text needs it, as a page's site serves it: until it comes the
// emoji are the main face's boxes, once it came every text that waits for it is measured and
// drawn again; a failed fetch is logged once and never repeated, and a file that is no whole
// face is refused. The browser's fetch stands in here as a transport whose answers the test
// gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kiln/backend/sdl/fonts.h"
#include "kiln/backend/sdl/symbol_face_fetch.h"
#include "kiln/core/log.h"
#include "kiln/display/text.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::SdlEngine;

// The main face has no glyph for this character, so drawing or measuring it is what creates the
// need for the symbol face.
constexpr const char* kCar = "\U0001F697";

// Reads in binary so that no byte is translated. A file that can't be opened gives an empty
// string, not an error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before a caller passes the path on.
void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The log lines written while it lives.
struct LogLines {
  // Lines logged once per process are forgotten first; otherwise a line an earlier test or case
  // had logged would be missing from this count. The sink keeps this object's address, so the
  // object must not be copied or moved while it is installed.
  LogLines() {
    forgetLoggedOnce();
    setLogSink([this](LogLevel, const std::string& m) { lines.push_back(m); });
  }
  // Takes the sink out before the vector it writes to is gone.
  ~LogLines() { setLogSink({}); }
  // Counts lines that contain the part, so a line that holds it twice still counts once.
  int count(const std::string& part) const {
    int n = 0;
    for (const auto& line : lines) n += line.find(part) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

// The width of `text` drawn by `fonts`, and whether it waits for the face.
struct Drawn {
  int width = 0;
  bool awaits = false;
};
Drawn draw(Fonts& fonts, const std::string& text, int size = 24) {
  Drawn d;
  // The surface belongs to the caller. A null one leaves the width at 0, and SDL_FreeSurface
  // accepts null.
  SDL_Surface* s = fonts.render({"", static_cast<double>(size), false}, text, &d.awaits);
  if (s) d.width = s->w;
  SDL_FreeSurface(s);
  return d;
}

class FetchedSymbolFace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Fonts::kSymbols)) << "install fonts-symbola";
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folder, which TearDown deletes whole.
    folder = std::filesystem::temp_directory_path() /
             ("kiln-symbols-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    face = readAll(Fonts::kSymbols);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // A second call with the same name overwrites the first file, so every path handed out for that
  // name then sees the new bytes.
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = (folder / name).string();
    writeAll(path, bytes);
    return path;
  }
  std::filesystem::path folder;
  std::string face;
};

TEST_F(FetchedSymbolFace, TextsDrawnBeforeItCameWaitForItAndDrawTheGlyphOnceItCame) {
  Fonts fonts;
  int asked = 0;
  // The callback only counts. Nothing is fetched until the test itself reports an arrival, so the
  // state in between can be looked at for as long as needed.
  fonts.fetchSymbolFace([&] { ++asked; });
  // No fetch is set on this one, so it draws with the installed symbol face straight away and
  // gives the widths to compare with.
  Fonts system;
  const int symbolWidth = draw(system, kCar).width;

  EXPECT_FALSE(draw(fonts, "Turn left").awaits);
  EXPECT_EQ(asked, 0) << "a text the main face draws whole asks for nothing";
  const std::string mixed = std::string("Mind the ") + kCar;
  Drawn box = draw(fonts, mixed);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(box.awaits);
  int mainWidth = 0;
  // Sized by SDL_ttf with the main face alone, so the emoji counts with the width of the main
  // face's box.
  TTF_SizeUTF8(system.face({"", 24, false}), mixed.c_str(), &mainWidth, nullptr);
  EXPECT_EQ(box.width, mainWidth) << "the main face's box until the face is here";
  EXPECT_TRUE(draw(fonts, kCar, 40).awaits);
  // Measuring needs the face as much as drawing does, yet neither this nor the new size may ask a
  // second time.
  fonts.measure({"", 30, false}, kCar);
  EXPECT_EQ(asked, 1) << "asked once, whatever the sizes and texts waiting";
  EXPECT_EQ(fonts.facesChanged(), 0u);

  EXPECT_TRUE(fonts.symbolFaceArrived(file("symbols.ttf", face)));
  EXPECT_EQ(fonts.facesChanged(), 1u);
  Drawn now = draw(fonts, kCar);
  EXPECT_FALSE(now.awaits);
  EXPECT_EQ(now.width, symbolWidth) << "drawn from the face that came, as the desktop draws it";
  EXPECT_EQ(asked, 1);
}

TEST_F(FetchedSymbolFace, AFailedFetchIsLoggedOnceAndLeavesTheBoxesWithoutAskingAgain) {
  LogLines log;
  Fonts fonts;
  int asked = 0;
  fonts.fetchSymbolFace([&] { ++asked; });
  // Taken before the failure, to show that the failure changes nothing in what is drawn.
  const int box = draw(fonts, kCar).width;
  fonts.symbolFaceFailed("HTTP status 404");
  fonts.symbolFaceFailed("HTTP status 404");
  EXPECT_EQ(log.count("the symbol face could not be fetched: HTTP status 404"), 1);
  for (int i = 0; i < 3; ++i) {
    Drawn d = draw(fonts, kCar);
    EXPECT_EQ(d.width, box);
    EXPECT_FALSE(d.awaits) << "nothing is coming: no text waits";
  }
  EXPECT_EQ(asked, 1);
  // A face that comes after all is not taken: nothing asked for it any more.
  EXPECT_FALSE(fonts.symbolFaceArrived(file("late.ttf", face)));
  // The count has to stay at 0: a change would have every waiting text measured and drawn again
  // for nothing.
  EXPECT_EQ(fonts.facesChanged(), 0u);
}

// Where the last of a font file's tables ends, by its table directory: past it is padding.
std::size_t tablesEnd(const std::string& font) {
  // Goes through unsigned char because a plain char may be signed, and a byte from 0x80 up would
  // then turn negative. at() throws on a font too short to hold the index.
  auto at = [&font](std::size_t i) { return static_cast<unsigned char>(font.at(i)); };
  auto be32 = [&at](std::size_t i) {
    // Big-endian, as font files store numbers. Each byte is widened before its shift, since
    // shifting a byte of 0x80 or more by 24 would overflow an int.
    return (std::size_t{at(i)} << 24) | (std::size_t{at(i + 1)} << 16) |
           (std::size_t{at(i + 2)} << 8) | at(i + 3);
  };
  std::size_t end = 0;
  // The table count is at bytes 4 and 5, and 16-byte records follow the 12-byte header, with the
  // offset at 8 and the length at 12 in each. For t = 1 these are read at 36 and 40; an offset of
  // 1000 and a length of 50 end at 1050. The largest end is kept because records need not follow
  // the order of the data.
  for (std::size_t t = 0, n = (std::size_t{at(4)} << 8) | at(5); t < n; ++t)
    end = std::max(end, be32(12 + 16 * t + 8) + be32(12 + 16 * t + 12));
  return end;
}

TEST_F(FetchedSymbolFace, AFileThatIsNoWholeFaceIsRefusedWithALogLine) {
  const std::size_t whole = tablesEnd(face);
  ASSERT_GT(whole, 0u);
  ASSERT_LE(whole, face.size());
  {
    // The counterpart to the refusals below: a cut exactly at the last table's end is accepted, so
    // the case one byte shorter shows where the limit lies.
    Fonts fonts;
    fonts.fetchSymbolFace([] {});
    // Makes the fonts ask for the face, so that the arrival answers a request.
    draw(fonts, kCar);
    EXPECT_TRUE(fonts.symbolFaceArrived(file("whole.ttf", face.substr(0, whole))))
        << "cut to its last table's end, the face is whole";
  }
  // The reasons are matched as parts of the log line. The 20-byte case holds the 12-byte header
  // and only 8 bytes of the first 16-byte record, so it ends inside the directory, while the half
  // file and the file one byte short lose table data.
  const struct {
    const char* what;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"an error page", "<html><body>Not Found</body></html>", "not a font file"},
      {"nothing", "", "shorter than a font file's header"},
      {"cut short", face.substr(0, face.size() / 2), "cut short"},
      {"a byte short of its last table", face.substr(0, whole - 1), "cut short"},
      {"cut in its table directory", face.substr(0, 20), "cut short in its table directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, as the path is the same every time and a line remembered from the
    // case before could be held back.
    LogLines log;
    Fonts fonts;
    fonts.fetchSymbolFace([] {});
    const int box = draw(fonts, kCar).width;
    std::string path = file("bad.ttf", c.bytes);
    EXPECT_FALSE(fonts.symbolFaceArrived(path));
    EXPECT_EQ(log.count("the symbol face " + path + " is refused: " + c.why), 1);
    EXPECT_EQ(fonts.facesChanged(), 0u);
    EXPECT_EQ(draw(fonts, kCar).width, box);
  }
}

// A transport that runs its requests by itself, like a browser's fetch, and answers only when
// the test says.
class LaterTransport : public HttpTransport {
 public:
  // A request as it was made, kept with its callback so that the test can answer it later.
  struct Call {
    std::string url, path;
    std::size_t maxBytes;
    FetchCallback done;
  };
  bool runsRequestsItself() const override { return true; }
  // Only records the request. The id is its place in the list counted from 1, so the first request
  // gets 1, the id looked for when a fetch is cancelled.
  HttpCallId startToFile(const std::string& url, const std::string& path, const HttpLimits& limits,
                         FetchCallback done) override {
    calls.push_back({url, path, limits.maxBodyBytes, std::move(done)});
    return calls.size();
  }
  // Records the id and leaves the callback uncalled.
  void cancel(HttpCallId id) override { cancelled.push_back(id); }
  // Writes `bytes` where the last request writes and answers it.
  void answer(const std::string& bytes, long status = 200) {
    // The bytes are written for a failing status too, so a failed fetch has a file to clear away.
    // At least one request must have been made, as back() needs an element.
    writeAll(calls.back().path, bytes);
    // Runs the callback before answer() returns. A status of 404 gives ok = false and the error
    // "HTTP status 404"; 200 gives ok = true and no error.
    calls.back().done({.ok = status < 400,
                       .status = status,
                       .bytes = bytes.size(),
                       .error = status < 400 ? "" : "HTTP status " + std::to_string(status)});
  }
  HttpResponse perform(const HttpRequest&, const HttpLimits&) override { return {}; }
  FetchResult performToFile(const std::string&, const std::string&, const HttpLimits&) override {
    return {};
  }
  bool connects(const std::string&, long) override { return false; }

  std::vector<Call> calls;
  std::vector<HttpCallId> cancelled;
};

// How far the frame's pixels from `corner` on are from `drawn` (a text in white on clear, as
// Fonts draws it) shown in white on black there: the largest difference of a channel.
int unlike(SDL_Surface* frame, int cornerX, int cornerY, SDL_Surface* drawn) {
  int worst = 0;
  for (int y = 0; y < drawn->h; ++y)
    for (int x = 0; x < drawn->w; ++x) {
      // Steps by pitch in bytes, because a surface's rows may be longer than its width in pixels.
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(drawn->pixels) +
                                                        y * drawn->pitch);
      // White over black shows each channel at the text's own alpha, so an alpha of 128 should
      // appear as about 128 in the frame. That makes the red channel enough to compare.
      const int alpha = static_cast<int>(row[x] >> 24);
      worst =
          std::max(worst, std::abs(testing::pixelAt(frame, cornerX + x, cornerY + y).r - alpha));
    }
  return worst;
}

class PageSymbolFace : public FetchedSymbolFace {
 protected:
  // The size stands for what the site's index says; with 0 the request is limited by kMaxBytes
  // instead. The transport in these tests opens no connection, so the address is only compared as
  // text.
  SymbolFaceSite site(std::size_t bytes) {
    return {.url = "http://127.0.0.1:9/symbols.ttf",
            .path = (folder / "symbols.ttf").string(),
            .bytes = bytes};
  }
};

TEST_F(PageSymbolFace, TheFaceIsFetchedWhenATextFirstNeedsItAndEveryWaitingTextIsDrawnAgain) {
  SdlEngine sdl(240, 120);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  auto& loop = sdl.engine().loop();
  LaterTransport transport;
  SymbolFaceFetch fetch(loop, transport, sdl.backend().fonts(), site(face.size()));
  auto plain = std::make_shared<Text>("Turn left", TextStyle{"", 24, false});
  plain->setPosition(120, 20);
  sdl.engine().stage().root()->insert(plain);
  loop.turn();
  EXPECT_TRUE(transport.calls.empty()) << "a page that shows no emoji fetches nothing";

  auto car = std::make_shared<Text>(kCar, TextStyle{"", 48, false});
  // Placed by its top left corner so that the position is also the corner from which unlike()
  // compares pixels.
  car->setReferencePoint(ReferencePoint::TopLeft);
  car->setPosition(20, 50);
  auto mixed = std::make_shared<Text>(std::string("go ") + kCar, TextStyle{"", 24, false});
  mixed->setReferencePoint(ReferencePoint::TopLeft);
  mixed->setPosition(110, 60);
  sdl.engine().stage().root()->insert(car);
  sdl.engine().stage().root()->insert(mixed);
  const double boxWidth = car->width();
  loop.turn();
  ASSERT_EQ(transport.calls.size(), 1u);
  EXPECT_EQ(transport.calls[0].url, "http://127.0.0.1:9/symbols.ttf");
  EXPECT_EQ(transport.calls[0].maxBytes, face.size()) << "no more than the index says";
  EXPECT_TRUE(fetch.inFlight());
  Fonts system;
  // Reference pictures from the installed face, compared with the frame both before and after the
  // arrival, and so freed only at the end.
  SDL_Surface* glyph = system.render({"", 48, false}, kCar);
  SDL_Surface* line = system.render({"", 24, false}, std::string("go ") + kCar);
  ASSERT_TRUE(glyph && line);
  auto before = sdl.frame();
  EXPECT_GT(unlike(before.get(), 20, 50, glyph), 128) << "the box, while the face is coming";

  transport.answer(face);
  // The turn after the answer lets the waiting texts be measured and drawn with the new face
  // before they are checked.
  loop.turn();
  EXPECT_FALSE(fetch.inFlight());
  EXPECT_TRUE(std::filesystem::exists(folder / "symbols.ttf"));
  EXPECT_EQ(car->width(), system.measure({"", 48, false}, kCar).width)
      << "measured again with the face (the box was " << boxWidth << ")";
  EXPECT_EQ(mixed->width(), system.measure({"", 24, false}, std::string("go ") + kCar).width);
  auto after = sdl.frame();
  // A channel may differ by up to 8 of 255 here, while the box differed by more than 128
  // somewhere.
  EXPECT_LE(unlike(after.get(), 20, 50, glyph), 8) << "drawn again, as the desktop draws it";
  EXPECT_LE(unlike(after.get(), 110, 60, line), 8);
  SDL_FreeSurface(glyph);
  SDL_FreeSurface(line);
  loop.turn();
  EXPECT_EQ(transport.calls.size(), 1u);
}

TEST_F(PageSymbolFace, AFetchThatFailsOrIsNotTheSizeTheIndexSaysIsLoggedOnceAndNotRepeated) {
  const struct {
    const char* what;
    long status;
    const char* logged;
  } cases[] = {
      {"not found", 404, "symbols.ttf: HTTP status 404"},
      {"a byte short", 200, " bytes where the site's index says "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SdlEngine sdl(240, 120);
    ASSERT_TRUE(sdl.started()) << sdl.error();
    auto& loop = sdl.engine().loop();
    LogLines log;
    LaterTransport transport;
    // One byte more than the face has, so the answer with status 200 is a byte short although the
    // transfer itself succeeded.
    SymbolFaceFetch fetch(loop, transport, sdl.backend().fonts(), site(face.size() + 1));
    auto car = std::make_shared<Text>(kCar, TextStyle{"", 48, false});
    car->setPosition(60, 60);
    sdl.engine().stage().root()->insert(car);
    loop.turn();
    const double boxWidth = car->width();
    ASSERT_EQ(transport.calls.size(), 1u);
    transport.answer(face, c.status);
    for (int i = 0; i < 3; ++i) {
      loop.turn();
      // Switches between the emoji with and without a space, so each turn has a changed text that
      // lacks the face and could set off another fetch.
      car->setText(std::string(kCar) + (i % 2 ? "" : " "));
    }
    EXPECT_EQ(transport.calls.size(), 1u) << "no second fetch";
    EXPECT_EQ(log.count(c.logged), 1);
    EXPECT_EQ(log.count("could not be fetched"), 1);
    // Back to the text whose width was taken, as the loop ends with the one that has a space.
    car->setText(kCar);
    EXPECT_EQ(car->width(), boxWidth) << "still the box";
    EXPECT_FALSE(std::filesystem::exists(folder / "symbols.ttf"));
    // Looks at the whole folder, so a partial download under another name is found as well.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST_F(PageSymbolFace, AFetchInFlightIsStoppedWhenItGoes) {
  SdlEngine sdl(240, 120);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  LaterTransport transport;
  {
    // The inner scope ends the fetch's life while its request is still unanswered; the transport
    // and the engine outlive it.
    SymbolFaceFetch fetch(sdl.engine().loop(), transport, sdl.backend().fonts(), site(0));
    sdl.engine().stage().root()->insert(std::make_shared<Text>(kCar, TextStyle{"", 24, false}));
    sdl.engine().loop().turn();
    ASSERT_EQ(transport.calls.size(), 1u);
    EXPECT_EQ(transport.calls[0].maxBytes, SymbolFaceSite::kMaxBytes);
  }
  EXPECT_EQ(transport.cancelled, std::vector<HttpCallId>{1});
  sdl.engine().loop().turn();  // nothing asks a fetch that is gone
  EXPECT_EQ(transport.calls.size(), 1u);
}

}  // namespace
}  // namespace kiln
