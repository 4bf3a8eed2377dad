// Diagnostics as compilers print them on a terminal: the colours clang gives
// their parts, and the source line with a caret under the column.
#pragma once

#include <string>

// --color=auto|always|never.
enum class ColourMode { automatic, always, never };

// The mode a --color value names ("auto", "always", "never"); false for any other text.
bool parseColourMode(const std::string& text, ColourMode& mode);

// Whether to colour what goes to a file descriptor: always, never, or for
// auto when it is a terminal, NO_COLOR is unset or empty and TERM is not "dumb".
bool colourWanted(ColourMode mode, int descriptor);

// A diagnostic line coloured as clang colours it: the place bold, "error:"
// (and "fatal error:") bold red, "warning:" bold magenta, "note:" and "hint:"
// bold, the text bold. A line that is no diagnostic comes back as it is.
// "FILE:LINE[:COL]: KIND: TEXT" and "PROGRAM: KIND: TEXT" are diagnostics.
std::string colouredLine(const std::string& line);

// clang's snippet of a diagnostic at a column: the source line, then a line
// with a caret under the column (tabs kept, so that it lines up), each with
// its newline; the caret bold green when coloured. Empty when the line
// cannot be read or the column lies past it.
std::string sourceSnippet(const std::string& file, int line, int column, bool colour);
