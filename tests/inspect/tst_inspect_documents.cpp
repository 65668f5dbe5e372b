#include "config/adapter.h"
#include "config/singboxconfig.h"
#include "config/xrayconfig.h"
#include "profiles/profileuri.h"
#include "tests/config/jsoncompare.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>

namespace {

const QString kVlessUri = QStringLiteral(
    "vless://0f8e6e1c-1a4b-4c4e-9d4e-2b1f6a3c5d7e@203.0.113.5:443?type=grpc&security=reality"
    "&sni=www.example.org&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&sid=6ba85179"
    "&serviceName=tunnel&fragment=100-200,10-20,tlshello#Helsinki");
const QString kNamedHostUri = QStringLiteral(
    "trojan://secret-password@vpn.example.com:8443?security=tls&sni=vpn.example.com#Riga");
const QString kHysteriaUri =
    QStringLiteral("hy2://user:pass@198.51.100.7:8443?obfs=salamander&obfs-password=hidden#Oslo");

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Run inspect(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(ORVIK_INSPECT_EXE), arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    Run run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QJsonObject parsedOutput(const Run& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << run.out << run.err;
    return document.object();
}

ServerProfile profileOf(const QString& uri)
{
    ServerProfile profile;
    QString error;
    if (!parseProfileUri(uri, profile, &error))
        qWarning() << "the test profile is refused:" << error;
    return profile;
}

} // namespace

class TestInspectDocuments : public QObject
{
    Q_OBJECT

private slots:
    void errors_data();
    void errors();
    void singBoxWithEveryOption();
    void singBoxDefaults();
    void xrayDocument();
    void redactStandardInput();
    void adapterOfThisMachine();
};

void TestInspectDocuments::errors_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("singbox without URI") << QStringList{QStringLiteral("singbox")} << 2 << QStringLiteral("profile URI is missing");
    QTest::newRow("two URIs") << QStringList{QStringLiteral("xray"), kVlessUri, kVlessUri} << 2 << QStringLiteral("exactly one profile URI");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("singbox"), kVlessUri, QStringLiteral("--tunnel")} << 2 << QStringLiteral("unknown option --tunnel");
    QTest::newRow("option without its value") << QStringList{QStringLiteral("singbox"), kVlessUri, QStringLiteral("--xray-port")} << 2 << QStringLiteral("--xray-port needs a value");
    QTest::newRow("port 0") << QStringList{QStringLiteral("singbox"), kVlessUri, QStringLiteral("--check-port=0")} << 2 << QStringLiteral("--check-port must be 1..65535");
    QTest::newRow("adapter without addresses") << QStringList{QStringLiteral("xray"), kVlessUri, QStringLiteral("--adapter"), QStringLiteral("eth0")} << 2 << QStringLiteral("--adapter takes NAME,IPV4,GATEWAY");
    QTest::newRow("adapter with a host name for an address") << QStringList{QStringLiteral("xray"), kVlessUri, QStringLiteral("--adapter"), QStringLiteral("eth0,router.lan,192.168.1.1")} << 2 << QStringLiteral("--adapter takes NAME,IPV4,GATEWAY");
    QTest::newRow("server address that is a name") << QStringList{QStringLiteral("singbox"), kNamedHostUri, QStringLiteral("--server-address"), QStringLiteral("vpn.example.com")} << 2 << QStringLiteral("--server-address must be an IPv4 address");
    QTest::newRow("host name without --server-address") << QStringList{QStringLiteral("singbox"), kNamedHostUri} << 2 << QStringLiteral("\"vpn.example.com\" is not an IPv4 address");
    QTest::newRow("refused profile: the client's reason") << QStringList{QStringLiteral("singbox"), QStringLiteral("vless://x@host")} << 1 << QStringLiteral("the client refuses this profile: Некорректный адрес сервера");
    QTest::newRow("unsupported scheme") << QStringList{QStringLiteral("xray"), QStringLiteral("vmess://x@203.0.113.5:443")} << 1 << QStringLiteral("Неподдерживаемый протокол: vmess");
    QTest::newRow("xray for Hysteria2") << QStringList{QStringLiteral("xray"), kHysteriaUri} << 1 << QStringLiteral("a Hysteria2 profile has no Xray document");
    QTest::newRow("redact without URI") << QStringList{QStringLiteral("redact")} << 2 << QStringLiteral("give exactly one profile URI");
    QTest::newRow("redact with a refused URI") << QStringList{QStringLiteral("redact"), QStringLiteral("hy2://@203.0.113.5:443")} << 1 << QStringLiteral("В профиле Hysteria2 нет ключа");
    QTest::newRow("adapter with an argument") << QStringList{QStringLiteral("adapter"), QStringLiteral("eth0")} << 2 << QStringLiteral("takes no arguments");
    // clang-format on
}

