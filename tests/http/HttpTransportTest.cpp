// The HTTP backend against an in-process server of the same protocol, against
// raw servers that misbehave, and over TLS.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "CannedServer.h"
#include "HttpBackend.h"
#include "SoapEnvelope.h"
#include "SoapServer.h"

using namespace orvex::sap;
using orvex::test::CannedServer;
using namespace std::chrono_literals;

namespace {

// Column widths of TADIR, for full-width rows as RFC_READ_TABLE gives them.
const std::vector<int> kTadir = {4, 4, 40, 10, 10, 12, 1, 30, 1, 1, 8, 1, 20, 1, 1, 30, 10, 1, 1, 8, 8, 1};

std::string tadirRow(const std::string& name) {
    std::string row;
    for (std::size_t i = 0; i < kTadir.size(); ++i) {
        std::string cell = i == 0 ? "R3TR" : i == 1 ? "TABL" : i == 2 ? name : i == 4 ? "SAP" : "";
        cell.resize(static_cast<std::size_t>(kTadir[i]), ' ');
        row += (i ? "|" : "") + cell;
    }
    return row;  // 224 characters, ending in a blank the service strips
}

std::string nameOf(int i) { return "A" + std::to_string(i); }

// A small system: RFC_PING, and RFC_READ_TABLE on TADIR returning `rows` rows.
struct MiniSystem {
    std::atomic<int> rows{3};
    std::atomic<int> pings{0};
    std::mutex mutex;
    RfcRequest last;

