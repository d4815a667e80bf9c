#include "platform/container/KxSecurityChecks.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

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

    // The own name joins the list; only it is the own host (which every host
    // is when there is no own name).
    const KxSecurityChecks named("127.0.0.1", 8080, "t", "orvo-ab12.localhost");
    for (const auto& [host, allowed, own] : std::vector<std::tuple<const char*, bool, bool>>{
             {"orvo-ab12.localhost:8080", true, true},
             {"ORVO-AB12.Localhost", true, true},
             {"127.0.0.1:8080", true, false},
             {"localhost", true, false},
             {"[::1]:8080", true, false},
             {"orvo-ab12.localhost:8081", false, false},
             {"orvo-ab12.localhost:", false, false},
             {"other.localhost:8080", false, false},
             {"x.orvo-ab12.localhost:8080", false, false},
             {"orvo-ab12.localhost.evil.example:8080", false, false}}) {
        EXPECT_EQ(named.isHostAllowed(host), allowed) << host;
        EXPECT_EQ(named.isOwnHost(host), own) << host;
    }
    EXPECT_TRUE(checks.isOwnHost("127.0.0.1:8080"));
    EXPECT_NE(named.refuseBeforeRouting({{"Host", "evil.example"}})->text.find("orvo-ab12"),
              std::string::npos);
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
    const KxSecurityChecks named("127.0.0.1", 8080, "t", "orvo-ab12.localhost");
    EXPECT_TRUE(named.isOriginAllowed("http://orvo-ab12.localhost:8080"));
    EXPECT_TRUE(named.isOriginAllowed("http://127.0.0.1:8080"));
    EXPECT_FALSE(named.isOriginAllowed("http://orvo-ab12.localhost:8081"));
    EXPECT_FALSE(named.isOriginAllowed("http://dev.localhost:8080"));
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
    const auto check = [&](V cookie, V parameter, std::string_view authorization) {
        return checks.checkToken({.method = "GET",
                                  .host = "127.0.0.1:8080",
                                  .cookie = cookie,
                                  .parameter = parameter,
                                  .authorization = authorization});
    };
    EXPECT_EQ(check(V("s3cret"), std::nullopt, ""), KxTokenCheck::Cookie);
    EXPECT_EQ(check(V("s3cret"), V("s3cret"), ""), KxTokenCheck::Cookie);
    EXPECT_EQ(check(std::nullopt, std::nullopt, "token s3cret"), KxTokenCheck::Header);
    EXPECT_EQ(check(std::nullopt, std::nullopt, "Token  s3cret "), KxTokenCheck::Header);
    EXPECT_EQ(check(V("old"), V("s3cret"), ""), KxTokenCheck::Parameter);
    EXPECT_EQ(check(std::nullopt, std::nullopt, ""), KxTokenCheck::Refused);
    EXPECT_EQ(check(V("s3cre"), V("s3cretx"), "Bearer s3cret"), KxTokenCheck::Refused);
    EXPECT_EQ(check(V(""), V(""), "token "), KxTokenCheck::Refused);
    EXPECT_EQ(checks.tokenCookieHeader(), "kxtoken=s3cret; Path=/; HttpOnly; SameSite=Strict");

    const KxSecurityChecks open("127.0.0.1", 8080, "");
    EXPECT_FALSE(open.tokenRequired());
    EXPECT_EQ(open.checkToken({.host = "127.0.0.1"}), KxTokenCheck::NotRequired);
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
    EXPECT_FALSE(constantTimeEquals("xbc", "abc"));
}

