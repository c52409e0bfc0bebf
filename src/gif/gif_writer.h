// GIF87a writer: saves a rectangle of pixels, obtained one by one from a pixel source, as one
// 256-colour LZW-compressed image. Knows nothing of the drawing surface; the graphics kernel connects
// it (SaveGifPicture). Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Colour index (0..255) of the pixel at surface position (x, y).
using GifPixelSource = std::function<std::uint8_t(int x, int y)>;
// 256 entries of red, green, blue.
using GifColourTable = std::array<std::array<std::uint8_t, 3>, 256>;

// Installs the pixel source; it stays until another one is installed.
void SetGifPixelSource(GifPixelSource source);
// Fills the GIF colour table and marks it as given (otherwise the default table is built).
void SetGifColourTable(const GifColourTable& table);

// Writes the rectangle (x1, y1)-(x2, y2), both corners included and cut to at most 2681 x 2281
// pixels from its top-left corner, as a GIF87a file; an existing file is replaced.
// Throws std::runtime_error when the file cannot be created, written or closed, with a German
// message naming the file and the system's reason, for example
//   GIF-Bild "bild.gif" kann nicht angelegt werden: Keine Berechtigung
void WriteGifFile(const std::string& fileName, int x1, int y1, int x2, int y2);
