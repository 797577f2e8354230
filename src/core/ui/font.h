// The font of a label: held as a pixel height at the label's dpi, edited by the user in points.
#pragma once
#include <cstdint>
#include <string>

#include "core/ui/color.h"

namespace clk {

enum class Pitch : std::uint8_t { Default, Variable, Fixed };
enum class Quality : std::uint8_t {
  Default, Draft, Proof, NonAntialiased, Antialiased, ClearType, ClearTypeNatural
};

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool operator==(const FontStyle&) const = default;
};

constexpr std::uint8_t kAnsiCharset = 0;
constexpr std::uint8_t kDefaultCharset = 1;

// a * b / c rounded to the nearest integer, halves away from zero (as Windows' MulDiv).
int MulDivRound(int a, int b, int c);

struct Font {
  std::u16string name = u"Tahoma";
  std::int32_t height = -11;  // pixels; negative: character height, positive: cell height
  Color color = clWindowText;
  std::uint8_t charset = kDefaultCharset;
  FontStyle style;
  Pitch pitch = Pitch::Default;
  Quality quality = Quality::Default;
  std::int32_t orientation = 0;
  int pixelsPerInch = 96;

  // Size in points: -(height * 72 / dpi), rounded, halves away from zero.
  int Size() const { return -MulDivRound(height, 72, pixelsPerInch); }
  void SetSize(int points) { height = -MulDivRound(points, pixelsPerInch, 72); }

  // Copies every attribute of `other`; when the two differ in dpi the size in points is carried
  // over and the height recomputed for this font's dpi.
  void Assign(const Font& other);

  // Moves the font to another dpi keeping its size in points.
  void SetPixelsPerInch(int dpi);

  bool operator==(const Font&) const = default;
};

// The font a new font dialog starts with before anything is copied into it.
Font DefaultDialogFont(int pixelsPerInch = 96);

}  // namespace clk
