#pragma once
// Text helpers of the network streams: URL building, header extraction and
// the small classifications the worker makes.

#include <stddef.h>

namespace vz {

// Size of the URL buffer a transfer is given, terminator included.
enum { kStreamURLSize = 4097 };

// Builds the request URL into `url` (kStreamURLSize bytes): scheme, host,
// the port unless it is the scheme's default, and path; trailing blanks cut,
// spaces written as "%20", line feeds left out. A null host or path counts
// as empty.
void BuildStreamURL(const char* scheme, const char* host, unsigned short port, const char* path,
                    char* url);

// An owned copy (delete[]) of the value of header `name` in `headerText`, or
// null: the first line starting with the name (any case) decides, and it
// must read "name: value" with the value ending at a CR.
char* ExtractHeader(const char* headerText, const char* name);

// Whether `port` is the default of `scheme` (exact spelling: "http://" 80,
// "https://" 443, "ftp://" 21).
bool IsDefaultPort(const char* scheme, int port);

// Whether `url` belongs to the video service (its player, video info or
// playback URLs).
int checkIfYoutubeVideo(const char* url);

// Wall clock in milliseconds, wrapping at 32 bits.
unsigned int getMSec();

// An owned copy of `text` cut before its first CR or LF, so that it cannot
// add lines to a request header; null for null.
char* CopyHeaderValue(const char* text);

// Whether the value of a Transfer-Encoding header line names only codings
// the transfer undoes without changing the body: "chunked" (and the no-op
// "identity"), separated by commas. Anything else (gzip, deflate, unknown
// names, parameters) would have the transfer inflate a body the library
// never asked to be compressed.
bool IsPlainTransferCoding(const char* value, size_t length);

}  // namespace vz
