#include "tests/support/station_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {
namespace fs = std::filesystem;

TempStationFolder::TempStationFolder() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("station-test-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary station folder");
}

// With STATION_KEEP_OUTPUTS set to a folder, what each test leaves in its station folder (all but
// the installed programs) is copied there under the test's name, so that the outputs of two builds
// can be compared file by file.
static void KeepOutputs(const fs::path& folder, const ::testing::TestInfo* info) {
  const char* keep = std::getenv("STATION_KEEP_OUTPUTS");
  if (keep == nullptr || info == nullptr) return;
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path target = fs::path(keep) / name;
  for (int n = 2; fs::exists(target); ++n) target = fs::path(keep) / (name + "." + std::to_string(n));
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() == ".EXE") continue;
    const fs::path to = target / fs::relative(entry.path(), folder, ec);
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
  }
}

TempStationFolder::~TempStationFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  KeepOutputs(path_, info);
  if (info != nullptr && info->result() != nullptr && info->result()->Failed()) {
    std::fprintf(stderr, "kept station folder %s\n", path_.c_str());
    return;
  }
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempStationFolder::Install(const std::string& name) const {
  fs::copy_file(BuiltStationFolder() / name, path_ / name, fs::copy_options::overwrite_existing);
}

void TempStationFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  fs::path p = path_ / name;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string TempStationFolder::ReadFile(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path BuiltStationFolder() {
  if (const char* env = std::getenv("STATION_INSTALL")) return env;
  return fs::path(STATION_FOLDER_DIR);
}

fs::path SharedFixtures() {
  if (const char* env = std::getenv("STATION_FIXTURES")) return env;
  return fs::path(STATION_SOURCE_DIR) / ".." / "shared" / "fixtures";
}

namespace {
// A word for the shell, in single quotes.
std::string Quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
}  // namespace

RunResult RunDeliverable(const TempStationFolder& folder, const std::string& dos_name,
                         const std::vector<std::string>& options) {
  folder.Install(dos_name);
  return RunExecutable(folder.path() / dos_name, folder, options);
}

RunResult RunExecutable(const std::filesystem::path& program, const TempStationFolder& folder,
                        const std::vector<std::string>& options, const std::string& prefix) {
  std::string cmd = prefix + Quoted(program.string()) + " --front=headless --dir " + Quoted(folder.path().string());
  for (const std::string& o : options) cmd += " " + Quoted(o);
  cmd += " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

RunResult RunDeliverableRefusingWrites(const TempStationFolder& folder, const std::string& dos_name,
                                       const std::vector<std::string>& options) {
  folder.Install(dos_name);
  return RunExecutable(folder.path() / dos_name, folder, options, "ulimit -f 0; exec ");
}

}  // namespace testsupport
