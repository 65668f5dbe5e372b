#include "config/singboxconfig.h"
#include "tests/config/jsoncompare.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>

Q_DECLARE_METATYPE(ServerProfile)
Q_DECLARE_METATYPE(PhysicalAdapter)

namespace {

const PhysicalAdapter kEthernet{QStringLiteral("Ethernet"), QStringLiteral("192.168.1.10"),
                                QStringLiteral("192.168.1.1")};

ServerProfile vlessProfile()
{
    return testenv::parsedProfile(QStringLiteral(
        "vless://0f8e6e1c-1a4b-4c4e-9d4e-2b1f6a3c5d7e@vpn.example.com:443?security=tls&sni=s"));
}

ServerProfile hysteriaProfile(const QString& obfsPassword)
{
    return testenv::parsedProfile(
        QStringLiteral("hy2://user:pass@hy.example.com:8443?obfs=salamander&obfs-password=") +
        obfsPassword);
}

// A connection of a VLESS profile through kEthernet, without split tunnelling. Every row
// below states only what it changes in this document.
// clang-format off
const char kConnection[] = R"({
  "log": {"level": "warn"},
  "dns": {
    "servers": [
      {"type": "udp", "tag": "local-dns", "server": "192.168.1.1", "server_port": 53, "detour": "direct-out"},
      {"type": "https", "tag": "proxy-dns", "server": "1.1.1.1", "server_port": 443, "path": "/dns-query", "detour": "vpn-out", "tls": {"enabled": true, "server_name": "cloudflare-dns.com"}}
    ],
    "rules": [], "final": "proxy-dns", "strategy": "ipv4_only", "reverse_mapping": true
  },
  "inbounds": [
    {"type": "socks", "tag": "check-in", "listen": "127.0.0.1", "listen_port": 20001},
    {"type": "tun", "tag": "tun-in", "interface_name": "OrvikVPN", "address": ["172.19.0.1/30", "fdfe:dcba:9876::1/126"], "mtu": 1400, "auto_route": true, "strict_route": true, "stack": "mixed",
     "route_exclude_address": ["203.0.113.5/32", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "fe80::/10", "fc00::/7"]}
  ],
  "outbounds": [
    {"type": "socks", "tag": "vpn-out", "server": "127.0.0.1", "server_port": 20002, "version": "5"},
    {"type": "direct", "tag": "direct-out", "bind_interface": "Ethernet", "inet4_bind_address": "192.168.1.10"}
  ],
  "route": {
    "rules": [
      {"inbound": ["check-in"], "action": "route", "outbound": "vpn-out"},
      {"inbound": ["tun-in"], "action": "sniff", "timeout": "500ms"},
      {"inbound": ["tun-in"], "protocol": ["dns"], "action": "hijack-dns"}
    ],
    "final": "vpn-out", "default_domain_resolver": "local-dns"
  }
})";
// clang-format on

const char kBaseRouteRules[] = R"(
      {"inbound": ["check-in"], "action": "route", "outbound": "vpn-out"},
      {"inbound": ["tun-in"], "action": "sniff", "timeout": "500ms"},
      {"inbound": ["tun-in"], "protocol": ["dns"], "action": "hijack-dns"})";

// Replaces the members named by "a/b" paths in the document.
QJsonObject patched(QJsonObject document, const QJsonObject& changes)
{
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const QStringList path = change.key().split(QLatin1Char('/'));
        if (path.size() == 1) {
            document.insert(path[0], change.value());
        } else {
            QJsonObject inner = document.value(path[0]).toObject();
            inner.insert(path[1], change.value());
            document.insert(path[0], inner);
        }
    }
    return document;
}

// The route rules: the three fixed ones followed by the given ones.
QByteArray routeRules(const QByteArray& extra)
{
    return QByteArray("[") + kBaseRouteRules + "," + extra + "]";
}

} // namespace

class TestSingBoxConfig : public QObject
{
    Q_OBJECT

private slots:
    void document_data();
    void document();
};

