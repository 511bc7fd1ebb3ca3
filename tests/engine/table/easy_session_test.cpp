// Sessions: the default session, names and their codes, AutoSessionName, activation and the
// engine lock.
#include "engine/table/easy_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/table/easy_database.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Reduces a call to one number: the native error of an ETblException, -1 for any other exception,
// and 0 when nothing is thrown.
int NativeCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const ETblException& e) {
    return e.NativeError();
  } catch (...) {
    return -1;
  }
  return 0;
}

// Find matches names without regard to case, and an empty name means the default session. Where
// Find returns nullptr for an unknown name, Resolve throws with code 1072.
TEST(EasySessionTest, DefaultSessionIsFoundByEmptyNameAndByItsName) {
  TEasySession& def = TEasySession::Default();
  EXPECT_EQ(def.SessionName(), "Default");
  EXPECT_EQ(TEasySession::Find(""), &def);
  EXPECT_EQ(TEasySession::Find("DEFAULT"), &def);
  EXPECT_EQ(TEasySession::Find("none such"), nullptr);
  EXPECT_EQ(NativeCode([] { TEasySession::Resolve("none such"); }), 1072);
}

// Session names are unique without regard to case, and "default" is already taken by the default
// session (code 1075). A nameless session cannot be activated (1076), and Lock fails with the same
// code because locking activates the session.
TEST(EasySessionTest, NameCodes) {
  const size_t before = TEasySession::SessionCount();
  TEasySession a, b;
  EXPECT_EQ(TEasySession::SessionCount(), before + 2);
  a.SetSessionName("Alpha");
  EXPECT_EQ(NativeCode([&] { b.SetSessionName("ALPHA"); }), 1075);
  EXPECT_EQ(NativeCode([&] { b.SetSessionName("default"); }), 1075);
  // Activation needs a name.
  EXPECT_EQ(NativeCode([&] { b.Activate(); }), 1076);
  EXPECT_FALSE(b.Active());
  EXPECT_EQ(NativeCode([&] { b.Lock(); }), 1076);
  EXPECT_EQ(b.LockDepth(), 0);
  // OnStartup runs first and may name the session.
  int startups = 0;
  // OnStartup runs before the name check, so naming the session there lets Activate succeed.
  b.OnStartup = [&](TEasySession& s) {
    ++startups;
    s.SetSessionName("Beta");
  };
  b.Activate();
  EXPECT_TRUE(b.Active());
  EXPECT_EQ(startups, 1);
  EXPECT_TRUE(TEasySession::Default().Active());
  // An active session cannot be renamed (1073); after Deactivate it can.
  EXPECT_EQ(NativeCode([&] { b.SetSessionName("Gamma"); }), 1073);
  b.Deactivate();
  b.SetSessionName("Gamma");
  EXPECT_EQ(TEasySession::Find("gamma"), &b);
}

// Turning on auto names fails with 1078 while another session with the same owner and base name
// exists. Once that session is gone, "Session_1" is held by a session of another owner, so the
// next free suffix, "Session_2", is chosen. Databases of the owner, existing or made later, take
// that name. While auto naming is on, a manual name gives 1074 and a new session with the same
// owner and base gives 1079.
TEST(EasySessionTest, AutoSessionNameCodes) {
  int owner = 0, other_owner = 0;
  TEasyDatabase db(&owner);
  TEasySession first(&owner, "Session");
  {
    TEasySession second(&owner, "Session");
    EXPECT_EQ(NativeCode([&] { first.SetAutoSessionName(true); }), 1078);
  }
  TEasySession taken(&other_owner, "Other");
  taken.SetSessionName("Session_1");
  first.SetAutoSessionName(true);
  EXPECT_EQ(first.SessionName(), "Session_2");
  EXPECT_EQ(db.SessionName(), "Session_2");
  TEasyDatabase later(&owner);
  EXPECT_EQ(later.SessionName(), "Session_2");
  EXPECT_EQ(NativeCode([&] { first.SetSessionName("Manual"); }), 1074);
  EXPECT_EQ(NativeCode([&] { TEasySession third(&owner, "Session"); }), 1079);
  first.SetAutoSessionName(false);
  first.SetSessionName("Manual");
  TEasySession fourth(&owner, "Session");  // allowed again
}

TEST(EasySessionTest, LockIsReentrantAndActivates) {
  TEasySession s;
  s.SetSessionName("LockTest");
  EXPECT_FALSE(s.Active());
  {
    TEasySessionLock outer(s);
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(s.LockDepth(), 1);
    {
      // std::lock_guard works because the session provides lock and unlock, and each nested lock
      // raises the depth by one.
      std::lock_guard<TEasySession> inner(s);
      EXPECT_EQ(s.LockDepth(), 2);
    }
    EXPECT_EQ(s.LockDepth(), 1);
  }
  EXPECT_EQ(s.LockDepth(), 0);
}

// Two threads each take the session lock and, nested inside it, the Default session's lock 200
// times. The inside flag records any overlap inside the guarded block, and yield widens the window
// where an overlap could show.
TEST(EasySessionTest, LockExcludesOtherThreadsWhateverTheDepth) {
  TEasySession s;
  s.SetSessionName("LockThreads");
  std::atomic<bool> inside{false};
  std::atomic<bool> overlap{false};
  auto worker = [&] {
    for (int i = 0; i < 200; ++i) {
      TEasySessionLock g(s);
      TEasySessionLock nested(TEasySession::Default());
      if (inside.exchange(true)) overlap = true;
      std::this_thread::yield();
      inside = false;
    }
  };
  std::thread t1(worker), t2(worker);
  t1.join();
  t2.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(s.LockDepth(), 0);
}

}  // namespace
}  // namespace hv