// With a name of its own, the cookie counts and is set only on that name; a
// browser bringing the parameter to a shared name is sent there.
TEST(ContainerSecurityChecks, TheCookieBelongsToTheOwnNameAndBrowsersAreSentThere) {
    const KxSecurityChecks checks("127.0.0.1", 8080, "s3cret", "orvo-ab12.localhost");
    using V = std::optional<std::string_view>;
    using K = KxTokenCheck;
    const std::string_view own = "orvo-ab12.localhost:8080";
    for (const auto& [method, host, cookie, parameter, authorization, navigation, expected] :
         std::vector<std::tuple<const char*, std::string_view, V, V, const char*, bool, K>>{
             {"GET", own, V("s3cret"), std::nullopt, "", true, K::Cookie},
             {"GET", own, std::nullopt, V("s3cret"), "", true, K::Parameter},
             {"GET", own, std::nullopt, V("s3cret"), "", false, K::Parameter},
             {"GET", "127.0.0.1:8080", V("s3cret"), std::nullopt, "", true, K::Refused},
             {"GET", "localhost", V("s3cret"), std::nullopt, "", false, K::Refused},
             {"GET", "127.0.0.1:8080", V("s3cret"), std::nullopt, "token s3cret", false, K::Header},
             {"GET", "127.0.0.1:8080", std::nullopt, V("s3cret"), "", true, K::RedirectToOwnName},
             {"HEAD", "[::1]:8080", std::nullopt, V("s3cret"), "", true, K::RedirectToOwnName},
             {"GET", "127.0.0.1:8080", std::nullopt, V("s3cret"), "", false, K::ParameterOnly},
             {"POST", "localhost:8080", std::nullopt, V("s3cret"), "", true, K::ParameterOnly},
             {"GET", "127.0.0.1:8080", std::nullopt, V("wrong"), "", true, K::Refused}}) {
        EXPECT_EQ(checks.checkToken({method, host, cookie, parameter, authorization, navigation}),
                  expected)
            << method << " " << host << " " << navigation;
    }
    EXPECT_EQ(checks.ownNameLocation("/orvo/status?dir=a&token=s3cret"),
              "http://orvo-ab12.localhost:8080/orvo/status?dir=a&token=s3cret");

    for (const auto& [mode, dest, upgrade, navigation] :
         std::vector<std::tuple<const char*, const char*, const char*, bool>>{
             {"navigate", "document", "1", true},
             {"Navigate", "", "", true},
             {"", "document", "", true},
             {"", "", "1", true},  // a browser without fetch metadata
             {"cors", "empty", "1", false},
             {"no-cors", "image", "", false},
             {"", "", "", false},
             {"", "", "0", false}}) {
        EXPECT_EQ(isBrowserNavigation(mode, dest, upgrade), navigation)
            << mode << "|" << dest << "|" << upgrade;
    }
}

TEST(ContainerSecurityChecks, OwnHostNamesAreLocalhostNamesOfDnsLabels) {
    for (const std::string& name :
         std::vector<std::string>{"orvo.localhost", "ORVO-1.localhost", "a.b-c.localhost",
                                  "127.0.0.1.localhost", std::string(63, 'a') + ".localhost"}) {
        EXPECT_EQ(ownHostNameProblem(name), std::nullopt) << name;
    }
    for (const std::string& name : std::vector<std::string>{
             "", "localhost", ".localhost", "127.0.0.1", "[::1]", "::1", "orvo", "orvo.example",
             "orvo.localhost.", "orvo..localhost", "-orvo.localhost", "orvo-.localhost",
             "or_vo.localhost", "or vo.localhost", "orvo.localhost:8080", "a@b.localhost",
             "\xc3\xa9.localhost", std::string(64, 'a') + ".localhost",
             std::string(4, 'a') + "." + std::string(250, 'b') + ".localhost"}) {
        EXPECT_NE(ownHostNameProblem(name), std::nullopt) << name;
    }
    EXPECT_NE(ownHostNameProblem("localhost")->find("every server"), std::string::npos);
    const std::string name = randomOwnHostName();
    EXPECT_EQ(ownHostNameProblem(name), std::nullopt) << name;
    EXPECT_EQ(name.size(), std::string("orvo-.localhost").size() + 16) << name;
    EXPECT_NE(name, randomOwnHostName());

    for (const char* address : {"127.0.0.1", "127.0.0.2", "::1", "localhost", "0.0.0.0", "::"}) {
        EXPECT_TRUE(isLoopbackAddress(address)) << address;
    }
    for (const char* address : {"192.0.2.7", "fd00::5", "10.127.0.1"}) {
        EXPECT_FALSE(isLoopbackAddress(address)) << address;
    }
}

}  // namespace
}  // namespace kx::container
