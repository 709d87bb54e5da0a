/*
 * Checks the order in which the global state is released, using a request whose destructor looks
 * at that state at the moment it is destroyed.
 */
#include "app/app_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/fake_request.h"

namespace quorvane::test {
namespace {

// Records, when the downloader lets it go, which resolve results were already released.
class WatchedRequest : public FakeRequest {
 public:
  // The results go to the test's own variables by reference, since this object is gone when they
  // are checked.
  WatchedRequest(FakeClock& clock, bool& addressGone, bool& replyGone)
      : FakeRequest(clock), addressGone_(addressGone), replyGone_(replyGone) {}
  ~WatchedRequest() override {
    addressGone_ = Globals().resolvedFile.downloadAddress.empty();
    replyGone_ = Globals().resolvedFile.responseText.empty();
  }

 private:
  bool& addressGone_;
  bool& replyGone_;
};

TEST(AppState, ReleaseGlobalsFreesEverythingInItsOrder) {
  auto clock = std::make_shared<FakeClock>();
  // Each flag starts as the opposite of what is expected, so the test fails if no request is ever
  // destroyed.
  bool addressGone = false;
  bool replyGone = true;
  int requestsMade = 0;
  CreateDownloader(
      [&]() -> std::shared_ptr<HttpRequest> {
        ++requestsMade;
        return std::make_shared<WatchedRequest>(*clock, addressGone, replyGone);
      },
      clock);
  ASSERT_NE(Globals().downloader, nullptr);
  EXPECT_FALSE(Globals().downloader->initialised());
  // Creating the downloader must not call the factory yet.
  EXPECT_EQ(requestsMade, 0);
  ASSERT_TRUE(Globals().downloader->Initialise(nullptr, nullptr));
  // The address and the reply are filled in, so that finding one empty in the destructor means it
  // was released.
  Globals().resolvedFile = {"http://host/a.zip", "{reply}", "a.zip", "900", "md5", "a.zip", "link"};

  ReleaseGlobals();

  // The address goes before the downloader, the others after it.
  EXPECT_TRUE(addressGone);
  EXPECT_FALSE(replyGone);
  EXPECT_EQ(Globals().downloader, nullptr);
  const ResolvedFile& released = Globals().resolvedFile;
  EXPECT_EQ(released.downloadAddress, "");
  EXPECT_EQ(released.responseText, "");
  EXPECT_EQ(released.fileName, "");
  EXPECT_EQ(released.fileSize, "");
  EXPECT_EQ(released.fileMd5, "");
  EXPECT_EQ(released.unicodeFileName, "");

  // A second release starts without a downloader and must cope with that.
  ReleaseGlobals();
  EXPECT_EQ(Globals().downloader, nullptr);
}

}  // namespace
}  // namespace quorvane::test
