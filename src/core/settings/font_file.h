// The font file: the time label's whole font, saved on every save and loaded once at start-up.
#pragma once
#include <string_view>

#include "core/ports.h"
#include "core/ui/font.h"

namespace clk {

// Writes the font to `path`, replacing the file whole, so a failed write leaves the previous file.
// Returns true once the file is complete; a failure throws clk::Error
// "Cannot create file "<path>". <reason>".
bool SaveFontFile(const Font& font, std::u16string_view path, FilePort& files);

// Reads the file at `path` into `font` when it exists; returns false (font unchanged) when there is
// no file. Reading starts from a new dialog's default font at `font`'s pixel density, and `font`
// changes only once the whole file has been read: on any error (clk::Error with the reader's text)
// it stays exactly as it was.
bool LoadFontFile(std::u16string_view path, Font& font, FilePort& files);

}  // namespace clk
