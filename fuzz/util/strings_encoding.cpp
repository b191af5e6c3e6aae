// libFuzzer target: the string helpers, the string class and the encoding
// conversions on arbitrary bytes. The input is cut at its first zero byte
// into a text and a second text (the rest); the rest is also read as UTF-16
// units. Each call's answer is checked against what it must be.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/Encoding.h"
#include "util/MorvaString.h"
#include "util/StringHelpers.h"

using namespace vz;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Helpers(const std::string& a, const std::string& b) {
  const char* s = a.c_str();
  const char* p = b.c_str();
  const char* after = StripPrefixCaseSensitive(s, p);
  Check(after == nullptr || (after == s + b.size() && a.compare(0, b.size(), b) == 0));
  after = StripPrefix(s, p);
  Check(after == nullptr || after == s + b.size());
  Check(S_StrStr(s, p) == std::strstr(s, p));
  const char* found = MorvaStrIStr(s, p);
  Check(found == nullptr || (found >= s && found + b.size() <= s + a.size()));
  Check(StrEqualNoCase(s, s) && VarStrEqual(s, p, 1) == (a == b));
  Check((StrCompare(s, p) == 0) == (a == b));
  const char* c = StrChr(s, b.empty() ? 'x' : static_cast<signed char>(b[0]));
  Check(c == nullptr || (c >= s && c < s + a.size()));
  ToInt(s);
  char* joined = ConcatStr(s, p);
  Check(joined != nullptr && a + b == joined);
  delete[] joined;
  if (a.size() >= 2) SI_MorvaString::CharFromHexString(s);
}

void StringClass(const std::string& a, const std::string& b) {
  SI_MorvaString s(a.c_str());
  s.AppendString(b.c_str());
  Check(s.Length() == static_cast<int>(a.size() + b.size()) && a + b == s.Text());
  s += s;
  Check(s.Length() == 2 * static_cast<int>(a.size() + b.size()));
  for (char ch : b) s.AppendChar(ch);
  Check(std::strlen(s.Text()) == static_cast<size_t>(s.Length()) && s.Length() < s.Capacity());
  int start = b.empty() ? 0 : static_cast<unsigned char>(b[0]) % (s.Length() + 1);
  SI_MorvaString tail = s.SubString(start, -1);
  Check(tail.IsNull() ? start >= s.Length() : std::strcmp(tail.Text(), s.Text() + start) == 0);
  s.ToUpper();
  s.ToLower();
  s.CharCodeAt(start);
  s.Truncate(start);
  Check(s.Length() <= start && std::strlen(s.Text()) == static_cast<size_t>(s.Length()));
}

void Encodings(const std::string& a, const uint8_t* rest, size_t restSize) {
  // Widening then narrowing gives the text back (it holds no zero byte).
  std::vector<char> wide((a.size() + 1) * 2);
  cstrToutf(a.c_str(), static_cast<unsigned int>(a.size()), wide.data());
  char* narrow = utfTocstr(wide.data());
  Check(narrow != nullptr && a == narrow);
  delete[] narrow;

  // Any units, terminated: the narrowed text ends at the first zero low byte.
  std::vector<unsigned short> units(restSize / 2 + 1, 0);
  std::memcpy(units.data(), rest, restSize / 2 * 2);
  narrow = utfTocstr(reinterpret_cast<const char*>(units.data()));
  size_t n = std::strlen(narrow);
  Check(n <= static_cast<size_t>(wstrlen(units.data())) && (units[n] & 0xFF) == 0);
  for (size_t i = 0; i < n; ++i) Check(static_cast<unsigned char>(narrow[i]) == (units[i] & 0xFF));
  delete[] narrow;
  wstrcmp(units.data(), units.data() + units.size() / 2);

  // The iconv conversions stay inside the room they are given.
  int bytes = static_cast<int>(restSize / 2 * 2);
  std::vector<char> out8(static_cast<size_t>(bytes / 2) + 1);
  int result = ConvertUTF16StringToCString(reinterpret_cast<const char*>(rest), bytes, out8.data());
  Check(result == -1 || result <= bytes / 2);
  std::vector<char> out16((a.size() + 1) * 2);
  ConvertCStringToUTF16String(a.c_str(), static_cast<int>(a.size()), out16.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t cut = zero != nullptr ? static_cast<size_t>(zero - data) : size;
  std::string a(reinterpret_cast<const char*>(data), cut);
  const uint8_t* rest = data + (zero != nullptr ? cut + 1 : size);
  size_t restSize = size - (zero != nullptr ? cut + 1 : size);
  std::string b(reinterpret_cast<const char*>(rest), strnlen(reinterpret_cast<const char*>(rest), restSize));
  Helpers(a, b);
  StringClass(a, b);
  Encodings(a, rest, restSize);
  return 0;
}
