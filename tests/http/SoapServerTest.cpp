// The SOAP RFC service in this process: credentials, bounds, slow clients.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "SoapEnvelope.h"
#include "SoapService.h"
#include "tests/support/Loopback.h"

using namespace orvex::sap;

namespace {

RfcResult answerEveryCall(const RfcRequest&, const std::string&) { return RfcReply{}; }

bool developerOnly(const std::string& user, const std::string& password, const std::string& client) {
    return user == "DEVELOPER" && password == "se:cret" && client == "001";
}

std::string pingEnvelope() { return *soap::buildRequest({"RFC_PING", {}, {}}); }

const std::string kGoodLogon = "Basic REVWRUxPUEVSOnNlOmNyZXQ=";  // DEVELOPER:se:cret

// A client that writes raw bytes; its reads give up after 20 s.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval limit{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address = orvex::testing::loopbackAddress(port);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);  // a failure shows in send
    }
    ~RawClient() { ::close(fd_); }
    void hangUp() { ::shutdown(fd_, SHUT_RDWR); }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    std::string head() {
        while (received_.find("\r\n\r\n") == std::string::npos)
            if (readSome() <= 0) return {};
        const std::size_t end = received_.find("\r\n\r\n") + 4;
        std::string head = received_.substr(0, end);
        received_.erase(0, end);
        return head;
    }
    // True when the server closes or resets, whatever it sends first.
    bool hungUp() {
        ssize_t n;
        while ((n = readSome()) > 0) {
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // A byte of never-ending headers every 50 ms, until either side hangs up
    // (20 s at most). False when neither did.
    bool trickle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            pollfd answer{fd_, POLLIN, 0};
            if (::poll(&answer, 1, 50) != 0) {
                if (readSome() <= 0) return true;
            } else if (!send("x")) {
                return true;
            }
        }
        return false;
    }

private:
    ssize_t readSome() {
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
        return n;
    }

    int fd_ = -1;
    std::string received_;
};

// Slow clients, each trickling on a thread of its own, hung up on at the end.
struct Tricklers {
    std::vector<std::unique_ptr<RawClient>> clients;
    std::vector<std::future<bool>> ends;  // true when the server hung up
    Tricklers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            RawClient& client = *clients.emplace_back(std::make_unique<RawClient>(port));
            client.send("POST /sap/bc/soap/rfc?sap-client=001 HTTP/1.1\r\nX-Slow: ");
            ends.push_back(std::async(std::launch::async, [&client] { return client.trickle(); }));
        }
    }
    ~Tricklers() {
        for (auto& client : clients) client->hangUp();
    }
    int hungUp() {
        return static_cast<int>(std::count_if(ends.begin(), ends.end(), [](auto& end) { return end.get(); }));
    }
};

int serve(SoapServer& server) {
    const int port = server.bind("127.0.0.1", 0).value_or(0);
    if (port > 0) server.start();
    return port;
}

std::string post(const std::string& headers, std::size_t length, const std::string& path = "/sap/bc/soap/rfc",
                 const std::string& client = "001") {
    return "POST " + path + "?sap-client=" + client + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" +
           headers + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

std::string gzip(const std::string& body) {
    std::string packed;
    httplib::detail::gzip_compressor().compress(body.data(), body.size(), true,
                                                [&packed](const char* data, std::size_t size) {
                                                    packed.append(data, size);
                                                    return true;
                                                });
    return packed;
}

}  // namespace

TEST(SoapServer, OnlyWellFormedBasicCredentialsLogOn) {
    const std::pair<const char*, int> cases[] = {
        {"Basic REVWRUxPUEVSOnNlOmNyZXQ=", 200},  // DEVELOPER:se:cret, a colon in the password
        {"basic REVWRUxPUEVSOnNlOmNyZXQ=", 200},
        {"Basic REVWRUxPUEVSOnNlOmNyZXQ", 401},   // padding missing
        {"Basic REVWRUxPUEVS=OnNlOmNyZXQ=", 401},  // padding inside
        {"Basic REVWRUxPUEVS", 401},              // no colon
        {"Basic !!!!", 401},
        {"Bearer REVWRUxPUEVSOnNlOmNyZXQ=", 401},
        {"", 401},
    };
    for (const auto& [authorization, status] : cases) {
        SoapAnswer answer = answerSoapRequest(answerEveryCall, developerOnly, authorization, "001", pingEnvelope());
        EXPECT_EQ(answer.status, status) << authorization;
        EXPECT_EQ(answer.function, status == 200 ? "RFC_PING" : "") << authorization;
    }
    EXPECT_EQ(answerSoapRequest(answerEveryCall, developerOnly, cases[0].first, "002", pingEnvelope()).status, 401);
    // The logon page names the client the request asked for: as text, never as markup.
    const SoapLogon hostile =
        checkSoapLogon(developerOnly, cases[0].first, "</p><script>&\x01", [](const std::string&) { return false; });
    ASSERT_TRUE(hostile.refusal);
    EXPECT_EQ(hostile.refusal->body,
              "<html><head><title>Unauthorized</title></head><body><h1>401 Unauthorized</h1><p>Logon failed: client "
              "&lt;/p&gt;&lt;script&gt;&amp;&#01; does not exist in the system</p></body></html>");
}

