#include "frontend/tcp_request.h"

#include <strings.h>
#include <cctype>
#include <climits>
#include <cstdio>
#include <vector>

namespace tw {

namespace {

constexpr size_t kMaxJsonText = 500;
constexpr int kMaxNesting = 16;

// One top-level member of a request object: its key (escapes resolved) and the raw text of its value.
struct RequestMember {
  std::string key;
  std::string_view value;
};

// A request line read as JSON. `members` holds what was read before any error, so that the id of a
// broken or cut line can still be given back in the error reply.
struct ParsedRequest {
  bool is_object = false;
  std::vector<RequestMember> members;
  std::string error;
};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A walk over the line's text by the JSON grammar; each read function advances `at` past what it read
// and sets `error` on the first fault.
struct JsonReader {
  std::string_view text;
  size_t at = 0;
  std::string error;

  bool fail(const std::string& message) {
    if (error.empty()) error = message;
    return false;
  }
  void skip_space() {
    while (at < text.size() && is_json_space(text[at])) ++at;
  }
  bool ended() const { return at >= text.size(); }
  char peek() const { return ended() ? '\0' : text[at]; }
};

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

enum class IntegerRead { kWhole, kOutOfRange, kNotWhole };

// A whole number: decimal, 0x hexadecimal or leading-zero octal, with an optional minus sign, taking
// all of `text` and fitting in long long.
IntegerRead read_integer(std::string_view text, long long& value) {
  size_t p = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++p;
  int base = 10;
  if (text.size() > p + 1 && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
    base = 16;
    p += 2;
  } else if (text.size() > p + 1 && text[p] == '0') {
    base = 8;
  }
  if (p >= text.size()) return IntegerRead::kNotWhole;
  const unsigned long long limit = negative ? 1ull + static_cast<unsigned long long>(LLONG_MAX) : LLONG_MAX;
  unsigned long long magnitude = 0;
  bool too_big = false;
  for (; p < text.size(); ++p) {
    const int digit = digit_value(text[p]);
    if (digit >= base) return IntegerRead::kNotWhole;
    too_big = too_big || magnitude > (limit - unsigned(digit)) / unsigned(base);
    if (!too_big) magnitude = magnitude * unsigned(base) + unsigned(digit);
  }
  if (too_big) return IntegerRead::kOutOfRange;
  value = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
  return IntegerRead::kWhole;
}

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

bool read_hex4(JsonReader& r, unsigned& code) {
  code = 0;
  for (int i = 0; i < 4; ++i, ++r.at) {
    const int digit = r.ended() ? 99 : digit_value(r.peek());
    if (digit > 15) return r.fail("a \\u escape needs four hexadecimal digits");
    code = code * 16 + unsigned(digit);
  }
  return true;
}

// After a backslash and u: the escaped character, a surrogate pair joined; a lone surrogate is U+FFFD.
bool read_unicode_escape(JsonReader& r, std::string& out) {
  unsigned code = 0;
  if (!read_hex4(r, code)) return false;
  if (code >= 0xD800 && code < 0xDC00 && r.text.substr(r.at, 2) == "\\u") {
    const size_t before = r.at;
    r.at += 2;
    unsigned low = 0;
    if (!read_hex4(r, low)) return false;
    if (low >= 0xDC00 && low < 0xE000) {
      append_utf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
      return true;
    }
    r.at = before;
  }
  append_utf8(out, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
  return true;
}

bool read_escape(JsonReader& r, std::string& out) {
  if (r.ended()) return r.fail("a string is not closed");
  const char c = r.text[r.at++];
  switch (c) {
    case '"':
    case '\\':
    case '/': out += c; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': return read_unicode_escape(r, out);
    default: return r.fail(std::string("unknown escape \\") + c + " in a string");
  }
}

// A string at the opening quote; `out` gets its text with the escapes resolved.
bool read_string(JsonReader& r, std::string& out) {
  ++r.at;
  while (!r.ended()) {
    const char c = r.text[r.at++];
    if (c == '"') return true;
    if (static_cast<unsigned char>(c) < 0x20) return r.fail("a control character inside a string");
    if (c != '\\')
      out += c;
    else if (!read_escape(r, out))
      return false;
  }
  return r.fail("a string is not closed");
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-'; }

// A number or true/false/null. Numbers are whole: a fraction or exponent is refused by name of the key,
// as is a number beyond the range of long long.
bool read_word(JsonReader& r, const std::string& key) {
  const size_t start = r.at;
  while (!r.ended() && is_word_char(r.peek())) ++r.at;
  const std::string_view word = r.text.substr(start, r.at - start);
  if (word == "true" || word == "false" || word == "null") return true;
  if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
    return r.fail("\"" + key + "\": not a JSON value");
  long long value = 0;
  switch (read_integer(word, value)) {
    case IntegerRead::kWhole: return true;
    case IntegerRead::kOutOfRange: return r.fail("\"" + key + "\": " + std::string(word) + " is out of range");
    default: return r.fail("\"" + key + "\": " + std::string(word) + " is not a whole number");
  }
}

bool read_value(JsonReader& r, const std::string& key, int depth);

// An object or array at its opening bracket; only the request's own members are looked up, so what
// is nested is checked and passed over.
bool read_container(JsonReader& r, const std::string& key, int depth, std::vector<RequestMember>* members) {
  if (depth > kMaxNesting) return r.fail("nested too deeply");
  const bool object = r.peek() == '{';
  const char close = object ? '}' : ']';
  ++r.at;
  r.skip_space();
  if (r.peek() == close) {
    ++r.at;
    return true;
  }
  while (true) {
    std::string member_key = key;
    if (object) {
      r.skip_space();
      if (r.peek() != '"') return r.fail("a key must be a string");
      member_key.clear();
      if (!read_string(r, member_key)) return false;
      r.skip_space();
      if (r.peek() != ':') return r.fail("a colon must follow the key \"" + member_key + "\"");
      ++r.at;
    }
    r.skip_space();
    const size_t value_start = r.at;
    if (!read_value(r, member_key, depth + 1)) return false;
    if (members) {
      for (const RequestMember& m : *members)
        if (m.key == member_key) return r.fail("\"" + member_key + "\" is given twice");
      members->push_back({member_key, r.text.substr(value_start, r.at - value_start)});
    }
    r.skip_space();
    if (r.peek() == close) {
      ++r.at;
      return true;
    }
    if (r.peek() != ',') return r.fail(std::string("a comma or ") + close + " must follow a value");
    ++r.at;
  }
}

bool read_value(JsonReader& r, const std::string& key, int depth) {
  if (r.ended()) return r.fail("\"" + key + "\": a value is missing");
  if (r.peek() == '"') {
    std::string ignored;
    return read_string(r, ignored);
  }
  if (r.peek() == '{' || r.peek() == '[') return read_container(r, key, depth, nullptr);
  return read_word(r, key);
}

// A line starting with a brace is a JSON object and must be that and nothing else; any other line is
// a bare command name.
ParsedRequest parse_request(std::string_view line) {
  ParsedRequest parsed;
  JsonReader r{line, 0, {}};
  r.skip_space();
  if (r.peek() != '{') return parsed;
  parsed.is_object = true;
  if (read_container(r, "", 0, &parsed.members)) {
    r.skip_space();
    if (!r.ended()) r.fail("text after the request object");
  }
  parsed.error = r.error;
  return parsed;
}

// The raw value of `key` among the members of the request object; empty when absent. Lookups see
// the well-formed start of a broken line, which the server refuses before any command runs.
std::string_view member_value(std::string_view line, const char* key) {
  for (const RequestMember& m : parse_request(line).members)
    if (m.key == key) return m.value;
  return {};
}

}  // namespace

std::string request_error(std::string_view line) {
  const std::string error = parse_request(line).error;
  if (!error.empty()) return "not a JSON request: " + error;
  long long id = 0;
  if (request_has(line, "id") && !(request_number(line, "id", id) && id >= INT_MIN && id <= INT_MAX))
    return "\"id\": a whole number in -2147483648..2147483647";
  return "";
}

std::string request_command(std::string_view line) {
  std::string name;
  if (!parse_request(line).is_object || !request_string(line, "cmd", kCommandNameSize - 1, name))
    name = std::string(line.substr(0, kCommandNameSize - 1));
  return name;
}

int request_id(std::string_view line) {
  long long id = 0;
  return request_number(line, "id", id) && id >= INT_MIN && id <= INT_MAX ? int(id) : 0;
}

bool request_has(std::string_view line, const char* key) { return !member_value(line, key).empty(); }

bool request_number(std::string_view line, const char* key, long long& value) {
  std::string_view text = member_value(line, key);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  long long read = 0;
  if (text.empty() || read_integer(text, read) != IntegerRead::kWhole) return false;
  value = read;
  return true;
}

bool request_bool(std::string_view line, const char* key, bool& value) {
  const std::string_view text = member_value(line, key);
  if (text == "true" || text == "1") {
    value = true;
    return true;
  }
  if (text == "false" || text == "0") {
    value = false;
    return true;
  }
  return false;
}

bool request_string(std::string_view line, const char* key, size_t max_length, std::string& value) {
  const std::string_view text = member_value(line, key);
  if (text.empty() || text.front() != '"') return false;
  JsonReader r{text, 0, {}};
  std::string read;
  if (!read_string(r, read)) return false;
  value = read.substr(0, max_length);
  return true;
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
