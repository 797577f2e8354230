#include "core/service_host.h"

namespace clk {
namespace {

bool IsHostChar(char16_t c) {
  // Enough for names and IPv4/IPv6 literals; nothing that could end the Host line or the address.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'.' || c == u'_' || c == u'%' || c == u'~';
}

std::optional<std::uint16_t> ParsePort(std::u16string_view s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  std::uint32_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c - u'0');
  }
  if (v == 0 || v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

}  // namespace

std::optional<ServiceHost> ParseServiceHost(std::u16string_view text, std::uint16_t defaultPort) {
  ServiceHost out{{}, defaultPort};
  std::u16string_view host, port;
  bool hasPort = false;
  if (!text.empty() && text.front() == u'[') {
    const std::size_t close = text.find(u']');
    if (close == std::u16string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    const std::u16string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != u':') return std::nullopt;
      port = rest.substr(1);
      hasPort = true;
    }
    for (char16_t c : host)
      if (!IsHostChar(c) && c != u':') return std::nullopt;
  } else {
    const std::size_t colon = text.find(u':');
    host = text.substr(0, colon);
    if (colon != std::u16string_view::npos) {
      port = text.substr(colon + 1);
      hasPort = true;
    }
    for (char16_t c : host)
      if (!IsHostChar(c)) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  out.host = std::u16string(host);
  if (hasPort) {
    const auto p = ParsePort(port);
    if (!p) return std::nullopt;
    out.port = *p;
  }
  return out;
}

}  // namespace clk
