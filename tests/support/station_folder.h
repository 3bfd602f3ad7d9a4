// Test helpers: a fresh temporary station folder per test and a way to run a deliverable in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A new empty folder under the system's temporary directory, removed again by the destructor
// unless the test failed (then it is kept and its path printed, for a look at what happened).
class TempStationFolder {
 public:
  TempStationFolder();
  ~TempStationFolder();
  TempStationFolder(const TempStationFolder&) = delete;
  TempStationFolder& operator=(const TempStationFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Copies a file of the built station folder (a program or data file) into this one.
  void Install(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The station folder laid out by the build (executables under their DOS names, data files).
std::filesystem::path BuiltStationFolder();
// The recordings and pictures made by other programs, beside the checkout.
std::filesystem::path SharedFixtures();

struct RunResult {
  int exit_code = -1;
  std::string output;  // standard output and error of the launcher
};

// Runs a deliverable (by DOS name, e.g. "VELDO30.EXE") headless in the given folder with the
// given machine options; the program file itself is copied into the folder first.
RunResult RunDeliverable(const TempStationFolder& folder, const std::string& dos_name,
                         const std::vector<std::string>& options);
// The same on a host that lets no file of the program grow (a file-size limit of 0), as a full
// disk: text screens to take go to standard output ("text -"), which is the result's output.
RunResult RunDeliverableRefusingWrites(const TempStationFolder& folder, const std::string& dos_name,
                                       const std::vector<std::string>& options);

// Runs any program built on the machine (a test program) headless in the given folder; prefix
// goes before the command (e.g. one that runs it as another user).
RunResult RunExecutable(const std::filesystem::path& program, const TempStationFolder& folder,
                        const std::vector<std::string>& options, const std::string& prefix = {});

}  // namespace testsupport
