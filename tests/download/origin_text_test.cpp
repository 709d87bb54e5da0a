#include "download/origin_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

TEST(OriginUrlsOf, MarksThePageOrElseTheReferrer) {
  EXPECT_EQ(OriginUrlsOf("http://a/f", "http://r/", "https://pan/s/1").referrer, "https://pan/s/1");
  EXPECT_EQ(OriginUrlsOf("http://a/f", "http://r/", "").referrer, "http://r/");
  EXPECT_EQ(OriginUrlsOf("http://a/f", "", "").referrer, "");
}

TEST(OriginUrlsOf, LeavesOutWhatCouldAddALineAndDropsCredentials) {
  struct Case {
    Text address;
    std::string marked;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8091/a.bin?x=1", "http://127.0.0.1:8091/a.bin?x=1"},
      {"http://a/f\r\nZoneId=0", ""},
      {"http://a/f\nHostUrl=x", ""},
      {"http://a/\tf", ""},
      {Text("http://a/\0f", 11), ""},
      {"http://a/\x7f", ""},
      {"https://user:secret@host/f?a=b@c", "https://host/f?a=b@c"},
      {"https://user@host", "https://host"},
      {"https://host/p@q", "https://host/p@q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(OriginUrlsOf(c.address, "", "").host, c.marked);
    EXPECT_EQ(OriginUrlsOf("http://a/", "", c.address).referrer, c.marked);
  }
}

TEST(ZoneIdentifierText, WritesTheInternetZoneAndTheFieldsThereAre) {
  EXPECT_EQ(ZoneIdentifierText({"http://a/f", "https://pan/s/1"}),
            "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://pan/s/1\r\nHostUrl=http://a/f\r\n");
  EXPECT_EQ(ZoneIdentifierText({"http://a/f", ""}),
            "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=http://a/f\r\n");
  EXPECT_EQ(ZoneIdentifierText({"", ""}), "[ZoneTransfer]\r\nZoneId=3\r\n");
}

}  // namespace
}  // namespace quorvane
