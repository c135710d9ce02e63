/*
 * Gives argument lists to ParseServeOptions and checks the filled ServeOptions or the error text,
 * where an empty text means success. The server's own options are picked out and the rest is kept
 * in order for prsloom, with "--" as the border after which nothing is interpreted. The last tests
 * cover the helpers that tell loopback addresses from others and build the URL of a page.
 */
#include "serve/serve_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace prsloom {
namespace {

using Args = std::vector<std::string>;

TEST(ParseServeOptions, OwnOptionsWhereverTheyStandAndPrsloomsArgumentsInOrder) {
  ServeOptions options;
  // Values come as the next argument or after "=". The second --port wins, so 9001 stays, while
  // the --port after "--" is not the server's and goes on to prsloom with its "x".
  EXPECT_EQ("", ParseServeOptions({"--port", "9000", "--root=site", "/c1", "--bind", "0.0.0.0",
                                   "a.mak", "--dotfiles", "--port", "9001", "--", "--port", "x"},
                                  &options));
  EXPECT_TRUE(options.Dotfiles);
  EXPECT_EQ(9001, options.Port);
  EXPECT_EQ("site", options.Root);
  EXPECT_EQ("0.0.0.0", options.Bind);
  EXPECT_TRUE(options.BindGiven);
  EXPECT_EQ((Args{"/c1", "a.mak", "--port", "x"}), options.PrsloomArgs);

  ServeOptions defaults;
  // Behind "--" even --open passes through untouched; in front of it, the same word is refused in
  // BadValuesAreRefused.
  EXPECT_EQ("", ParseServeOptions({"--", "--open", "x"}, &defaults));
  EXPECT_EQ(DefaultPort, defaults.Port);
  EXPECT_EQ("127.0.0.1", defaults.Bind);
  EXPECT_FALSE(defaults.BindGiven);
  EXPECT_FALSE(defaults.Dotfiles);
  EXPECT_EQ((Args{"--open", "x"}), defaults.PrsloomArgs);
}

TEST(ParseServeOptions, TheCompanionsOptionsToo) {
  ServeOptions options;
  EXPECT_EQ("",
            ParseServeOptions({"--static", "files", "--clean", "-h", "--version", "/c1", "--quiet"},
                              &options));
  EXPECT_TRUE(options.Common.Quiet);
  EXPECT_TRUE(options.Common.Help);
  EXPECT_TRUE(options.Common.Version);
  EXPECT_TRUE(options.Common.Clean);
  EXPECT_EQ("files", options.Common.StaticDir);
  EXPECT_EQ("out", options.Common.OutDir);  // the steps of a site need an output folder
  EXPECT_EQ((Args{"/c1"}), options.PrsloomArgs);

  ServeOptions plain;
  EXPECT_EQ("", ParseServeOptions({"--out=site"}, &plain));
  EXPECT_EQ("site", plain.Common.OutDir);
  EXPECT_FALSE(plain.Common.Clean);
}

// A misspelt option is never handed on to prsloom, wherever it stands:
// prsloom's own options go after "--".
TEST(ParseServeOptions, UnknownOptionsAreRefused) {
  // A leading dash is what makes an argument an option here: "-c1" is refused, even after
  // prsloom's own arguments, while "/c1" is passed on. A dash alone is refused as well.
  for (const Args& args : {Args{"--bogus"}, Args{"--prot", "0"}, Args{"--port", "0", "-c1"},
                           Args{"-"}, Args{"--quiet", "--root=x", "--dotfile"},
                           Args{"/c1", "--bogus"}, Args{"all.mak", "/c1", "-c1"}}) {
    ServeOptions options;
    SCOPED_TRACE(args.back());
    EXPECT_NE(std::string::npos, ParseServeOptions(args, &options).find("unknown option"));
  }
  ServeOptions options;
  EXPECT_EQ("", ParseServeOptions({"--root", "out", "--", "-c1"}, &options));
  EXPECT_TRUE(options.RootGiven);
  EXPECT_EQ((Args{"-c1"}), options.PrsloomArgs);
}

TEST(ParseServeOptions, BadValuesAreRefused) {
  // A missing value and an empty one are both errors. 65536 is one more than the highest port, and
  // "8x" shows that the whole value must be a number, not just its start.
  for (const Args& args : {Args{"--port"}, Args{"--port", "65536"}, Args{"--port", "-1"},
                           Args{"--port=8x"}, Args{"--port="}, Args{"--root", ""}, Args{"--open"},
                           Args{"--bind="}, Args{"--out"}, Args{"--static="}}) {
    ServeOptions options;
    SCOPED_TRACE(args[0]);
    EXPECT_NE("", ParseServeOptions(args, &options));
  }
}

TEST(IsLoopback, OnlyThisMachine) {
  for (const char* address : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
    EXPECT_TRUE(IsLoopback(address)) << address;
  for (const char* address : {"0.0.0.0", "::", "192.168.1.2", "128.0.0.1", "localhost.example"})
    EXPECT_FALSE(IsLoopback(address)) << address;
}

TEST_F(RunTest, PageUrlIsThePathBelowTheRoot) {
  MakeFolder("site");
  MakeFolder("site/out");
  // The name holds a blank and a byte outside ASCII; the URL must carry them as %20 and %E9, byte
  // by byte.
  WriteFile("site/out/a b\xe9.html", "");
  WriteFile("outside.html", "");
  char* real = realpath("site", nullptr);
  std::string root = real;
  free(real);
  EXPECT_EQ("http://127.0.0.1:8437/out/a%20b%E9.html",
            PageUrl("127.0.0.1", 8437, root, "site/out/a b\xe9.html"));
  // A page outside the root has no path below it, so the URL falls back to the root itself, as it
  // does for an empty page name. An IPv6 address needs brackets to set it apart from the port.
  EXPECT_EQ("http://[::1]:80/", PageUrl("::1", 80, root, "outside.html"));
  EXPECT_EQ("http://127.0.0.1:1/", PageUrl("127.0.0.1", 1, root, ""));
}

}  // namespace
}  // namespace prsloom
