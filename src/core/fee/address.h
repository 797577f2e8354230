// Addresses of the maker's web pages that the clock opens in the browser.
#pragma once
#include <string>
#include <string_view>

namespace clk {

// The fee page of a contract: "https://" host "/shouxufei/heyue/" and the code without its ASCII
// digits, percent-encoded as one path segment (UTF-8; letters, digits and "-._~" kept), so that text
// read from another program cannot reach beyond the segment. Empty when `lastContract` is empty.
std::u16string FeePageAddress(std::u16string_view siteHost, std::u16string_view lastContract);
// The fee list page, "https://" host "/shouxufei".
std::u16string FeeListPageAddress(std::u16string_view siteHost);
// The tools page, "https://" host "/p/2395".
std::u16string ToolsPageAddress(std::u16string_view siteHost);

}  // namespace clk
