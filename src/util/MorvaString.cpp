#include "util/MorvaString.h"

#include <cmath>
#include <cstring>
#include <new>

#include "util/AsciiCase.h"
#include "util/StringHelpers.h"

namespace vz {

namespace {
// Growth steps of AppendString: small strings grow by 256, large ones by 1024.
int AppendGrowth(int capacity) { return capacity < 1024 ? 256 : 1024; }
}  // namespace

SI_MorvaString::SI_MorvaString(const char* text) : SI_MorvaString() { Set(text); }

SI_MorvaString::SI_MorvaString(const SI_MorvaString& other) : SI_MorvaString() { Copy(other); }

SI_MorvaString& SI_MorvaString::operator=(const SI_MorvaString& other) {
  Copy(other);
  return *this;
}

SI_MorvaString& SI_MorvaString::operator=(const char* text) {
  Set(text);
  return *this;
}

void SI_MorvaString::MakeNull() {
  delete[] m_buffer;
  m_buffer = nullptr;
  m_length = 0;
  m_capacity = 0;
}

void SI_MorvaString::Set(const char* text) { SetN(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0); }

// The text may lie in this string's own buffer (s = s.Text()), so the old
// buffer is released only after the copy.
void SI_MorvaString::SetN(const char* text, int max) {
  int length = 0;
  if (text != nullptr) {
    size_t n = std::strlen(text);
    length = n < static_cast<size_t>(max) ? static_cast<int>(n) : max;
  }
  char* copy = new (std::nothrow) char[length + 1];
  if (copy != nullptr) {
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
  }
  MakeNull();
  if (copy == nullptr) return;
  m_buffer = copy;
  m_length = length;
  m_capacity = length + 1;
}

void SI_MorvaString::Copy(const SI_MorvaString& other) {
  if (&other == this) return;
  if (other.m_buffer != nullptr)
    Set(other.m_buffer);
  else
    MakeNull();
}

// Replaces the buffer by one of `newCapacity` bytes holding the old text.
// With `oldBuffer` the old buffer is handed to the caller to release instead.
bool SI_MorvaString::Grow(int newCapacity, char** oldBuffer) {
  char* bigger = new (std::nothrow) char[newCapacity];
  if (bigger == nullptr) return false;
  if (m_buffer != nullptr)
    std::memcpy(bigger, m_buffer, static_cast<size_t>(m_length) + 1);
  else
    bigger[0] = '\0';
  if (oldBuffer != nullptr)
    *oldBuffer = m_buffer;
  else
    delete[] m_buffer;
  m_buffer = bigger;
  m_capacity = newCapacity;
  return true;
}

void SI_MorvaString::AppendChar(char c) {
  if (m_length >= m_capacity - 1 && !Grow(m_capacity + 256)) return;
  m_buffer[m_length++] = c;
  m_buffer[m_length] = '\0';
}

void SI_MorvaString::AppendString(const char* text) {
  if (text == nullptr) return;
  int n = static_cast<int>(std::strlen(text));
  int need = m_length + 1 + n;
  // The text may lie in the old buffer (s += s): it is freed after the copy,
  // and an in-place copy may overlap it.
  char* old = nullptr;
  if (need >= m_capacity && !Grow(need + AppendGrowth(m_capacity), &old)) return;
  std::memmove(m_buffer + m_length, text, static_cast<size_t>(n) + 1);
  m_length += n;
  delete[] old;
}

SI_MorvaString& SI_MorvaString::operator+=(const SI_MorvaString& other) {
  AppendString(other.m_buffer);
  return *this;
}

void SI_MorvaString::AppendThreeChars(const char* p) {
  AppendChar(p[0]);
  AppendChar(p[1]);
  AppendChar(p[2]);
}

void SI_MorvaString::AppendInt(int value, int radix) {
  if (radix < 2 || radix > 36) return;
  if (value == 0) {
    AppendString("0");
    return;
  }
  // The magnitude is taken as unsigned so the most negative value works too.
  unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  char digits[128];
  int count = 0;
  while (magnitude != 0) {
    unsigned int d = magnitude % static_cast<unsigned int>(radix);
    digits[count++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    magnitude /= static_cast<unsigned int>(radix);
  }
  if (value < 0) AppendChar('-');
  while (count > 0) AppendChar(digits[--count]);
}

void SI_MorvaString::AppendTwoDigits(int value) {
  if (value <= 9) AppendString("0");
  AppendInt(value, 10);
}

void SI_MorvaString::AppendFormatV(const char* format, va_list args) {
  if (format == nullptr) return;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      AppendChar(*p);
      continue;
    }
    ++p;
    switch (*p) {
      case '\0':
        return;
      case 'b':
        AppendString(va_arg(args, int) != 0 ? "t" : "f");
        break;
      case 'c':
        AppendChar(static_cast<char>(va_arg(args, int)));
        break;
      case 'd':
        AppendInt(va_arg(args, int), 10);
        break;
      case 's':
        AppendString(va_arg(args, const char*));
        break;
      case '2':
        AppendTwoDigits(va_arg(args, int));
        break;
      case '3':
        AppendThreeChars(va_arg(args, const char*));
        break;
      default:  // unknown directives, '%' included, produce nothing
        break;
    }
  }
}

