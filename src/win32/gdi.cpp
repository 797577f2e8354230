#include "win32/gdi.h"
#include "win32/wide_text.h"

#include <algorithm>

namespace clk::win32 {

LOGFONTW ToLogFont(const Font& font) {
  LOGFONTW lf{};
  lf.lfHeight = font.height;
  lf.lfEscapement = font.orientation;
  lf.lfOrientation = font.orientation;
  lf.lfWeight = font.style.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.style.italic;
  lf.lfUnderline = font.style.underline;
  lf.lfStrikeOut = font.style.strikeOut;
  lf.lfCharSet = font.charset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  static constexpr BYTE kQuality[] = {DEFAULT_QUALITY, DRAFT_QUALITY, PROOF_QUALITY,
                                      NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY,
                                      CLEARTYPE_QUALITY, CLEARTYPE_NATURAL_QUALITY};
  lf.lfQuality = kQuality[static_cast<int>(font.quality)];
  static constexpr BYTE kPitch[] = {DEFAULT_PITCH, VARIABLE_PITCH, FIXED_PITCH};
  lf.lfPitchAndFamily = kPitch[static_cast<int>(font.pitch)];
  const std::size_t n = std::min<std::size_t>(font.name.size(), LF_FACESIZE - 1);
  std::copy_n(reinterpret_cast<const wchar_t*>(font.name.data()), n, lf.lfFaceName);
  return lf;
}

Font FromLogFont(const LOGFONTW& lf, Color color, int dpi) {
  Font f;
  f.pixelsPerInch = dpi;
  f.height = lf.lfHeight;
  f.orientation = lf.lfEscapement;
  f.style.bold = lf.lfWeight >= FW_BOLD;
  f.style.italic = lf.lfItalic != 0;
  f.style.underline = lf.lfUnderline != 0;
  f.style.strikeOut = lf.lfStrikeOut != 0;
  f.charset = lf.lfCharSet;
  f.name = U16(lf.lfFaceName);
  f.color = color;
  switch (lf.lfPitchAndFamily & 3) {
    case VARIABLE_PITCH: f.pitch = Pitch::Variable; break;
    case FIXED_PITCH: f.pitch = Pitch::Fixed; break;
    default: f.pitch = Pitch::Default; break;
  }
  switch (lf.lfQuality) {
    case DRAFT_QUALITY: f.quality = Quality::Draft; break;
    case PROOF_QUALITY: f.quality = Quality::Proof; break;
    case NONANTIALIASED_QUALITY: f.quality = Quality::NonAntialiased; break;
    case ANTIALIASED_QUALITY: f.quality = Quality::Antialiased; break;
    case CLEARTYPE_QUALITY: f.quality = Quality::ClearType; break;
    case CLEARTYPE_NATURAL_QUALITY: f.quality = Quality::ClearTypeNatural; break;
    default: f.quality = Quality::Default; break;
  }
  return f;
}

COLORREF ToColorRef(Color c) {
  if (IsSystemColor(c)) return ::GetSysColor(SystemColorIndex(c));
  if (c == clNone || c == clDefault) return RGB(0, 0, 0);
  return c & 0x00FFFFFF;
}

HFONT FontCache::Get(const Font& font) {
  constexpr std::size_t kEntries = 4;
  // Colour does not take part in the GDI font.
  Font key = font;
  key.color = 0;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (it == entries_.end()) {
    if (entries_.size() == kEntries) entries_.erase(entries_.begin());
    const LOGFONTW lf = ToLogFont(font);
    entries_.push_back({key, unique_hfont(::CreateFontIndirectW(&lf))});
  } else if (it != entries_.end() - 1) {
    std::rotate(it, it + 1, entries_.end());
  }
  return entries_.back().font.get();
}

}  // namespace clk::win32
