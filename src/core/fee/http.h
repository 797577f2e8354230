// The exchange with the fee service, free of sockets: the exact request bytes, and a reader that is
// fed the reply as it arrives and gives back the body as text. The Win32 layer owns the connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/service_host.h"

namespace clk {

// Where the fee service listens; port 80 when the text names none.
using FeeHost = ServiceHost;
std::optional<FeeHost> ParseFeeHost(std::u16string_view text);
// The Host header's value: the host, with ":port" only when the port is not 80.
std::string HostHeaderValue(const FeeHost& host);

// The request target for a contract code: the code goes in as it stands, except that backslashes
// before the first '?' or '#' become '/', every unit above U+007F becomes one '?' byte, and control
// characters (below U+0020, and U+007F) are percent-encoded so that they never reach the wire raw.
std::string FeeRequestTarget(std::u16string_view code);
// The whole GET request for a code, headers and the closing empty line included.
std::string BuildFeeRequest(const FeeHost& host, std::u16string_view code);
// As above from "host[:port]"; the empty string when that text is not a valid host.
std::string BuildFeeRequest(std::u16string_view hostWithOptionalPort, std::u16string_view code);

// Decodes a body in a character set the core does not know (the name is in lower case), or gives
// nullopt; the body is then read byte for byte as ISO-8859-1.
using CharsetDecoder =
    std::function<std::optional<std::u16string>(std::string_view charset, std::string_view bytes)>;

// The character set a reply body is read in, in lower case; empty when there is none.
//  1. the charset parameter of Content-Type; else for text/* ISO-8859-1, or us-ascii for text/xml,
//     text/xml-external-parsed-entity and text/*+xml;
//  2. for text/html, text/html-sandboxed and application/xhtml+xml, a charset a <meta> declares;
//  3. for the other XML types outside text/*, the byte-order mark or the XML declaration, else UTF-8.
std::string ChooseCharset(std::string_view contentType, std::string_view body);
// The body as text. UTF-8, UTF-16 (LE, BE, or by its byte-order mark), ISO-8859-1, US-ASCII and
// windows-1252 are read here; other names go to `decoder`; an empty or unknown name, or a decoder
// that declines, reads the bytes as ISO-8859-1.
std::u16string DecodeBody(std::string_view charset, std::string_view body, const CharsetDecoder& decoder);

// Reads one HTTP/1.x reply fed in pieces. Interim 1xx replies other than 101 are skipped; a 2xx reply
// gives its body as text (204 and 101 give the empty text); any other status fails. The body ends by
// Content-Length, by the chunked coding or, with neither, when the server closes (Finish).
class FeeReplyReader {
 public:
  enum class Status { NeedMore, Done, Failed };
  static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;  // all header blocks, trailers included
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

  explicit FeeReplyReader(CharsetDecoder decoder = {});

  // Takes the next bytes received. Once Done or Failed, further bytes are ignored.
  Status Feed(std::string_view bytes);
  // The server has closed the connection.
  Status Finish();

  Status status() const { return status_; }
  int statusCode() const { return code_; }    // the final reply's status, 0 until it is known
  const std::u16string& text() const { return text_; }  // the body as text once Done

 private:
  enum class Phase { StatusLine, Headers, Length, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose };

  Status Run();
  std::optional<std::string> TakeLine(std::size_t& budget);
  bool EndOfHeaders();
  Status Complete();
  Status Fail();

  CharsetDecoder decoder_;
  Status status_ = Status::NeedMore;
  Phase phase_ = Phase::StatusLine;
  std::string in_;
  std::size_t headerBudget_ = kMaxHeaderBytes;
  int code_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;  // names in lower case
  std::string body_;
  std::uint64_t remaining_ = 0;  // bytes left of a Content-Length body or of a chunk
  std::u16string text_;
};

}  // namespace clk
