// probe screen-text: whether a text stands on the screen inside a window, drawn in a given font,
// checked against the screen's pixels (see screen_text.cpp).
#pragma once
#include <string>
#include <vector>

// `args` are probe's arguments from the command on: screen-text CLASS FACE POINTS TEXT [options].
// `out` prints one key=value line. Answers the process's exit status.
int ScreenTextCommand(const std::vector<std::wstring>& args, void (*out)(const std::wstring&));
