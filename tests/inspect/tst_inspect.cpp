// orvik-inspect, run as support staff run it. What the commands compute is tested at the
// library; here only that each command hands its input to it and prints the result.

#include "config/adapter.h"
#include "config/singboxconfig.h"
#include "config/xrayconfig.h"
#include "profiles/profileuri.h"
#include "tests/config/jsoncompare.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

// clang-format off
const QString kVlessUri = QStringLiteral("vless://0f8e6e1c-1a4b-4c4e-9d4e-2b1f6a3c5d7e@203.0.113.5:443?type=grpc&security=reality&sni=www.example.org&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&sid=6ba85179&serviceName=tunnel&fragment=100-200,10-20,tlshello#Helsinki");
const QString kNamedHostUri = QStringLiteral("trojan://secret-password@vpn.example.com:8443?security=tls&sni=vpn.example.com#Riga");
const QString kHysteriaUri = QStringLiteral("hy2://user:pass@198.51.100.7:8443?obfs=salamander&obfs-password=hidden#Oslo");
const PhysicalAdapter kExampleAdapter{QStringLiteral("Ethernet"), QStringLiteral("192.168.1.2"), QStringLiteral("192.168.1.1")};
// clang-format on

QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestInspect : public QObject
{
    Q_OBJECT

private:
    testenv::ProcessRun inspect(const QStringList& arguments, const QByteArray& input = {})
    {
        return testenv::runProcess(QStringLiteral(ORVIK_INSPECT_EXE), arguments, input);
    }

private slots:
    void answers_data();
    void answers();
    void parseLines();
    void documents();
    void adapterOfThisMachine();
};

void TestInspect::answers_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the whole standard output
    QTest::addColumn<QString>("err"); // a part of the standard error

    const QString missing = testenv::home() + QStringLiteral("/missing.txt");
    QTest::newRow("domain: URL") << QStringList({"domain", "https://user:pw@Mail.Example.com:8443/a?b#c"}) << QByteArray() << 0 << "mail.example.com\n" << "";
    QTest::newRow("domain: wildcard") << QStringList({"domain", "*.example.ru"}) << QByteArray() << 0 << "example.ru\n" << "";
    QTest::newRow("domain: refused") << QStringList({"domain", "localhost"}) << QByteArray() << 1 << "Укажите полный домен, например example.ru.\n" << "";
    QTest::newRow("domain: two inputs") << QStringList({"domain", "a.ru", "b.ru"}) << QByteArray() << 2 << "" << "usage: orvik-inspect domain INPUT";
    QTest::newRow("parse: no profile lines") << QStringList({"parse"}) << QByteArray("# see https://example.net\n") << 0 << "" << "no profile lines";
    QTest::newRow("parse: missing file") << QStringList({"parse", missing}) << QByteArray() << 2 << "" << "cannot read " + missing;
    QTest::newRow("parse: two files") << QStringList({"parse", missing, missing}) << QByteArray() << 2 << "" << "usage: orvik-inspect parse";
    QTest::newRow("parse: option") << QStringList({"parse", "--all"}) << QByteArray() << 2 << "" << "usage: orvik-inspect parse";
    QTest::newRow("singbox without URI") << QStringList({"singbox"}) << QByteArray() << 2 << "" << "profile URI is missing";
    QTest::newRow("two URIs") << QStringList({"xray", kVlessUri, kVlessUri}) << QByteArray() << 2 << "" << "exactly one profile URI";
    QTest::newRow("unknown option") << QStringList({"singbox", kVlessUri, "--tunnel"}) << QByteArray() << 2 << "" << "unknown option --tunnel";
    QTest::newRow("option without its value") << QStringList({"singbox", kVlessUri, "--xray-port"}) << QByteArray() << 2 << "" << "--xray-port needs a value";
    QTest::newRow("port 0") << QStringList({"singbox", kVlessUri, "--check-port=0"}) << QByteArray() << 2 << "" << "--check-port must be 1..65535";
    QTest::newRow("adapter with a host name for an address") << QStringList({"xray", kVlessUri, "--adapter", "eth0,router.lan,192.168.1.1"}) << QByteArray() << 2 << "" << "--adapter takes NAME,IPV4,GATEWAY";
    QTest::newRow("server address that is a name") << QStringList({"singbox", kNamedHostUri, "--server-address", "vpn.example.com"}) << QByteArray() << 2 << "" << "--server-address must be an IPv4 address";
    QTest::newRow("host name without --server-address") << QStringList({"singbox", kNamedHostUri}) << QByteArray() << 2 << "" << "\"vpn.example.com\" is not an IPv4 address";
    QTest::newRow("refused profile: the client's reason") << QStringList({"singbox", "vless://x@host"}) << QByteArray() << 1 << "" << "the client refuses this profile: Некорректный адрес сервера";
    QTest::newRow("xray for Hysteria2") << QStringList({"xray", kHysteriaUri}) << QByteArray() << 1 << "" << "a Hysteria2 profile has no Xray document";
    QTest::newRow("redact without URI") << QStringList({"redact"}) << QByteArray() << 2 << "" << "give exactly one profile URI";
    QTest::newRow("redact with a refused URI") << QStringList({"redact", "hy2://@203.0.113.5:443"}) << QByteArray() << 1 << "" << "В профиле Hysteria2 нет ключа";
    QTest::newRow("redact") << QStringList({"redact", kVlessUri}) << "\x1b[31mstart " + kVlessUri.toUtf8() + "\x1b[0m\nuser 0f8e6e1c-1a4b-4c4e-9d4e-2b1f6a3c5d7e at https://my.example.com/s/T0k3n\nпривет\n" << 0 << "start [скрыто]\nuser [скрыто] at [подписка]\nпривет\n" << "";
    QTest::newRow("adapter with an argument") << QStringList({"adapter", "eth0"}) << QByteArray() << 2 << "" << "takes no arguments";
    // clang-format on
}

