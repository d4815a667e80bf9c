#include "platform/container/KxSecurityChecks.h"

#include <gtest/gtest.h>

namespace kx::container {
namespace {

TEST(ContainerSecurityChecks, HostAllowListWithTheBindAddress) {
    const KxSecurityChecks checks("127.0.0.1", 8080, "t");
    for (const char* host : {"127.0.0.1:8080", "localhost:8080", "LOCALHOST:8080", "[::1]:8080",
                             "127.0.0.1", "localhost", "[::1]", " localhost:8080 "}) {
        EXPECT_TRUE(checks.isHostAllowed(host)) << host;
    }
    for (const char* host : {"",
                             " ",
                             "evil.example",
                             "evil.example:8080",
                             "127.0.0.1:8081",
                             "127.0.0.1:18080",
                             "localhost:",
                             "localhost:80a",
                             "localhost.:8080",
                             "localhost.evil.example:8080",
                             "127.0.0.1.nip.io:8080",
                             "::1",
                             "[::1",
                             "localhost:8080:8080",
                             "127.0.0.2:8080",
                             "127.1:8080",
                             "0x7f000001:8080",
                             "[::ffff:127.0.0.1]:8080",
                             "evil@127.0.0.1:8080",
                             "127.0.0.1:8080@evil"}) {
        EXPECT_FALSE(checks.isHostAllowed(host)) << host;
    }
    EXPECT_TRUE(KxSecurityChecks("192.0.2.7", 9000, "").isHostAllowed("192.0.2.7:9000"));
    EXPECT_EQ(KxSecurityChecks("::1", 9000, "").allowedHosts().size(), 3u) << "[::1] is there";
    EXPECT_TRUE(KxSecurityChecks("fd00::5", 9000, "").isHostAllowed("[fd00::5]:9000"));
}

TEST(ContainerSecurityChecks, OriginMustBeThisServer) {
    const KxSecurityChecks checks("127.0.0.1", 8080, "t");
    for (const char* origin :
         {"http://127.0.0.1:8080", "http://localhost:8080", "http://[::1]:8080"}) {
        EXPECT_TRUE(checks.isOriginAllowed(origin)) << origin;
    }
    for (const char* origin :
         {"http://127.0.0.1", "http://127.0.0.1:8081", "http://localhost:8081",
          "http://127.0.0.1:8080.attacker.example", "http://127.0.0.1:8080@attacker.example",
          "https://evil.example", "null", "file://", "ftp://127.0.0.1:8080"}) {
        EXPECT_FALSE(checks.isOriginAllowed(origin)) << origin;
    }
    const KxSecurityChecks onDefaultPort("127.0.0.1", 80, "");
    EXPECT_TRUE(onDefaultPort.isOriginAllowed("http://localhost"));
    EXPECT_FALSE(onDefaultPort.isOriginAllowed("https://localhost"));
    EXPECT_TRUE(KxSecurityChecks("192.0.2.7", 9000, "").isOriginAllowed("http://192.0.2.7:9000"));
}

TEST(ContainerSecurityChecks, CrossSiteRefusal) {
    const KxSecurityChecks checks("127.0.0.1", 8080, "t");
    for (const char* site : {"", "same-origin", "none"}) {
        EXPECT_EQ(checks.crossSiteRefusal(site, std::nullopt), std::nullopt) << site;
    }
    EXPECT_EQ(checks.crossSiteRefusal("", std::string_view("http://localhost:8080")), std::nullopt);
    for (const char* site : {"cross-site", "Cross-Site", "same-site"}) {
        EXPECT_NE(checks.crossSiteRefusal(site, std::nullopt), std::nullopt) << site;
    }
    EXPECT_NE(checks.crossSiteRefusal("same-origin", std::string_view("http://evil.example")),
              std::nullopt);
}

TEST(ContainerSecurityChecks, TokenFromCookieHeaderOrParameterComparedWhole) {
    const KxSecurityChecks checks("127.0.0.1", 8080, "s3cret");
    using V = std::optional<std::string_view>;
    EXPECT_EQ(checks.checkToken(V("s3cret"), std::nullopt, ""), KxTokenCheck::Cookie);
    EXPECT_EQ(checks.checkToken(V("s3cret"), V("s3cret"), ""), KxTokenCheck::Cookie);
    EXPECT_EQ(checks.checkToken(std::nullopt, std::nullopt, "token s3cret"), KxTokenCheck::Header);
    EXPECT_EQ(checks.checkToken(std::nullopt, std::nullopt, "Token  s3cret "),
              KxTokenCheck::Header);
    EXPECT_EQ(checks.checkToken(V("old"), V("s3cret"), ""), KxTokenCheck::Parameter);
    EXPECT_EQ(checks.checkToken(std::nullopt, std::nullopt, ""), KxTokenCheck::Refused);
    EXPECT_EQ(checks.checkToken(V("s3cre"), V("s3cretx"), "Bearer s3cret"), KxTokenCheck::Refused);
    EXPECT_EQ(checks.checkToken(V(""), V(""), "token "), KxTokenCheck::Refused);
    EXPECT_EQ(checks.tokenCookieHeader(), "kxtoken=s3cret; Path=/; HttpOnly; SameSite=Strict");

    const KxSecurityChecks open("127.0.0.1", 8080, "");
    EXPECT_FALSE(open.tokenRequired());
    EXPECT_EQ(open.checkToken(std::nullopt, std::nullopt, ""), KxTokenCheck::NotRequired);
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
    EXPECT_FALSE(constantTimeEquals("xbc", "abc"));
}

}  // namespace
}  // namespace kx::container