void TestInspectDocuments::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const Run run = inspect(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestInspectDocuments::singBoxWithEveryOption()
{
    const Run run = inspect({QStringLiteral("singbox"), kNamedHostUri, QStringLiteral("--tun"),
                             QStringLiteral("--server-address"), QStringLiteral("198.51.100.20"),
                             QStringLiteral("--check-port"), QStringLiteral("4001"),
                             QStringLiteral("--xray-port=4002"), QStringLiteral("--adapter"),
                             QStringLiteral("Беспроводная сеть, 2,10.0.0.7,10.0.0.1"),
                             QStringLiteral("--bypass"), QStringLiteral("example.ru, bank.example"),
                             QStringLiteral("--apps"), QStringLiteral("firefox.exe,Telegram.exe"),
                             QStringLiteral("--include")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("\n    ")); // indented
    const PhysicalAdapter adapter{QStringLiteral("Беспроводная сеть, 2"),
                                  QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.1")};
    COMPARE_JSON(parsedOutput(run),
                 buildSingBoxConfig(
                     profileOf(kNamedHostUri), QStringLiteral("198.51.100.20"), adapter, 4001, 4002,
                     true, {QStringLiteral("example.ru"), QStringLiteral("bank.example")},
                     {QStringLiteral("firefox.exe"), QStringLiteral("Telegram.exe")}, true));
}

// Without options: a latency check at fixed ports through a fixed example adapter, so that
// the same command prints the same document everywhere.
void TestInspectDocuments::singBoxDefaults()
{
    const Run run = inspect({QStringLiteral("singbox"), kHysteriaUri});
    QCOMPARE(run.exitCode, 0);
    const PhysicalAdapter adapter{QStringLiteral("Ethernet"), QStringLiteral("192.168.1.2"),
                                  QStringLiteral("192.168.1.1")};
    COMPARE_JSON(parsedOutput(run),
                 buildSingBoxConfig(profileOf(kHysteriaUri), QStringLiteral("198.51.100.7"),
                                    adapter, 10808, 10809, false, {}, {}, false));
}

void TestInspectDocuments::xrayDocument()
{
    const Run bound = inspect({QStringLiteral("xray"), kVlessUri, QStringLiteral("--xray-port"),
                               QStringLiteral("5555"), QStringLiteral("--tun")});
    QCOMPARE(bound.exitCode, 0);
    COMPARE_JSON(parsedOutput(bound),
                 buildXrayConfig(profileOf(kVlessUri), QStringLiteral("203.0.113.5"),
                                 {QStringLiteral("Ethernet"), QStringLiteral("192.168.1.2"),
                                  QStringLiteral("192.168.1.1")},
                                 5555));

    const Run unbound =
        inspect({QStringLiteral("xray"), kNamedHostUri,
                 QStringLiteral("--server-address=198.51.100.20"), QStringLiteral("--adapter=,,")});
    QCOMPARE(unbound.exitCode, 0);
    COMPARE_JSON(
        parsedOutput(unbound),
        buildXrayConfig(profileOf(kNamedHostUri), QStringLiteral("198.51.100.20"), {}, 10809));
}

void TestInspectDocuments::redactStandardInput()
{
    const QByteArray input = "\x1b[31mstart " + kVlessUri.toUtf8() +
                             "\x1b[0m\nuser 0f8e6e1c-1a4b-4c4e-9d4e-2b1f6a3c5d7e at "
                             "https://my.example.com/s/T0k3n\nпривет\n";
    const Run run = inspect({QStringLiteral("redact"), kVlessUri}, input);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("start [скрыто]\nuser [скрыто] at [подписка]\nпривет\n"));
}

void TestInspectDocuments::adapterOfThisMachine()
{
    const Run run = inspect({QStringLiteral("adapter")});
    const QJsonObject object = parsedOutput(run);
    QCOMPARE(object.keys(), (QStringList{QStringLiteral("gateway"), QStringLiteral("interfaceName"),
                                         QStringLiteral("ipv4Address")}));
    const PhysicalAdapter shown{object[QLatin1String("interfaceName")].toString(),
                                object[QLatin1String("ipv4Address")].toString(),
                                object[QLatin1String("gateway")].toString()};
    QCOMPARE(shown, selectPhysicalAdapter());
    QCOMPARE(run.exitCode, shown.isUsable() ? 0 : 1);
}

ORVIK_TEST_MAIN(TestInspectDocuments, QCoreApplication)
#include "tst_inspect_documents.moc"
