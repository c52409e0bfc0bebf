// Decodes a GIF file with giflib and prints "<width> <height> <distinct colour indices>"; exits
// non-zero when the file does not decode. With a rectangle "x y width height" after the file name
// it prints a fourth number: the black pixels inside that rectangle. With the argument "screen" it
// also compares every pixel with the X screen at the same place and prints "<differing pixels>
// <coloured pixels>" on a second line, where coloured pixels are those whose red and blue differ: a
// picture with red and blue swapped has every one of them differing.
#include <gif_lib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

int main(int argc, char* argv[]) {
  const bool compareScreen = argc == 3 && std::strcmp(argv[2], "screen") == 0;
  const bool countBlack = argc == 6;
  if (argc != 2 && !compareScreen && !countBlack) return 2;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) {
    std::fprintf(stderr, "%s: does not decode (%d)\n", argv[1], error);
    return 1;
  }
  const SavedImage& image = gif->SavedImages[0];
  const int width = image.ImageDesc.Width, height = image.ImageDesc.Height;
  const ColorMapObject* map =
      image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
  std::set<int> indices;
  for (long i = 0; i < static_cast<long>(width) * height; ++i) indices.insert(image.RasterBits[i]);
  std::printf("%d %d %zu", width, height, indices.size());
  if (countBlack) {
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

  int status = 0;
  if (compareScreen) {
    int fakeArgc = 1;
    QGuiApplication application(fakeArgc, argv);
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (map == nullptr || screen.width() < width || screen.height() < height) {
      std::fprintf(stderr, "no colour map, or the screen (%dx%d) is smaller than the picture\n",
                   screen.width(), screen.height());
      status = 1;
    } else {
      long differing = 0, coloured = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const GifColorType c = map->Colors[image.RasterBits[static_cast<long>(y) * width + x]];
          const QRgb shown = screen.pixel(x, y);
          if (c.Red != c.Blue) ++coloured;
          if (c.Red != qRed(shown) || c.Green != qGreen(shown) || c.Blue != qBlue(shown)) ++differing;
        }
      }
      std::printf("%ld %ld\n", differing, coloured);
    }
  }
  DGifCloseFile(gif, &error);
  return status;
}
