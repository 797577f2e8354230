// The time source of the running clock: the PC's clock, corrected by the network time's offset
// while there is one, in the PC's time zone, with the user's regional settings.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/ports.h"

namespace clk::win32 {

// The local wall time the clock shows: the PC's clock plus `offset` (100 ns ticks; none: the PC's
// time as it is), turned into the PC's time zone.
LocalTime CorrectedLocalNow(std::optional<std::int64_t> offset);

class SystemTimeSource final : public TimeSource {
 public:
  using OffsetSource = std::function<std::optional<std::int64_t>()>;  // 100 ns ticks to add

  LocalTime Now() override;
  // 100 ns ticks since 1601 UTC, corrected: the time whose seconds the second pulse follows.
  std::int64_t UtcTicks() override;
  Locale CurrentLocale() override;
  void OnLocaleChanged() override { locale_.reset(); }
  // Set once, before the clock runs; read on any thread.
  void CorrectBy(OffsetSource offset) { offset_ = std::move(offset); }

 private:
  std::optional<std::int64_t> Offset() const { return offset_ ? offset_() : std::nullopt; }
  std::optional<Locale> locale_;
  OffsetSource offset_;
};

}  // namespace clk::win32
