// The HTTP backend against raw servers that play SAP's service, well or
// badly, and over TLS.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <thread>

#include "CannedServer.h"
#include "HttpBackend.h"
#include "TadirRead.h"
#include "TempDir.h"

using namespace orvex::sap;
using namespace orvex::test;
using namespace std::chrono_literals;

namespace {

// Shorter limits than the program's.
HttpOptions quick() {
    HttpOptions options;
    options.connectTimeout = 2s, options.replyTimeout = 300ms, options.callTimeout = 1s;
    return options;
}

// A component after its logon to `server` as DEVELOPER/secret in client 001.
struct Client {
    Component component;
    bool logon;
    explicit Client(const std::string& server, HttpOptions options = quick()) : component(httpBackendFactory(options)) {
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
             {"sapdev", "100", ""}, {"sapdev", "", ""}, {"sapdev:8000", "00", ""},
             {"http://host:99999", "00", ""}, {"http://user@host", "00", ""}}) {
        ConnectionProperties props;
        props.ApplicationServer = c.server, props.SystemNumber = c.number;
        ServiceAddress address = resolveServiceAddress(props);
        EXPECT_EQ(address.valid, !c.host.empty()) << c.server;
        if (address.valid) {
            EXPECT_EQ(std::tuple(address.https, address.host, address.port, address.basePath),
                      std::tuple(c.https, c.host, c.port, c.base)) << c.server;
        }
    }
}

TEST(HttpTransport, RequestsCarryTheServiceHeadersCredentialsAndEveryTable) {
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
}

// Large answers are measured in bench/; here the limit on an answer's size.
TEST(HttpTransport, AnswersBeyondTheLimitFailAndTheConnectionRecovers) {
    CannedServer server({CannedServer::okReply("RFC_PING"),
                         CannedServer::http(200, "text/xml", soap::buildResponse(tadirRead(), tadirReply(40))),
                         CannedServer::http(200, "text/xml", soap::buildResponse(tadirRead(), tadirReply(3)))});
    HttpOptions options = quick();
    options.maxReplyBytes = 5'000;  // the 3-row answer fits, the 40-row one does not
    Client limited(server.url(), options);
    ASSERT_TRUE(limited.logon);
    auto tooLarge = addTadirRead(limited.component);
    EXPECT_FALSE(tooLarge->call());
    EXPECT_EQ(tooLarge->exception(), "COMMUNICATION_FAILURE");
    EXPECT_TRUE(addTadirRead(limited.component)->call());  // the connection recovers for the next call
}

// Each fault: what the server does, and how the logon or the call after it ends.
TEST(HttpTransport, EveryFaultEndsInAFailedLogonOrCallWithoutHanging) {
    const std::string full = soap::buildResponse(tadirRead(), tadirReply(50));
    const std::string cut = full.substr(0, full.size() / 2);
    const std::string ping = CannedServer::okReply("RFC_PING");
    auto html = [](int status) {
        return CannedServer::http(status, "text/html", "<html><body><h1>" + std::to_string(status) + "</h1></body></html>");
    };
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // the logon's ping first; none: no server at all
        bool logon;
        std::string exception;  // of the call after a good logon
        int trickleFrom = -1;
    };
    for (const Case& c : std::vector<Case>{
             {"server not running", {}, false, ""},
             {"401 at logon", {html(401)}, false, ""},
             {"never answers at logon", {""}, false, ""},
             {"403 HTML", {ping, html(403)}, true, "HTTP_403"},
             {"404 HTML", {ping, html(404)}, true, "HTTP_404"},
             {"SOAP fault",
              {ping, CannedServer::http(500, "text/xml", soap::buildFault("RFC_READ_TABLE", "DATA_BUFFER_EXCEEDED", "x"))},
              true, "DATA_BUFFER_EXCEEDED"},
             {"malformed XML", {ping, CannedServer::http(200, "text/xml", "<a><b></a>")}, true, soap::kInvalidResponse},
             {"cut mid-row", {ping, CannedServer::http(200, "text/xml", cut)}, true, soap::kInvalidResponse},
             {"connection closed mid-row",
              {ping, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(full.size()) + "\r\n\r\n" + cut},
              true, "COMMUNICATION_FAILURE"},
             {"never answers", {ping, ""}, true, "COMMUNICATION_FAILURE"},
             // Bytes that keep coming, each before the reply timeout: the call's own limit ends it.
             {"trickles", {ping, CannedServer::http(200, "text/xml", full)}, true, "COMMUNICATION_FAILURE", 1},
         }) {
        std::string url = "http://127.0.0.1:1";  // nothing listens on port 1
        std::optional<CannedServer> server;
        if (!c.answers.empty()) url = server.emplace(c.answers, c.trickleFrom).url();
        Client client(url);
        ASSERT_EQ(client.logon, c.logon) << c.name;
        if (c.logon) {
            auto read = addTadirRead(client.component);
            EXPECT_FALSE(read->call()) << c.name;
            EXPECT_EQ(read->exception(), c.exception) << c.name;
        }
    }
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
    X509_sign(cert, key, EVP_sha256());
    FILE* file = std::fopen(pemPath.c_str(), "w");
    PEM_write_X509(file, cert);
    std::fclose(file);
    return {cert, key};
}

TEST(HttpTransport, HttpsChecksTheServerCertificate) {
    orvex::testing::TempDir dir;
    const std::string pem = dir.file("ca.pem");
    auto [cert, key] = makeCertificate(pem);
    httplib::SSLServer tls(cert, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    tls.Post("/sap/bc/soap/rfc", [](const httplib::Request&, httplib::Response& res) {
        std::string reply = CannedServer::okReply("RFC_PING");
        res.set_content(reply.substr(reply.find("\r\n\r\n") + 4), "text/xml");
    });
    // The server's stop() is lost before its accept loop has begun; shutting
    // the listening socket down ends that loop whenever it begins.
    int listener = -1;
    tls.set_socket_options([&listener](int socket) { httplib::default_socket_options(socket), listener = socket; });
    int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });

    for (bool trusted : {false, true}) {
        HttpOptions options = quick();
        if (trusted) options.caFile = pem;  // otherwise the system store, which does not know it
        EXPECT_EQ(Client("https://127.0.0.1:" + std::to_string(port), options).logon, trusted);
    }
    ::shutdown(listener, SHUT_RDWR);
    thread.join();
}
