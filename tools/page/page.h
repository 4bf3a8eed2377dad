// The layout pages (sdfdump --html): self-contained HTML pages that draw the
// layouts of definition files, or two files and their diff; the page's markup,
// style and script (html/) with the layouts embedded as JSON.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "sdf/file.h"

// The page of every structure of file; source names the file on the page.
// As one text, written to a stream, or handed to a sink piece by piece (the
// last two hold no copy of the whole page).
std::string formatLayoutPage(const SdfFile& file, const std::string& source);
void writeLayoutPage(const SdfFile& file, const std::string& source, std::FILE* stream);
void writeLayoutPage(const SdfFile& file, const std::string& source,
                     const std::function<void(const std::string&)>& sink);

// The page of the differences between two files, drawn from both files and
// their diff as JSON (as the diff writes it with --json); in the same three forms.
std::string formatDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                           const std::string& newSource, const std::string& diffJson);
void writeDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                   const std::string& newSource, const std::string& diffJson, std::FILE* stream);
void writeDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                   const std::string& newSource, const std::string& diffJson,
                   const std::function<void(const std::string&)>& sink);

// JSON text that can stand inside a <script> element: every '<' (which JSON
// only holds inside strings) written as \u003c, so that no "</script" or
// "<!--" can appear in it.
std::string scriptSafeJson(const std::string& json);
