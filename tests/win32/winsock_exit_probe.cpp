// Whether Winsock still works for a thread that is inside it when the rest of the program has ended:
// a fee lookup given up on at exit may still be in getaddrinfo on its own thread. The program makes
// one fee lookup (its first use of Winsock, as in a clock whose network time is off) and returns;
// a handler registered before anything else, and so run after every static object of the program is
// gone, then opens a socket. Exit status 0 when it could, 1 when Winsock had been cleaned up under it.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "win32/http_client.h"

namespace {

void OpenASocketAfterTheEnd() {
  const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const bool works = s != INVALID_SOCKET;
  if (works) {
    ::closesocket(s);
    std::printf("winsock after the end: still started\n");
  } else {
    std::printf("winsock after the end: gone (error %d)\n", ::WSAGetLastError());
  }
  std::fflush(stdout);
  std::_Exit(works ? 0 : 1);
}

}  // namespace

int main() {
  std::atexit(&OpenASocketAfterTheEnd);
  // Port 9 of the loopback: nobody listens, the connection is refused at once.
  const std::u16string reply = clk::win32::FeeHttpClient(u"127.0.0.1:9").Get(u"rb2410");
  std::printf("fee lookup: %s\n", reply.empty() ? "no reply, as expected" : "a reply?");
  return 0;
}
