// Compares a shot the browser took with the desktop's reference picture of the same screen,
// and prints the share of pixels that differ, with the same measure the reference shots' own
// test uses (the largest difference on any channel):
//
//   web_shot_compare REFERENCE.png TAKEN.png [DIFFERENCE.png] [--tolerance N] [--region X,Y,W,H]
//
// prints "differing share S (N of M pixels differ by more than T)" and, when asked, writes
// where they differ (white on black). A region limits the count to a part of the screen that
// stands still (a screen whose moment a real clock cannot hit exactly still has one). A pixel
// counts as differing past T (default 32) on any channel: a browser draws text with its own hinting
// and smooths edges its own way, which moves many pixels by a little; a screen that differs shows
// in far more. Exit status 0 when the two were compared, 2 when a picture cannot be read or their
// sizes differ.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/pictures.h"

int main(int argc, char** argv) {
  std::string reference, taken, difference;
  int tolerance = 32;
  int rx = 0, ry = 0, rw = -1, rh = -1;
  bool regionRead = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--tolerance" && i + 1 < argc) {
      tolerance = std::atoi(argv[++i]);
    } else if (arg == "--region" && i + 1 < argc) {
      regionRead = std::sscanf(argv[++i], "%d,%d,%d,%d", &rx, &ry, &rw, &rh) == 4 && rx >= 0 &&
                   ry >= 0 && rw > 0 && rh > 0;
    } else if (reference.empty()) {
      reference = arg;
    } else if (taken.empty()) {
      taken = arg;
    } else if (difference.empty()) {
      difference = arg;
    } else {
      reference.clear();
      break;
    }
  }
  if (reference.empty() || taken.empty() || tolerance < 0 || tolerance > 255 || !regionRead) {
    std::fprintf(stderr,
                 "usage: web_shot_compare REFERENCE.png TAKEN.png [DIFFERENCE.png] "
                 "[--tolerance 0-255] [--region X,Y,W,H]\n");
    return 2;
  }
  e2e::Picture want, got;
  for (auto [file, picture] : {std::pair{&reference, &want}, std::pair{&taken, &got}}) {
    if (!e2e::loadPicture(*file, picture)) {
      std::fprintf(stderr, "web_shot_compare: cannot read %s: %s\n", file->c_str(), IMG_GetError());
      return 2;
    }
  }
  if (got.w != want.w || got.h != want.h) {
    std::fprintf(stderr, "web_shot_compare: %s is %dx%d, the reference %s %dx%d\n", taken.c_str(),
                 got.w, got.h, reference.c_str(), want.w, want.h);
    return 2;
  }
  if (rw < 0) {
    rw = want.w;
    rh = want.h;
  }
  if (rx + rw > want.w || ry + rh > want.h) {
    std::fprintf(stderr, "web_shot_compare: the region %d,%d,%d,%d is not inside %dx%d\n", rx, ry,
                 rw, rh, want.w, want.h);
    return 2;
  }
  std::size_t over = 0;
  for (int y = ry; y < ry + rh; ++y) {
    for (int x = rx; x < rx + rw; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * want.w + x;
      if (e2e::channelDifference(want.pixels[i], got.pixels[i]) > tolerance) ++over;
    }
  }
  if (!difference.empty()) e2e::saveDifference(want, got, tolerance, difference);
  std::size_t all = static_cast<std::size_t>(rw) * rh;
  std::printf("differing share %.6f (%zu of %zu pixels differ by more than %d)\n",
              static_cast<double>(over) / static_cast<double>(all), over, all, tolerance);
  return 0;
}
