// Addresses of the maker's web pages.
#include "core/fee/address.h"

#include "core/ui/text.h"

namespace clk {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::u16string Site(std::u16string_view siteHost) { return u"https://" + std::u16string(siteHost); }

}  // namespace

std::u16string FeePageAddress(std::u16string_view siteHost, std::u16string_view lastContract) {
  if (lastContract.empty()) return {};
  std::u16string letters;
  for (char16_t c : lastContract)
    if (c < u'0' || c > u'9') letters += c;
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out = Site(siteHost) + u"/shouxufei/heyue/";
  for (char byte : ToUtf8(letters)) {
    const auto b = static_cast<unsigned char>(byte);
    if (IsUnreserved(b)) {
      out += char16_t(b);
    } else {
      out += u'%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::u16string FeeListPageAddress(std::u16string_view siteHost) { return Site(siteHost) + u"/shouxufei"; }

std::u16string ToolsPageAddress(std::u16string_view siteHost) { return Site(siteHost) + u"/p/2395"; }

}  // namespace clk
