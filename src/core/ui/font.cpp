#include "core/ui/font.h"

#include <cstdlib>

namespace clk {

int MulDivRound(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  const long long num = std::llabs(product);
  const long long den = std::llabs(static_cast<long long>(c));
  long long q = (num + den / 2) / den;  // halves away from zero
  if (q > 0x7FFFFFFFLL) return -1;
  return negative ? static_cast<int>(-q) : static_cast<int>(q);
}

void Font::Assign(const Font& other) {
  const int dpi = pixelsPerInch;
  *this = other;
  if (other.pixelsPerInch != dpi) {
    const int points = other.Size();
    pixelsPerInch = dpi;
    SetSize(points);
  }
}

void Font::SetPixelsPerInch(int dpi) {
  if (dpi <= 0 || dpi == pixelsPerInch) return;
  const int points = Size();
  pixelsPerInch = dpi;
  SetSize(points);
}

Font DefaultDialogFont(int pixelsPerInch) {
  Font f;
  f.pixelsPerInch = pixelsPerInch;
  f.SetSize(8);
  return f;
}

}  // namespace clk
