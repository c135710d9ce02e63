/*
 * Puts the process into a known state before each test and clears up after it. The run state, the
 * failing-call seam, the output capture and the current folder outlive a single test, so whatever
 * SetUp changes TearDown must undo. The file helpers take names relative to the temporary folder
 * that SetUp enters.
 */
#include "test_support.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "text/run_state.h"
#include "pages/page_maker.h"
#include "text/console.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/kept_inputs.h"

namespace prsloom {

namespace fs = std::filesystem;

void RunTest::SetUp() {
  ResetRunState();
  FailIoCall(0, 0);
  CaptureOut(&out_);
  oldFolder_ = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "prsloom-unit-XXXXXX").string();
  // mkdtemp writes the real name over the six X in place, so pattern must be writable and names
  // the folder afterwards.
  ASSERT_NE(nullptr, ::mkdtemp(pattern.data())) << "cannot make a temporary folder";
  tempFolder_ = pattern;
  fs::current_path(tempFolder_);
}

void RunTest::TearDown() {
  FailIoCall(0, 0);
  CaptureOut(nullptr);
  ResetRunState();
  std::error_code ignored;
  // The folder is left before it is removed. tempFolder_ is empty when SetUp could not make one,
  // and then nothing is deleted.
  fs::current_path(oldFolder_, ignored);
  if (!tempFolder_.empty()) fs::remove_all(tempFolder_, ignored);
}

void RunTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << name;
  // Written from outside the run, as between two runs: the next reads it anew.
  ForgetAllKept();
}

std::string RunTest::ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << name;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool RunTest::Exists(const std::string& name) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(name, ignored));
}

void RunTest::MakeFolder(const std::string& name) {
  std::error_code error;
  fs::create_directories(name, error);
  ASSERT_FALSE(error) << "cannot make folder " << name;
}

unsigned long RunTest::MakePageFailingEachCall(const std::string& templateName,
                                               const std::string& want) {
  // If a run makes 5 calls, rounds 1 to 5 each stop and round 6 finishes, returning 6.
  for (unsigned long n = 1; n < 100; ++n) {
    SCOPED_TRACE(n);
    WriteFile("out.html", "old");
    FailIoCall(n, EIO);
    try {
      MakePage(templateName, "out.html");
    } catch (const FatalStop& stop) {
      EXPECT_FALSE(stop.report.empty());
      const std::string written = ReadFile("out.html");
      EXPECT_TRUE(written == "old" || written.empty() || written == want)
          << written.size() << " bytes";
      // The throw left MakePage midway, so the depth is put back by hand for the next round.
      State.NestDepth = -1;
      continue;
    }
    // Call n was not reached, so its failure is still pending and must be disarmed.
    FailIoCall(0, 0);
    EXPECT_TRUE(ReadFile("out.html") == want);
    return n;
  }
  ADD_FAILURE() << "no end to the calls";
  return 0;
}

std::string Log(std::initializer_list<std::string_view> lines) {
  std::string log;
  for (std::string_view line : lines) {
    log.append(line);
    log.append("\r\n");
  }
  return log;
}

}  // namespace prsloom
