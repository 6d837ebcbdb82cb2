// Hardware-ID parsing. Every character is two bytes, the second 0; a read
// past the property's end reads the terminating 0, so a property without
// one ends where it ends.
#include "korva/korva_hwid.h"

namespace korva {
namespace {

constexpr int kTokenLimit = 16;  // a token holds at most kTokenLimit - 1 characters

struct t_hwid_parser {
  const std::uint8_t* bytes;
  std::size_t length;
  const t_log* log;
};

// The character at pos; false (logged) when its second byte is not 0.
bool read_char(const t_hwid_parser* p, std::size_t pos, char* c) {
  if (pos + 1 >= p->length) {
    *c = 0;
    return true;
  }
  if (p->bytes[pos + 1] != 0) {
    log_error(p->log, "character at position %d is not followed by NULL", static_cast<int>(pos));
    return false;
  }
  *c = static_cast<char>(p->bytes[pos]);
  return true;
}

bool is_token_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A run of letters and digits at *pos into token; *pos moves past it. The
// character that ends the run is left for the caller to read.
bool read_token(const t_hwid_parser* p, std::size_t* pos, char (&token)[kTokenLimit]) {
  const std::size_t start = *pos;
  int n = 0;
  for (;;) {
    const std::size_t at = *pos;
    if (at + 1 >= p->length || p->bytes[at + 1] != 0 || !is_token_char(static_cast<char>(p->bytes[at]))) break;
    if (n == kTokenLimit - 1) {
      log_error(p->log, "token bigger than %d at position %d", kTokenLimit, static_cast<int>(start));
      return false;
    }
    token[n++] = static_cast<char>(p->bytes[at]);
    *pos += 2;
  }
  token[n] = 0;
  return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_word(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

bool parse_uint16(const t_hwid_parser* p, const char* text, std::uint16_t* value) {
  std::uint32_t v = 0;
  int digits = 0;
  for (const char* c = text; *c; ++c) {
    if (++digits > 4) {
      log_error(p->log, "string too long to fit in uint16");
      return false;
    }
    const char l = lower(*c);
    if (l >= '0' && l <= '9')
      v = v * 16 + static_cast<std::uint32_t>(l - '0');
    else if (l >= 'a' && l <= 'f')
      v = v * 16 + static_cast<std::uint32_t>(l - 'a' + 10);
    else {
      log_error(p->log, "not a hexadecimal digit");
      return false;
    }
  }
  *value = static_cast<std::uint16_t>(v);
  return true;
}

bool parse_enumerator(const t_hwid_parser* p, std::size_t* pos, bool* closing_line) {
  char token[kTokenLimit];
  *closing_line = true;
  if (!read_token(p, pos, token)) {
    log_error(p->log, "cannot read bus enumerator token starting at position %d", 0);
    return false;
  }
  if (!same_word(token, "PCI")) {
    log_error(p->log, "type is not \"PCI\"");
    *closing_line = false;
    return false;
  }
  char c;
  if (!read_char(p, *pos, &c)) {
    log_error(p->log, "cannot read character after enumerator token at position %d", static_cast<int>(*pos));
    return false;
  }
  if (c != '\\') {
    log_error(p->log, "expected '\\' after enumerator token at position %d", static_cast<int>(*pos));
    return false;
  }
  *pos += 2;
  return true;
}

struct t_ids {
  bool vendor_seen = false, device_seen = false;
  std::uint16_t vendor = 0, device = 0;
};

// One name/value pair and the character after it; *end at the final 0.
bool parse_pair(const t_hwid_parser* p, std::size_t* pos, t_ids* ids, bool* end) {
  char name[kTokenLimit], value[kTokenLimit];
  const std::size_t start = *pos;
  if (!read_token(p, pos, name)) {
    log_error(p->log, "cannot read 'name' part of name/value, starting at position %d", static_cast<int>(start));
    return false;
  }
  char c;
  if (!read_char(p, *pos, &c)) {
    log_error(p->log, "cannot read next character at position %d", static_cast<int>(*pos));
    return false;
  }
  if (c != '_') {
    log_error(p->log, "expected '_' after name at position %d", static_cast<int>(*pos));
    return false;
  }
  *pos += 2;
  const std::size_t value_start = *pos;
  if (!read_token(p, pos, value)) {
    log_error(p->log, "cannot read 'value' part of name/value, starting at position %d", static_cast<int>(value_start));
    return false;
  }
  if (same_word(name, "VEN")) {
    if (!parse_uint16(p, value, &ids->vendor)) {
      log_error(p->log, "VEN's value is not hexadecimal (was \"%s\")", value);
      return false;
    }
    ids->vendor_seen = true;
  } else if (same_word(name, "DEV")) {
    if (!parse_uint16(p, value, &ids->device)) {
      log_error(p->log, "DEV's value is not hexadecimal (was \"%s\")", value);
      return false;
    }
    ids->device_seen = true;
  }
  if (!read_char(p, *pos, &c)) {
    log_error(p->log, "cannot read next character at position %d", static_cast<int>(*pos));
    return false;
  }
  if (c == 0) {
    *end = true;
    return true;
  }
  if (c != '&') {
    log_error(p->log, "expected '&' at position %d", static_cast<int>(*pos));
    return false;
  }
  *pos += 2;
  return true;
}

bool parse(const t_hwid_parser* p, std::uint16_t* vendor, std::uint16_t* device) {
  std::size_t pos = 0;
  bool closing_line = true;
  if (!parse_enumerator(p, &pos, &closing_line)) {
    if (closing_line) log_error(p->log, "cannot determine bus enumerator at position 0");
    return false;
  }
  t_ids ids;
  for (bool end = false; !end;) {
    const std::size_t pair_start = pos;
    if (!parse_pair(p, &pos, &ids, &end)) {
      log_error(p->log, "expected name/value pair at position %d", static_cast<int>(pair_start));
      return false;
    }
  }
  if (!ids.vendor_seen) log_error(p->log, "vendor ID missing");
  if (!ids.device_seen) log_error(p->log, "device ID missing");
  if (!ids.vendor_seen || !ids.device_seen) return false;
  *vendor = ids.vendor;
  *device = ids.device;
  return true;
}

}  // namespace

bool parse_hardware_id(const std::uint8_t* bytes, std::size_t length, std::uint16_t* vendor, std::uint16_t* device,
                       const t_log* log) {
  const t_hwid_parser parser{bytes, length, log};
  if (parse(&parser, vendor, device)) {
    log_debug(log, "hardware IDs: vendorid %u/0x%x, deviceid %u/0x%x", *vendor, *vendor, *device, *device);
    return true;
  }
  log_error(log, "Cannot parse bloody hardware ID string");
  for (std::size_t i = 0; i < length; ++i) log_error(log, "  [%d]: (int)%d", static_cast<int>(i), bytes[i]);
  return false;
}

}  // namespace korva
