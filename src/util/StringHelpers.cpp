#include "util/StringHelpers.h"

#include <cstring>
#include <new>

#include "util/AsciiCase.h"

namespace vz {

namespace {
char Lower(char c) { return static_cast<char>(c ^ g_tolower_map[static_cast<unsigned char>(c)]); }

// Where `prefix` ends in `s` when `s` starts with it, else null.
const char* AfterPrefix(const char* s, const char* prefix, bool ignoreCase) {
  if (s == nullptr || prefix == nullptr) return nullptr;
  for (; *prefix != '\0'; ++s, ++prefix) {
    char a = ignoreCase ? Lower(*s) : *s;
    char b = ignoreCase ? Lower(*prefix) : *prefix;
    if (*s == '\0' || a != b) return nullptr;
  }
  return s;
}

char* LowerCopy(const char* s) {
  char* copy = CreateStr(s);
  for (char* p = copy; p != nullptr && *p != '\0'; ++p) *p = Lower(*p);
  return copy;
}
}  // namespace

int ParseHexChar(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool StrEqualNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' || *b != '\0'; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  return true;
}

bool VarStrEqual(const char* a, const char* b, int caseSensitive) {
  if (a == nullptr || b == nullptr) return false;
  return caseSensitive != 0 ? std::strcmp(a, b) == 0 : StrEqualNoCase(a, b);
}

int StrCompare(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return 0;
  return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

const char* StrChr(const char* s, int c) {
  if (s == nullptr) return nullptr;
  for (; *s != '\0'; ++s)
    if (static_cast<signed char>(*s) == c) return s;
  return nullptr;
}

const char* S_StrStr(const char* haystack, const char* needle) {
  if (needle == nullptr || *needle == '\0') return haystack;
  return std::strstr(haystack, needle);
}

const char* MorvaStrIStr(const char* haystack, const char* needle) {
  if (haystack == nullptr || needle == nullptr) return nullptr;
  char* h = LowerCopy(haystack);
  char* n = LowerCopy(needle);
  const char* found = (h != nullptr && n != nullptr) ? std::strstr(h, n) : nullptr;
  const char* result = found != nullptr ? haystack + (found - h) : nullptr;
  delete[] h;
  delete[] n;
  return result;
}

const char* StripPrefix(const char* s, const char* prefix) { return AfterPrefix(s, prefix, true); }

const char* StripPrefixCaseSensitive(const char* s, const char* prefix) {
  return AfterPrefix(s, prefix, false);
}

// Wraps around on overflow like the 32-bit arithmetic it stands for.
int ToInt(const char* s) {
  if (s == nullptr) return 0;
  bool negative = *s == '-';
  if (negative) ++s;
  unsigned int value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) value = value * 10u + static_cast<unsigned int>(*s - '0');
  return static_cast<int>(negative ? 0u - value : value);
}

bool CharIsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool CharIsLower(char c) { return c >= 'a' && c <= 'z'; }
bool CharIsAlpha(char c) { return CharIsUpper(c) || CharIsLower(c); }

char* CreateStr(const char* s) {
  return s != nullptr ? CreateStr(s, static_cast<int>(std::strlen(s))) : nullptr;
}

char* CreateStr(const char* s, int n) {
  if (s == nullptr || n < 0) return nullptr;
  char* copy = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, s, static_cast<size_t>(n));
  copy[n] = '\0';
  return copy;
}

char* ConcatStr(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  size_t na = std::strlen(a), nb = std::strlen(b);
  char* joined = new (std::nothrow) char[na + nb + 1];
  if (joined == nullptr) return nullptr;
  std::memcpy(joined, a, na);
  std::memcpy(joined + na, b, nb + 1);
  return joined;
}

int wstrlen(const unsigned short* s) {
  int n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}

int wstrcmp(const unsigned short* a, const unsigned short* b) {
  if (a == nullptr && b == nullptr) return 0;
  if (a == nullptr) return (b[0] != 0) ? 1 : 0;
  if (b == nullptr) return -static_cast<int>(a[0]);
  for (; *a == *b; ++a, ++b)
    if (*a == 0) return 0;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

}  // namespace vz
