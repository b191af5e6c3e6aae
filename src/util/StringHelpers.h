#pragma once

namespace vz {
// Free functions on plain NUL-terminated strings. Letters are the ASCII
// letters only. Functions that return a new array hand ownership to the
// caller, who releases it with delete[]; they give null when the array
// cannot be allocated (nothrow on purpose, like the string class).

int ParseHexChar(char c);  // 0..15, or -1
bool StrEqualNoCase(const char* a, const char* b);  // ignoring ASCII case; false for null
bool VarStrEqual(const char* a, const char* b, int caseSensitive);
int StrCompare(const char* a, const char* b);
const char* StrChr(const char* s, int c);
const char* S_StrStr(const char* haystack, const char* needle);
const char* MorvaStrIStr(const char* haystack, const char* needle);
const char* StripPrefix(const char* s, const char* prefix);
const char* StripPrefixCaseSensitive(const char* s, const char* prefix);
int ToInt(const char* s);
bool CharIsUpper(char c);
bool CharIsLower(char c);
bool CharIsAlpha(char c);
char* CreateStr(const char* s);
char* CreateStr(const char* s, int n);
char* ConcatStr(const char* a, const char* b);
int wstrlen(const unsigned short* s);
int wstrcmp(const unsigned short* a, const unsigned short* b);

}  // namespace vz
