// Which address of a time server each request of a burst goes to: moving on from a dead address,
// skipping one that refused us (in this burst and later ones), and telling when all have refused.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/nettime/server_addresses.h"

namespace clk {
namespace {

// How an address answers its successive requests, one letter each (the last one repeats):
// A answers, U leaves unanswered, D refuses (DENY or RSTR), R says RATE.
RequestOutcome OutcomeOf(char letter) {
  switch (letter) {
    case 'A': return RequestOutcome::Answered;
    case 'D': return RequestOutcome::Refused;
    case 'R': return RequestOutcome::RateLimited;
    default: return RequestOutcome::Unanswered;
  }
}

struct BurstRun {
  std::string asked;  // the address of each request, in order
  bool allRefused = false;
  bool rateLimited = false;
};

// One burst of `requests` requests over addresses named by one letter each.
BurstRun RunBurst(const std::string& resolved, const std::map<char, std::string>& behaviour,
                  RefusedAddresses& refused, int requests = 4) {
  std::vector<ServerAddressKey> keys;
  for (char a : resolved) keys.emplace_back(1, a);
  AddressRotation rotation(keys, refused);
  std::map<char, std::size_t> asked;
  BurstRun run;
  for (int i = 0; i < requests; ++i) {
    const auto at = rotation.Current();
    if (!at) break;
    const char address = resolved[*at];
    run.asked += address;
    const std::string& answers = behaviour.at(address);
    const std::size_t n = asked[address]++;
    rotation.Record(OutcomeOf(answers[std::min(n, answers.size() - 1)]));
  }
  run.allRefused = rotation.AllRefused();
  run.rateLimited = rotation.RateLimited();
  return run;
}

TEST(AddressRotation, WhichAddressEachRequestGoesTo) {
  struct Case {
    const char* what;
    std::string resolved;
    std::map<char, std::string> behaviour;
    std::string refusedBefore;
    std::string asked;
    std::string refusedAfter;
    bool allRefused = false;
    bool rateLimited = false;
    int requests = 4;
  };
  const Case cases[] = {
      {"one address that answers", "a", {{'a', "A"}}, "", "aaaa", ""},
      {"one silent address: nowhere else to go", "a", {{'a', "U"}}, "", "aaaa", ""},
      {"the first is dead: two requests, then the next", "ab", {{'a', "U"}, {'b', "A"}}, "", "aabb", ""},
      {"the whole pool silent: two each, round again", "abc", {{'a', "U"}, {'b', "U"}, {'c', "U"}}, "", "aabbccaa", "",
       false, false, 8},
      {"the first answers: the others are not needed", "ab", {{'a', "A"}, {'b', "A"}}, "", "aaaa", ""},
      {"a good reply between two silences: stays", "ab", {{'a', "UAUA"}, {'b', "A"}}, "", "aaaa", ""},
      {"answers, then falls silent twice", "ab", {{'a', "AUU"}, {'b', "A"}}, "", "aaab", ""},
      {"DENY: the next address at once, remembered", "ab", {{'a', "D"}, {'b', "A"}}, "", "abbb", "a"},
      {"refused before: skipped", "ab", {{'a', "A"}, {'b', "A"}}, "a", "bbbb", "a"},
      {"refused before, now second in the lookup", "ba", {{'a', "A"}, {'b', "A"}}, "a", "bbbb", "a"},
      {"every address refused before: nothing asked", "ab", {{'a', "A"}, {'b', "A"}}, "ab", "", "ab", true},
      {"the only address refuses", "a", {{'a', "D"}}, "", "a", "a", true},
      {"one refuses, the other is silent", "ab", {{'a', "D"}, {'b', "U"}}, "", "abbb", "a"},
      {"both refuse in turn", "ab", {{'a', "D"}, {'b', "AD"}}, "", "abb", "ab", true},
      {"RATE: the next address, not remembered", "ab", {{'a', "R"}, {'b', "A"}}, "", "abbb", "", false, true},
      {"RATE from the only address ends the burst", "a", {{'a', "AR"}}, "", "aa", "", false, true},
      {"the lookup gave nothing", "", {}, "", "", ""},
  };
  for (const Case& c : cases) {
    RefusedAddresses refused;
    for (char a : c.refusedBefore) refused.Add(std::string(1, a));
    const BurstRun run = RunBurst(c.resolved, c.behaviour, refused, c.requests);
    EXPECT_EQ(run.asked, c.asked) << c.what;
    std::string refusedAfter;
    for (char a : std::string("abc"))
      if (refused.Contains(std::string(1, a))) refusedAfter += a;
    EXPECT_EQ(refusedAfter, c.refusedAfter) << c.what;
    EXPECT_EQ(run.allRefused, c.allRefused) << c.what;
    EXPECT_EQ(run.rateLimited, c.rateLimited) << c.what;
  }
}

TEST(AddressRotation, ARefusalLastsForLaterBurstsOfTheRun) {
  RefusedAddresses refused;
  const std::map<char, std::string> pool = {{'a', "D"}, {'b', "A"}, {'c', "A"}};
  EXPECT_EQ(RunBurst("ab", pool, refused).asked, "abbb");
  // The next lookup gives the refusing address again among new ones.
  EXPECT_EQ(RunBurst("cab", pool, refused).asked, "cccc");
  EXPECT_EQ(RunBurst("ac", pool, refused).asked, "cccc");
  EXPECT_TRUE(RunBurst("a", pool, refused).allRefused);
}

TEST(RefusedAddresses, RemembersABoundedNumberForgettingTheOldest) {
  RefusedAddresses refused;
  for (std::size_t i = 0; i <= RefusedAddresses::kMaxRemembered; ++i) refused.Add("address " + std::to_string(i));
  refused.Add("address 5");  // again: no second entry
  EXPECT_EQ(refused.Count(), RefusedAddresses::kMaxRemembered);
  EXPECT_FALSE(refused.Contains("address 0"));
  EXPECT_TRUE(refused.Contains("address 1"));
  EXPECT_TRUE(refused.Contains("address " + std::to_string(RefusedAddresses::kMaxRemembered)));
}

}  // namespace
}  // namespace clk