void SI_MorvaString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void SI_MorvaString::Format(const char* format, ...) {
  MakeNull();
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void SI_MorvaString::Truncate(int n) {
  if (m_buffer == nullptr || m_length <= n) return;
  m_buffer[n] = '\0';
  m_length = n;
}

void SI_MorvaString::ToUpper() {
  for (int i = 0; m_buffer != nullptr && i < m_length; ++i)
    m_buffer[i] = static_cast<char>(m_buffer[i] ^ g_toupper_map[static_cast<unsigned char>(m_buffer[i])]);
}

void SI_MorvaString::ToLower() {
  for (int i = 0; m_buffer != nullptr && i < m_length; ++i)
    m_buffer[i] = static_cast<char>(m_buffer[i] ^ g_tolower_map[static_cast<unsigned char>(m_buffer[i])]);
}

SI_MorvaString SI_MorvaString::SubString(int start, int end) const {
  SI_MorvaString result;
  if (end == -1) end = m_length - 1;
  if (m_buffer == nullptr || start < 0 || start >= m_length || end >= m_length || end < start)
    return result;
  result.SetN(m_buffer + start, end - start + 1);
  return result;
}

double SI_MorvaString::CharCodeAt(int index) const {
  if (m_buffer == nullptr || index < 0 || index >= m_length) return std::nan("");
  return static_cast<signed char>(m_buffer[index]);
}

// The low byte of the code truncated toward zero; worked out in floating
// point so that codes beyond any integer type (or not finite) stay defined.
SI_MorvaString SI_MorvaString::CharFromCode(double code) {
  double low = std::isfinite(code) ? std::fmod(std::trunc(code), 256.0) : 0.0;
  if (low < 0) low += 256.0;
  char text[2] = {static_cast<char>(static_cast<int>(low)), '\0'};
  return SI_MorvaString(text);
}

char SI_MorvaString::HexChar(int n) { return "0123456789ABCDEF"[n & 15]; }

int SI_MorvaString::CharFromHexString(const char* p) {
  if (p == nullptr) return 0;
  int high = ParseHexChar(p[0]);
  if (high < 0) return 0;
  int low = ParseHexChar(p[1]);
  if (low < 0) return 0;
  return high * 16 + low;
}

bool SI_MorvaString::operator==(const SI_MorvaString& other) const {
  if (&other == this) return true;
  if (m_buffer == nullptr || other.m_buffer == nullptr) return m_buffer == other.m_buffer;
  return std::strcmp(m_buffer, other.m_buffer) == 0;
}

}  // namespace vz
