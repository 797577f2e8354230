// The font file: the time label's whole font, saved on every save and loaded once at start-up.
//
// The file holds the font's height in pixels at the system dpi (the screen's logical pixels per
// inch), not at the dpi of the monitor the clock stands on: files written by other copies and other
// versions of the clock hold it so, and the size in points is what must survive a move of the clock
// to another monitor between two runs.
#pragma once
#include <string_view>

#include "core/ports.h"
#include "core/ui/font.h"

namespace clk {

// Writes the font to `path`, its height converted to `systemDpi` keeping the size in points, and
// replaces the file whole, so a failed write leaves the previous file. Failures throw clk::Error:
// "Cannot create file "<path>". <reason>", or "Stream write error" when the disk takes fewer bytes
// than written.
void SaveFontFile(const Font& font, std::u16string_view path, FilePort& files, int systemDpi);

// Reads the file at `path` into `font` when it exists; returns false (font unchanged) when there is
// no file. Reading starts from a new dialog's default font at `systemDpi`; the font read is then
// assigned to `font`, which keeps its own dpi and takes the size in points. `font` changes only
// once the whole file has been read: on any error (clk::Error with the reader's text) it stays
// exactly as it was.
bool LoadFontFile(std::u16string_view path, Font& font, FilePort& files, int systemDpi);

}  // namespace clk
