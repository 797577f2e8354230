// The fee request's bytes and the reading of its reply.
#include "core/fee/http.h"

#include <algorithm>
#include <array>

#include "core/ui/text.h"

namespace clk {
namespace {

constexpr std::string_view kTargetPath = "/data/getshouxufei/instrumentid/";
constexpr std::string_view kTargetQuery = "?type=desc";
constexpr std::string_view kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr std::string_view kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLower(s[i]) != AsciiLower(prefix[i])) return false;
  return true;
}

std::size_t FindNoCase(std::string_view s, std::string_view what, std::size_t from = 0) {
  for (std::size_t i = from; i + what.size() <= s.size(); ++i)
    if (StartsWithNoCase(s.substr(i), what)) return i;
  return std::string_view::npos;
}

// A charset name as it is compared: quotes and spaces around it removed, lower case.
std::string CleanCharset(std::string_view name) {
  name = TrimSpaces(name);
  while (!name.empty() && (name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
  return AsciiLower(TrimSpaces(name));
}

// Each UTF-16 unit as one byte: controls percent-encoded, anything beyond ASCII as '?'.
void AppendWire(std::string& out, std::u16string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char16_t c : s) {
    if (c > 0x7F) {
      out += '?';
    } else if (c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += char(c);
    }
  }
}

// ---- Content-Type and charsets -------------------------------------------------------------

struct MediaType {
  std::string type;  // lower case, no parameters
  std::optional<std::string> charset;
};

MediaType ParseContentType(std::string_view value) {
  MediaType mt;
  std::size_t semi = value.find(';');
  mt.type = AsciiLower(TrimSpaces(value.substr(0, semi)));
  while (semi != std::string_view::npos) {
    value.remove_prefix(semi + 1);
    // The parameter ends at the next ';' outside quotes.
    bool quoted = false;
    semi = std::string_view::npos;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '"') {
        quoted = !quoted;
      } else if (value[i] == '\\' && quoted) {
        ++i;  // a quoted-pair
      } else if (value[i] == ';' && !quoted) {
        semi = i;
        break;
      }
    }
    const std::string_view param = value.substr(0, semi);
    const std::size_t eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    if (AsciiLower(TrimSpaces(param.substr(0, eq))) == "charset" && !mt.charset) {
      std::string name = CleanCharset(param.substr(eq + 1));
      if (!name.empty()) mt.charset = std::move(name);
    }
  }
  return mt;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The value of a "charset=" inside a meta element's content attribute.
std::optional<std::string> CharsetInContent(std::string_view content) {
  const std::size_t at = FindNoCase(content, "charset");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = TrimSpaces(content.substr(at + 7));
  if (rest.empty() || rest.front() != '=') return std::nullopt;
  rest = TrimSpaces(rest.substr(1));
  std::size_t end = 0;
  if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
    const char q = rest.front();
    rest.remove_prefix(1);
    end = std::min(rest.find(q), rest.size());
  } else {
    while (end < rest.size() && rest[end] != ';' && !IsSpace(rest[end])) ++end;
  }
  std::string name = CleanCharset(rest.substr(0, end));
  if (name.empty()) return std::nullopt;
  return name;
}

// The charset that the first declaring <meta> element of an HTML body names.
std::optional<std::string> MetaCharset(std::string_view body) {
  std::size_t pos = 0;
  while ((pos = FindNoCase(body, "<meta", pos)) != std::string_view::npos) {
    pos += 5;
    if (pos < body.size() && !(IsSpace(body[pos]) || body[pos] == '\r' || body[pos] == '\n' ||
                               body[pos] == '/' || body[pos] == '>'))
      continue;  // "<metadata" and the like
    std::optional<std::string> charset, content;
    bool contentTypeEquiv = false;
    // Attributes up to the closing '>'.
    while (pos < body.size() && body[pos] != '>') {
      const char c = body[pos];
      if (IsSpace(c) || c == '\r' || c == '\n' || c == '/') { ++pos; continue; }
      const std::size_t nameStart = pos;
      while (pos < body.size() && body[pos] != '=' && body[pos] != '>' && !IsSpace(body[pos]) &&
             body[pos] != '\r' && body[pos] != '\n' && body[pos] != '/')
        ++pos;
      const std::string name = AsciiLower(body.substr(nameStart, pos - nameStart));
      while (pos < body.size() && (IsSpace(body[pos]) || body[pos] == '\r' || body[pos] == '\n')) ++pos;
      std::string value;
      if (pos < body.size() && body[pos] == '=') {
        ++pos;
        while (pos < body.size() && (IsSpace(body[pos]) || body[pos] == '\r' || body[pos] == '\n')) ++pos;
        if (pos < body.size() && (body[pos] == '"' || body[pos] == '\'')) {
          const char q = body[pos++];
          const std::size_t end = std::min(body.find(q, pos), body.size());
          value = body.substr(pos, end - pos);
          pos = std::min(end + 1, body.size());
        } else {
          const std::size_t start = pos;
          while (pos < body.size() && body[pos] != '>' && !IsSpace(body[pos]) && body[pos] != '\r' &&
                 body[pos] != '\n')
            ++pos;
          value = body.substr(start, pos - start);
        }
      }
      if (name == "charset" && !charset) charset = CleanCharset(value);
      if (name == "content" && !content) content = value;
      if (name == "http-equiv" && AsciiLower(TrimSpaces(value)) == "content-type") contentTypeEquiv = true;
    }
    if (charset && !charset->empty()) return charset;
    if (contentTypeEquiv && content) {
      if (auto fromContent = CharsetInContent(*content)) return fromContent;
    }
  }
  return std::nullopt;
}

