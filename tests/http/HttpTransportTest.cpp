// The HTTP backend against raw servers that play SAP's service, well or badly.
#include <gtest/gtest.h>

#include <thread>

#include "CannedServer.h"
#include "HttpBackend.h"
#include "TadirRead.h"

using namespace orvex::sap;
using orvex::Result;
using namespace orvex::test;
using namespace std::chrono_literals;

namespace {

HttpOptions limits(std::chrono::milliseconds connect, std::chrono::milliseconds reply, std::chrono::milliseconds call) {
    HttpOptions options;
    options.connectTimeout = connect, options.replyTimeout = reply, options.callTimeout = call;
    return options;
}
// kQuick for the cases that end at a limit.
const HttpOptions kQuick = limits(500ms, 300ms, 1s), kPatient = limits(20s, 20s, 30s);

struct Client {
    Component component;
    orvex::Status logon;
    explicit Client(const std::string& server, HttpOptions options = kPatient) : component(httpBackendFactory(options)) {
        ConnectionProperties& props = component.connection().properties;
        props.User = "DEVELOPER", props.Password = "secret", props.Client = "001";
        props.ApplicationServer = server, props.SystemNumber = "00", props.System = "NPL";
        logon = component.connection().logon();
    }
};

}  // namespace

TEST(HttpAddress, ApplicationServerGivesTheServiceUrl) {
    struct Case {
        std::string server, number, host;  // host "" when the address is refused
        bool https = false;
        int port = 0;
        std::string base = "";
    };
    for (const Case& c : std::vector<Case>{
             {"sapdev", "7", "sapdev", false, 8007, ""},
             {"https://sap.example/prefix/", "00", "sap.example", true, 443, "/prefix"},
             {"http://[::1]:8080", "99", "::1", false, 8080, ""},
             {"[fd00::7]", "3", "fd00::7", false, 8003, ""},
             {"sapdev", "100", ""}, {"sapdev", "", ""}, {"sapdev:8000", "00", ""}, {"sap dev", "00", ""},
             {"/H/router/S/3299/H/sapdev", "00", ""}, {"http://host:99999", "00", ""}, {"http://host:0", "00", ""},
             {"http://user@host", "00", ""}, {"http://host/a?b", "00", ""}, {"http://host/a b", "00", ""},
             {"ftp://host", "00", ""}}) {
        ConnectionProperties props;
        props.ApplicationServer = c.server, props.SystemNumber = c.number;
        Result<Url> address = serverUrl(props);
        EXPECT_EQ(address.ok(), !c.host.empty()) << c.server;
        if (address) {
            EXPECT_EQ(std::tuple(address->https(), address->host(), address->port(), address->path()),
                      std::tuple(c.https, c.host, c.port, c.base)) << c.server;
        } else {
            EXPECT_EQ(address.failure().kind, orvex::FailureKind::Refused) << c.server;
        }
    }
}

