// Trading hours of every futures product of SHFE, INE, DCE, CZCE, CFFEX and GFEX, as the exchanges
// and their brokers published them. Read on 2026-12-13; hours change rarely, new products come every
// year: when one is listed, add its line here with the notice that gives its hours.
//
// Sources (read 2026-12-13):
//  [1] A broker's table of night-session products and their ends, all four commodity exchanges,
//      including the products listed in 2025 (ad, op, bz, PL and the DCE monthly-average futures):
//      https://www.crfutu.com.cn/wsyyt/kfzx/qhqqjygz/ypjysj/A001003002017003index_1.htm
//  [2] DCE's own timetable per product: day-only bb, fb, jd, lh, lg; night products with the
//      auction 20:55-20:59, matching 20:59-21:00, and the day auction 08:55-08:59 / 08:59-09:00:
//      http://qhxy.dce.com.cn/dalianshangpin/ywfw/ywzy/jyywzy/ywlcyzl26/8588664/index.html
//  [3] The rule change of the night of 2023-05-25: SHFE, INE and DCE hold a call auction at 08:55
//      before the day session of night products too; CZCE only lets night orders be cancelled
//      08:55-08:59 (brokers' notices of 2023-05-23):
//      https://www.gjqh.com.cn/ws-2003417-c0002_2-cn/news_67404.shtml
//      http://www.futuresonline.com.cn/index.php/web/index/detail?catid=26&id=1206&pid=3
//  [4] CFFEX: equity index futures 09:30-11:30, 13:00-15:00 (contract specifications,
//      https://joinquant.com/data/dict/sfData); treasury futures open at 09:30 since 2020-07-20
//      (CFFEX notice of 2020-06-12, https://fangquant.com/t/818) and trade to 15:15 (TL contract,
//      https://bocifco.com/newsinfo.aspx?cid=6&id=49309); call auction in the five minutes before the
//      open, orders 09:25-09:29, matching 09:29-09:30 (https://licai.cofool.com/ask/qa_607540.html).
//      CFFEX's English contract page for T (http://cffex.com.cn/en_new/sspz/10t/) still gives 09:15:
//      a copy from before 2020-07-20; the notice wins.
//  [5] GFEX: no night session. ps from 2024-12-26 ("暂不开展夜盘交易", a broker's listing notice);
//      pt and pd from 2025-11-27, 09:00-10:15, 10:30-11:30, 13:30-15:00
//      (https://reportify.ai/news/1188244790509178880); si and lc are on no night table [1].
//  [6] INE ec: day only (https://www.shinnytech.com/articles/business-rules/products/ine.ec).
//  [7] SHFE op (offset paper), listed 2025-09-10, night 21:00-23:00
//      (https://www.gjqh.com.cn/ws-2003417-c0002_2-cn/news_83521.shtml).
//  [8] CZCE's product codes, day-only products included (a broker's list of CZCE contracts:
//      https://tennisheadz.com/n/20210906163951000208).
// Every exchange: no night session on the last working day before a public holiday (weekends not
// counted) [1][7]; that rule and the holidays are in trading_calendar.cpp.
//
// Not modelled: a treasury contract's last trading day ends at 11:30 [4]; the DCE monthly-average
// futures (codes such as L2602F) share the letters and the hours of l, v and pp [1].
#include "core/sessions/products.h"

#include "core/ui/text.h"

