// Fixtures for the unit tests: a fresh run state, standard output captured
// into a string, and a temporary folder that is the current folder.
#ifndef PRSLOOM_TESTS_UNIT_TEST_SUPPORT_H_
#define PRSLOOM_TESTS_UNIT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace prsloom {

// Each test starts from the state of a fresh process, with standard output
// going into out_ and a new empty temporary folder as the current folder,
// which is removed with everything in it afterwards.
class RunTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates (or replaces) the file `name` holding exactly `bytes`.
  void WriteFile(const std::string& name, std::string_view bytes);

  // The bytes of the file `name`; fails the test when it cannot be read.
  std::string ReadFile(const std::string& name);

  // True when `name` exists, of whatever kind.
  bool Exists(const std::string& name);

  // Creates the folder `name`.
  void MakeFolder(const std::string& name);

  // Makes `templateName` into out.html, over an old page, with each
  // input/output call failing in turn from the first: every failure must
  // stop the run with a report and leave the page as it was, empty, or whole
  // (a failed close), never partly written. Returns the number of the first
  // call that the run did not reach, once the page came out as `want`.
  unsigned long MakePageFailingEachCall(const std::string& templateName, const std::string& want);

  std::string out_;  // everything written to standard output

 private:
  std::string oldFolder_;
  std::string tempFolder_;
};

// The lines of a progress log: each line followed by CR LF.
std::string Log(std::initializer_list<std::string_view> lines);

}  // namespace prsloom

#endif  // PRSLOOM_TESTS_UNIT_TEST_SUPPORT_H_
