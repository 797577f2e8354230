// The font file's contents: a font dialog streamed with its font in the component resource format,
// behind a resource header. Writing produces the exact bytes of the format; reading accepts every
// file the writer produces and what else the format allows for the dialog's properties.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/ui/font.h"

namespace clk {

// Header (FF, type 10, "TFONTDIALOG", flags $1030, data size), then "TPF0", class "TFontDialog", an
// empty object name, the font's properties Charset, Color, Height, Name (when not empty),
// Orientation (when not 0), Pitch (when not default), Style, Quality (when not default), and the
// two zero bytes that end the property list and the child list.
std::vector<std::uint8_t> WriteFontResource(const Font& font);

// Reads a font file into a copy of `dialogDefault` (the new dialog's font) and returns it; attributes
// the file does not hold keep their default, and the pixel density stays the default's.
// Errors (clk::Error): "Invalid stream format", "Stream read error", and
// "Error reading <object>.<path>: Property <name> does not exist" / "...: Invalid property value".
Font ReadFontResource(std::span<const std::uint8_t> bytes, const Font& dialogDefault);

}  // namespace clk
