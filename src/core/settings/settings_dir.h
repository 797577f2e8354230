// The settings folder: the user's roaming application-data folder followed by "\veltrano\".
#pragma once
#include <string>
#include <string_view>

#include "core/ports.h"

namespace clk {

// The folder path, always ending in a separator ("\veltrano\" alone when the application-data folder
// is unknown). The folder and its missing parents are created on every call; a failure is not
// reported here but by the first file written into it.
std::u16string GetSettingsDir(FilePort& files);

}  // namespace clk