void TestInspect::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const testenv::ProcessRun run = inspect(arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out), out);
    QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
}

// One JSON line per profile line, the same for the body as a file, on standard input and
// wrapped in base64.
void TestInspect::parseLines()
{
    const QList<QByteArray> lines = {kHysteriaUri.toUtf8(),
                                     "trojan://"
                                     "s3cret@cz.example.net:443?security=tls&sni=front.example.net&"
                                     "type=grpc&serviceName=tr#Prague%0A%01%09",
                                     "ss://YWVz@de.example.net:8388#Shadowsocks"};
    const QByteArray body = "#profile-title: sample\n\n" + lines.join('\n') + '\n';
    const QString file = testenv::home() + QStringLiteral("/body.txt");
    QFile written(file);
    QVERIFY(written.open(QIODevice::WriteOnly) && written.write(body) == body.size());
    written.close();

    const testenv::ProcessRun run = inspect({QStringLiteral("parse"), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("1 of 3 lines refused"), run.err.constData());
    // Strict JSON: control characters inside strings are escaped (Qt's reader lets them pass).
    for (const char c : run.out)
        QVERIFY(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
    const QList<QByteArray> printed = run.out.trimmed().split('\n');
    QCOMPARE(printed.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ServerProfile profile;
        QString error;
        const QJsonObject object = json(printed.at(i));
        if (!parseProfileUri(QString::fromUtf8(lines.at(i)), profile, &error)) {
            QCOMPARE(object, (QJsonObject{{"ok", false}, {"error", error}}));
            continue;
        }
        const ServerProfile& p = profile;
        const QJsonObject fields{{"kind", int(p.kind)},
                                 {"name", p.name},
                                 {"uri", p.uri},
                                 {"host", p.host},
                                 {"credential", p.credential},
                                 {"obfsPassword", p.obfsPassword},
                                 {"sni", p.sni},
                                 {"publicKey", p.publicKey},
                                 {"shortId", p.shortId},
                                 {"serviceName", p.serviceName},
                                 {"authority", p.authority},
                                 {"grpcMultiMode", p.grpcMultiMode},
                                 {"path", p.path},
                                 {"hostHeader", p.hostHeader},
                                 {"fingerprint", p.fingerprint},
                                 {"security", p.security},
                                 {"flow", p.flow},
                                 {"xhttpMode", p.xhttpMode},
                                 {"fragmentLengths", p.fragmentLengths},
                                 {"fragmentDelays", p.fragmentDelays},
                                 {"fragmentPackets", p.fragmentPackets},
                                 {"fragmentMaxSplit", p.fragmentMaxSplit},
                                 {"port", p.port}};
        QCOMPARE(object,
                 (QJsonObject{{"ok", true}, {"label", protocolLabel(p)}, {"profile", fields}}));
    }

    QByteArray encoded = body.toBase64();
    for (qsizetype i = 76; i < encoded.size(); i += 78)
        encoded.insert(i, "\r\n");
    QCOMPARE(inspect({QStringLiteral("parse")}, encoded).out, run.out);
    QCOMPARE(inspect({QStringLiteral("parse"), QStringLiteral("-")}, body).out, run.out);
}

// The options reach the document builders; without options, a latency check at fixed ports
// through a fixed example adapter, so the same command prints the same document everywhere.
void TestInspect::documents()
{
    const PhysicalAdapter adapter{QStringLiteral("Беспроводная сеть, 2"),
                                  QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.1")};
    testenv::ProcessRun run =
        inspect({"singbox", kNamedHostUri, "--tun", "--server-address", "198.51.100.20",
                 "--check-port", "4001", "--xray-port=4002", "--adapter",
                 "Беспроводная сеть, 2,10.0.0.7,10.0.0.1", "--bypass", "example.ru, bank.example",
                 "--apps", "firefox.exe,Telegram.exe", "--include"});
    QCOMPARE(run.exitCode, 0);
    COMPARE_JSON(json(run.out),
                 buildSingBoxConfig(testenv::parsedProfile(kNamedHostUri), "198.51.100.20", adapter,
                                    4001, 4002, true, {"example.ru", "bank.example"},
                                    {"firefox.exe", "Telegram.exe"}, true));

    run = inspect({QStringLiteral("singbox"), kHysteriaUri});
    COMPARE_JSON(json(run.out),
                 buildSingBoxConfig(testenv::parsedProfile(kHysteriaUri), "198.51.100.7",
                                    kExampleAdapter, 10808, 10809, false, {}, {}, false));

    run = inspect({"xray", kVlessUri, "--xray-port", "5555", "--tun"});
    COMPARE_JSON(json(run.out), buildXrayConfig(testenv::parsedProfile(kVlessUri), "203.0.113.5",
                                                kExampleAdapter, 5555));

    run = inspect({"xray", kNamedHostUri, "--server-address=198.51.100.20", "--adapter=,,"});
    QCOMPARE(run.exitCode, 0);
    COMPARE_JSON(json(run.out), buildXrayConfig(testenv::parsedProfile(kNamedHostUri),
                                                "198.51.100.20", {}, 10809));
}

void TestInspect::adapterOfThisMachine()
{
    const testenv::ProcessRun run = inspect({QStringLiteral("adapter")});
    const QJsonObject object = json(run.out);
    QCOMPARE(object.keys(), QStringList({"gateway", "interfaceName", "ipv4Address"}));
    const PhysicalAdapter shown{object["interfaceName"].toString(),
                                object["ipv4Address"].toString(), object["gateway"].toString()};
    QCOMPARE(shown, selectPhysicalAdapter());
    QCOMPARE(run.exitCode, shown.isUsable() ? 0 : 1);
}

ORVIK_TEST_MAIN(TestInspect, QCoreApplication)
#include "tst_inspect.moc"
