// Opening web pages: which addresses go to the browser, and the game's own shipped pages.
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/files.h"
#include "support/headless_game.h"

namespace pf::test {

// Feeds addresses to the device's page resolver and checks that it answers with either a target or
// a reason, not both. A full address needs a web scheme, a host and no space; a bare one has to
// name a page shipped with the game.
class WebPages : public HeadlessGame {};

TEST_F(WebPages, OnlyWebAddressesAndShippedPagesOpen) {
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"http://localhost:8080/pages/privacy.html", true},
        {"pages/privacy.html", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/x", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.org/a b", false},
        {"pages/../../etc/passwd.html", false},
        {"/etc/privacy.html", false},
        {"pages/missing.html", false},
        {"config.json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Declared inside the loop so that the reason given for one case cannot carry over into
        // the next.
        std::string why;
        std::string target = Device::ResolveWebPage(c.address, why);
        EXPECT_EQ(!target.empty(), c.opens);
        EXPECT_EQ(why.empty(), c.opens) << why;
    }
}

TEST_F(WebPages, AShippedPageOpensAsALocalFileOnTheDesktop) {
    std::string why;
    std::string target = Device::ResolveWebPage("pages/privacy.html", why);
    ASSERT_EQ(target.rfind("file:///", 0), 0u) << target;
    EXPECT_TRUE(Files::Exists(target.substr(7))) << target;
    EXPECT_EQ(Device::OpenWebPage("pages/missing.html"), "the page 'pages/missing.html' is not among the game's assets");
}

}  // namespace pf::test
