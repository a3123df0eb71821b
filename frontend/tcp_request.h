#pragma once
// The debug server's line protocol: arguments looked up by key in a request line, and the JSON text
// of replies. A request is one line such as {"id":7,"cmd":"read_ram","addr":"0x8000","len":4}; the
// key lookup does not parse JSON, it finds the first "key" followed by a colon wherever it stands.
#include <string>
#include <string_view>

namespace tw {

constexpr size_t kCommandNameSize = 64;  // up to 63 characters

// The string value of "cmd", else the whole line, cut to 63 characters.
std::string request_command(std::string_view line);
// The number after "id"; 0 when absent or unreadable. Outside the range of int it saturates.
int request_id(std::string_view line);

// Whether the line holds the key followed by a colon.
bool request_has(std::string_view line, const char* key);
// Each is false when the key is absent or its value cannot be read.
// Numbers: decimal, 0x hexadecimal or leading-zero octal, with an optional minus sign, optionally
// quoted; values beyond the range of long long saturate.
bool request_number(std::string_view line, const char* key, long long& value);
// A value starting with "true" or 1 is true, with "false" or 0 false.
bool request_bool(std::string_view line, const char* key, bool& value);
// A double-quoted value up to the next unescaped quote; a backslash makes the next character
// literal, backslash n is a line feed. Cut to `max_length` characters; false without a closing quote.
bool request_string(std::string_view line, const char* key, size_t max_length, std::string& value);

// A JSON string of `text`: quote and backslash escaped, a line feed as \n, other control characters
// as \u00XX; cut at 500 characters.
std::string json_string(std::string_view text);

// Whether a request line is part of an HTTP request (it starts with a method word or is a Host header):
// a web page must never drive the game through the server.
bool looks_like_http(std::string_view line);

}  // namespace tw
