// Addresses of the maker's pages that the clock opens.
#include <gtest/gtest.h>

#include "core/fee/address.h"

namespace clk {
namespace {

TEST(FeePageAddress, LettersOfTheContractAsOnePathSegment) {
  struct Case { std::u16string contract, want; };
  const std::u16string page = u"https://www.veltrano.example/shouxufei/heyue/";
  const Case cases[] = {
      {u"rb2410", page + u"rb"},
      {u"IF2412", page + u"IF"},
      {u"a10", page + u"a"},
      {u"螺纹钢 rb2410", page + u"%E8%9E%BA%E7%BA%B9%E9%92%A2%20rb"},
      {u"rb2410\uFF10", page + u"rb%EF%BC%90"},              // only ASCII digits are removed
      {u"rb/../p?x=1#y", page + u"rb%2F..%2Fp%3Fx%3D%23y"},  // cannot leave the segment
      {u"m-o_k.~", page + u"m-o_k.~"},
      {u"rb\r\n24", page + u"rb%0D%0A"},
      {u"", u""},                                             // nothing on display: no page
  };
  for (const Case& c : cases) EXPECT_EQ(FeePageAddress(u"www.veltrano.example", c.contract), c.want);
}

TEST(FixedPages, Addresses) {
  EXPECT_EQ(FeeListPageAddress(u"www.veltrano.example"), u"https://www.veltrano.example/shouxufei");
  EXPECT_EQ(ToolsPageAddress(u"www.veltrano.example"), u"https://www.veltrano.example/p/2395");
  EXPECT_EQ(FeePageAddress(u"127.0.0.1:8443", u"ag2412"), u"https://127.0.0.1:8443/shouxufei/heyue/ag");
}

}  // namespace
}  // namespace clk
