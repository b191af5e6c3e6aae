/*
 * Answers HTTP requests on one background thread, one connection at a time. Start opens the
 * loopback listener, learns its port and makes the wake pipe before it launches Run, so the thread
 * finds all of them ready; URL is useful only after Start has succeeded. Run waits for a
 * connection or a wake byte and hands each connection to Serve, which reads the request head and
 * sends the reply through SendAll. The destructor writes the wake byte and joins the thread before
 * it closes the descriptors the thread polls.
 */
#include "vzhost/DemoHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "harness/StreamFixtures.h"

namespace vzh {

namespace {

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a client that hung up into a failed send; without it SIGPIPE could end
    // the whole process. One send may take only part of the data, hence the loop.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

DemoHttpServer::~DemoHttpServer() {
  if (m_thread.joinable()) {
    char stop = 0;
    if (write(m_wake[1], &stop, 1) == 1) m_thread.join();
  }
  for (int fd : {m_listener, m_wake[0], m_wake[1]})
    if (fd >= 0) close(fd);
}

bool DemoHttpServer::Start() {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, which lets the kernel choose a free one; getsockname then reads back the
  // choice.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, 8) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(m_wake, O_CLOEXEC) != 0)
    return false;
  m_port = ntohs(address.sin_port);
  m_thread = std::thread(&DemoHttpServer::Run, this);
  return true;
}

std::string DemoHttpServer::URL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void DemoHttpServer::Run() {
  for (;;) {
    pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) continue;
    // Checked before the listener, so a stop request wins over a waiting connection.
    if (watched[1].revents != 0) return;
    int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Serve(connection);
    close(connection);
  }
}

// One request per connection, answered and closed.
void DemoHttpServer::Serve(int connection) {
  std::string request;
  char piece[1024];
  // A request head ends with an empty line and may arrive in several pieces. The size limit ends
  // the loop for a client that never sends that line.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    ssize_t n = recv(connection, piece, sizeof piece, 0);
    if (n <= 0) return;
    request.append(piece, static_cast<size_t>(n));
  }
  size_t pathStart = request.find(' ') + 1, pathEnd = request.find(' ', pathStart);
  std::string path = request.substr(pathStart, pathEnd - pathStart);
  size_t sizeAt = path.find("size=");
  // Without "size=" the answer is 1000 bytes; the 5 skips the text "size=" itself.
  unsigned long size = sizeAt == std::string::npos ? 1000 : std::strtoul(path.c_str() + sizeAt + 5, nullptr, 10);
  std::string head;
  if (path.compare(0, 9, "/redirect") == 0) {
    head = "HTTP/1.1 302 Found\r\nLocation: /data?size=" + std::to_string(size) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SendAll(connection, head.data(), head.size());
    return;
  }
  head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(size) + "\r\nConnection: close\r\n\r\n";
  if (!SendAll(connection, head.data(), head.size())) return;
  std::vector<char> body(65536);
  for (unsigned long at = 0; at < size;) {
    size_t count = std::min<unsigned long>(body.size(), size - at);
    // The pattern follows the offset in the whole body, not in the buffer: 100000 bytes go out as
    // 65536 and then 34464, and the second piece starts with PatternByte(65536).
    for (size_t i = 0; i < count; ++i) body[i] = static_cast<char>(vzh::PatternByte(at + i));
    if (!SendAll(connection, body.data(), count)) return;
    at += count;
  }
}

}  // namespace vzh