// Nothing of a body is read before the logon is taken: 15 MB announced and
// none sent is answered at once and closed (waiting would take a minute).
// Past 16 MiB, announced or unpacked from gzip, or past 64 KiB of line and
// headers, a request is refused; within the bounds it is answered.
TEST(SoapServer, RequestsAreBoundAndLogonComesBeforeTheBody) {
    SoapServer::Options options;
    options.requestDeadline = std::chrono::seconds(60);
    options.headerDeadline = std::chrono::seconds(60);
    options.clientExists = [](const std::string& client) { return client == "001"; };
    SoapServer server(answerEveryCall, developerOnly, {}, options);
    const int port = serve(server);
    ASSERT_GT(port, 0);

    const std::size_t huge = 15'000'000;
    const std::string logon = "Authorization: " + kGoodLogon + "\r\n", zipped = logon + "Content-Encoding: gzip\r\n";
    const std::string ping = pingEnvelope();
    std::string bomb = ping;
    bomb.insert(bomb.rfind("</SOAP-ENV:Body>"), std::size_t(17) << 20, ' ');
    const std::string packedPing = gzip(ping), packedBomb = gzip(bomb);
    std::string flood = "POST /sap/bc/soap/rfc?sap-client=001 HTTP/1.1\r\n";
    for (int i = 0; i < 10'000; ++i) flood += "X-Flood-" + std::to_string(i) + ": y\r\n";  // 160 KiB
    struct Case {
        std::string head, body;
        std::string status;  // "" when only the hang-up counts
    };
    const Case cases[] = {
        {post("", huge), "", "401"},                                                        // no credentials
        {post("Authorization: Basic REVWRUxPUEVSOnNlY3JldA==\r\n", huge), "", "401"},      // wrong password
        {post(logon, huge, "/sap/bc/soap/rfc", "999"), "", "401"},                           // no such client
        {post("Expect: 100-continue\r\n", huge), "", "401"},  // waits for "100 Continue"
        {post("", huge, "/sap/bc/other"), "", "404"},
        {post(logon, (std::size_t(16) << 20) + 1), "", "413"},
        {post(zipped, packedBomb.size()), packedBomb, "413"},
        {flood, "", ""},
        {post(logon, ping.size()), ping, "200"},
        {post(logon + "Expect: 100-continue\r\n", ping.size()), ping, "200"},
        {post(zipped, packedPing.size()), packedPing, "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.substr(0, 200));
        RawClient client(port);
        ASSERT_TRUE(client.send(c.head));
        if (c.status == "200" && c.head.find("Expect:") != std::string::npos) {
            EXPECT_EQ(client.head().substr(0, 12), "HTTP/1.1 100");
        }
        client.send(c.body);  // the server may hang up before it has all of it
        if (c.status.empty()) {
            EXPECT_TRUE(client.hungUp());
            continue;
        }
        const std::string head = client.head();
        EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 " + c.status) << head;
        if (c.status == "200") continue;
        EXPECT_NE(head.find("Connection: close"), std::string::npos) << head;
        EXPECT_TRUE(client.hungUp());
    }
}

// While others wait for a worker, a head that does not come at once gives
// way: a good client queued behind three times as many slow clients as there
// are workers is answered long before their header deadline (40 s; its read
// gives up after 20). With nobody waiting, a head still loses its worker at
// the header deadline.
TEST(SoapServer, SlowClientsGiveWayAndLoseTheirWorkerAtTheHeaderDeadline) {
    SoapServer::Options options;
    options.threads = 2;
    options.requestDeadline = std::chrono::seconds(60);
    options.headerDeadline = std::chrono::seconds(40);
    SoapServer server(answerEveryCall, developerOnly, {}, options);
    const int port = serve(server);
    ASSERT_GT(port, 0);
    {
        Tricklers slow(port, 3 * options.threads);
        httplib::Client good("127.0.0.1", port);
        good.set_read_timeout(std::chrono::seconds(20));
        good.set_basic_auth("DEVELOPER", "se:cret");
        auto result = good.Post("/sap/bc/soap/rfc?sap-client=001", pingEnvelope(), "text/xml");
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
    }
    options.threads = 1;
    options.headerDeadline = std::chrono::milliseconds(300);
    SoapServer strict(answerEveryCall, developerOnly, {}, options);
    const int other = serve(strict);
    ASSERT_GT(other, 0);
    Tricklers slow(other, 1);
    EXPECT_EQ(slow.hungUp(), 1);
}

// A request that is no XML gets a SOAP fault and never reaches the system.
TEST(SoapServer, RequestsThatAreNoXmlGetAFaultAndNoCall) {
    int calls = 0;
    const SoapServer::Handler counting = [&calls](const RfcRequest&, const std::string&) -> RfcResult {
        ++calls;
        return RfcReply{};
    };
    std::string body = *soap::buildRequest({"RFC_READ_TABLE", {{"QUERY_TABLE", "TADIR#CUT#"}}, {}});
    body.replace(body.find("#CUT#"), 5, "&#0;");
    const SoapAnswer answer = answerSoapRequest(counting, developerOnly, kGoodLogon, "001", body);
    EXPECT_EQ(answer.status, 500);
    EXPECT_NE(answer.body.find("<faultstring>INVALID_REQUEST</faultstring>"), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find("the character reference &amp;#0; names no character XML allows"), std::string::npos)
        << answer.body;
    EXPECT_EQ(calls, 0);
}