// The charset an XML body declares by its byte-order mark or its XML declaration; UTF-8 otherwise.
std::string XmlCharset(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) return "utf-8";
  if (body.starts_with("\xFF\xFE")) return "utf-16le";
  if (body.starts_with("\xFE\xFF")) return "utf-16be";
  if (body.starts_with(std::string_view("<\0?\0", 4))) return "utf-16le";
  if (body.starts_with(std::string_view("\0<\0?", 4))) return "utf-16be";
  if (body.starts_with("<?xml")) {
    const std::string_view decl = body.substr(0, body.find("?>"));
    std::size_t at = decl.find("encoding");
    if (at != std::string_view::npos) {
      std::string_view rest = TrimSpaces(decl.substr(at + 8));
      if (!rest.empty() && rest.front() == '=') {
        rest = TrimSpaces(rest.substr(1));
        if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
          const char q = rest.front();
          rest.remove_prefix(1);
          const std::string name = CleanCharset(rest.substr(0, rest.find(q)));
          if (!name.empty()) return name;
        }
      }
    }
  }
  return "utf-8";
}

// ---- decoders ------------------------------------------------------------------------------

std::u16string Latin1(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char b : bytes) out += char16_t(static_cast<unsigned char>(b));
  return out;
}

std::u16string Ascii(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    out += u < 0x80 ? char16_t(u) : char16_t(0xFFFD);
  }
  return out;
}

std::u16string Windows1252(std::string_view bytes) {
  // 0x80..0x9F; the five unassigned bytes keep their own code, as the system's table does.
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::u16string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    out += (u >= 0x80 && u <= 0x9F) ? kHigh[u - 0x80] : char16_t(u);
  }
  return out;
}

std::u16string Utf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2 + 1);
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    out += bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
  }
  if (i < bytes.size()) out += char16_t(0xFFFD);  // an odd byte at the end
  return out;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// ---- request -------------------------------------------------------------------------------

std::optional<FeeHost> ParseFeeHost(std::u16string_view text) { return ParseServiceHost(text, 80); }

std::string HostHeaderValue(const FeeHost& host) {
  std::string out;
  const bool v6 = host.host.find(u':') != std::u16string::npos;
  if (v6) out += '[';
  AppendWire(out, host.host);
  if (v6) out += ']';
  if (host.port != 80) out += ':' + std::to_string(host.port);
  return out;
}

std::string FeeRequestTarget(std::u16string_view code) {
  std::u16string target;
  target.reserve(kTargetPath.size() + code.size() + kTargetQuery.size());
  for (char c : kTargetPath) target += char16_t(c);
  target += code;
  for (char c : kTargetQuery) target += char16_t(c);
  const std::size_t end = std::min(target.find(u'?'), target.find(u'#'));
  for (std::size_t i = 0; i < end && i < target.size(); ++i)
    if (target[i] == u'\\') target[i] = u'/';
  std::string out;
  out.reserve(target.size() + 16);
  AppendWire(out, target);
  return out;
}

std::string BuildFeeRequest(const FeeHost& host, std::u16string_view code) {
  std::string out = "GET ";
  out += FeeRequestTarget(code);
  out += " HTTP/1.1\r\nHost: ";
  out += HostHeaderValue(host);
  out += "\r\nAccept: ";
  out += kAccept;
  out += "\r\nUser-Agent: ";
  out += kUserAgent;
  out += "\r\n\r\n";
  return out;
}

std::string BuildFeeRequest(std::u16string_view hostWithOptionalPort, std::u16string_view code) {
  const auto host = ParseFeeHost(hostWithOptionalPort);
  return host ? BuildFeeRequest(*host, code) : std::string();
}

// ---- charsets ------------------------------------------------------------------------------

