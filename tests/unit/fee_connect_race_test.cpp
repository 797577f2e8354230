// The timing of the overlapping connection attempts, against addresses whose outcome is made up:
// each attempt connects or fails a given time after it starts, or never answers. A small simulation
// runs the race in 1 ms steps within the 3 s connect limit.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/fee/connect_race.h"

namespace clk {
namespace {

using Ms = ConnectRace::Ms;

struct Address {
  enum { Connects, Fails, Silent } outcome;
  int afterMs = 0;  // time from the attempt's start to its outcome
};
Address Connects(int ms) { return {Address::Connects, ms}; }
Address Fails(int ms) { return {Address::Fails, ms}; }
Address Silent() { return {Address::Silent, 0}; }

struct RaceEnd {
  std::optional<std::size_t> winner;  // nullopt: nothing connected
  int atMs = 0;
  std::vector<int> starts;  // start time of each attempt made, in order
};

RaceEnd RunRace(const std::vector<Address>& addresses, int limitMs = 3000) {
  ConnectRace race(addresses.size());
  std::vector<int> startedAt(addresses.size(), -1);
  RaceEnd end;
  for (int now = 0; now < limitMs; ++now) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const Address& a = addresses[i];
      if (startedAt[i] < 0 || a.outcome == Address::Silent || startedAt[i] + a.afterMs != now) continue;
      if (a.outcome == Address::Connects) return {i, now, end.starts};
      race.Failed(i, Ms(now));
    }
    while (const auto i = race.StartDue(Ms(now))) {
      EXPECT_EQ(*i, end.starts.size()) << "attempts start in order";
      startedAt[*i] = now;
      end.starts.push_back(now);
    }
    if (race.AllFailed()) {
      end.atMs = now;
      return end;
    }
  }
  end.atMs = limitMs;
  return end;
}

TEST(ConnectRace, StartsEachNextAttemptAfterTheDelayOrAtOnceOnFailure) {
  struct Case {
    const char* name;
    std::vector<Address> addresses;
    std::optional<std::size_t> winner;
    int atMs;
    std::vector<int> starts;
  };
  const Case cases[] = {
      {"first connects", {Connects(40), Silent()}, 0, 40, {0}},
      {"first silent, second connects", {Silent(), Connects(10)}, 1, 260, {0, 250}},
      {"first refused, second at once", {Fails(5), Connects(10)}, 1, 15, {0, 5}},
      {"three silent", {Silent(), Silent(), Silent(), Connects(10)}, 3, 760, {0, 250, 500, 750}},
      {"the later one connects first", {Connects(400), Connects(10)}, 1, 260, {0, 250}},
      {"the slow first one still wins", {Connects(300), Silent()}, 0, 300, {0, 250}},
      // An earlier attempt failing does not hurry the next while a later one is still pending.
      {"earlier fails, later pending", {Fails(300), Silent(), Connects(10)}, 2, 510, {0, 250, 500}},
      {"all refused", {Fails(5), Fails(5), Fails(5)}, std::nullopt, 15, {0, 5, 10}},
      {"all silent: the limit", {Silent(), Silent()}, std::nullopt, 3000, {0, 250}},
      {"no address", {}, std::nullopt, 0, {}},
  };
  for (const Case& c : cases) {
    const RaceEnd end = RunRace(c.addresses);
    EXPECT_EQ(end.winner, c.winner) << c.name;
    EXPECT_EQ(end.atMs, c.atMs) << c.name;
    EXPECT_EQ(end.starts, c.starts) << c.name;
  }
}

TEST(ConnectRace, ReportsWhenTheNextAttemptFallsDue) {
  ConnectRace race(2);
  EXPECT_EQ(race.NextStart(), Ms(0));
  EXPECT_EQ(race.StartDue(Ms(0)), 0u);
  EXPECT_EQ(race.StartDue(Ms(0)), std::nullopt);
  EXPECT_EQ(race.NextStart(), Ms(250));
  EXPECT_EQ(race.StartDue(Ms(249)), std::nullopt);
  EXPECT_EQ(race.InFlight(), 1u);
  EXPECT_EQ(race.StartDue(Ms(251)), 1u);
  EXPECT_EQ(race.NextStart(), std::nullopt);
  EXPECT_EQ(race.InFlight(), 2u);
  race.Failed(1, Ms(260));
  race.Failed(1, Ms(270));  // reported twice: counted once
  EXPECT_EQ(race.InFlight(), 1u);
  EXPECT_FALSE(race.AllFailed());
  race.Failed(0, Ms(280));
  EXPECT_TRUE(race.AllFailed());
}

TEST(InterleaveFamilies, AlternatesStartingWithTheFirstFamily) {
  constexpr int v4 = 2, v6 = 23;
  struct Case {
    std::vector<int> families;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {{v6, v6, v4, v4}, {0, 2, 1, 3}},
      {{v4, v6, v6, v6}, {0, 1, 2, 3}},
      {{v6, v4, v4, v4}, {0, 1, 2, 3}},
      {{v4, v4, v6}, {0, 2, 1}},
      {{v4, v4}, {0, 1}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(InterleaveFamilies(c.families), c.order);
}

}  // namespace
}  // namespace clk
