// orvik-inspect, run as support staff run it. What the commands compute is tested at the
// library; here only that each command hands its input to it and prints the result.

#include "config/adapter.h"
#include "config/singboxconfig.h"
#include "config/xrayconfig.h"
#include "profiles/profileuri.h"
#include "tests/config/jsoncompare.h"
#include "tests/profiles/profilefields.h"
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

testenv::ProcessRun inspect(const QStringList& arguments, const QByteArray& input = {})
{
    return testenv::runProcess(QStringLiteral(ORVIK_INSPECT_EXE), arguments, input);
}

} // namespace

class TestInspect : public QObject
{
    Q_OBJECT

private slots:
    void answers_data() { testenv::addRowsFromFile("inspect-answers.tsv", 6); }
    void answers();
    void parseLines();
    void documents();
    void adapterOfThisMachine();
};

void TestInspect::answers()
{
    QFETCH(QStringList, row);
    for (QString& field : row) {
        field.replace(QLatin1String("{VLESS}"), kVlessUri)
            .replace(QLatin1String("{TROJAN}"), kNamedHostUri)
            .replace(QLatin1String("{HY2}"), kHysteriaUri)
            .replace(QLatin1String("{HOME}"), testenv::home())
            .replace(QLatin1String("\\n"), QLatin1String("\n"))
            .replace(QLatin1String("\\e"), QLatin1String("\x1b"));
    }
    const testenv::ProcessRun run = inspect(row[1].split(u' '), row[2].toUtf8());
    QCOMPARE(run.exitCode, row[3].toInt());
    QCOMPARE(QString::fromUtf8(run.out), row[4]);
    QVERIFY2(QString::fromUtf8(run.err).contains(row[5]), run.err.constData());
}

// One JSON line per profile line, the same for the body as a file, on standard input and
// wrapped in base64.
void TestInspect::parseLines()
{
    const QList<QByteArray> lines = {
        kHysteriaUri.toUtf8(),
        "trojan://s3cret@cz.example.net:443?security=tls&sni=front.example.net&type=grpc&"
        "serviceName=tr#Prague%0A%01%09",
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
        ServerProfile p;
        QString error;
        const bool accepted = parseProfileUri(QString::fromUtf8(lines.at(i)), p, &error);
        const QJsonObject expected = accepted ? QJsonObject{{"ok", true},
                                                            {"label", protocolLabel(p)},
                                                            {"profile", profileFields(p)}}
                                              : QJsonObject{{"ok", false}, {"error", error}};
        QCOMPARE(jsonObject(printed.at(i)), expected);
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
    COMPARE_JSON(jsonObject(run.out),
                 buildSingBoxConfig(testenv::parsedProfile(kNamedHostUri), "198.51.100.20", adapter,
                                    4001, 4002, true, {"example.ru", "bank.example"},
                                    {"firefox.exe", "Telegram.exe"}, true));

    run = inspect({QStringLiteral("singbox"), kHysteriaUri});
    COMPARE_JSON(jsonObject(run.out),
                 buildSingBoxConfig(testenv::parsedProfile(kHysteriaUri), "198.51.100.7",
                                    kExampleAdapter, 10808, 10809, false, {}, {}, false));

    run = inspect({"xray", kVlessUri, "--xray-port", "5555", "--tun"});
    COMPARE_JSON(jsonObject(run.out), buildXrayConfig(testenv::parsedProfile(kVlessUri),
                                                      "203.0.113.5", kExampleAdapter, 5555));

    run = inspect({"xray", kNamedHostUri, "--server-address=198.51.100.20", "--adapter=,,"});
    QCOMPARE(run.exitCode, 0);
    COMPARE_JSON(jsonObject(run.out), buildXrayConfig(testenv::parsedProfile(kNamedHostUri),
                                                      "198.51.100.20", {}, 10809));
}

void TestInspect::adapterOfThisMachine()
{
    const testenv::ProcessRun run = inspect({QStringLiteral("adapter")});
    const QJsonObject object = jsonObject(run.out);
    QCOMPARE(object.keys(), QStringList({"gateway", "interfaceName", "ipv4Address"}));
    const PhysicalAdapter shown{object["interfaceName"].toString(),
                                object["ipv4Address"].toString(), object["gateway"].toString()};
    QCOMPARE(shown, selectPhysicalAdapter());
    QCOMPARE(run.exitCode, shown.isUsable() ? 0 : 1);
}

ORVIK_TEST_MAIN(TestInspect, QCoreApplication)
#include "tst_inspect.moc"
