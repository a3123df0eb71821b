#pragma once
// The debug server's command table for the window: liveness and state reports, input, the runtime
// menu, screenshots of both layers, memory reads, the event ring, save states, rewind and the input
// recording, the presentation, the console's reset button and quitting.
namespace tw {

// What the commands act on beyond the window itself, handed over by the window.
struct TcpHost {
  bool (*save_state_slot)(int slot);  // one of the window's slots (1..10), with its toast
  bool (*load_state_slot)(int slot);
  void (*state_loaded)();  // after a load: the window's frame number and picture follow the machine
};

// Fills the table and starts the server on `port` (see chosen_tcp_port); false without a server.
bool start_debug_server(long port, const TcpHost& host);
// After each drawn presentation: writes and answers a pending screenshot of the window layer.
void answer_window_screenshot();
void stop_debug_server();

}  // namespace tw
