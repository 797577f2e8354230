// Exchange-only closures, read 2026-12-13. The exchanges' yearly holiday notices (休市安排) follow
// the State Council's holidays, plus the eve of the Spring Festival (除夕) when it falls on a working
// weekday: the CSRC said on 2023-12-26 that from 2012 to 2023 the eve fell on a weekday eight times
// and the markets were closed on seven of them, all of which lie inside the public holidays; only on
// 2014-01-30 did they open. 2025's and 2026's eves lie inside the public holidays as well.
#include "core/sessions/exchange_closures.h"

namespace clk {

namespace {
constexpr ExchangeClosure kClosures[] = {
    {20240209,
     "2024-02-09 (除夕, Friday, a working day): the CSRC closed the stock, bond and futures markets; SHFE, "
     "DCE, CZCE and GFEX announced on 2023-12-26: 2月9日(星期五)至2月17日(星期六)休市, 2月8日(星期四)晚上"
     "不进行夜盘交易 (reported at https://www.laohu8.com/post/256373661872224)"},
};
}  // namespace

std::span<const ExchangeClosure> ExchangeClosures() { return kClosures; }

}  // namespace clk