void TestSingBoxConfig::document_data()
{
    // clang-format off
    QTest::addColumn<ServerProfile>("profile");
    QTest::addColumn<PhysicalAdapter>("adapter");
    QTest::addColumn<bool>("tunMode");
    QTest::addColumn<QStringList>("bypassDomains");
    QTest::addColumn<QStringList>("appProcesses");
    QTest::addColumn<bool>("includeMode");
    QTest::addColumn<QByteArray>("changes");

    const QStringList none;
    const QStringList apps{QStringLiteral("firefox.exe"), QStringLiteral("Telegram.exe")};
    const QStringList bypass{QStringLiteral("example.ru"), QStringLiteral("bank.example")};
    const PhysicalAdapter noName{QString(), QStringLiteral("192.168.1.10"), QStringLiteral("192.168.1.1")};
    const PhysicalAdapter noAddress{QStringLiteral("Ethernet"), QString(), QStringLiteral("192.168.1.1")};
    const PhysicalAdapter noGateway{QStringLiteral("Ethernet"), QStringLiteral("192.168.1.10"), QString()};
    const QByteArray hy2 = R"({"type": "hysteria2", "tag": "vpn-out", "server": "203.0.113.5", "server_port": 8443, "password": "user:pass", "tls": {"enabled": true, "server_name": "hy.example.com"})";
    const QByteArray bound = R"("bind_interface": "Ethernet", "inet4_bind_address": "192.168.1.10")";
    const QByteArray direct = R"({"type": "direct", "tag": "direct-out", )" + bound + "}";
    const QByteArray appRule = R"({"process_name": ["firefox.exe", "Telegram.exe"], "action": "route", )";
    const QByteArray bypassRule = R"({"domain": ["example.ru", "bank.example"], "domain_suffix": [".example.ru", ".bank.example"], "action": "route", )";
    const QByteArray includeFinals = R"("dns/final": "local-dns", "route/final": "direct-out")";

    QTest::newRow("connection") << vlessProfile() << kEthernet << true << none << none << false << QByteArray("{}");
    QTest::newRow("latency check: only the check inbound") << vlessProfile() << kEthernet << false << none << none << false << QByteArray(R"({"inbounds": [{"type": "socks", "tag": "check-in", "listen": "127.0.0.1", "listen_port": 20001}]})");
    QTest::newRow("hysteria2 without obfs, bound to the adapter") << hysteriaProfile(QString()) << kEthernet << true << none << none << false << R"({"outbounds": [)" + hy2 + ", " + bound + "}, " + direct + "]}";
    QTest::newRow("hysteria2 with salamander obfs") << hysteriaProfile(QStringLiteral("obfs-secret")) << kEthernet << true << none << none << false << R"({"outbounds": [)" + hy2 + R"(, "obfs": {"type": "salamander", "password": "obfs-secret"}, )" + bound + "}, " + direct + "]}";
    QTest::newRow("hysteria2, adapter without name: nothing bound") << hysteriaProfile(QString()) << noName << true << none << none << false << R"({"outbounds": [)" + hy2 + R"(}, {"type": "direct", "tag": "direct-out"}]})";
    QTest::newRow("adapter without address: direct-out unbound") << vlessProfile() << noAddress << true << none << none << false << QByteArray(R"({"outbounds": [{"type": "socks", "tag": "vpn-out", "server": "127.0.0.1", "server_port": 20002, "version": "5"}, {"type": "direct", "tag": "direct-out"}]})");
    QTest::newRow("adapter without gateway: local DNS at 1.1.1.1") << vlessProfile() << noGateway << true << none << none << false << QByteArray(R"({"dns/servers": [{"type": "udp", "tag": "local-dns", "server": "1.1.1.1", "server_port": 53, "detour": "direct-out"}, {"type": "https", "tag": "proxy-dns", "server": "1.1.1.1", "server_port": 443, "path": "/dns-query", "detour": "vpn-out", "tls": {"enabled": true, "server_name": "cloudflare-dns.com"}}]})");
    QTest::newRow("bypass domains, in order, with dot suffixes") << vlessProfile() << kEthernet << true << bypass << none << false << R"({"dns/rules": [)" + bypassRule + R"("server": "local-dns"}], "route/rules": )" + routeRules(bypassRule + R"("outbound": "direct-out"})") + "}";
    QTest::newRow("apps excluded: direct, resolved locally") << vlessProfile() << kEthernet << true << none << apps << false << R"({"dns/rules": [)" + appRule + R"("server": "local-dns"}], "route/rules": )" + routeRules(appRule + R"("outbound": "direct-out"})") + "}";
    QTest::newRow("apps included: tunnelled, everything else direct") << vlessProfile() << kEthernet << true << none << apps << true << R"({"dns/rules": [)" + appRule + R"("server": "proxy-dns"}], )" + includeFinals + R"(, "route/rules": )" + routeRules(appRule + R"("outbound": "vpn-out"})") + "}";
    QTest::newRow("include mode without apps: only the finals change") << vlessProfile() << kEthernet << true << none << none << true << "{" + includeFinals + "}";
    QTest::newRow("bypass rules come before the app rules") << vlessProfile() << kEthernet << true << bypass << apps << true << R"({"dns/rules": [)" + bypassRule + R"("server": "local-dns"}, )" + appRule + R"("server": "proxy-dns"}], )" + includeFinals + R"(, "route/rules": )" + routeRules(bypassRule + R"("outbound": "direct-out"}, )" + appRule + R"("outbound": "vpn-out"})") + "}";
    // clang-format on
}

void TestSingBoxConfig::document()
{
    QFETCH(ServerProfile, profile);
    QFETCH(PhysicalAdapter, adapter);
    QFETCH(bool, tunMode);
    QFETCH(QStringList, bypassDomains);
    QFETCH(QStringList, appProcesses);
    QFETCH(bool, includeMode);
    QFETCH(QByteArray, changes);

    const QJsonObject actual =
        buildSingBoxConfig(profile, QStringLiteral("203.0.113.5"), adapter, 20001, 20002, tunMode,
                           bypassDomains, appProcesses, includeMode);
    COMPARE_JSON(actual, patched(jsonObject(kConnection), jsonObject(changes.constData())));
}

ORVIK_TEST_MAIN(TestSingBoxConfig, QCoreApplication)
#include "tst_singboxconfig.moc"
