// Fuzzes the fee reply reader: any bytes from the wire must be read without fault, and the outcome
// (status before and after the server closes, status code, text) must not depend on how the bytes
// were cut into pieces on their way: fed whole, at one or two cut points, or byte by byte.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fee/http.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Outcome {
  clk::FeeReplyReader::Status beforeClose, afterClose;
  int code;
  std::u16string text;
  bool operator==(const Outcome&) const = default;
};

// A character set left to the platform, so that path is taken too.
std::optional<std::u16string> Decoder(std::string_view charset, std::string_view bytes) {
  if (charset != "x-fuzz") return std::nullopt;
  return std::u16string(bytes.rbegin(), bytes.rend());
}

Outcome Read(std::string_view reply, const std::vector<std::size_t>& cuts) {
  clk::FeeReplyReader reader(&Decoder);
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    reader.Feed(reply.substr(at, cut - at));
    at = cut;
  }
  Outcome out{};
  out.beforeClose = reader.Feed(reply.substr(at));
  out.afterClose = reader.Finish();
  out.code = reader.statusCode();
  if (out.afterClose == clk::FeeReplyReader::Status::Done) out.text = reader.text();
  Check(out.afterClose != clk::FeeReplyReader::Status::NeedMore);
  Check(out.text.size() <= clk::FeeReplyReader::kMaxBodyBytes + 1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the cut points; the rest is the reply as it arrives.
  const std::string_view reply(reinterpret_cast<const char*>(data + 2), size - 2);
  const Outcome whole = Read(reply, {});
  const std::size_t a = data[0] % (reply.size() + 1);
  const std::size_t b = a + data[1] % (reply.size() - a + 1);
  Check(Read(reply, {a}) == whole);
  Check(Read(reply, {a, b}) == whole);
  if (reply.size() <= 4096) {
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < reply.size(); ++i) every.push_back(i);
    Check(Read(reply, every) == whole);
  }
  return 0;
}
