/*
 * Checks which addresses are opened externally and which navigations the web views allow. An
 * external URL must start byte for byte with the site's exact https prefix, trailing slash
 * included. Navigation is limited to the app's own scheme and host and the two empty about:
 * documents, all matched exactly and case-sensitively.
 */
#include "lib/rules/url_policy.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

TEST(OpenUrl, OnlyTheMakerSitePrefixByteForByte) {
  EXPECT_TRUE(url_allowed("https://fenwyck.com/"));
  EXPECT_TRUE(url_allowed("https://fenwyck.com/account/orlimo?x=1"));
  for (const char* url : {"https://fenwyck.com", "http://fenwyck.com/", "HTTPS://fenwyck.com/", "https://FENWYCK.com/",
                          " https://fenwyck.com/", "https://fenwyck.com.evil.example/", "https://fenwyck.co/", ""})
    EXPECT_FALSE(url_allowed(url)) << url;
}

TEST(Navigation, OnlyTheAppsOwnPagesAndEmptyDocuments) {
  for (const char* uri : {"orlimo://app/card.html", "orlimo://app/popup.html#x", "about:blank", "about:srcdoc"})
    EXPECT_TRUE(navigation_allowed(uri)) << uri;
  for (const char* uri : {"https://fenwyck.com/", "orlimo://other/card.html", "ORLIMO://app/card.html",
                          "file:///etc/passwd", "about:blankx", ""})
    EXPECT_FALSE(navigation_allowed(uri)) << uri;
  EXPECT_FALSE(is_app_page("about:blank"));
}

}  // namespace
}  // namespace orlimo