TEST(HttpTransport, RequestsCarryEveryTableAndRefuseWhatXmlCannotCarry) {
    CannedServer server({CannedServer::okReply("RFC_PING"), CannedServer::okReply("BC_PR_INSERT"),
                         CannedServer::http(200, "text/xml", soap::buildResponse(tadirRead(), tadirReply(40)))});
    Client client(server.url());
    ASSERT_TRUE(client.logon);
    auto function = client.component.add("BC_PR_INSERT");
    function->tables("SOURCE");  // touched, left empty: still sent
    function->setExport("PROGRAM_NAME", "ZREP");
    EXPECT_TRUE(function->call());
    auto read = addTadirRead(client.component);
    ASSERT_TRUE(read->call());
    ASSERT_EQ(read->tables("DATA").rowCount(), 40);
    for (int i : {0, 17, 39})  // whole, the stripped last blank back
        EXPECT_EQ(read->tables("DATA").rows()[std::size_t(i)].get("WA"), tadirRow("A" + std::to_string(i)));

    const std::vector<std::string> seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);  // the logon's RFC_PING (exactly one), then the calls
    EXPECT_NE(seen[0].find("RFC_PING"), std::string::npos);
    for (const char* part : {"POST /sap/bc/soap/rfc?sap-client=001&sap-language=EN HTTP/1.1\r\n",
                             "\r\nContent-Type: text/xml; charset=utf-8\r\n",
                             "\r\nSOAPAction: urn:sap-com:document:sap:rfc:functions\r\n",
                             "\r\nAuthorization: Basic REVWRUxPUEVSOnNlY3JldA==\r\n",  // DEVELOPER:secret
                             "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">",
                             ":BC_PR_INSERT xmlns:urn=\"urn:sap-com:document:sap:rfc:functions\"",
                             "<SOURCE/>", "<PROGRAM_NAME>ZREP</PROGRAM_NAME>"})
        EXPECT_NE(seen[1].find(part), std::string::npos) << part << "\n" << seen[1];
    EXPECT_NE(seen[2].find("<FIELDS/>"), std::string::npos);  // asks for the widths the caller never touched

    // Values XML cannot carry are refused before anything leaves.
    for (auto [title, line, told] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"A\x01Z", "", "parameter TITLE_STRING holds the control character 0x01"},
             {"tab\tand\r\nlines", std::string("WRITE 'x'.\0", 11),
              "table SOURCE, row 2, column LINE holds the control character 0x00"}}) {
        auto insert = client.component.add("BC_PR_INSERT");
        insert->setExport("TITLE_STRING", title);
        orvex::sap::Table& source = insert->tables("SOURCE");
        source.setCell(source.addRow(), "LINE", "REPORT zrep.");
        source.setCell(source.addRow(), "LINE", line);
        const orvex::Status inserted = insert->call();
        ASSERT_FALSE(inserted);
        EXPECT_EQ(inserted.failure().kind, orvex::FailureKind::Refused);
        EXPECT_NE(inserted.failure().reason.find(told), std::string::npos) << inserted.failure().reason;
    }
    EXPECT_EQ(server.requests().size(), 3u);
}

// Each fault, and what the user is told of the failed logon or of the call after it.
TEST(HttpTransport, EveryFaultEndsInAFailureThatSaysWhy) {
    using Kind = orvex::FailureKind;
    const std::string full = soap::buildResponse(tadirRead(), tadirReply(50));
    const std::string cut = full.substr(0, full.size() / 2);
    const std::string ping = CannedServer::okReply("RFC_PING");
    auto html = [](int status, const std::string& body) { return CannedServer::http(status, "text/html", body); };
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // the logon's ping first
        bool logon;
        Kind kind;
        std::vector<std::string> told;  // in the failure's text
        int trickleFrom = -1;
    };
    for (const Case& c : std::vector<Case>{
             {"wrong password", {html(401, "<html><head><title>Logon Error</title></head><body><h1>401 Unauthorized"
                                           "</h1><p>Logon failed</p></body></html>")},
              false, Kind::Logon,
              {"the system refused user DEVELOPER in client 001: wrong user name, password or client",
               "HTTP 401 Unauthorized: Logon failed"}},
             {"service inactive",
              {html(403, "<html><body><h1>Forbidden</h1><p>Service is not active</p></body></html>")}, false,
              Kind::Service,
              {"403 Forbidden: service /sap/bc/soap/rfc is not active; ask the administrator to activate it in "
               "transaction SICF",
               "HTTP 403 Forbidden: Service is not active"}},
             {"ABAP exception",
              {ping, CannedServer::http(500, "text/xml",
                                        soap::buildFault("RFC_READ_TABLE", "TABLE_NOT_AVAILABLE", "Table TADIX gone"))},
              true, Kind::Function, {"RFC_READ_TABLE ended with exception TABLE_NOT_AVAILABLE: Table TADIX gone"}},
             {"HTML page instead of the reply",
              {ping, CannedServer::http(200, "text/html", "<html><body><p>Proxy logon required</p></body></html>")},
              true, Kind::Reply, {"not the reply of RFC_READ_TABLE", "Proxy logon required"}},
             {"connection closed mid-row",
              {ping, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(full.size()) + "\r\n\r\n" + cut},
              true, Kind::Unreachable, {"the connection to 127.0.0.1:", "broke off"}},
             {"never answers at logon", {""}, false, Kind::Timeout, {"no answer from 127.0.0.1:", "within 300 ms"}},
             // Bytes that keep coming, each before the reply timeout (60 s): the call's limit ends it.
             {"trickles", {ping, CannedServer::http(200, "text/xml", full)}, true, Kind::Timeout,
              {"took longer than 1 s"}, 1},
         }) {
        CannedServer server(c.answers, c.trickleFrom);
        HttpOptions options = c.kind == Kind::Timeout ? kQuick : kPatient;
        if (c.trickleFrom >= 0) options.replyTimeout = 60s;
        Client client(server.url(), options);
        ASSERT_EQ(client.logon.ok(), c.logon) << c.name << ": " << (client.logon ? "" : client.logon.failure().text());
        orvex::Failure failed;
        if (c.logon) {
            auto read = addTadirRead(client.component);
            const orvex::Status called = read->call();
            ASSERT_FALSE(called) << c.name;
            failed = called.failure();
        } else {
            failed = client.logon.failure();
        }
        EXPECT_EQ(failed.kind, c.kind) << c.name << ": " << failed.text();
        for (const std::string& text : c.told)
            EXPECT_NE(failed.text().find(text), std::string::npos) << c.name << ": " << failed.text();
    }
}

