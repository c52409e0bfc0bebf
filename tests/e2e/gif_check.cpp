// Decodes a GIF file with giflib and prints "<width> <height> <distinct colour indices>"; exits
// non-zero when the file does not decode. With the argument "screen" it also compares every pixel
// with the X screen at the same place and prints "<differing pixels> <coloured pixels>" on a second
// line, where coloured pixels are those whose red and blue differ: a picture with red and blue
// swapped has every one of them differing.
#include <gif_lib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <set>

int main(int argc, char* argv[]) {
  if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "screen") == 0)) return 2;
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
  std::printf("%d %d %zu\n", width, height, indices.size());

  int status = 0;
  if (argc == 3) {
    int fakeArgc = 1;
    QGuiApplication application(fakeArgc, argv);
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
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
