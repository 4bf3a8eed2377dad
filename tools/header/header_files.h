// The files of a vx-header run: its scratch directory, the header read from
// standard input, the dependency file, and the definition file put in place
// whole.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A scratch directory of the run's own under TMPDIR (or /tmp), removed with its
// contents when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }  // empty when it could not be made

 private:
  std::filesystem::path path_;
};

// The whole content of a file into text; empty on success, else the system's reason.
std::string readWholeFile(const std::filesystem::path& path, std::string& text);

// Writes text to path, replacing it; empty on success, else the system's reason.
std::string writeWholeFile(const std::filesystem::path& path, const std::string& text);

// The paths of the prerequisites of a make rule's first target (`TARGET: A
// B\ C ...`, continued lines joined, escapes undone).
std::vector<std::string> rulePrerequisites(const std::string& rule);

// A make rule `target: prerequisites...` with blanks, '#' and '$' escaped,
// and an empty rule for each prerequisite, so that make goes on when one of
// them is deleted.
std::string makeRule(const std::string& target, const std::vector<std::string>& prerequisites);

// Copies source to a temporary file beside output and renames it over output,
// so that output is either the old file or the whole new one. Empty on
// success, else the system's reason.
std::string replaceWhole(const std::filesystem::path& source, const std::filesystem::path& output);
