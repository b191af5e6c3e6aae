#pragma once
// The library's growable 8-bit string with a small formatter. Byte-oriented:
// letters are the ASCII letters only, no locale is consulted.
//
// Two empty states are kept apart: the null string (no buffer) and the empty
// text (a one-byte buffer holding the NUL).
//
// Allocations are nothrow on purpose: the engine's string users expect a
// failed allocation to leave the string as it was (Set: the null string),
// never an exception.
#include <cstdarg>

namespace vz {

class SI_MorvaString {
 public:
  SI_MorvaString() : m_buffer(nullptr), m_length(0), m_capacity(0) {}
  SI_MorvaString(const char* text);  // NOLINT: converts like the text it holds
  SI_MorvaString(const SI_MorvaString& other);
  ~SI_MorvaString() { delete[] m_buffer; }
  SI_MorvaString& operator=(const SI_MorvaString& other);
  SI_MorvaString& operator=(const char* text);

  void Set(const char* text);
  void SetN(const char* text, int max);
  void Copy(const SI_MorvaString& other);

  void AppendChar(char c);
  void AppendString(const char* text);
  SI_MorvaString& operator+=(const SI_MorvaString& other);
  void AppendThreeChars(const char* p);
  void AppendInt(int value, int radix);
  void AppendTwoDigits(int value);
  void AppendFormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...);
  void Format(const char* format, ...);

  void Truncate(int n);
  void ToUpper();
  void ToLower();
  SI_MorvaString SubString(int start, int end) const;
  double CharCodeAt(int index) const;
  static SI_MorvaString CharFromCode(double code);
  static char HexChar(int n);
  static int CharFromHexString(const char* p);
  bool operator==(const SI_MorvaString& other) const;

  const char* Text() const { return m_buffer; }  // null for the null string
  int Length() const { return m_length; }
  int Capacity() const { return m_capacity; }
  bool IsNull() const { return m_buffer == nullptr; }

 private:
  void MakeNull();
  bool Grow(int newCapacity, char** oldBuffer = nullptr);

  char* m_buffer;
  int m_length;
  int m_capacity;
};

}  // namespace vz
