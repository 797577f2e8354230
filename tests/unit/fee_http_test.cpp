// The fee request's bytes, the reading of replies fed in pieces, and the reply's character set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fee/http.h"

namespace clk {
namespace {

using namespace std::string_literals;

const std::string kHeadersAfterHost =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";

// Each expected request is the request line with the code in the path and the fixed `type=desc`
// query, then a Host line, then the shared tail; only the Host value changes with how the host
// text is written.
TEST(BuildFeeRequest, ExactBytes) {
  EXPECT_EQ(BuildFeeRequest(u"api.veltrano.example", u"rb2410"),
            "GET /data/getshouxufei/instrumentid/rb2410?type=desc HTTP/1.1\r\n"
            "Host: api.veltrano.example\r\n" + kHeadersAfterHost);
  EXPECT_EQ(BuildFeeRequest(u"127.0.0.1:8080", u"ag2412"),
            "GET /data/getshouxufei/instrumentid/ag2412?type=desc HTTP/1.1\r\n"
            "Host: 127.0.0.1:8080\r\n" + kHeadersAfterHost);
  // A ":80" suffix is dropped from Host because 80 is the default port, the same rule that
  // HostHeaderValue shows further down; 8080 in the case before it stays.
  EXPECT_EQ(BuildFeeRequest(u"fees.example:80", u"ag2412"),
            "GET /data/getshouxufei/instrumentid/ag2412?type=desc HTTP/1.1\r\n"
            "Host: fees.example\r\n" + kHeadersAfterHost);
  // An IPv6 literal keeps its brackets in Host: ParseFeeHost removes them and HostHeaderValue puts
  // them back, so "[::1]:8080" goes out as written.
  EXPECT_EQ(BuildFeeRequest(u"[::1]:8080", u"a10"),
            "GET /data/getshouxufei/instrumentid/a10?type=desc HTTP/1.1\r\n"
            "Host: [::1]:8080\r\n" + kHeadersAfterHost);
  // A host that ParseFeeHost rejects, here because of the space, gives an empty string instead of
  // request bytes, so empty is the failure value to test for.
  EXPECT_EQ(BuildFeeRequest(u"bad host", u"a10"), "");
}

// Rules shown by the table: each UTF-16 unit of U+0080 or above becomes one '?'; a backslash turns
// into '/' only before the first '?' or '#'; control characters below U+0020, NUL and DEL become
// uppercase %XX; '%', '/', ".." and spaces pass through unchanged.
TEST(FeeRequestTarget, CodeGoesInAsItStandsButCannotBreakTheLine) {
  struct Case { std::u16string code; std::string want; };
  const std::string p = "/data/getshouxufei/instrumentid/";
  // The backslash rule runs before wide units are replaced, so the '?' made from "ｒｂ" does not
  // stop the backslash after it from turning into '/'.
  const Case cases[] = {
      {u"螺纹钢 rb2410", p + "??? rb2410?type=desc"},
      {u"rb\\2410", p + "rb/2410?type=desc"},                   // backslash before the query
      {u"a\\b?c\\d", p + "a/b?c\\d?type=desc"},                // ... but not after the first '?'
      {u"a#b\\c", p + "a#b\\c?type=desc"},                      // ... nor after a '#'
      {u"ｒｂ\\2410", p + "??" "/2410?type=desc"},               // '?' for wide units comes after the rule
      {u"rb/../../x", p + "rb/../../x?type=desc"},
      {u"rb%20", p + "rb%20?type=desc"},
      {u"rb2410\r\nX-Evil: 1", p + "rb2410%0D%0AX-Evil: 1?type=desc"},
      {u"rb\t\x01\x1F\x7F", p + "rb%09%01%1F%7F?type=desc"},
      {std::u16string(u"rb\0x", 4), p + "rb%00x?type=desc"},
      {u"\U0001F600", p + "???type=desc"},                      // a surrogate pair is two units
      {u"", p + "?type=desc"},
  };
  // The message prints the expected target rather than the code, because the code may hold
  // non-ASCII units that gtest would not show readably.
  for (const Case& c : cases) EXPECT_EQ(FeeRequestTarget(c.code), c.want) << c.want;
  // Whatever the code, the request keeps its shape: one request line, three headers, the end.
  const std::string request = BuildFeeRequest(u"h", u"rb\r\n\r\nGET / HTTP/1.1\nHost: evil\r");
  // " HTTP/1.1" is 9 characters long, so the first CRLF must sit right after the version; any
  // break smuggled in from the code would come earlier in the line.
  EXPECT_EQ(request.find("\r\n"), request.find(" HTTP/1.1\r\n") + 9);
  // Five LFs and five CRs are the CRLFs ending the request line, Host, Accept and User-Agent plus
  // the blank line, so the code adds no line break at all.
  EXPECT_EQ(std::count(request.begin(), request.end(), '\n'), 5);
  EXPECT_EQ(std::count(request.begin(), request.end(), '\r'), 5);
}

// A host is name[:port] with a decimal port from 1 to 65535 and a default of 80; IPv6 must be
// bracketed and comes back without brackets; an empty name or port, extra colons, text after ']',
// '/', whitespace, CR/LF, '@' and non-ASCII are all rejected.
TEST(ParseFeeHost, Table) {
  struct Case { std::u16string text; std::optional<FeeHost> want; };
  const Case cases[] = {
      {u"api.example", FeeHost{u"api.example", 80}},
      {u"api.example:8080", FeeHost{u"api.example", 8080}},
      {u"127.0.0.1:65535", FeeHost{u"127.0.0.1", 65535}},
      {u"[::1]", FeeHost{u"::1", 80}},
      {u"[fe80::1]:81", FeeHost{u"fe80::1", 81}},
      {u"", std::nullopt},
      {u":80", std::nullopt},
      {u"h:", std::nullopt},
      {u"h:0", std::nullopt},
      {u"h:65536", std::nullopt},
      {u"h:8o", std::nullopt},
      {u"h:80:80", std::nullopt},
      {u"::1", std::nullopt},
      {u"[::1", std::nullopt},
      {u"[::1]x", std::nullopt},
      {u"h/x", std::nullopt},
      {u"h x", std::nullopt},
      {u"h\r\nX: y", std::nullopt},
      {u"user@h", std::nullopt},
      {u"主机", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = ParseFeeHost(c.text);
    // Presence is compared first and values only when both exist; the message narrows each UTF-16
    // unit to a char, which is readable only for ASCII cases.
    EXPECT_EQ(got.has_value(), c.want.has_value()) << std::string(c.text.begin(), c.text.end());
    if (got && c.want) {
      EXPECT_EQ(*got, *c.want);
    }
  }
  // HostHeaderValue leaves out port 80, appends any other port after ':' and re-brackets an IPv6
  // address, which reverses ParseFeeHost.
  EXPECT_EQ(HostHeaderValue({u"h", 80}), "h");
  EXPECT_EQ(HostHeaderValue({u"h", 8080}), "h:8080");
  EXPECT_EQ(HostHeaderValue({u"::1", 80}), "[::1]");
}

// ---- replies -----------------------------------------------------------------------------

using Status = FeeReplyReader::Status;

// One reply fed to the reader, with its expected status; `text` is checked only when `want` is
// Done.
struct ReplyCase {
  const char* name;
  std::string bytes;
  bool close;  // the server closes the connection after the bytes
  Status want;
  std::u16string text = {};
};

// The result of reading `bytes`, fed whole or in pieces of `piece` bytes.
std::pair<Status, std::u16string> Read(const ReplyCase& c, std::size_t piece) {
  FeeReplyReader reader;
  Status s = Status::NeedMore;
  // Feeding stops as soon as the status leaves NeedMore, so bytes after a Done or Failed are never
  // fed; substr clamps the last slice when the input does not divide evenly.
  for (std::size_t i = 0; i < c.bytes.size() && s == Status::NeedMore; i += piece)
    s = reader.Feed(std::string_view(c.bytes).substr(i, piece));
  // Finish is called whenever the case says the peer closes, which is how an until-close body
  // becomes Done and a short length or chunked body becomes Failed.
  if (c.close) s = reader.Finish();
  // The status returned by Feed or Finish has to match the status the reader keeps stored.
  EXPECT_EQ(s, reader.status());
  return {s, reader.text()};
}

TEST(FeeReplyReader, Table) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  // 70000 bytes is past the 65536-byte body bound that the "body at the bound" case accepts
  // exactly.
  const std::string big(70000, 'x');
  std::string chunkedBig = ok + "Transfer-Encoding: chunked\r\n\r\n";
  // Nine chunks of 0x2000 (8192) bytes come to 73728, past the bound, although each chunk alone is
  // small.
  for (int i = 0; i < 9; ++i) chunkedBig += "2000\r\n" + std::string(0x2000, 'x') + "\r\n";
  chunkedBig += "0\r\n\r\n";
  const std::vector<ReplyCase> cases = {
      {"content-length", ok + "Content-Length: 3\r\n\r\nx|y", false, Status::Done, u"x|y"},
      {"bytes past the length are ignored", ok + "Content-Length: 3\r\n\r\nx|yGARBAGE", false, Status::Done, u"x|y"},
      {"length cut short", ok + "Content-Length: 10\r\n\r\nx|y", true, Status::Failed},
      {"length zero", ok + "Content-Length: 0\r\n\r\n", false, Status::Done, u""},
      {"conflicting lengths", ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nx|yz", true, Status::Failed},
      {"repeated equal lengths", ok + "Content-Length: 3, 3\r\n\r\nx|y", false, Status::Done, u"x|y"},
      {"bad length", ok + "Content-Length: -3\r\n\r\nx|y", true, Status::Failed},
      {"chunked with extension and trailer",
       ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nx|y\r\n2;name=v\r\n|z\r\nA \r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n",
       false, Status::Done, u"x|y|z0123456789"},
      {"chunked wins over a length",
       ok + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nx|y\r\n0\r\n\r\n", false, Status::Done,
       u"x|y"},
      {"chunked cut short", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nx|y\r\n", true, Status::Failed},
      {"chunk without its line end", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nx|yz\r\n0\r\n\r\n", true,
       Status::Failed},
      {"bad chunk size", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nx|y\r\n0\r\n\r\n", true, Status::Failed},
      {"until close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nx|y", true, Status::Done, u"x|y"},
      {"until close, not closed yet", "HTTP/1.0 200 OK\r\n\r\nx|y", false, Status::NeedMore},
      {"other coding: until close", ok + "Transfer-Encoding: gzip\r\n\r\nx|y", true, Status::Done, u"x|y"},
      {"bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 3\n\nx|y", false, Status::Done, u"x|y"},
      {"folded header", ok + "X-A: 1\r\n 2\r\nContent-Length: 3\r\n\r\nx|y", false, Status::Done, u"x|y"},
      {"100 skipped", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok", false, Status::Done,
       u"ok"},
      {"several interim replies skipped",
       "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + ok +
           "Content-Length: 2\r\n\r\nok",
       false, Status::Done, u"ok"},
      {"101 is empty", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\nxyz", false, Status::Done, u""},
      {"204 is empty", "HTTP/1.1 204 No Content\r\n\r\n", false, Status::Done, u""},
      {"201 is a success", "HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\nx|y", false, Status::Done, u"x|y"},
      {"301 fails", "HTTP/1.1 301 Moved\r\nLocation: http://x/\r\nContent-Length: 3\r\n\r\nx|y", false,
       Status::Failed},
      {"304 fails", "HTTP/1.1 304 Not Modified\r\n\r\n", false, Status::Failed},
      {"404 fails", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nx|y", false, Status::Failed},
      {"500 fails", "HTTP/1.1 500 Oops\r\n\r\n", true, Status::Failed},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", true, Status::Failed},
      {"bad status", "HTTP/1.1 2x0 OK\r\n\r\n", true, Status::Failed},
      {"status of four digits", "HTTP/1.1 2000 OK\r\n\r\n", true, Status::Failed},
      {"header without colon", ok + "Content-Length 3\r\n\r\nx|y", true, Status::Failed},
      {"closed in the headers", ok + "Content-Length: 3\r\n", true, Status::Failed},
      {"closed before anything", "", true, Status::Failed},
      {"body too big by length", ok + "Content-Length: 70000\r\n\r\n" + big, false, Status::Failed},
      {"body too big until close", "HTTP/1.0 200 OK\r\n\r\n" + big, true, Status::Failed},
      {"body too big chunked", chunkedBig, false, Status::Failed},
      {"body at the bound", ok + "Content-Length: 65536\r\n\r\n" + std::string(65536, 'y'), false, Status::Done,
       std::u16string(65536, u'y')},
      {"header line too long", ok + "X-Big: " + big + "\r\n\r\nx|y", true, Status::Failed},
      {"endless interim replies", [] {
         // 2000 interim replies of 25 bytes each, every one well formed; the reader has to give up
         // on its own rather than skip them all and wait for a final reply.
         std::string s;
         for (int i = 0; i < 2000; ++i) s += "HTTP/1.1 100 Continue\r\n\r\n";
         return s;
       }(), true, Status::Failed},
  };
  for (const ReplyCase& c : cases) {
    // Each case is fed three ways: whole (the piece is longer than the input, so one Feed), one
    // byte at a time, and in 7-byte slices, so CRLFs, chunk sizes and header lines get split at
    // many offsets; with empty bytes no Feed happens, only Finish.
    for (std::size_t piece : {c.bytes.size() + 1, std::size_t(1), std::size_t(7)}) {
      const auto [status, text] = Read(c, piece);
      EXPECT_EQ(status, c.want) << c.name << ", pieces of " << piece;
      // A failed or unfinished reply has no meaningful text, so text is compared only for Done.
      if (c.want == Status::Done) {
        EXPECT_EQ(text, c.text) << c.name << ", pieces of " << piece;
      }
    }
  }
}

TEST(FeeReplyReader, StatusOfTheFinalReply) {
  FeeReplyReader reader;
  // The 100 reply is skipped, so the status that counts is the final 404, and that is what
  // statusCode reports.
  EXPECT_EQ(reader.Feed("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\n"), Status::Failed);
  EXPECT_EQ(reader.statusCode(), 404);
  // Failure is sticky: a valid 200 fed afterwards does not revive the reader.
  EXPECT_EQ(reader.Feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), Status::Failed);  // stays failed
}

// ---- character sets ------------------------------------------------------------------------

TEST(ChooseCharset, Table) {
  struct Case { std::string contentType, body, want; };
  const Case cases[] = {
      {"text/plain; charset=UTF-8", "", "utf-8"},
      {"text/plain;charset=\"GBK\"", "", "gbk"},
      {"TEXT/PLAIN; Charset = gb2312 ; format=flowed", "", "gb2312"},
      {"text/plain; format=\"a;charset=x\"; charset=utf-8", "", "utf-8"},
      {"text/plain", "", "iso-8859-1"},
      {"text/csv", "", "iso-8859-1"},
      {"text/xml", "<?xml version='1.0' encoding='utf-8'?>", "us-ascii"},
      {"text/xml-external-parsed-entity", "", "us-ascii"},
      {"text/svg+xml", "", "us-ascii"},
      {"text/xml; charset=gbk", "", "gbk"},
      {"application/json", "{}", ""},
      {"", "x|y", ""},
      {"application/octet-stream; charset=utf-8", "", "utf-8"},
      // HTML: a <meta> replaces what the header said.
      {"text/html", "<html><head><meta charset=\"gbk\"></head>", "gbk"},
      {"text/html; charset=utf-8", "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=GB2312'>", "gb2312"},
      {"text/html", "<meta content=\"text/html; charset=big5\" http-equiv=\"content-type\" />", "big5"},
      {"text/html", "<meta name=\"viewport\" content=\"width=device-width\"><meta charset=utf-8>", "utf-8"},
      {"text/html", "<meta name=\"description\" content=\"charset=gbk\">", "iso-8859-1"},
      {"text/html", "<metadata charset=gbk>", "iso-8859-1"},
      {"text/html-sandboxed", "<meta charset='gb18030'>", "gb18030"},
      {"application/xhtml+xml", "<meta charset='gbk'/>", "gbk"},
      {"application/xhtml+xml", "<p/>", ""},
      {"text/plain", "<meta charset='gbk'>", "iso-8859-1"},  // only HTML types look inside
      // XML outside text/*: the body's own declaration, UTF-8 without one, whatever the header said.
      {"application/xml", "<?xml version=\"1.0\" encoding=\"GB18030\"?><a/>", "gb18030"},
      {"application/xml; charset=iso-8859-1", "<a/>", "utf-8"},
      {"application/xml", "\xEF\xBB\xBF<a/>", "utf-8"},
      {"application/xml", "\xFF\xFE<\0a\0/\0>\0"s, "utf-16le"},
      {"application/xml", "\xFE\xFF\0<\0a"s, "utf-16be"},
      {"application/rss+xml", "<?xml version='1.0' encoding='windows-1252'?>", "windows-1252"},
      {"application/xml-dtd", "<!ELEMENT a ANY>", "utf-8"},
      {"application/xml-external-parsed-entity", "<?xml encoding=\"big5\"?>", "big5"},
  };
  // The content type is printed because several cases share the same body.
  for (const Case& c : cases) EXPECT_EQ(ChooseCharset(c.contentType, c.body), c.want) << c.contentType;
}

// Names match without regard to case and "UTF8" is accepted. Bad UTF-8 or us-ascii bytes become
// U+FFFD, windows-1252 maps 0x80–0x9F to punctuation but keeps the undefined 0x81 as U+0081, and
// "utf-16" picks its byte order from the mark.
TEST(DecodeBody, KnownCharsets) {
  struct Case { std::string charset, bytes; std::u16string want; };
  const Case cases[] = {
      {"utf-8", "\xE8\x9E\xBA\xE7\xBA\xB9|x", u"螺纹|x"},
      {"UTF8", "\xEF\xBB\xBFok", u"ok"},                     // the byte-order mark is not text
      {"utf-8", "a\xFF" "b", u"a\uFFFD" "b"},
      {"iso-8859-1", "caf\xE9", u"caf\u00E9"},
      {"latin1", "\x80\xFF", u"\u0080\u00FF"},
      {"windows-1252", "\x80\x93x\x94\x81\xE9", u"\u20AC\u201Cx\u201D\u0081\u00E9"},
      {"us-ascii", "ab\xE9", u"ab\uFFFD"},
      {"utf-16le", "x\0|\0"s, u"x|"},
      {"utf-16be", "\0x\0|"s, u"x|"},
      {"utf-16", "\xFE\xFF\0x"s, u"x"},
      {"utf-16", "\xFF\xFEx\0"s, u"x"},
      {"utf-16le", "x\0y"s, u"x\uFFFD"},                   // an odd byte at the end
      {"", "\xE8\x9E", u"\u00E8\u009E"},                    // no charset: byte for byte
      {"koi8-x-unknown", "\xE8", u"\u00E8"},                // unknown and no decoder: byte for byte
  };
  // An empty CharsetDecoder is passed, so every charset the table does not know falls back to one
  // UTF-16 unit per byte.
  for (const Case& c : cases) EXPECT_EQ(DecodeBody(c.charset, c.bytes, {}), c.want) << c.charset;
}

// Charsets DecodeBody cannot handle itself go to the decoder with their lowercased name; when the
// decoder returns nullopt, the body is decoded byte for byte as in the empty-charset case.
TEST(DecodeBody, OtherCharsetsGoToTheDecoder) {
  std::vector<std::string> asked;
  const CharsetDecoder gbkOnly = [&asked](std::string_view charset,
                                          std::string_view bytes) -> std::optional<std::u16string> {
    // Every charset the decoder is asked about is recorded here, so the test can check which
    // charsets were handed off.
    asked.emplace_back(charset);
    if (charset == "gbk" && bytes == "\xC2\xDD") return u"螺";
    return std::nullopt;
  };
  EXPECT_EQ(DecodeBody("GBK", "\xC2\xDD", gbkOnly), u"螺");
  EXPECT_EQ(DecodeBody("big5", "\xC2\xDD", gbkOnly), u"\u00C2\u00DD");  // declined: byte for byte
  EXPECT_EQ(DecodeBody("utf-8", "ok", gbkOnly), u"ok");                 // known ones never go there
  // Only "gbk" and "big5", in call order, reach the decoder; the utf-8 call never does.
  EXPECT_EQ(asked, (std::vector<std::string>{"gbk", "big5"}));
}

TEST(FeeReplyReader, DecodesByTheChosenCharset) {
  const CharsetDecoder gbk = [](std::string_view charset, std::string_view) -> std::optional<std::u16string> {
    // The decoder ignores the bytes and returns fixed text, so the gbk case proves only that the
    // body was sent to it.
    if (charset == "gbk") return u"3.01|螺纹钢";
    return std::nullopt;
  };
  struct Case { std::string reply; std::u16string want; };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 8\r\n\r\n"
       "3|\xE8\x9E\xBA\xE7\xBA\xB9",
       u"3|螺纹"},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=gbk\r\nContent-Length: 4\r\n\r\n\xC2\xDD|x",
       u"3.01|螺纹钢"},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\n\xE9|x", u"\u00E9|x"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n\xE8\x9E|x", u"\u00E8\u009E|x"},
      {"HTTP/1.1 100 Continue\r\nContent-Type: text/plain; charset=gbk\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n\xC2\xDD",
       u"\u00C2\u00DD"},  // the interim reply's headers do not carry over
  };
  for (const Case& c : cases) {
    FeeReplyReader reader(gbk);
    // The reader decodes with the Content-Type of the final reply only: utf-8 is decoded directly,
    // gbk goes to the decoder, text/plain without a charset uses iso-8859-1, and a reply with no
    // Content-Type goes byte for byte.
    ASSERT_EQ(reader.Feed(c.reply), Status::Done);
    EXPECT_EQ(reader.text(), c.want);
  }
}

}  // namespace
}  // namespace clk
