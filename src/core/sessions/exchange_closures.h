// Days on which the futures exchanges close although they are no public holiday, each with the
// notice that announced it (exchange_closures.cpp). Kept by hand: the exchanges publish them in
// their yearly holiday notices, about a month before the year begins.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace clk {

struct ExchangeClosure {
  std::int32_t date;        // YYYYMMDD
  std::string_view notice;  // who announced it, when, and where it can be read
};

std::span<const ExchangeClosure> ExchangeClosures();

}  // namespace clk
