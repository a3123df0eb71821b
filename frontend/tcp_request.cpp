#include "frontend/tcp_request.h"

#include <strings.h>
#include <cctype>
#include <climits>
#include <cstdio>

namespace tw {

namespace {

constexpr size_t kMaxJsonText = 500;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The position right after `"key"`, blanks, a colon and blanks, for the first occurrence followed
// by a colon; npos when there is none.
size_t value_position(std::string_view line, const char* key) {
  const std::string quoted = std::string("\"") + key + "\"";
  for (size_t at = line.find(quoted); at != std::string_view::npos; at = line.find(quoted, at + 1)) {
    size_t p = at + quoted.size();
    while (p < line.size() && is_blank(line[p])) ++p;
    if (p >= line.size() || line[p] != ':') continue;
    ++p;
    while (p < line.size() && is_blank(line[p])) ++p;
    return p;
  }
  return std::string_view::npos;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Reads a number at p: sign, base prefix, digits; saturating instead of overflowing.
bool read_number_at(std::string_view line, size_t p, long long& value) {
  if (p < line.size() && line[p] == '"') ++p;
  const bool negative = p < line.size() && line[p] == '-';
  if (negative) ++p;
  int base = 10;
  if (p + 1 < line.size() && line[p] == '0' && (line[p + 1] == 'x' || line[p + 1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p < line.size() && line[p] == '0') {
    base = 8;
  }
  unsigned long long magnitude = 0;
  size_t digits = 0;
  for (; p < line.size() && digit_value(line[p]) < base; ++p, ++digits) {
    const unsigned long long next = magnitude * unsigned(base) + unsigned(digit_value(line[p]));
    magnitude = (magnitude > (ULLONG_MAX - 15) / 16 || next > static_cast<unsigned long long>(LLONG_MAX))
                    ? static_cast<unsigned long long>(LLONG_MAX)
                    : next;
  }
  if (digits == 0) return false;
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string request_command(std::string_view line) {
  std::string name;
  if (!request_string(line, "cmd", kCommandNameSize - 1, name))
    name = std::string(line.substr(0, kCommandNameSize - 1));
  return name;
}

int request_id(std::string_view line) {
  long long id = 0;
  if (!request_number(line, "id", id)) return 0;
  return id > INT_MAX ? INT_MAX : id < INT_MIN ? INT_MIN : int(id);
}

bool request_has(std::string_view line, const char* key) { return value_position(line, key) != std::string_view::npos; }

bool request_number(std::string_view line, const char* key, long long& value) {
  const size_t p = value_position(line, key);
  return p != std::string_view::npos && read_number_at(line, p, value);
}

bool request_bool(std::string_view line, const char* key, bool& value) {
  const size_t p = value_position(line, key);
  if (p == std::string_view::npos) return false;
  const std::string_view rest = line.substr(p);
  if (starts_with(rest, "true") || starts_with(rest, "1")) {
    value = true;
    return true;
  }
  if (starts_with(rest, "false") || starts_with(rest, "0")) {
    value = false;
    return true;
  }
  return false;
}

bool request_string(std::string_view line, const char* key, size_t max_length, std::string& value) {
  size_t p = value_position(line, key);
  if (p == std::string_view::npos || line[p] != '"') return false;
  std::string text;
  for (++p; p < line.size(); ++p) {
    char c = line[p];
    if (c == '"') {
      value = text;
      return true;
    }
    if (c == '\\' && p + 1 < line.size()) {
      c = line[++p];
      if (c == 'n') c = '\n';
    }
    if (text.size() < max_length) text += c;
  }
  return false;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kMaxJsonText; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

bool looks_like_http(std::string_view line) {
  static const char* const kMethods[] = {"GET ",     "POST ",  "PUT ",     "HEAD ", "DELETE ",
                                         "OPTIONS ", "PATCH ", "CONNECT ", "TRACE "};
  for (const char* method : kMethods)
    if (line.size() >= std::char_traits<char>::length(method) &&
        strncasecmp(line.data(), method, std::char_traits<char>::length(method)) == 0)
      return true;
  return line.size() >= 5 && strncasecmp(line.data(), "host:", 5) == 0;
}

}  // namespace tw
