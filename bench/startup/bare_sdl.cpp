// The yardstick for start-up: the least an SDL program does to show one picture. A window, the
// GL renderer, one JPEG drawn and presented; then "presented" on standard output, and the end.
//   bare_sdl PICTURE.jpg [WIDTH HEIGHT]
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_sdl PICTURE.jpg [WIDTH HEIGHT]\n");
    return 2;
  }
  int w = argc > 3 ? std::atoi(argv[2]) : 480, h = argc > 3 ? std::atoi(argv[3]) : 800;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                        h, SDL_WINDOW_OPENGL);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_Texture* picture = renderer ? IMG_LoadTexture(renderer, argv[1]) : nullptr;
  if (!picture) {
    std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, picture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  std::printf("presented\n");
  std::fflush(stdout);
  SDL_DestroyTexture(picture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