    RfcReply operator()(const RfcRequest& request) {
        {
            std::lock_guard lock(mutex);
            last = request;
        }
        RfcReply reply;
        if (request.function == "RFC_PING") {
            ++pings;
            reply.ok = true;
        } else if (request.function == "RFC_READ_TABLE" && request.exports.count("QUERY_TABLE") &&
                   request.exports.at("QUERY_TABLE") == "TADIR") {
            reply.ok = true;
            RfcRows& data = reply.tables["DATA"];
            data.reserve(static_cast<std::size_t>(rows.load()));
            for (int i = 0; i < rows; ++i) data.emplace_back().set("WA", tadirRow(nameOf(i)));
            int offset = 0;
            for (int width : kTadir) {
                RfcRow& field = reply.tables["FIELDS"].emplace_back();
                field.set("OFFSET", std::to_string(offset));
                field.set("LENGTH", std::to_string(width));
                offset += width + 1;
            }
        } else {
            reply.exception = "TABLE_NOT_AVAILABLE";
        }
        return reply;
    }
};

bool developerLogon(const std::string& user, const std::string& password, const std::string& client) {
    return user == "DEVELOPER" && password == "secret" && client == "001";
}

ConnectionProperties propsFor(const std::string& server) {
    ConnectionProperties props;
    props.User = "DEVELOPER", props.Password = "secret", props.Client = "001";
    props.ApplicationServer = server, props.SystemNumber = "00", props.System = "NPL";
    return props;
}

HttpOptions shortTimeouts() {
    HttpOptions options;
    options.connectTimeout = 2s;
    options.replyTimeout = 300ms;
    options.callTimeout = 5s;
    return options;
}

// A served MiniSystem on a free loopback port.
struct Served {
    MiniSystem system;
    std::mutex logMutex;
    std::vector<std::string> log;
    SoapServer server{[this](const RfcRequest& r, const std::string&) { return system(r); }, developerLogon,
                      [this](const std::string& line) {
                          std::lock_guard lock(logMutex);
                          log.push_back(line);
                      }};
    int port = server.bind("127.0.0.1", 0);
    Served() { server.start(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

struct TadirCall {
    bool ok;
    std::string exception;
    RfcRows data;
};

TadirCall readTadir(Component& component, const std::string& table = "TADIR") {
    auto function = component.add("RFC_READ_TABLE");
    Table& options = function->tables("OPTIONS");
    options.setCell(options.addRow(), "TEXT", "Object = 'TABL' and obj_name like 'A%' ");
    function->tables("DATA");
    function->setExport("QUERY_TABLE", table);
    function->setExport("DELIMITER", "|");
    bool ok = function->call();
    return {ok, function->exception(), function->tables("DATA").rows()};
}

std::string pingReply() {
    RfcRequest ping;
    ping.function = "RFC_PING";
    RfcReply ok;
    ok.ok = true;
    return CannedServer::http(200, "text/xml", soap::buildResponse(ping, ok));
}

std::string html(int status) {
    return CannedServer::http(status, "text/html", "<html><body><h1>" + std::to_string(status) + "</h1></body></html>");
}

// A server stopped before it runs would run for ever; wait (bounded) until it does.
void waitRunning(const httplib::Server& server) {
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(1ms);
}

int closedPort() {
    CannedServer probe({"x"});
    return probe.port();  // nothing listens once it is gone
}

}  // namespace

TEST(HttpAddress, ApplicationServerGivesTheServiceUrl) {
    struct Case {
        std::string server, number;
        bool valid, https;
        std::string host;
        int port;
        std::string base;
    };
    for (const Case& c : std::vector<Case>{
             {"sapdev", "00", true, false, "sapdev", 8000, ""},
             {"10.0.0.5", "7", true, false, "10.0.0.5", 8007, ""},
             {"http://127.0.0.1:50000", "00", true, false, "127.0.0.1", 50000, ""},
             {"https://sap.example/prefix/", "00", true, true, "sap.example", 443, "/prefix"},
             {"http://[::1]:8080", "99", true, false, "::1", 8080, ""},
             {"sapdev", "100", false, false, "", 0, ""},
             {"sapdev", "", false, false, "", 0, ""},
             {"sapdev:8000", "00", false, false, "", 0, ""},
             {"http://", "00", false, false, "", 0, ""},
             {"http://host:99999", "00", false, false, "", 0, ""},
             {"http://user@host", "00", false, false, "", 0, ""},
         }) {
        ConnectionProperties props;
        props.ApplicationServer = c.server, props.SystemNumber = c.number;
        ServiceAddress address = resolveServiceAddress(props);
        EXPECT_EQ(address.valid, c.valid) << c.server;
        if (!c.valid) continue;
        EXPECT_EQ(address.https, c.https) << c.server;
        EXPECT_EQ(address.host, c.host) << c.server;
        EXPECT_EQ(address.port, c.port) << c.server;
        EXPECT_EQ(address.basePath, c.base) << c.server;
    }
    ServiceAddress address;
    address.basePath = "/p";
    EXPECT_EQ(serviceTarget(address, "001"), "/p/sap/bc/soap/rfc?sap-client=001&sap-language=EN");
    EXPECT_EQ(serviceTarget(address, "0&x=1"), "/p/sap/bc/soap/rfc?sap-client=0%26x%3D1&sap-language=EN");
}

TEST(HttpTransport, RequestsCarryTheServiceHeadersAndCredentials) {
    httplib::Server raw;
    std::mutex mutex;
    std::vector<httplib::Request> seen;
    raw.Post("/sap/bc/soap/rfc", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            seen.push_back(req);
        }
        std::string body = req.body;
        auto parsed = soap::parseRequest(body);
        RfcReply reply;
        reply.ok = true;
        reply.tables = parsed.request->tables;
        res.set_content(soap::buildResponse(*parsed.request, reply), "text/xml");
    });
    int port = raw.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { raw.listen_after_bind(); });
    waitRunning(raw);