// Redirections are followed on the host the user named, at most five times.
TEST(HttpTransport, RedirectionsStayOnTheNamedHost) {
    auto redirect = [](const std::string& to) {
        return CannedServer::http(302, "text/html", "", "Location: " + to + "\r\n");
    };
    const std::string ping = CannedServer::okReply("RFC_PING");
    CannedServer elsewhere({ping});
    const std::string otherHost = "http://localhost:" + elsewhere.url().substr(elsewhere.url().rfind(':') + 1) + "/x";
    // The answers, how many requests come, what the failed logon tells ("" for success).
    using Case = std::tuple<std::vector<std::string>, std::size_t, std::string>;
    for (const auto& [answers, requests, told] : std::vector<Case>{
             {{redirect("/moved/sap/bc/soap/rfc?sap-client=001&sap-language=EN"), ping}, 2, ""},
             {{redirect("/loop")}, 6, "redirected more than 5 times"},
             {{redirect(otherHost)}, 1, "redirects to another host, " + otherHost}}) {
        SCOPED_TRACE(answers[0]);
        CannedServer server(answers);
        Client client(server.url());
        EXPECT_EQ(client.logon.ok(), told.empty());
        const std::vector<std::string> seen = server.requests();
        ASSERT_EQ(seen.size(), requests);
        if (told.empty()) {
            EXPECT_EQ(seen[1].rfind("POST /moved/sap/bc/soap/rfc?sap-client=001&sap-language=EN HTTP/1.1\r\n", 0), 0u);
            EXPECT_NE(seen[1].find("RFC_PING"), std::string::npos);
        } else {
            ASSERT_FALSE(client.logon);
            EXPECT_NE(client.logon.failure().text().find(told), std::string::npos) << client.logon.failure().text();
        }
    }
    EXPECT_TRUE(elsewhere.requests().empty());  // the password never went there
}

// A call the server holds ends at once when cancelled; the next call goes on a new connection.
TEST(HttpTransport, CancelEndsTheRunningCall) {
    CannedServer server({CannedServer::okReply("RFC_PING"), "",
                         CannedServer::http(200, "text/xml", soap::buildResponse(tadirRead(), tadirReply(3)))});
    Client client(server.url(), HttpOptions{});  // the program's limits, a minute and more
    ASSERT_TRUE(client.logon);
    auto held = addTadirRead(client.component);
    orvex::Status called;
    std::thread caller([&] { called = held->call(); });
    server.waitForRequests(2);
    client.component.connection().cancel();
    caller.join();
    ASSERT_FALSE(called);
    EXPECT_EQ(called.failure().kind, orvex::FailureKind::Cancelled);
    EXPECT_EQ(called.failure().reason, "Cancelled");
    EXPECT_TRUE(addTadirRead(client.component)->call());
}
