#pragma once
// The debug server's line protocol: arguments looked up by key in a request line, and the JSON text
// of replies. A request is one line holding one JSON object such as
// {"id":7,"cmd":"read_ram","addr":"0x8000","len":4}, or a bare command name such as `help`. Keys are
// looked up among the object's own members only.
#include <string>
#include <string_view>

namespace tw {

constexpr size_t kCommandNameSize = 64;  // up to 63 characters

// Why a line that starts with a brace is not a request: not exactly one JSON object with whitespace
// around, a key given twice, a number that is not whole or beyond the range of long long, an id
// outside the range of int. Empty for a good request and for a bare command name.
std::string request_error(std::string_view line);

// The string value of "cmd" of an object, else the whole line; cut to 63 characters.
std::string request_command(std::string_view line);
// The number of "id"; 0 when absent, unreadable or outside the range of int.
int request_id(std::string_view line);

// Whether the request object has the key.
bool request_has(std::string_view line, const char* key);
// Lookups see as much of the object as is well formed, so that the reply to a broken or cut line
// still carries its id. Each is false when the key is absent or its value cannot be read.
// Numbers: whole, decimal, 0x hexadecimal or leading-zero octal, with an optional minus sign, optionally
// quoted, within the range of long long.
bool request_number(std::string_view line, const char* key, long long& value);
// true or 1 is true, false or 0 false.
bool request_bool(std::string_view line, const char* key, bool& value);
// A JSON string, its escapes resolved (\u as UTF-8); cut to `max_length` bytes.
bool request_string(std::string_view line, const char* key, size_t max_length, std::string& value);

// A JSON string of `text`: quote and backslash escaped, a line feed as \n, other control characters
// as \u00XX; cut at 500 characters.
std::string json_string(std::string_view text);

// Whether a request line is part of an HTTP request (it starts with a method word or is a Host header):
// a web page must never drive the game through the server.
bool looks_like_http(std::string_view line);

}  // namespace tw