    Component component(httpBackendFactory(shortTimeouts()));
    component.connection().properties = propsFor("http://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(component.connection().logon());
    auto function = component.add("BC_PR_INSERT");
    function->tables("SOURCE");  // touched, left empty: still sent
    function->setExport("PROGRAM_NAME", "ZREP");
    EXPECT_TRUE(function->call());
    component.connection().logoff();  // closes the kept-alive connection, so the server stops at once
    raw.stop();
    thread.join();

    ASSERT_EQ(seen.size(), 2u);  // the logon's RFC_PING, then the call
    EXPECT_NE(seen[0].body.find("RFC_PING"), std::string::npos);
    const httplib::Request& req = seen[1];
    EXPECT_EQ(req.get_param_value("sap-client"), "001");
    EXPECT_EQ(req.get_param_value("sap-language"), "EN");
    EXPECT_EQ(req.get_header_value("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(req.get_header_value("SOAPAction"), "urn:sap-com:document:sap:rfc:functions");
    EXPECT_EQ(req.get_header_value("Authorization"), "Basic REVWRUxPUEVSOnNlY3JldA==");  // DEVELOPER:secret
    EXPECT_NE(req.body.find("<SOURCE/>"), std::string::npos);
    EXPECT_NE(req.body.find("<PROGRAM_NAME>ZREP</PROGRAM_NAME>"), std::string::npos);
}

TEST(HttpTransport, LogonAndCallsAgainstTheServer) {
    Served served;
    Component component(httpBackendFactory(shortTimeouts()));
    Connection& connection = component.connection();

    for (auto [user, password, client] : {std::tuple{"DEVELOPER", "wrong", "001"}, {"DEVELOPER", "secret", "002"},
                                          {"", "", "001"}}) {
        connection.properties = propsFor(served.url());
        connection.properties.User = user, connection.properties.Password = password, connection.properties.Client = client;
        EXPECT_FALSE(connection.logon()) << user << "/" << password << "/" << client;
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_EQ(served.system.pings, 0);

    connection.properties = propsFor(served.url());
    ASSERT_TRUE(connection.logon());
    EXPECT_EQ(served.system.pings, 1);  // exactly one real call

    TadirCall read = readTadir(component);
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.data.size(), 3u);
    EXPECT_EQ(read.data[1].get("WA"), tadirRow("A1"));  // the stripped last blank is back
    {
        std::lock_guard lock(served.system.mutex);
        EXPECT_EQ(served.system.last.tables.count("FIELDS"), 1u);  // asked for the widths
        EXPECT_EQ(served.system.last.tables.count("DATA"), 1u);
    }

    // Tables the caller never touched are named all the same, so they come back.
    component.add("DD_TABL_GET")->call();
    {
        std::lock_guard lock(served.system.mutex);
        EXPECT_EQ(served.system.last.tables.count("DD03P_TAB_A"), 1u);
    }

    TadirCall missing = readTadir(component, "NOSUCH");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.exception, "TABLE_NOT_AVAILABLE");
    EXPECT_TRUE(connection.isOpen());  // the caller decides to log off

    std::lock_guard lock(served.logMutex);
    EXPECT_EQ(served.log.size(), 3u + 4u);  // three refused logons, ping, three calls
    EXPECT_NE(served.log.back().find("user=DEVELOPER client=001 RFC_READ_TABLE 500"), std::string::npos)
        << served.log.back();
}

TEST(HttpTransport, EveryFaultEndsInAFailedLogonOrCallWithoutHanging) {
    RfcRequest read;
    read.function = "RFC_READ_TABLE";
    read.tables["DATA"];
    RfcReply rows;
    rows.ok = true;
    for (int i = 0; i < 50; ++i) rows.tables["DATA"].emplace_back().set("WA", tadirRow(nameOf(i)));
    const std::string full = soap::buildResponse(read, rows);
    const std::string cut = full.substr(0, full.size() / 2);
    const std::string fault = soap::buildFault("RFC_READ_TABLE", "DATA_BUFFER_EXCEEDED", "too wide");

    struct Case {
        const char* name;
        std::vector<std::string> answers;  // the logon's ping first
        bool logon;
        std::string exception;  // of the call after a good logon
    };
    for (const Case& c : std::vector<Case>{
             {"401 at logon", {CannedServer::http(401, "text/html", "<html>Logon failed</html>")}, false, ""},
             {"never answers at logon", {""}, false, ""},
             {"403 HTML", {pingReply(), html(403)}, true, "HTTP_403"},
             {"404 HTML", {pingReply(), html(404)}, true, "HTTP_404"},
             {"SOAP fault", {pingReply(), CannedServer::http(500, "text/xml", fault)}, true, "DATA_BUFFER_EXCEEDED"},
             {"malformed XML", {pingReply(), CannedServer::http(200, "text/xml", "<a><b></a>")}, true,
              soap::kInvalidResponse},
             {"cut mid-row", {pingReply(), CannedServer::http(200, "text/xml", cut)}, true, soap::kInvalidResponse},
             {"connection closed mid-row",
              {pingReply(), "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                std::to_string(full.size()) + "\r\n\r\n" + cut},
              true, "COMMUNICATION_FAILURE"},
             {"never answers", {pingReply(), ""}, true, "COMMUNICATION_FAILURE"},
         }) {
        CannedServer server(c.answers);
        Component component(httpBackendFactory(shortTimeouts()));
        component.connection().properties = propsFor(server.url());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(component.connection().logon(), c.logon) << c.name;
        if (c.logon) {
            TadirCall call = readTadir(component);
            EXPECT_FALSE(call.ok) << c.name;
            EXPECT_EQ(call.exception, c.exception) << c.name;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.name;
    }

    Component component(httpBackendFactory(shortTimeouts()));
    component.connection().properties = propsFor("http://127.0.0.1:" + std::to_string(closedPort()));
    EXPECT_FALSE(component.connection().logon()) << "server not running";

    // Bytes that keep coming, each before the reply timeout: the call's own limit ends it.
    CannedServer trickling({pingReply(), CannedServer::http(200, "text/xml", full)}, 1);
    HttpOptions options = shortTimeouts();
    options.callTimeout = 1s;
    Component patient(httpBackendFactory(options));
    patient.connection().properties = propsFor(trickling.url());
    ASSERT_TRUE(patient.connection().logon());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(readTadir(patient).exception, "COMMUNICATION_FAILURE");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(HttpTransport, HundredThousandRowAnswerArrivesWhole) {
    Served served;
    served.system.rows = 100'000;
    HttpOptions options = shortTimeouts();
    options.replyTimeout = 30s;  // the server takes a while to build the answer
    Component component(httpBackendFactory(options));
    component.connection().properties = propsFor(served.url());
    ASSERT_TRUE(component.connection().logon());
    TadirCall read = readTadir(component);
    ASSERT_TRUE(read.ok) << read.exception;
    ASSERT_EQ(read.data.size(), 100'000u);
    for (int i : {0, 4711, 99'999}) EXPECT_EQ(read.data[static_cast<std::size_t>(i)].get("WA"), tadirRow(nameOf(i)));
}

TEST(HttpTransport, ReplyLargerThanTheLimitFails) {
    Served served;
    served.system.rows = 2'000;
    HttpOptions options = shortTimeouts();
    options.maxReplyBytes = 100'000;
    Component component(httpBackendFactory(options));
    component.connection().properties = propsFor(served.url());
    ASSERT_TRUE(component.connection().logon());
    EXPECT_EQ(readTadir(component).exception, "COMMUNICATION_FAILURE");
    served.system.rows = 3;
    EXPECT_TRUE(readTadir(component).ok);  // the connection recovers for the next call
}

// Concurrent clients are the load test's matter (ServedSandboxTest).
TEST(SoapServerTest, StrayRequestsGetHtmlOrFaultsNeverAnAnswer) {
    Served served;
    httplib::Client raw("127.0.0.1", served.port);
    auto other = raw.Get("/sap/bc/gui");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    EXPECT_NE(other->body.find("<html>"), std::string::npos);
    auto anonymous = raw.Post("/sap/bc/soap/rfc?sap-client=001", "<x/>", "text/xml");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 401);
    raw.set_basic_auth("DEVELOPER", "secret");
    auto garbage = raw.Post("/sap/bc/soap/rfc?sap-client=001", "<x", "text/xml");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 500);
}

// A self-signed certificate for 127.0.0.1, written to `pemPath`.
static std::pair<X509*, EVP_PKEY*> makeCertificate(const std::string& pemPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* file = std::fopen(pemPath.c_str(), "w");
    PEM_write_X509(file, cert);
    std::fclose(file);
    return {cert, key};
}

TEST(HttpTransport, HttpsChecksTheServerCertificate) {
    const std::string pem = (std::filesystem::temp_directory_path() /
                             ("orvex-http-ca-" + std::to_string(::getpid()) + ".pem")).string();
    auto [cert, key] = makeCertificate(pem);
    httplib::SSLServer tls(cert, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    tls.Post("/sap/bc/soap/rfc", [](const httplib::Request&, httplib::Response& res) {
        std::string reply = pingReply();
        res.set_content(reply.substr(reply.find("\r\n\r\n") + 4), "text/xml");
    });
    int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });
    waitRunning(tls);

    for (bool trusted : {false, true}) {
        HttpOptions options = shortTimeouts();
        if (trusted) options.caFile = pem;  // otherwise the system store, which does not know it
        Component component(httpBackendFactory(options));
        component.connection().properties = propsFor("https://127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(component.connection().logon(), trusted);
    }
    tls.stop();
    thread.join();
    std::filesystem::remove(pem);
}