namespace clk {

namespace {

using enum Exchange;
using enum DayHours;
using enum NightEnd;

constexpr Product kProducts[] = {
    // SHFE [1]: night to 02:30
    {"au", Shfe, Commodity, At0230},  // 黄金
    {"ag", Shfe, Commodity, At0230},  // 白银
    // night to 01:00
    {"cu", Shfe, Commodity, At0100},  // 铜
    {"al", Shfe, Commodity, At0100},  // 铝
    {"zn", Shfe, Commodity, At0100},  // 锌
    {"pb", Shfe, Commodity, At0100},  // 铅
    {"ni", Shfe, Commodity, At0100},  // 镍
    {"sn", Shfe, Commodity, At0100},  // 锡
    {"ss", Shfe, Commodity, At0100},  // 不锈钢
    {"ao", Shfe, Commodity, At0100},  // 氧化铝
    {"ad", Shfe, Commodity, At0100},  // 铸造铝合金
    // night to 23:00
    {"rb", Shfe, Commodity, At2300},  // 螺纹钢
    {"hc", Shfe, Commodity, At2300},  // 热轧卷板
    {"bu", Shfe, Commodity, At2300},  // 石油沥青
    {"fu", Shfe, Commodity, At2300},  // 燃料油
    {"ru", Shfe, Commodity, At2300},  // 天然橡胶
    {"sp", Shfe, Commodity, At2300},  // 纸浆
    {"br", Shfe, Commodity, At2300},  // 丁二烯橡胶
    {"op", Shfe, Commodity, At2300},  // 胶版印刷纸 [7]
    // day only
    {"wr", Shfe, Commodity, None},  // 线材

    // INE [1][6]
    {"sc", Ine, Commodity, At0230},  // 原油
    {"bc", Ine, Commodity, At0100},  // 国际铜
    {"nr", Ine, Commodity, At2300},  // 20号胶
    {"lu", Ine, Commodity, At2300},  // 低硫燃料油
    {"ec", Ine, Commodity, None},    // 集运指数(欧线)

    // DCE [1][2]: night to 23:00
    {"a", Dce, Commodity, At2300},   // 黄大豆1号
    {"b", Dce, Commodity, At2300},   // 黄大豆2号
    {"m", Dce, Commodity, At2300},   // 豆粕
    {"y", Dce, Commodity, At2300},   // 豆油
    {"p", Dce, Commodity, At2300},   // 棕榈油
    {"c", Dce, Commodity, At2300},   // 玉米
    {"cs", Dce, Commodity, At2300},  // 玉米淀粉
    {"rr", Dce, Commodity, At2300},  // 粳米
    {"i", Dce, Commodity, At2300},   // 铁矿石
    {"j", Dce, Commodity, At2300},   // 焦炭
    {"jm", Dce, Commodity, At2300},  // 焦煤
    {"l", Dce, Commodity, At2300},   // 线型低密度聚乙烯
    {"v", Dce, Commodity, At2300},   // 聚氯乙烯
    {"pp", Dce, Commodity, At2300},  // 聚丙烯
    {"eg", Dce, Commodity, At2300},  // 乙二醇
    {"eb", Dce, Commodity, At2300},  // 苯乙烯
    {"pg", Dce, Commodity, At2300},  // 液化石油气
    {"bz", Dce, Commodity, At2300},  // 纯苯
    // day only [2]
    {"jd", Dce, Commodity, None},  // 鸡蛋
    {"lh", Dce, Commodity, None},  // 生猪
    {"fb", Dce, Commodity, None},  // 纤维板
    {"bb", Dce, Commodity, None},  // 胶合板
    {"lg", Dce, Commodity, None},  // 原木

    // CZCE [1][8]: night to 23:00
    {"SR", Czce, Commodity, At2300},  // 白糖
    {"CF", Czce, Commodity, At2300},  // 棉花
    {"CY", Czce, Commodity, At2300},  // 棉纱
    {"TA", Czce, Commodity, At2300},  // PTA
    {"MA", Czce, Commodity, At2300},  // 甲醇
    {"RM", Czce, Commodity, At2300},  // 菜粕
    {"OI", Czce, Commodity, At2300},  // 菜籽油
    {"ZC", Czce, Commodity, At2300},  // 动力煤
    {"FG", Czce, Commodity, At2300},  // 玻璃
    {"SA", Czce, Commodity, At2300},  // 纯碱
    {"PF", Czce, Commodity, At2300},  // 短纤
    {"PX", Czce, Commodity, At2300},  // 对二甲苯
    {"SH", Czce, Commodity, At2300},  // 烧碱
    {"PR", Czce, Commodity, At2300},  // 瓶片
    {"PL", Czce, Commodity, At2300},  // 丙烯
    // day only
    {"AP", Czce, Commodity, None},  // 苹果
    {"CJ", Czce, Commodity, None},  // 红枣
    {"PK", Czce, Commodity, None},  // 花生
    {"UR", Czce, Commodity, None},  // 尿素
    {"SF", Czce, Commodity, None},  // 硅铁
    {"SM", Czce, Commodity, None},  // 锰硅
    {"WH", Czce, Commodity, None},  // 强麦
    {"PM", Czce, Commodity, None},  // 普麦
    {"RI", Czce, Commodity, None},  // 早籼稻
    {"LR", Czce, Commodity, None},  // 晚籼稻
    {"JR", Czce, Commodity, None},  // 粳稻
    {"RS", Czce, Commodity, None},  // 油菜籽

    // CFFEX [4]
    {"IF", Cffex, EquityIndex, None},  // 沪深300
    {"IH", Cffex, EquityIndex, None},  // 上证50
    {"IC", Cffex, EquityIndex, None},  // 中证500
    {"IM", Cffex, EquityIndex, None},  // 中证1000
    {"TS", Cffex, Treasury, None},     // 2年期国债
    {"TF", Cffex, Treasury, None},     // 5年期国债
    {"T", Cffex, Treasury, None},      // 10年期国债
    {"TL", Cffex, Treasury, None},     // 30年期国债

    // GFEX [5]
    {"si", Gfex, Commodity, None},  // 工业硅
    {"lc", Gfex, Commodity, None},  // 碳酸锂
    {"ps", Gfex, Commodity, None},  // 多晶硅
    {"pt", Gfex, Commodity, None},  // 铂
    {"pd", Gfex, Commodity, None},  // 钯
};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

std::span<const Product> Products() { return kProducts; }

const Product* FindProduct(std::u16string_view contractCode) {
  std::size_t n = 0;
  while (n < contractCode.size() && IsAsciiLetter(contractCode[n])) ++n;
  if (n == 0) return nullptr;
  const std::u16string_view letters = contractCode.substr(0, n);
  for (const Product& p : kProducts) {
    if (p.letters.size() != n) continue;
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i) {
      same = AsciiLower(letters[i]) == AsciiLower(static_cast<char16_t>(p.letters[i]));
    }
    if (same) return &p;
  }
  return nullptr;
}

MorningAfterNight MorningAfterNightOf(Exchange exchange) {
  // [3]: since the night of 2023-05-25. CFFEX and GFEX have no night session.
  return exchange == Exchange::Czce ? MorningAfterNight::CancelOnly : MorningAfterNight::CallAuction;
}

std::u16string_view ExchangeShortName(Exchange exchange) {
  switch (exchange) {
    case Exchange::Shfe: return u"上期所";
    case Exchange::Ine: return u"上期能源";
    case Exchange::Dce: return u"大商所";
    case Exchange::Czce: return u"郑商所";
    case Exchange::Cffex: return u"中金所";
    case Exchange::Gfex: return u"广期所";
  }
  return {};
}

}  // namespace clk
