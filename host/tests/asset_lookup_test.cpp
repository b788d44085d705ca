/*
 * Checks find_embedded_asset over a two-entry table. "/" and "" both resolve to /index.html, a
 * query is dropped before matching, and paths match literally, so "/assets/../index.html" finds
 * nothing.
 */
#include "assets/embedded_assets.h"

#include <gtest/gtest.h>

namespace {

// The size 6 below counts the bytes of "<html>" without the array's closing NUL.
const unsigned char kHtml[] = "<html>";
const unsigned char kJs[] = "x";
const ondaro::EmbeddedAsset kTable[] = {
    {"/index.html", "text/html", kHtml, 6},
    {"/assets/index-1.js", "text/javascript", kJs, 1},
};

TEST(AssetLookup, FindsByPathWithRootAndQueryHandled) {
  EXPECT_EQ(ondaro::find_embedded_asset(kTable, "/"), &kTable[0]);
  EXPECT_EQ(ondaro::find_embedded_asset(kTable, ""), &kTable[0]);
  EXPECT_EQ(ondaro::find_embedded_asset(kTable, "/assets/index-1.js?v=2"), &kTable[1]);
  EXPECT_EQ(ondaro::find_embedded_asset(kTable, "/assets/../index.html"), nullptr);
  EXPECT_EQ(ondaro::find_embedded_asset(kTable, "/missing.js"), nullptr);
}

}  // namespace
