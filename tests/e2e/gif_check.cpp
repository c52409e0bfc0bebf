// Decodes a GIF file with giflib and prints "<width> <height> <distinct colour indices>"; exits
// non-zero when the file does not decode.
#include <gif_lib.h>

#include <cstdio>
#include <set>

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) {
    std::fprintf(stderr, "%s: does not decode (%d)\n", argv[1], error);
    return 1;
  }
  const SavedImage& image = gif->SavedImages[0];
  std::set<int> indices;
  for (long i = 0; i < static_cast<long>(image.ImageDesc.Width) * image.ImageDesc.Height; ++i)
    indices.insert(image.RasterBits[i]);
  std::printf("%d %d %zu\n", image.ImageDesc.Width, image.ImageDesc.Height, indices.size());
  DGifCloseFile(gif, &error);
  return 0;
}
