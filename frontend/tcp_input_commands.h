#pragma once
// The debug server's input commands: keys, virtual controller buttons and actions held for a number
// of passes, the Zapper, and the runtime menu.
#include <string_view>

namespace tw {

void tcp_zapper(int id, std::string_view line);
void tcp_key(int id, std::string_view line);
void tcp_pad(int id, std::string_view line);
void tcp_action(int id, std::string_view line);
void tcp_menu(int id, std::string_view line);

}  // namespace tw
