#include "frontend/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/tcp_request.h"
#include "frontend/window_state.h"

namespace tw {

namespace {

constexpr size_t kReceiveChunk = 2048;
// Bounds of one pass: a client that sends faster than its requests run is read on later passes
// (TCP holds it back), so the window keeps its frame rate.
constexpr int kMaxLinesPerPass = 32;
constexpr size_t kMaxBytesPerPass = 64 * 1024;
// Connections that may wait to be turned away while a client is served.
constexpr int kMaxWaitingClients = 8;
// Replies a client leaves unread beyond this drop it.
constexpr size_t kMaxUnsentReply = 1024 * 1024;

struct TcpCommand {
  const char* name;
  const char* summary;
  TcpHandler handler;
};

struct TcpServer {
  int listener = -1;
  int client = -1;
  TcpCommand commands[kMaxTcpCommands];
  int command_count = 0;
  std::string line;  // the request line being received, up to kMaxRequestLine characters
  bool line_too_long = false;
  char received[kReceiveChunk];
  size_t received_at = 0, received_end = 0;  // bytes received and not yet taken into lines
  std::string unsent;                        // replies the client has not taken yet
};

TcpServer server;

void say(std::FILE* out, const char* text) {
  std::fputs(text, out);
  std::fflush(out);
}

void close_client() {
  if (server.client >= 0) ::close(server.client);
  server.client = -1;
  server.line.clear();
  server.line_too_long = false;
  server.received_at = server.received_end = 0;
  server.unsent.clear();
}

void drop_client(const char* why) {
  char text[160];
  std::snprintf(text, sizeof text, "[cyc tcp] f=%ld client dropped: %s\n", long(game_window.frame_number), why);
  say(stdout, text);
  close_client();
}

// Sends what the client will take now; MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE.
void flush_replies() {
  while (server.client >= 0 && !server.unsent.empty()) {
    const ssize_t sent = ::send(server.client, server.unsent.data(), server.unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      server.unsent.erase(0, size_t(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      close_client();
    }
  }
  if (server.unsent.size() > kMaxUnsentReply) drop_client("it does not read its replies");
}

void send_line(std::string text) {
  if (server.client < 0) return;
  server.unsent += text;
  server.unsent += '\n';
  flush_replies();
}

const TcpCommand* find_command(std::string_view name) {
  for (int i = 0; i < server.command_count; ++i)
    if (name == server.commands[i].name) return &server.commands[i];
  return nullptr;
}

void list_commands(int id, std::string_view) {
  std::string fields = "\"commands\":[";
  for (int i = 0; i < server.command_count; ++i) {
    if (i > 0) fields += ',';
    fields += std::string("{\"name\":\"") + server.commands[i].name +
              "\",\"summary\":" + json_string(server.commands[i].summary) + "}";
  }
  tcp_reply(id, fields + "]");
}

void run_line(std::string& line, bool too_long) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.empty()) return;
  if (looks_like_http(line)) {
    drop_client("an HTTP request");
    return;
  }
  const int id = request_id(line);
  if (too_long) {
    tcp_fail(id, "request line too long (more than 8191 characters)");
    return;
  }
  const std::string error = request_error(line);
  if (!error.empty()) {
    tcp_fail(id, error);
    return;
  }
  const TcpCommand* command = find_command(request_command(line));
  if (command)
    command->handler(id, line);
  else
    tcp_fail(id, "unknown command (try help)");
}

// Takes received bytes into lines and runs each complete one; false once the pass's line budget is
// spent or the client is gone.
bool take_received(int& lines_run) {
  while (server.received_at < server.received_end) {
    const char c = server.received[server.received_at++];
    if (c != '\n') {
      if (server.line.size() < kMaxRequestLine)
        server.line += c;
      else
        server.line_too_long = true;
      continue;
    }
    std::string line;
    line.swap(server.line);
    const bool too_long = server.line_too_long;
    server.line_too_long = false;
    run_line(line, too_long);
    if (server.client < 0 || ++lines_run >= kMaxLinesPerPass) return false;
  }
  return true;
}

bool accept_client() {
  const int client = ::accept4(server.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (client < 0) return false;
  close_client();
  server.client = client;
  return true;
}

// Sends what is due and runs the client's requests, within the pass's bounds.
void serve_client() {
  flush_replies();
  int lines_run = 0;
  size_t bytes_read = 0;
  while (server.client >= 0 && take_received(lines_run)) {
    if (bytes_read >= kMaxBytesPerPass) return;
    const ssize_t got = ::recv(server.client, server.received, sizeof server.received, MSG_DONTWAIT);
    if (got > 0) {
      server.received_at = 0;
      server.received_end = size_t(got);
      bytes_read += size_t(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      close_client();
    }
  }
}

// The server takes one client at a time; one that connects meanwhile is told so and closed at once,
// so that a script fails fast instead of waiting behind an idle client.
void turn_away_waiting_clients() {
  static constexpr std::string_view kBusy = "{\"ok\":false,\"err\":\"busy: one client at a time\"}\n";
  for (int turned = 0; turned < kMaxWaitingClients; ++turned) {
    const int waiting = ::accept4(server.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (waiting < 0) return;
    [[maybe_unused]] const ssize_t sent = ::send(waiting, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(waiting);
  }
}

bool whole_number(const char* text, long& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

}  // namespace

bool add_tcp_command(const char* name, const char* summary, TcpHandler handler) {
  if (server.command_count >= kMaxTcpCommands) return false;
  server.commands[server.command_count++] = {name, summary, handler};
  return true;
}

long chosen_tcp_port(long option_port, const char* env_value, bool debug_ini_present) {
  if (option_port != 0) return option_port;
  long env_port = 0;
  if (whole_number(env_value, env_port) && env_port != 0) return env_port;
  return debug_ini_present ? kDebugIniPort : 0;
}

bool start_tcp_server(long port) {
  if (port <= 0) return false;
  char text[128];
  if (port > 65535) {
    std::snprintf(text, sizeof text, "[cyc tcp] port %ld is outside 1..65535: no server\n", port);
    say(stderr, text);
    return false;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(u_short(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
      ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, kMaxWaitingClients) != 0) {
    if (listener >= 0) ::close(listener);
    std::snprintf(text, sizeof text, "[cyc tcp] cannot listen on port %ld\n", port);
    say(stderr, text);
    return false;
  }
  server.listener = listener;
  if (!find_command("help")) add_tcp_command("help", "list the commands", list_commands);
  std::snprintf(text, sizeof text, "[cyc tcp] listening on 127.0.0.1:%ld\n", port);
  say(stdout, text);
  return true;
}

void poll_tcp_server() {
  if (server.listener < 0) return;
  if (server.client < 0 && !accept_client()) return;
  serve_client();
  // After serving, so that a client that has just left makes room for the next instead of turning it away.
  if (server.client >= 0) turn_away_waiting_clients();
}

void stop_tcp_server() {
  close_client();
  if (server.listener >= 0) ::close(server.listener);
  server.listener = -1;
  server.command_count = 0;
}

void tcp_reply(int id, std::string_view fields) {
  send_line("{\"id\":" + std::to_string(id) + ",\"ok\":true" + (fields.empty() ? "" : ",") + std::string(fields) + "}");
}

void tcp_fail(int id, std::string_view message) {
  send_line("{\"id\":" + std::to_string(id) + ",\"ok\":false,\"err\":" + json_string(message) + "}");
}

}  // namespace tw
