#include "screen/ColorTable.h"

#include "screen/Cell.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint32_t Rgb(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
}

// The six levels of the palette's colour cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

class TColorTable {
 public:
  TColorTable() {
    static constexpr std::uint32_t kSixteen[16] = {
        Rgb(0, 0, 0),       Rgb(205, 0, 0),   Rgb(0, 205, 0),   Rgb(205, 205, 0),
        Rgb(0, 0, 238),     Rgb(205, 0, 205), Rgb(0, 205, 205), Rgb(229, 229, 229),
        Rgb(127, 127, 127), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
        Rgb(92, 92, 255),   Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};
    for (int i = 0; i < 16; ++i) FNamed[i] = kSixteen[i];
    for (int i = 0; i < 216; ++i)
      FNamed[16 + i] = Rgb(kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]);
    for (int i = 0; i < 24; ++i) FNamed[232 + i] = Rgb(8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
    // The terminal's own: received red, typed green, hex-digit blue, black,
    // and the emulation's default text in the palette's light grey.
    FNamed[kColorReceived] = Rgb(255, 0, 0);
    FNamed[kColorLocal] = Rgb(0, 128, 0);
    FNamed[kColorHexDigit] = Rgb(0, 0, 255);
    FNamed[kColorBackground] = Rgb(0, 0, 0);
    FNamed[kColorDefaultText] = kSixteen[7];
  }

  std::uint32_t Value(std::uint16_t color) const {
    if (color < kFirstDirectColor) return FNamed[color];
    const std::size_t k = color - kFirstDirectColor;
    return k < FDirect.size() ? FDirect[k] : 0;
  }

  std::uint16_t Number(std::uint32_t rgb) {
    // Runs of cells share a colour: the last one asked for is at hand.
    if (FLastNumber != 0 && FLastRgb == rgb) return FLastNumber;
    std::uint16_t number;
    if (const auto found = FNumbers.find(rgb); found != FNumbers.end()) {
      number = found->second;
    } else if (FDirect.size() < kDirectCount) {
      number = static_cast<std::uint16_t>(kFirstDirectColor + FDirect.size());
      FDirect.push_back(rgb);
      FNumbers.emplace(rgb, number);
    } else {
      number = Nearest(rgb);
    }
    FLastRgb = rgb;
    FLastNumber = number;
    return number;
  }

 private:
  static constexpr std::size_t kDirectCount =
      std::numeric_limits<std::uint16_t>::max() + std::size_t{1} - kFirstDirectColor;

  // The closest colour of the cube and the grey ramp (16 to 255).
  std::uint16_t Nearest(std::uint32_t rgb) const {
    int best = 16;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 16; i < 256; ++i) {
      const std::uint32_t c = FNamed[i];
      const long dr = long(c >> 16) - long(rgb >> 16);
      const long dg = long(c >> 8 & 0xFF) - long(rgb >> 8 & 0xFF);
      const long db = long(c & 0xFF) - long(rgb & 0xFF);
      const long distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    return static_cast<std::uint16_t>(best);
  }

  std::array<std::uint32_t, kFirstDirectColor> FNamed{};
  std::vector<std::uint32_t> FDirect;
  std::unordered_map<std::uint32_t, std::uint16_t> FNumbers;
  std::uint32_t FLastRgb = 0;
  std::uint16_t FLastNumber = 0;
};

// One table for the program: the window's thread is the only one that reads
// or makes cells.
TColorTable& Table() {
  static TColorTable table;
  return table;
}

}  // namespace

std::uint32_t CellRgb(std::uint16_t color) {
  return Table().Value(color);
}

std::uint16_t DirectColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Table().Number(Rgb(red, green, blue));
}
