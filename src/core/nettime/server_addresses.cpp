#include "core/nettime/server_addresses.h"

#include <algorithm>

namespace clk {

void RefusedAddresses::Add(const ServerAddressKey& address) {
  if (Contains(address)) return;
  if (addresses_.size() == kMaxRemembered) addresses_.pop_front();
  addresses_.push_back(address);
}

bool RefusedAddresses::Contains(const ServerAddressKey& address) const {
  return std::find(addresses_.begin(), addresses_.end(), address) != addresses_.end();
}

AddressRotation::AddressRotation(std::vector<ServerAddressKey> resolved, RefusedAddresses& refused)
    : resolved_(std::move(resolved)), refused_(refused) {
  usable_.reserve(resolved_.size());
  for (const ServerAddressKey& address : resolved_) usable_.push_back(!refused_.Contains(address));
  const auto first = std::find(usable_.begin(), usable_.end(), true);
  if (first != usable_.end()) current_ = static_cast<std::size_t>(first - usable_.begin());
}

std::optional<std::size_t> AddressRotation::Current() const { return current_; }

void AddressRotation::Record(RequestOutcome outcome) {
  if (!current_) return;
  switch (outcome) {
    case RequestOutcome::Answered: unansweredInRow_ = 0; return;
    case RequestOutcome::Unanswered:
      if (++unansweredInRow_ >= kUnansweredBeforeMoving) MoveOn();
      return;
    case RequestOutcome::Refused:
      refused_.Add(resolved_[*current_]);
      usable_[*current_] = false;
      MoveOn();
      return;
    case RequestOutcome::RateLimited:
      rateLimited_ = true;
      usable_[*current_] = false;
      MoveOn();
      return;
  }
}

void AddressRotation::MoveOn() {
  unansweredInRow_ = 0;
  const std::size_t n = resolved_.size();
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t next = (*current_ + step) % n;
    if (usable_[next]) {
      current_ = next;
      return;
    }
  }
  current_.reset();
}

bool AddressRotation::AllRefused() const {
  return !resolved_.empty() && std::all_of(resolved_.begin(), resolved_.end(),
                                           [this](const ServerAddressKey& a) { return refused_.Contains(a); });
}

}  // namespace clk
