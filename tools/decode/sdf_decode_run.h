// sdfdump --decode: reads the data, picks the records and prints them.
#pragma once

struct SdfDecodeOptions {
  const char* name = nullptr;       // the structure record or type to decode by
  const char* seek = nullptr;       // --seek BYTES, or nullptr for 0
  const char* skip = nullptr;       // --skip RECORDS, or nullptr for 0
  const char* count = nullptr;      // --count N, or nullptr for 1
  bool json = false;
  const char* sdfPath = nullptr;
  const char* dataPath = nullptr;   // "-" for standard input
};

// Decodes the records asked for and prints them. Returns 0 when every record
// was whole, 1 when the data ended inside one or before one, 2 for an unknown
// name, a malformed number, a seek past the end, or a file that cannot be read.
int runDecode(const SdfDecodeOptions& options);
