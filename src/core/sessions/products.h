// The futures products of the six mainland exchanges and the hours each one trades, keyed by the
// letters that open its contract codes ("rb" of rb2410, "SR" of SR501, "IF" of IF2412). The data and
// its sources are in products.cpp.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace clk {

enum class Exchange : std::uint8_t { Shfe, Ine, Dce, Czce, Cffex, Gfex };

// The day sessions.
enum class DayHours : std::uint8_t {
  Commodity,    // 09:00-10:15, 10:30-11:30, 13:30-15:00; call auction 08:55-09:00 where one is held
  EquityIndex,  // 09:30-11:30, 13:00-15:00; call auction 09:25-09:30
  Treasury,     // 09:30-11:30, 13:00-15:15; call auction 09:25-09:30
};

// When the night session that opens at 21:00 (call auction from 20:55) ends, if there is one.
enum class NightEnd : std::uint8_t { None, At2300, At0100, At0230 };

// What an exchange holds between 08:55 and 09:00 on a morning that follows a night session.
enum class MorningAfterNight : std::uint8_t {
  CallAuction,  // a call auction, as before a day-only product's first session
  CancelOnly,   // 08:55-08:59 only cancelling the night's open orders; no new orders until 09:00
};

struct Product {
  std::string_view letters;  // as in a contract code, in the exchange's own letter case
  Exchange exchange;
  DayHours day;
  NightEnd night;
};

// Every product of the table, grouped by exchange.
std::span<const Product> Products();

// The product whose letters open `contractCode` (the letters before the first digit, compared
// without regard to letter case); nullptr when the code has no letters or they name no product.
const Product* FindProduct(std::u16string_view contractCode);

MorningAfterNight MorningAfterNightOf(Exchange exchange);

// The exchange's short Chinese name, as traders call it (上期所, 大商所, ...).
std::u16string_view ExchangeShortName(Exchange exchange);

}  // namespace clk
