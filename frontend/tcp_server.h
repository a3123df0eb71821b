#pragma once
// The debug server: one TCP listener on 127.0.0.1, one client at a time, one JSON request per line
// and one JSON reply per line. It is polled once per pass of the window loop and runs each command
// to completion there, between emulated frames. A client that floods the server, never reads its
// replies or speaks HTTP is dropped; the game never waits for a client.
#include <string_view>

namespace tw {

constexpr int kMaxTcpCommands = 64;
constexpr size_t kMaxRequestLine = 8191;
constexpr int kDebugIniPort = 4370;

// Runs a command: the request id and the whole request line. It answers with tcp_reply or tcp_fail,
// now or later.
using TcpHandler = void (*)(int id, std::string_view line);

// Entries keep their registration order; false when the table is full.
bool add_tcp_command(const char* name, const char* summary, TcpHandler handler);

// The port asked for: the --tcp value when not 0, else TARNOWICK_CYC_TCP when it is a number other
// than 0, else 4370 when debug.ini lies beside the executable, else 0 (no server). The value is
// returned as given; only 1..65535 starts a server.
long chosen_tcp_port(long option_port, const char* env_value, bool debug_ini_present);

// Listens on 127.0.0.1:port and adds "help" to the table. Prints "[cyc tcp] listening on
// 127.0.0.1:%d", or why there is no server; false without one.
bool start_tcp_server(long port);
void poll_tcp_server();
// Closes client and listener and empties the command table.
void stop_tcp_server();

// Success: {"id":N,"ok":true} with ",<fields>" before the brace when `fields` is not empty.
void tcp_reply(int id, std::string_view fields);
// Failure: {"id":N,"ok":false,"err":"<message>"}.
void tcp_fail(int id, std::string_view message);

}  // namespace tw
