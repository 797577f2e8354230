// Splitting fee replies, and fee polls tick by tick against a terminal and a fee service stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock_fakes.h"
#include "fee_fakes.h"
#include "core/fee/poll.h"
#include "core/fee/split.h"

namespace clk {
namespace {

using test::OneEditTerminal;

using Fields = std::vector<std::u16string>;

TEST(SplitText, Table) {
  struct Case { std::u16string text, sep; Fields want; };
  const Case cases[] = {
      {u"", u"|", {}},
      {u"", u"", {}},
      {u"x", u"|", {u"x"}},
      {u"x|y", u"|", {u"x", u"y"}},
      {u"x|y|z", u"|", {u"x", u"y", u"z"}},
      {u"x|", u"|", {u"x", u""}},
      {u"|y", u"|", {u"", u"y"}},
      {u"|", u"|", {u"", u""}},
      {u"||", u"|", {u"", u"", u""}},
      {u" 3.01元 | 每手 ", u"|", {u" 3.01元 ", u" 每手 "}},  // fields are not trimmed
      {u"x|y", u"", {u"x|y"}},                                // an empty separator is never found
      {u"1ab2ab", u"ab", {u"1", u"2", u""}},
      {u"aaa", u"aa", {u"", u"a"}},                          // the first occurrence, then on from its end
      {u"xAy", u"a", {u"xAy"}},                              // case-sensitive
      {u"x｜y", u"|", {u"x｜y"}},                            // the full-width bar is another character
  };
  for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, c.sep), c.want);
}

TEST(ApplyFeeReply, Table) {
  using K = FeeJobOutcome;
  struct Case { std::u16string code, last, reply; FeeJobOutcome want; };
  const Case cases[] = {
      {u"rb2410", u"", u"x|y", {K::TwoFields, u"x", u"y", u"rb2410"}},
      {u"rb2410", u"", u"x|y|z", {K::TwoFields, u"x", u"y", u"rb2410"}},
      {u"rb2410", u"", u"x|", {K::TwoFields, u"x", u"", u"rb2410"}},
      {u"rb2410", u"", u"|y", {K::TwoFields, u"", u"y", u"rb2410"}},
      {u"rb2410", u"ag2412", u"x", {K::OneField, u"x", u"", u""}},
      {u"rb2410", u"ag2412", u"", {}},          // the lookup failed
      {u"rb2410", u"rb2410", u"x|y", {}},       // the contract is already on display
      {u"", u"", u"x|y", {}},                   // no contract
      {u"", u"rb2410", u"x|y", {}},
      {u"RB2410", u"rb2410", u"x|y", {K::TwoFields, u"x", u"y", u"RB2410"}},
      {u"螺纹钢 rb2410", u"", u" 3 元 |desc", {K::TwoFields, u" 3 元 ", u"desc", u"螺纹钢 rb2410"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyFeeReply(c.code, c.last, c.reply), c.want);
}

// The worker's part of each poll run at once, against the terminal and a scripted fee service.
struct InlineFee final : FeePort {
  OneEditTerminal terminal;
  std::u16string reply = u"x|y";
  std::vector<std::u16string> requests;
  bool Busy() override { return false; }
  void Start(std::u16string shown, std::function<void(FeePollResult)> done) override {
    done(RunFeePoll(terminal, shown, [this](std::u16string_view code) {
      requests.emplace_back(code);
      return reply;
    }));
  }
};

// Polls tick by tick through the real clock: its fee captions and the contract on display.
class FeePoll : public ::testing::Test {
 protected:
  FeePoll() {
    rig.feePort = &fee;
    rig.Start();
  }
  void Tick() {
    const int before = rig.window.invalidates;
    rig.model->OnTimer(Timer::FeePoll);
    layouts += rig.window.invalidates != before;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  std::u16string Fee() const { return rig.model->FeeLabel().Caption(); }
  std::u16string Note() const { return rig.model->FeeNoteLabel().Caption(); }
  std::u16string Shown() const { return rig.model->ShownContract(); }

  InlineFee fee;
  OneEditTerminal& terminal = fee.terminal;
  std::u16string& reply = fee.reply;
  std::vector<std::u16string>& requests = fee.requests;
  test::Rig rig;
  int layouts = 0;  // ticks that changed what the clock shows
};

TEST_F(FeePoll, AsksOncePerChangeOfContract) {
  terminal.shown = u"rb2410";
  reply = u"3.01|螺纹钢";
  Ticks(3);
  EXPECT_EQ(Fee(), u"3.01");
  EXPECT_EQ(Note(), u"螺纹钢");
  EXPECT_EQ(Shown(), u"rb2410");
  EXPECT_EQ(layouts, 1);
  terminal.shown = u"ag2412";
  reply = u"1.00|白银";
  Ticks(3);
  terminal.shown = u"rb2410";
  reply = u"3.02|螺纹钢";
  Ticks(3);
  EXPECT_EQ(requests, (Fields{u"rb2410", u"ag2412", u"rb2410"}));
  EXPECT_EQ(Fee(), u"3.02");
  EXPECT_EQ(terminal.reads, 9);  // the terminal is searched on every tick
}

TEST_F(FeePoll, OneFieldReplyIsShownAndAskedAgain) {
  terminal.shown = u"rb2410";
  Tick();  // rb2410 settled with x|y
  terminal.shown = u"ag2412";
  reply = u"busy";
  Ticks(3);
  EXPECT_EQ(requests, (Fields{u"rb2410", u"ag2412", u"ag2412", u"ag2412"}));
  EXPECT_EQ(Fee(), u"busy");
  EXPECT_EQ(Note(), u"y");               // kept from rb2410
  EXPECT_EQ(Shown(), u"rb2410");  // a click still opens rb2410's page
  reply = u"1.00|白银";
  Ticks(2);
  EXPECT_EQ(requests.size(), 5u);
  EXPECT_EQ(Shown(), u"ag2412");
}

TEST_F(FeePoll, FailedLookupChangesNothingAndIsRetried) {
  terminal.shown = u"rb2410";
  reply = u"";
  Ticks(3);
  EXPECT_EQ(requests.size(), 3u);
  EXPECT_EQ(layouts, 0);
  EXPECT_EQ(Shown(), u"");
  reply = u"x|y";
  Ticks(2);
  EXPECT_EQ(requests.size(), 4u);
  EXPECT_EQ(Shown(), u"rb2410");
}

TEST_F(FeePoll, CaseMattersAndNoContractKeepsTheLastFee) {
  terminal.shown = u"rb2410";
  Tick();
  terminal.shown = u"RB2410";
  Tick();
  EXPECT_EQ(requests, (Fields{u"rb2410", u"RB2410"}));
  terminal.shown = u"";  // terminal closed or showing no contract
  Ticks(2);
  terminal.shown = u"成交量";
  Tick();
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(Shown(), u"RB2410");
  EXPECT_EQ(Fee(), u"x");
}

TEST(RunFeePoll, ReportsTheCodeAlsoWhenNoRequestIsMade) {
  OneEditTerminal terminal;
  terminal.shown = u" rb2410 ";
  int calls = 0;
  auto getFee = [&calls](std::u16string_view) {
    ++calls;
    return std::u16string(u"x|y");
  };
  FeePollResult r = RunFeePoll(terminal, u"rb2410", getFee);
  EXPECT_EQ(r.code, u"rb2410");
  EXPECT_EQ(r.reply, u"");
  r = RunFeePoll(terminal, u"ag2412", getFee);
  EXPECT_EQ(r.code, u"rb2410");
  EXPECT_EQ(r.reply, u"x|y");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace clk
