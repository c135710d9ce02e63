/*
 * Checks how the result of a build reaches an open page. PublishBuild records the outcome under a
 * new version, and NextEvent compares it with the page's cursor. It then gives the text of a
 * server-sent event, an empty text when the wait runs out, or false after StopLive. The first
 * build is version 2, so a fresh state counts as 1.
 */
#include "serve/live_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace prsloom {
namespace {

using std::chrono::milliseconds;

TEST(NextEvent, ReloadAfterABuildAndFailedWithTheReport) {
  LiveState live;
  EventCursor cursor{CurrentVersion(&live), false};
  std::string event;
  EXPECT_TRUE(NextEvent(&live, &cursor, milliseconds(1), &event));
  EXPECT_EQ("", event) << "nothing new: a keep-alive";

  PublishBuild(&live, true, "");
  EXPECT_TRUE(NextEvent(&live, &cursor, milliseconds(1), &event));
  EXPECT_EQ("event: reload\ndata: 2\n\n", event);

  // Each line of the report needs its own data field, because a line break ends a field. CR counts
  // as a line break there too, so the one after "explained" becomes a blank.
  PublishBuild(&live, false, "t.tpl: Undeclared var (x)\nexplained\r\nhere");
  EXPECT_TRUE(NextEvent(&live, &cursor, milliseconds(1), &event));
  EXPECT_EQ("event: failed\ndata: t.tpl: Undeclared var (x)\ndata: explained \ndata: here\n\n",
            event);
  EXPECT_TRUE(NextEvent(&live, &cursor, milliseconds(1), &event));
  EXPECT_EQ("", event) << "the failure is told once";
}

// The cursor already has the failed build's version, so comparing versions alone would find
// nothing new.
TEST(NextEvent, APageOpenedWhileFailedSeesTheOverlayAtOnce) {
  LiveState live;
  PublishBuild(&live, false, "File not found: a.tpl");
  EventCursor cursor{CurrentVersion(&live), false};
  std::string event;
  EXPECT_TRUE(NextEvent(&live, &cursor, milliseconds(1), &event));
  EXPECT_EQ("event: failed\ndata: File not found: a.tpl\n\n", event);
}

TEST(NextEvent, APageOlderThanTheLastBuildReloadsAtOnce) {
  LiveState live;
  EventCursor cursor{CurrentVersion(&live), false};
  PublishBuild(&live, true, "");
  std::string event;
  EXPECT_TRUE(NextEvent(&live, &cursor, milliseconds(1), &event));
  EXPECT_EQ("event: reload\ndata: 2\n\n", event);
}

TEST(NextEvent, WaitsForTheBuildAndEndsWhenStopped) {
  LiveState live;
  EventCursor cursor{CurrentVersion(&live), true};
  std::thread builder([&] {
    std::this_thread::sleep_for(milliseconds(20));
    PublishBuild(&live, true, "");
  });
  std::string event;
  EXPECT_TRUE(NextEvent(&live, &cursor, milliseconds(10000), &event));
  builder.join();
  EXPECT_EQ("event: reload\ndata: 2\n\n", event);
  // The outcome is the same whether the stop comes before or during the wait. The thread is joined
  // before live goes out of scope.
  std::thread stopper([&] { StopLive(&live); });
  EXPECT_FALSE(NextEvent(&live, &cursor, milliseconds(10000), &event));
  stopper.join();
}

}  // namespace
}  // namespace prsloom