std::string ChooseCharset(std::string_view contentType, std::string_view body) {
  const MediaType mt = ParseContentType(contentType);
  std::string charset;
  const bool isText = mt.type.starts_with("text/");
  if (mt.charset) {
    charset = *mt.charset;
  } else if (isText) {
    const bool xml = mt.type == "text/xml" || mt.type == "text/xml-external-parsed-entity" ||
                     EndsWith(mt.type, "+xml");
    charset = xml ? "us-ascii" : "iso-8859-1";
  }
  if (mt.type == "text/html" || mt.type == "text/html-sandboxed" || mt.type == "application/xhtml+xml") {
    if (auto meta = MetaCharset(body)) charset = std::move(*meta);
  } else if (!isText && (mt.type == "application/xml" || mt.type == "application/xml-external-parsed-entity" ||
                         mt.type == "application/xml-dtd" || EndsWith(mt.type, "+xml"))) {
    charset = XmlCharset(body);
  }
  return charset;
}

std::u16string DecodeBody(std::string_view charset, std::string_view body, const CharsetDecoder& decoder) {
  const std::string name = CleanCharset(charset);
  if (name.empty()) return Latin1(body);
  if (OneOf(name, {"utf-8", "utf8", "unicode-1-1-utf-8", "x-unicode20utf8"})) {
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    return FromUtf8(body);
  }
  if (OneOf(name, {"utf-16le", "utf-16", "utf16", "unicode", "ucs-2", "utf-16be", "unicodefffe"})) {
    bool big = name == "utf-16be" || name == "unicodefffe";
    if (body.starts_with("\xFF\xFE")) {
      big = false;
      body.remove_prefix(2);
    } else if (body.starts_with("\xFE\xFF")) {
      big = true;
      body.remove_prefix(2);
    }
    return Utf16(body, big);
  }
  if (OneOf(name, {"iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987", "latin1", "latin-1", "l1",
                   "cp819", "ibm819", "iso-ir-100", "csisolatin1"}))
    return Latin1(body);
  if (OneOf(name, {"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "us", "cp367", "ibm367", "csascii"}))
    return Ascii(body);
  if (OneOf(name, {"windows-1252", "cp1252", "x-cp1252"})) return Windows1252(body);
  if (decoder) {
    if (auto text = decoder(name, body)) return std::move(*text);
  }
  return Latin1(body);
}

// ---- reply reader --------------------------------------------------------------------------

FeeReplyReader::FeeReplyReader(CharsetDecoder decoder) : decoder_(std::move(decoder)) {}

FeeReplyReader::Status FeeReplyReader::Feed(std::string_view bytes) {
  if (status_ != Status::NeedMore) return status_;
  in_.append(bytes);
  return Run();
}

FeeReplyReader::Status FeeReplyReader::Finish() {
  if (status_ != Status::NeedMore) return status_;
  if (phase_ == Phase::UntilClose) return Complete();
  return Fail();  // headers, a Content-Length body or a chunked body cut short
}

FeeReplyReader::Status FeeReplyReader::Fail() {
  status_ = Status::Failed;
  in_.clear();
  body_.clear();
  return status_;
}

FeeReplyReader::Status FeeReplyReader::Complete() {
  std::string_view contentType;
  for (const auto& [name, value] : headers_) {
    if (name == "content-type") {
      contentType = value;
      break;
    }
  }
  text_ = DecodeBody(ChooseCharset(contentType, body_), body_, decoder_);
  status_ = Status::Done;
  in_.clear();
  body_.clear();
  return status_;
}

// The next line without its CR LF (a bare LF also ends a line), charged to `budget`; nullopt when
// the line is not complete yet. An over-long line empties the budget.
std::optional<std::string> FeeReplyReader::TakeLine(std::size_t& budget) {
  const std::size_t lf = in_.find('\n');
  const std::size_t length = lf == std::string::npos ? in_.size() : lf + 1;
  if (length > budget) {
    budget = 0;
    return std::nullopt;
  }
  if (lf == std::string::npos) return std::nullopt;
  budget -= length;
  std::string line = in_.substr(0, lf);
  in_.erase(0, lf + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The header block of a reply has ended: decides what follows. False when the reply fails.
bool FeeReplyReader::EndOfHeaders() {
  if (code_ >= 100 && code_ < 200 && code_ != 101) {  // interim: the real reply follows
    code_ = 0;
    headers_.clear();
    phase_ = Phase::StatusLine;
    return true;
  }
  if (code_ < 200 || code_ >= 300 || code_ == 204) {
    // 101 and 204 end here with an empty text; everything outside 2xx fails.
    if (code_ == 101 || code_ == 204) Complete();
    else Fail();
    return status_ != Status::Failed;
  }
  std::optional<std::string> transferCoding;
  std::optional<std::uint64_t> length;
  for (const auto& [name, value] : headers_) {
    if (name == "transfer-encoding") {
      // The last coding of the last header decides.
      std::string_view v = value;
      const std::size_t comma = v.rfind(',');
      if (comma != std::string_view::npos) v.remove_prefix(comma + 1);
      transferCoding = AsciiLower(TrimSpaces(v));
    } else if (name == "content-length") {
      // Repeated values must agree: a reply whose length is unclear cannot be read safely.
      std::string_view rest = value;
      while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = TrimSpaces(rest.substr(0, comma));
        if (item.empty() || item.size() > 18 ||
            !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          Fail();
          return false;
        }
        const std::uint64_t n = std::stoull(std::string(item));
        if (length && *length != n) {
          Fail();
          return false;
        }
        length = n;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
  }
  if (transferCoding) {
    phase_ = *transferCoding == "chunked" ? Phase::ChunkSize : Phase::UntilClose;
  } else if (length) {
    if (*length > kMaxBodyBytes) {
      Fail();
      return false;
    }
    remaining_ = *length;
    phase_ = Phase::Length;
    if (remaining_ == 0) Complete();
  } else {
    phase_ = Phase::UntilClose;
  }
  return true;
}

FeeReplyReader::Status FeeReplyReader::Run() {
  while (status_ == Status::NeedMore) {
    switch (phase_) {
      case Phase::StatusLine: {
        auto line = TakeLine(headerBudget_);
        if (!line) return headerBudget_ == 0 ? Fail() : status_;
        if (line->empty()) break;  // stray empty lines before a status line
        // "HTTP/x.y SSS reason"
        const std::string_view l = *line;
        const std::size_t sp = l.find(' ');
        if (!l.starts_with("HTTP/") || sp == std::string_view::npos) return Fail();
        std::string_view rest = l.substr(sp);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' ') ||
            !std::all_of(rest.begin(), rest.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
          return Fail();
        code_ = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
        if (code_ < 100) return Fail();
        phase_ = Phase::Headers;
        break;
      }
      case Phase::Headers: {
        auto line = TakeLine(headerBudget_);
        if (!line) return headerBudget_ == 0 ? Fail() : status_;
        if (line->empty()) {
          if (!EndOfHeaders()) return status_;
          break;
        }
        if (IsSpace(line->front())) {  // a folded continuation of the previous header
          if (headers_.empty()) return Fail();
          headers_.back().second += ' ';
          headers_.back().second += TrimSpaces(*line);
          break;
        }
        const std::size_t colon = line->find(':');
        if (colon == std::string::npos || colon == 0) return Fail();
        const std::string_view l = *line;
        headers_.emplace_back(AsciiLower(TrimSpaces(l.substr(0, colon))), std::string(TrimSpaces(l.substr(colon + 1))));
        break;
      }
      case Phase::Length: {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, in_.size()));
        body_.append(in_, 0, n);
        in_.erase(0, n);
        remaining_ -= n;
        if (remaining_ == 0) return Complete();
        return status_;
      }
      case Phase::ChunkSize: {
        std::size_t lineBudget = 1024;  // a size and its extensions
        auto line = TakeLine(lineBudget);
        if (!line) return lineBudget == 0 ? Fail() : status_;
        std::string_view l = TrimSpaces(*line);
        std::uint64_t size = 0;
        std::size_t digits = 0;
        for (; digits < l.size(); ++digits) {
          const char c = AsciiLower(l[digits]);
          int v;
          if (c >= '0' && c <= '9') v = c - '0';
          else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
          else break;
          size = size * 16 + v;
          if (size > kMaxBodyBytes) return Fail();
        }
        if (digits == 0) return Fail();
        const std::string_view after = TrimSpaces(l.substr(digits));
        if (!after.empty() && after.front() != ';') return Fail();
        if (size == 0) {
          phase_ = Phase::Trailers;
        } else {
          if (body_.size() + size > kMaxBodyBytes) return Fail();
          remaining_ = size;
          phase_ = Phase::ChunkData;
        }
        break;
      }
      case Phase::ChunkData: {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, in_.size()));
        body_.append(in_, 0, n);
        in_.erase(0, n);
        remaining_ -= n;
        if (remaining_ > 0) return status_;
        phase_ = Phase::ChunkEnd;
        break;
      }
      case Phase::ChunkEnd: {
        std::size_t lineBudget = 2;
        auto line = TakeLine(lineBudget);
        if (!line) return lineBudget == 0 ? Fail() : status_;
        if (!line->empty()) return Fail();
        phase_ = Phase::ChunkSize;
        break;
      }
      case Phase::Trailers: {
        auto line = TakeLine(headerBudget_);
        if (!line) return headerBudget_ == 0 ? Fail() : status_;
        if (line->empty()) return Complete();
        break;  // trailer fields are read and dropped
      }
      case Phase::UntilClose: {
        if (body_.size() + in_.size() > kMaxBodyBytes) return Fail();
        body_ += in_;
        in_.clear();
        return status_;
      }
    }
  }
  return status_;
}

}  // namespace clk
