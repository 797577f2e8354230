// Where a network service listens, as the build names it: "host" or "host:port", an IPv6 address in
// brackets.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clk {

struct ServiceHost {
  std::u16string host;  // name or address, brackets removed
  std::uint16_t port = 0;
  bool operator==(const ServiceHost&) const = default;
};

// nullopt when the text is not a host with an optional port (empty, stray characters, bad port);
// `defaultPort` where it names none. Host names are ASCII letters, digits and "-._%~" (and ':' in
// brackets): nothing that could end a header line or change an address.
std::optional<ServiceHost> ParseServiceHost(std::u16string_view text, std::uint16_t defaultPort);

}  // namespace clk
