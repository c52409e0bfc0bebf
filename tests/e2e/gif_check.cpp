// Decodes a GIF file with giflib and prints "<width> <height> <distinct colour indices>"; exits
// non-zero when the file does not decode. With a rectangle "x y width height" after the file name
// it prints a fourth number: the black pixels inside that rectangle.
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <set>

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 6) return 2;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) {
    std::fprintf(stderr, "%s: does not decode (%d)\n", argv[1], error);
    return 1;
  }
  const SavedImage& image = gif->SavedImages[0];
  const int width = image.ImageDesc.Width, height = image.ImageDesc.Height;
  std::set<int> indices;
  for (long i = 0; i < static_cast<long>(width) * height; ++i) indices.insert(image.RasterBits[i]);
  std::printf("%d %d %zu", width, height, indices.size());
  if (argc == 6) {
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap
                                                                     : gif->SColorMap;
    const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]);
    const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    long black = 0;
    for (int y = y0; y < y0 + h && y < height; ++y)
      for (int x = x0; x < x0 + w && x < width; ++x) {
        const GifColorType& c = map->Colors[image.RasterBits[static_cast<long>(y) * width + x]];
        if (c.Red == 0 && c.Green == 0 && c.Blue == 0) ++black;
      }
    std::printf(" %ld", black);
  }
  std::printf("\n");
  DGifCloseFile(gif, &error);
  return 0;
}
