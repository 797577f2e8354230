// Which of a time server's addresses the requests of a burst go to. A pool name gives several
// addresses, one of which may be dead or may refuse us: a burst moves on from an address that
// leaves two requests in a row unanswered, and an address that refused us (DENY or RSTR) is left out
// of every later burst of the run, while the rest of the pool is still asked.
//
// Addresses are opaque keys here (the socket layer's bytes of an address and port): equal keys are
// the same address.
#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace clk {

using ServerAddressKey = std::string;

// The addresses that refused us, remembered for the run.
class RefusedAddresses {
 public:
  // Beyond this many the oldest refusal is forgotten: a long run over a large pool stays bounded.
  static constexpr std::size_t kMaxRemembered = 64;

  void Add(const ServerAddressKey& address);
  bool Contains(const ServerAddressKey& address) const;
  std::size_t Count() const { return addresses_.size(); }

 private:
  std::deque<ServerAddressKey> addresses_;
};

// How one request to an address ended.
enum class RequestOutcome {
  Answered,     // a good reply
  Unanswered,   // no good reply in time (silence, or only replies that were turned down)
  Refused,      // kiss-o'-death DENY or RSTR: this address is not asked again in this run
  RateLimited,  // kiss-o'-death RATE: this address is not asked again in this burst
};

// The order in which one burst asks the addresses of one lookup.
class AddressRotation {
 public:
  // Unanswered requests in a row after which the burst moves to the next address.
  static constexpr int kUnansweredBeforeMoving = 2;

  // `resolved` in the resolver's order; addresses in `refused` are skipped, and refusals met during
  // the burst are added to it.
  AddressRotation(std::vector<ServerAddressKey> resolved, RefusedAddresses& refused);

  // Index into `resolved` of the address the next request goes to; nullopt when none is left to ask.
  std::optional<std::size_t> Current() const;
  // How the request to Current() ended.
  void Record(RequestOutcome outcome);

  // The lookup gave addresses and every one of them has refused us, in this burst or before.
  bool AllRefused() const;
  // Some address said RATE during this burst.
  bool RateLimited() const { return rateLimited_; }

 private:
  void MoveOn();  // to the next address still to be asked, cyclically

  std::vector<ServerAddressKey> resolved_;
  std::vector<bool> usable_;  // per address: may still be asked in this burst
  RefusedAddresses& refused_;
  std::optional<std::size_t> current_;
  int unansweredInRow_ = 0;
  bool rateLimited_ = false;
};

}  // namespace clk
